// Draws several particle emitters that share one texture and one blend function with a single
// draw call. Every child owns a consecutive slice of one texture atlas, one quad per particle
// slot; the children step on their own and write into their slice, and the batch node draws
// the whole atlas without visiting them.
#ifndef FENNEC_PARTICLE_NODES_CCPARTICLEBATCHNODE_H
#define FENNEC_PARTICLE_NODES_CCPARTICLEBATCHNODE_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCParticleSystem;
class CCTexture2D;
class CCTextureAtlas;

// The capacity scripts get when they name none: enough quads for a few ordinary effects.
#define kCCParticleDefaultCapacity 500

class CCParticleBatchNode : public CCNode, public CCTextureProtocol
{
public:
    CCParticleBatchNode();
    virtual ~CCParticleBatchNode();

    static CCParticleBatchNode* createWithTexture(CCTexture2D* texture,
                                                  unsigned int capacity = kCCParticleDefaultCapacity);
    static CCParticleBatchNode* create(const char* fileImage, unsigned int capacity = kCCParticleDefaultCapacity);

    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);

    // Children are kept in ascending z order from their insertion on; each insertion or
    // removal moves the later slices so that the slices stay consecutive from quad 0.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    using CCNode::removeChild;
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);

    // Gives an emitter its slice at the atlas index, moving the later slices up. False (logged)
    // when the atlas cannot grow: the atlas is then left as it was.
    bool insertChild(CCParticleSystem* system, unsigned int index);
    // A degenerate quad: its vertices collapse to (0, 0); colours and texture coordinates stay.
    void disableParticle(unsigned int particleIndex);
    // Makes a child's slice as long as a new total: the later slices move first, so the child
    // never writes into them. False (logged) when the atlas cannot grow; nothing changes then.
    bool resizeChildSlice(CCParticleSystem* child, unsigned int newTotal);

    virtual void draw();
    virtual void visit();

    // Texture protocol.
    virtual CCTexture2D* getTexture();
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc();

    CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas);

private:
    unsigned int addChildHelper(CCParticleSystem* child, int z, int tag);
    // The index of the first child whose z order is above z, or the child count.
    unsigned int searchNewPositionInChildrenForZ(int z);
    void updateAllAtlasIndexes();
    // Grows to exactly the capacity asked for. The quads move to new storage only once it
    // exists, so a failure leaves every slice where the emitters write.
    bool increaseAtlasCapacityTo(unsigned int quantity);
    void zeroQuads(unsigned int index, unsigned int amount);

    CCTextureAtlas* m_pTextureAtlas;
    ccBlendFunc m_tBlendFunc;
};

NS_FN_END

#endif
