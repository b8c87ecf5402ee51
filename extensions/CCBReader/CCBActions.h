// Actions that scene-file timelines need where the stock ones do not fit: a sprite frame
// switched at a point in time, a sound effect fired from a sound track, rotations to an
// absolute angle that take the long way when the keyframes say so, and an ease that jumps
// straight to the end of its interval.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBACTIONS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBACTIONS_H

#include <string>

#include "actions/ActionCopy.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"

namespace fennec {

class CCSpriteFrame;

namespace extension {

class CCBSetSpriteFrame : public CCActionInstant
{
public:
    ~CCBSetSpriteFrame() override;
    static CCBSetSpriteFrame* create(CCSpriteFrame* pSpriteFrame);
    // A NULL frame is allowed: it stands for an image that failed to load and changes nothing.
    bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);

    void update(float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;

private:
    CCSpriteFrame* m_pSpriteFrame = NULL;
};

class CCBSoundEffect : public CCActionInstant
{
public:
    static CCBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);

    // Plays the file once at the facade's own pitch, pan and gain; the keyframe's values are
    // kept with the action but the facade takes none of them.
    void update(float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;

    const std::string& getSoundFile() const { return m_soundFile; }
    float getPitch() const { return m_fPitch; }
    float getPan() const { return m_fPan; }
    float getGain() const { return m_fGain; }

private:
    std::string m_soundFile;
    float m_fPitch = 1.0f;
    float m_fPan = 0.0f;
    float m_fGain = 1.0f;
};

// Turns one of the node's angles linearly from where it is to the destination, without
// the shortest-way rule of the stock rotate-to: 350 to 10 degrees goes back through 340.
template <class Self, float (CCNode::*Get)(), void (CCNode::*Set)(float)>
class CCBAbsoluteRotation : public CCActionInterval
{
public:
    static Self* create(float fDuration, float fAngle)
    {
        Self* pRet = new Self();
        pRet->autorelease();
        return pRet->initWithDuration(fDuration, fAngle) ? pRet : NULL;
    }

    bool initWithDuration(float fDuration, float fAngle)
    {
        if (!CCActionInterval::initWithDuration(fDuration))
            return false;
        m_fDstAngle = fAngle;
        return true;
    }

    CCObject* copyWithZone(CCZone* pZone) override
    {
        ActionCopy<Self> copy(pZone);
        CCActionInterval::copyWithZone(copy.zone());
        copy->initWithDuration(m_fDuration, m_fDstAngle);
        return copy.get();
    }

    void startWithTarget(CCNode* pTarget) override
    {
        CCActionInterval::startWithTarget(pTarget);
        m_fStartAngle = (pTarget->*Get)();
        m_fDiffAngle = m_fDstAngle - m_fStartAngle;
    }

    void update(float time) override
    {
        if (m_pTarget != NULL)
            (m_pTarget->*Set)(m_fStartAngle + m_fDiffAngle * time);
    }

protected:
    float m_fStartAngle = 0.0f;
    float m_fDstAngle = 0.0f;
    float m_fDiffAngle = 0.0f;
};

class CCBRotateTo : public CCBAbsoluteRotation<CCBRotateTo, &CCNode::getRotation, &CCNode::setRotation>
{
};

class CCBRotateXTo : public CCBAbsoluteRotation<CCBRotateXTo, &CCNode::getRotationX, &CCNode::setRotationX>
{
};

class CCBRotateYTo : public CCBAbsoluteRotation<CCBRotateYTo, &CCNode::getRotationY, &CCNode::setRotationY>
{
};

// Puts its inner action at the end state on the first step of the interval and keeps it
// there: easing type 0 of a keyframe.
class CCBEaseInstant : public CCActionEase
{
public:
    static CCBEaseInstant* create(CCActionInterval* pAction);

    void update(float time) override;
    // A copy must jump as well, not ease linearly like its base would.
    CCObject* copyWithZone(CCZone* pZone) override;
};

} // namespace extension
} // namespace fennec

#endif
