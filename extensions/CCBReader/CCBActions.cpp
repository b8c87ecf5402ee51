/*
 * Implements three timeline actions: one switches a sprite's frame, one plays a sound and one
 * jumps an inner action to its end. The factories hand out autoreleased objects, and the work
 * itself happens in `update`. The first two ignore the progress they are given, and their copies
 * are filled through the same init methods as the originals.
 */
#include "CCBActions.h"

#include "FennecAudio/ios/SimpleAudioEngine.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"

#include "CCBRetainedSlot.h"

namespace fennec {
namespace extension {

CCBSetSpriteFrame::~CCBSetSpriteFrame()
{
    CC_SAFE_RELEASE(m_pSpriteFrame);
}

CCBSetSpriteFrame* CCBSetSpriteFrame::create(CCSpriteFrame* pSpriteFrame)
{
    CCBSetSpriteFrame* pRet = new CCBSetSpriteFrame();
    pRet->initWithSpriteFrame(pSpriteFrame);
    pRet->autorelease();
    return pRet;
}

bool CCBSetSpriteFrame::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    // The action holds its own reference to the frame, which the destructor gives back, so the
    // frame outlives the keyframe it came from.
    setRetained(m_pSpriteFrame, pSpriteFrame);
    return true;
}

void CCBSetSpriteFrame::update(float time)
{
    CC_UNUSED_PARAM(time);
    // Only sprites show frames; a timeline aimed at another node kind leaves it alone.
    CCSprite* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (m_pSpriteFrame != NULL && sprite != NULL)
        sprite->setDisplayFrame(m_pSpriteFrame);
}

CCObject* CCBSetSpriteFrame::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBSetSpriteFrame> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    // The copy takes its own hold on the same frame; the image is shared, not duplicated.
    copy->initWithSpriteFrame(m_pSpriteFrame);
    return copy.get();
}

CCBSoundEffect* CCBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    CCBSoundEffect* pRet = new CCBSoundEffect();
    pRet->initWithSoundFile(file, pitch, pan, gain);
    pRet->autorelease();
    return pRet;
}

bool CCBSoundEffect::initWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    m_soundFile = file;
    m_fPitch = pitch;
    m_fPan = pan;
    m_fGain = gain;
    return true;
}

void CCBSoundEffect::update(float time)
{
    CC_UNUSED_PARAM(time);
    FennecAudio::SimpleAudioEngine::sharedEngine()->playEffect(m_soundFile.c_str(), false);
}

CCObject* CCBSoundEffect::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBSoundEffect> copy(pZone);
    CCActionInstant::copyWithZone(copy.zone());
    copy->initWithSoundFile(m_soundFile, m_fPitch, m_fPan, m_fGain);
    return copy.get();
}

CCBEaseInstant* CCBEaseInstant::create(CCActionInterval* pAction)
{
    CCBEaseInstant* pRet = new CCBEaseInstant();
    pRet->autorelease();
    return pRet->initWithAction(pAction) ? pRet : NULL;
}

void CCBEaseInstant::update(float time)
{
    // Progress 0 already counts as the end: 0, 0.3 and 1 all hand 1 to the inner action. Only a
    // negative progress, which an outer ease can produce, puts it back at its start.
    m_pInner->update(time < 0 ? 0.0f : 1.0f);
}

CCObject* CCBEaseInstant::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBEaseInstant> copy(pZone);
    return CCActionEase::copyWithZone(copy.zone());
}

} // namespace extension
} // namespace fennec
