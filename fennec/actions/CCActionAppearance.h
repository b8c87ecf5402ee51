// Interval actions that change how the target looks rather than where it is: blinking,
// fading, tinting and frame animation. Opacity and colour are the node's own, so any node can be faded.
#ifndef FENNEC_ACTIONS_CCACTIONAPPEARANCE_H
#define FENNEC_ACTIONS_CCACTIONAPPEARANCE_H

#include <vector>

#include "actions/CCActionInterval.h"
#include "ccTypes.h"

NS_FN_BEGIN

// Each blink is an invisible half followed by a visible half; the node gets back the
// visibility it had at the start when the blink stops.
class CCBlink : public CCActionInterval
{
public:
    static CCBlink* create(float duration, unsigned int uBlinks);
    bool initWithDuration(float duration, unsigned int uBlinks);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop() override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    unsigned int m_nTimes = 0;
    bool m_bOriginalState = false;
};

// Opacity from 0 to 255; the first frame shows 0 whatever the node had.
class CCFadeIn : public CCActionInterval
{
public:
    static CCFadeIn* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
};

class CCFadeOut : public CCActionInterval
{
public:
    static CCFadeOut* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
};

class CCFadeTo : public CCActionInterval
{
public:
    static CCFadeTo* create(float duration, GLubyte opacity);
    bool initWithDuration(float duration, GLubyte opacity);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    GLubyte m_toOpacity = 0;
    GLubyte m_fromOpacity = 0;
};

class CCTintTo : public CCActionInterval
{
public:
    static CCTintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);
    bool initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    ccColor3B m_to = {0, 0, 0};
    ccColor3B m_from = {0, 0, 0};
};

// Components stay within 0..255: a tint past either end holds there.
class CCTintBy : public CCActionInterval
{
public:
    static CCTintBy* create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);
    bool initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    GLshort m_deltaR = 0;
    GLshort m_deltaG = 0;
    GLshort m_deltaB = 0;
    GLshort m_fromR = 0;
    GLshort m_fromG = 0;
    GLshort m_fromB = 0;
};

class CCAnimation;
class CCSprite;
class CCSpriteFrame;

// Shows the frames of an animation on a sprite, each from its share of the delay units.
class CCAnimate : public CCActionInterval
{
public:
    CCAnimate();
    virtual ~CCAnimate();

    static CCAnimate* create(CCAnimation* pAnimation);
    bool initWithAnimation(CCAnimation* pAnimation);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float t) override;
    virtual CCActionInterval* reverse(void) override;

    virtual CCAnimation* getAnimation() { return m_pAnimation; }
    virtual void setAnimation(CCAnimation* pAnimation);

protected:
    CCAnimation* m_pAnimation;
    // The progress (0..1 of one loop) at which each frame starts.
    std::vector<float> m_splitTimes;
    int m_nNextFrame;
    CCSpriteFrame* m_pOrigFrame;
    unsigned int m_uExecutedLoops;
    // The target as a sprite; NULL when the action was started on another kind of node, which
    // it then leaves alone.
    CCSprite* m_pSprite = NULL;
};

NS_FN_END

#endif
