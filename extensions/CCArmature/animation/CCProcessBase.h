// The frame clock shared by a movement's playback and each bone's tween. Time counts in frames of
// the data: one frame lasts the director's animation interval (taken when the clock is made)
// divided by the animation scale, so the real frame rate does not change the playing speed.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCPROCESSBASE_H
#define FENNEC_EXTENSIONS_CCARMATURE_ANIMATION_CCPROCESSBASE_H

#include "cocoa/CCObject.h"
#include "extensions/CCArmature/utils/CCArmatureDefine.h"

NS_FN_EXT_BEGIN

// The phase a clock is in; a movement and a bone tween use some values each.
enum AnimationType
{
    SINGLE_FRAME = -4,
    ANIMATION_NO_LOOP,
    ANIMATION_TO_LOOP_FRONT,
    ANIMATION_TO_LOOP_BACK,
    ANIMATION_LOOP_FRONT,
    ANIMATION_LOOP_BACK,
    ANIMATION_MAX,
};

class CCProcessBase : public CCObject
{
public:
    CCProcessBase();
    virtual ~CCProcessBase();

    // Starts the tween-in phase of durationTo frames; the first argument is not used here.
    virtual void play(void* animation, int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Remembers the frame index and stops.
    virtual void gotoFrame(int frameIndex);
    virtual int getCurrentFrameIndex();

    // Advances the clock; a frame longer than a second is taken as a stall and skipped.
    virtual void update(float dt);
    // Runs after every advance, with the phase's progress in the current percent.
    virtual void updateHandler() {}

    virtual float getAnimationScale() { return m_fAnimationScale; }
    virtual void setAnimationScale(const float& scale) { m_fAnimationScale = scale; }
    virtual bool getIsPause() { return m_bIsPause; }
    virtual void setIsPause(const bool& pause) { m_bIsPause = pause; }
    virtual bool getIsComplete() { return m_bIsComplete; }
    virtual void setIsComplete(const bool& complete) { m_bIsComplete = complete; }
    virtual bool getIsPlaying() { return m_bIsPlaying; }
    virtual void setIsPlaying(const bool& playing) { m_bIsPlaying = playing; }
    virtual float getCurrentPercent() { return m_fCurrentPercent; }
    virtual void setCurrentPercent(const float& percent) { m_fCurrentPercent = percent; }
    virtual int getRawDuration() { return m_iRawDuration; }
    virtual void setRawDuration(const int& duration) { m_iRawDuration = duration; }
    virtual AnimationType getLoopType() { return m_eLoopType; }
    virtual void setLoopType(const AnimationType& loopType) { m_eLoopType = loopType; }
    virtual CCTweenType getTweenEasing() { return m_eTweenEasing; }
    virtual void setTweenEasing(const CCTweenType& easing) { m_eTweenEasing = easing; }
    virtual float getAnimationInternal() { return m_fAnimationInternal; }
    virtual void setAnimationInternal(const float& interval) { m_fAnimationInternal = interval; }

protected:
    float m_fAnimationScale;
    bool m_bIsPause;
    bool m_bIsComplete;
    bool m_bIsPlaying;
    float m_fCurrentPercent;
    int m_iRawDuration;
    AnimationType m_eLoopType;
    CCTweenType m_eTweenEasing;
    float m_fAnimationInternal;
    int m_iDurationTween;
    float m_fCurrentFrame;
    int m_iCurFrameIndex;
    // The length of the current phase in frames.
    int m_iNextFrameIndex;
};

NS_FN_EXT_END

#endif
