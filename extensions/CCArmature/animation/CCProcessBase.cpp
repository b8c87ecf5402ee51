// The shared frame clock of movements and bone tweens.
#include "extensions/CCArmature/animation/CCProcessBase.h"

#include <cmath>

#include "CCDirector.h"

// Counts elapsed time in data frames and turns it into a fraction of the current phase, which
// updateHandler() of the derived class acts on. A new clock is paused and complete, so update()
// does nothing until play() clears both flags and the derived class sets a raw duration above
// zero.
NS_FN_EXT_BEGIN

CCProcessBase::CCProcessBase()
: m_fAnimationScale(1.0f)
, m_bIsPause(true)
, m_bIsComplete(true)
, m_bIsPlaying(false)
, m_fCurrentPercent(0.0f)
, m_iRawDuration(0)
, m_eLoopType(ANIMATION_LOOP_BACK)
, m_eTweenEasing(TWEEN_EASING_LINEAR)
, m_fAnimationInternal(static_cast<float>(CCDirector::sharedDirector()->getAnimationInterval()))
, m_iDurationTween(0)
, m_fCurrentFrame(0.0f)
, m_iCurFrameIndex(0)
, m_iNextFrameIndex(0)
{
}

CCProcessBase::~CCProcessBase()
{
}

void CCProcessBase::play(void* animation, int durationTo, int durationTween, int loop, int tweenEasing)
{
    (void)animation;
    (void)durationTween;
    (void)loop;
    m_bIsComplete = false;
    m_bIsPause = false;
    m_bIsPlaying = true;
    m_fCurrentFrame = 0.0f;
    m_iNextFrameIndex = durationTo;
    m_eTweenEasing = static_cast<CCTweenType>(tweenEasing);
}

void CCProcessBase::pause()
{
    m_bIsPause = true;
}

void CCProcessBase::resume()
{
    m_bIsPause = false;
}

void CCProcessBase::stop()
{
    m_bIsComplete = true;
    m_fCurrentFrame = 0.0f;
    m_fCurrentPercent = 0.0f;
}

void CCProcessBase::gotoFrame(int frameIndex)
{
    m_iCurFrameIndex = frameIndex;
    stop();
}

int CCProcessBase::getCurrentFrameIndex()
{
    return m_iCurFrameIndex;
}

void CCProcessBase::update(float dt)
{
    if (m_bIsComplete || m_bIsPause || m_iRawDuration <= 0 || dt > 1.0f)
        return;

    // A phase of no length ends at once.
    if (m_iNextFrameIndex <= 0) {
        m_iNextFrameIndex = 1;
        // Starting at 1 of 1 puts the percent at 1 or more after a forward step, so the handler
        // ends the phase in this same update.
        m_fCurrentFrame = 1.0f;
    }

    // At scale 2, a dt of 1/30 s with an interval of 1/60 s advances 4 frames.
    m_fCurrentFrame += m_fAnimationScale * (dt / m_fAnimationInternal);
    m_fCurrentPercent = m_fCurrentFrame / m_iNextFrameIndex;
    // The percent is computed before the wrap so that it keeps the overshoot: frame 6 of 5 gives
    // 1.2, and the frame wraps to 1.
    m_fCurrentFrame = fmodf(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));

    updateHandler();
}

NS_FN_EXT_END
