// The particle emitter node: a fixed-capacity array of particle records that it fills at a
// steady rate for a set duration, ages and moves once per frame (gravity or radius motion) and
// hands to a rendering hook. Drawing belongs to subclasses; the base draws nothing.
#ifndef FENNEC_PARTICLE_NODES_CCPARTICLESYSTEM_H
#define FENNEC_PARTICLE_NODES_CCPARTICLESYSTEM_H

#include <string>

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCDictionary;
class CCParticleBatchNode;
class CCTexture2D;

enum {
    // The emitter runs until it is stopped.
    kCCParticleDurationInfinity = -1,
    // Every particle keeps its start size.
    kCCParticleStartSizeEqualToEndSize = -1,
    // Every particle keeps its start radius.
    kCCParticleStartRadiusEqualToEndRadius = -1,
    kParticleStartSizeEqualToEndSize = kCCParticleStartSizeEqualToEndSize,
    kParticleDurationInfinity = kCCParticleDurationInfinity,
};

enum {
    // Particles move with a velocity changed by gravity, radial and tangential acceleration.
    kCCParticleModeGravity,
    // Particles circle the emitter's origin on a shrinking or growing radius.
    kCCParticleModeRadius,
};

// What already emitted particles do when the emitter node moves.
typedef enum {
    // They stay where they are in world space.
    kCCPositionTypeFree,
    // They stay where they are in the emitter's parent.
    kCCPositionTypeRelative,
    // They move with the emitter.
    kCCPositionTypeGrouped,
} tCCPositionType;

// One particle. Both motion blocks are always present, whatever the emitter's mode.
typedef struct sCCParticle {
    CCPoint pos;
    CCPoint startPos;
    ccColor4F color;
    ccColor4F deltaColor;
    float size;
    float deltaSize;
    float rotation;
    float deltaRotation;
    float timeToLive;
    unsigned int atlasIndex;

    struct {
        CCPoint dir;
        float radialAccel;
        float tangentialAccel;
    } modeA;

    struct {
        float angle;
        float degreesPerSecond;
        float radius;
        float deltaRadius;
    } modeB;
} tCCParticle;

class CCParticleSystem : public CCNode, public CCTextureProtocol
{
public:
    CCParticleSystem();
    virtual ~CCParticleSystem();

    // Initialisers. init gives 150 slots through the virtual initWithTotalParticles.
    virtual bool init();
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // A property-list file: its keys set every property and name or embed the texture.
    bool initWithFile(const char* plistFile);
    bool initWithDictionary(CCDictionary* dictionary);
    // dirname: the directory (ending in '/', or empty) in which the texture file is looked up.
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);

    // The reading behind initWithFile and initWithDictionary. A list that cannot be used gives
    // false and keeps its reason (getLoadFailure) instead of reporting it, so that a factory
    // can drop what it made before the report unwinds a script call.
    bool readFile(const char* plistFile);
    bool readDictionary(CCDictionary* dictionary, const char* dirname);
    const std::string& getLoadFailure() const { return m_sLoadFailure; }
    // Inside a script call the script gets an error with the reason (and this does not
    // return); elsewhere the reason is logged and the program goes on. Nothing for "".
    static void reportLoadFailure(const std::string& reason);

    bool addParticle();
    void initParticle(tCCParticle* particle);
    void stopSystem();
    void resetSystem();
    bool isFull();

    // The step: emission, aging, motion, death and the hand-over to the renderer.
    virtual void update(float dt);
    virtual void updateWithNoTime();
    // Rendering hooks: one call per live particle of a visible step, one at its end.
    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    virtual void postStep();

    // Batch drawing: the batch node (not retained) and this system's first quad in its atlas.
    virtual CCParticleBatchNode* getBatchNode();
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex();
    virtual void setAtlasIndex(unsigned int index);

    virtual unsigned int getParticleCount();
    virtual bool isActive();

    virtual float getDuration();
    virtual void setDuration(float duration);
    virtual const CCPoint& getSourcePosition();
    virtual void setSourcePosition(const CCPoint& position);
    virtual const CCPoint& getPosVar();
    virtual void setPosVar(const CCPoint& posVar);
    virtual float getLife();
    virtual void setLife(float life);
    virtual float getLifeVar();
    virtual void setLifeVar(float lifeVar);
    virtual float getAngle();
    virtual void setAngle(float angle);
    virtual float getAngleVar();
    virtual void setAngleVar(float angleVar);

    // Gravity mode only: each accessor checks the mode.
    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& gravity);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float accel);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float accelVar);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float accel);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float accelVar);
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool rotationIsDir);

    // Radius mode only: each accessor checks the mode.
    virtual float getStartRadius();
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);

    virtual float getStartSize();
    virtual void setStartSize(float startSize);
    virtual float getStartSizeVar();
    virtual void setStartSizeVar(float sizeVar);
    virtual float getEndSize();
    virtual void setEndSize(float endSize);
    virtual float getEndSizeVar();
    virtual void setEndSizeVar(float sizeVar);
    virtual const ccColor4F& getStartColor();
    virtual void setStartColor(const ccColor4F& color);
    virtual const ccColor4F& getStartColorVar();
    virtual void setStartColorVar(const ccColor4F& color);
    virtual const ccColor4F& getEndColor();
    virtual void setEndColor(const ccColor4F& color);
    virtual const ccColor4F& getEndColorVar();
    virtual void setEndColorVar(const ccColor4F& color);
    virtual float getStartSpin();
    virtual void setStartSpin(float spin);
    virtual float getStartSpinVar();
    virtual void setStartSpinVar(float spin);
    virtual float getEndSpin();
    virtual void setEndSpin(float spin);
    virtual float getEndSpinVar();
    virtual void setEndSpinVar(float spin);
    virtual float getEmissionRate();
    virtual void setEmissionRate(float rate);
    virtual unsigned int getTotalParticles();
    virtual void setTotalParticles(unsigned int totalParticles);

    // Texture protocol: a new texture or blend function re-applies the blend rules.
    virtual CCTexture2D* getTexture();
    virtual void setTexture(CCTexture2D* texture);
    virtual ccBlendFunc getBlendFunc();
    virtual void setBlendFunc(ccBlendFunc blendFunc);

    virtual bool getOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool value);
    virtual float getTimeScale();
    virtual void setTimeScale(float scale);
    virtual tCCPositionType getPositionType();
    virtual void setPositionType(tCCPositionType type);
    virtual bool isAutoRemoveOnFinish();
    virtual void setAutoRemoveOnFinish(bool autoRemove);
    virtual int getEmitterMode();
    virtual void setEmitterMode(int mode);

    // Node overrides that behave as the node's own.
    using CCNode::setScale;
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setRotation(float rotation);

    // The full path of the property list the emitter was read from, "" otherwise.
    const std::string& getPlistFile() const { return m_sPlistFile; }
    // The seconds owed to emission; read by tests of the emission rule.
    float getEmitCounter() const { return m_fEmitCounter; }
    float getElapsed() const { return m_fElapsed; }
    // The live records, always the first getParticleCount() entries.
    const tCCParticle* getParticles() const { return m_pParticles; }

protected:
    // Sets the opacity-modifies-RGB flag and the blend function from the texture's alpha.
    virtual void updateBlendFunc();

    std::string m_sPlistFile;
    std::string m_sLoadFailure;
    float m_fElapsed;

    struct {
        CCPoint gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
        bool rotationIsDir;
    } modeA;

    struct {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } modeB;

    tCCParticle* m_pParticles;
    float m_fEmitCounter;
    // During a step, the particles handed to the renderer so far; after a visible step, the
    // live count.
    unsigned int m_uParticleIdx;
    CCParticleBatchNode* m_pBatchNode;
    unsigned int m_uAtlasIndex;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    int m_nEmitterMode;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    ccColor4F m_tStartColor;
    ccColor4F m_tStartColorVar;
    ccColor4F m_tEndColor;
    ccColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    CCTexture2D* m_pTexture;
    ccBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    tCCPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    float m_fTimeScale;

private:
    bool failLoad(const char* reason);
    bool loadTexture(CCDictionary* dictionary, const char* dirname);
    bool decodeEmbeddedTexture(const std::string& base64, const char* cacheKey);
};

NS_FN_END

#endif
