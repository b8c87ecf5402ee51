// A textured ribbon trailing behind a moving point and fading out over a fixed time. Setting
// the streak's position moves the head; the node itself stays at its parent's origin.
#ifndef FENNEC_MISC_NODES_CCMOTIONSTREAK_H
#define FENNEC_MISC_NODES_CCMOTIONSTREAK_H

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

class CCMotionStreak : public CCNode, public CCTextureProtocol
{
public:
    // NULL when the fade is not a positive number of seconds.
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture);

    CCMotionStreak();
    virtual ~CCMotionStreak();

    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // Colours every live point, keeping each one's fade.
    void tintWithColor(const ccColor3B& colors);
    void reset() { m_uNuPoints = 0; }

    virtual void setPosition(const CCPoint& position) override;
    virtual void draw() override;
    virtual void update(float delta) override;

    virtual CCTexture2D* getTexture() override { return m_pTexture; }
    virtual void setTexture(CCTexture2D* texture) override;
    virtual void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    virtual ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    virtual GLubyte getOpacity() override;
    virtual void setOpacity(GLubyte opacity) override;
    virtual void setOpacityModifyRGB(bool) override {}
    virtual bool isOpacityModifyRGB() override { return false; }

    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool bFastMode) { m_bFastMode = bFastMode; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool bValue) { m_bStartingPositionInitialized = bValue; }

    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    unsigned int getPointCount() const { return m_uNuPoints; }
    // The square of the minimum distance between points.
    float getMinSegmentSquared() const { return m_fMinSeg; }
    const CCPoint* getPointPositions() const { return m_pPointVertexes; }
    const float* getPointLives() const { return m_pPointState; }
    const GLubyte* getColorPointer() const { return m_pColorPointer; }

protected:
    bool m_bFastMode;
    bool m_bStartingPositionInitialized;
    CCTexture2D* m_pTexture;
    ccBlendFunc m_tBlendFunc;
    CCPoint m_tPositionR;
    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;
    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;
    CCPoint* m_pPointVertexes;
    float* m_pPointState;
    ccVertex2F* m_pVertices;
    GLubyte* m_pColorPointer;
    ccTex2F* m_pTexCoords;
};

NS_FN_END

#endif
