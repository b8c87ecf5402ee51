// Shows part of a sprite's image by a percentage: a radial sweep around the midpoint or a bar
// growing from it. The sprite is not drawn itself; its quad is read to build the visible part.
#ifndef FENNEC_MISC_NODES_CCPROGRESSTIMER_H
#define FENNEC_MISC_NODES_CCPROGRESSTIMER_H

#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_BEGIN

typedef enum
{
    kCCProgressTimerTypeRadial,
    kCCProgressTimerTypeBar,
} CCProgressTimerType;

class CCProgressTimer : public CCNode
{
public:
    static CCProgressTimer* create(CCSprite* sp);

    CCProgressTimer();
    virtual ~CCProgressTimer();

    bool initWithSprite(CCSprite* sp);

    CCProgressTimerType getType() const { return m_eType; }
    void setType(CCProgressTimerType type);
    float getPercentage() const { return m_fPercentage; }
    // Clamped to 0..100.
    void setPercentage(float fPercentage);
    CCSprite* getSprite() { return m_pSprite; }
    void setSprite(CCSprite* pSprite);
    bool isReverseDirection() const { return m_bReverseDirection; }
    void setReverseDirection(bool bReverse);
    void setReverseProgress(bool reverse) { setReverseDirection(reverse); }

    // Where the sweep or the bar starts, in the unit square over the sprite; clamped to it.
    CCPoint getMidpoint() const { return m_tMidpoint; }
    void setMidpoint(const CCPoint& point);
    // Per axis: 0 keeps the bar full, 1 grows it with the percentage.
    CCPoint getBarChangeRate() const { return m_tBarChangeRate; }
    void setBarChangeRate(const CCPoint& rate) { m_tBarChangeRate = rate; }

    virtual void draw() override;
    virtual void setAnchorPoint(const CCPoint& anchorPoint) override { CCNode::setAnchorPoint(anchorPoint); }
    virtual void setColor(const ccColor3B& color) override;
    virtual const ccColor3B& getColor() override;
    virtual GLubyte getOpacity() override;
    virtual void setOpacity(GLubyte opacity) override;

    int getVertexCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    void updateProgress();
    void updateBar();
    void updateRadial();
    void updateColor();
    CCPoint boundaryTexCoord(char index);
    void discardVertexData();
    // The look changed: the shown part is rebuilt at the current percentage.
    void lookChanged();

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
    // Set by the first percentage change: until then the timer shows nothing.
    bool m_bProgressShown;
};

NS_FN_END

#endif
