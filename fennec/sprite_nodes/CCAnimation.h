// Frame animations: an ordered list of sprite frames, each shown for a number of time
// units, with the length of one unit, a loop count and whether the player puts the
// sprite's original frame back at the end. Plain data; CCAnimate plays it.
#ifndef FENNEC_SPRITE_NODES_CCANIMATION_H
#define FENNEC_SPRITE_NODES_CCANIMATION_H

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCSpriteFrame;
class CCTexture2D;

class CCAnimationFrame : public CCObject
{
public:
    CCAnimationFrame();
    virtual ~CCAnimationFrame();

    // Takes the three through their setters; the user info may be NULL.
    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);
    // A copy of the sprite frame and of the user info, the same delay units.
    virtual CCObject* copyWithZone(CCZone* pZone) override;

    virtual CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float fDelayUnits) { m_fDelayUnits = fDelayUnits; }
    // Free data kept with the frame; nothing in the engine acts on it.
    virtual CCDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* pUserInfo);

protected:
    CCSpriteFrame* m_pSpriteFrame;
    float m_fDelayUnits;
    CCDictionary* m_pUserInfo;
};

class CCAnimation : public CCObject
{
public:
    CCAnimation();
    virtual ~CCAnimation();

    // No frames, no delay, one loop.
    static CCAnimation* create(void);
    // One frame of one unit per sprite frame; NULL means none.
    static CCAnimation* createWithSpriteFrames(CCArray* arrayOfSpriteFrameNames, float delay = 0.0f);
    // Copies of the given animation frames; the caller's later changes do not reach them.
    static CCAnimation* create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit, unsigned int loops);
    static CCAnimation* create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit);

    bool init();
    bool initWithSpriteFrames(CCArray* pFrames, float delay = 0.0f);
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    // Each adds a frame of one delay unit without user info.
    void addSpriteFrame(CCSpriteFrame* pFrame);
    // False (and nothing added) when the image cannot be loaded.
    bool addSpriteFrameWithFileName(const char* pszFileName);
    void addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect);

    virtual CCObject* copyWithZone(CCZone* pZone) override;

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float fDelayPerUnit) { m_fDelayPerUnit = fDelayPerUnit; }
    // Seconds for one pass: total delay units x delay per unit.
    virtual float getDuration();
    virtual CCArray* getFrames() { return m_pFrames; }
    // The total delay units stay as they are.
    virtual void setFrames(CCArray* pFrames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool bRestore) { m_bRestoreOriginalFrame = bRestore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int uLoops) { m_uLoops = uLoops; }

protected:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;
    CCArray* m_pFrames;
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;
};

NS_FN_END

#endif
