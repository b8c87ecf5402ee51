// Movement playback: fills a movement's settings, starts the bone tweens, runs the movement's loop
// states and emits its events.
#include "extensions/CCArmature/animation/CCArmatureAnimation.h"

#include <cmath>

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/animation/CCTween.h"
#include "extensions/CCArmature/display/CCDisplayManager.h"

// Playback of one movement by name or index. play() settles the timing, starts its own clock
// through the base class and hands each bone's tween the track that bears the bone's name.
// update() then advances the movement clock first and the started tweens after it, and
// updateHandler() moves from the tween-in phase to the body and emits the movement events. The
// tween list ties this together: play() refills it, while pause(), resume(), stop() and update()
// walk it. Animation data must be set before play().
NS_FN_EXT_BEGIN

CCArmatureAnimation* CCArmatureAnimation::create(CCArmature* armature)
{
    CCArmatureAnimation* animation = new CCArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

CCArmatureAnimation::CCArmatureAnimation()
: m_pAnimationData(nullptr)
, m_pMovementData(nullptr)
, m_pArmature(nullptr)
, m_iPrevFrameIndex(0)
, m_iToIndex(0)
, m_pTweenList(nullptr)
{
}

CCArmatureAnimation::~CCArmatureAnimation()
{
    // The armature is not released here because init() stores it without a retain.
    CC_SAFE_RELEASE(m_pTweenList);
    CC_SAFE_RELEASE(m_pAnimationData);
}

bool CCArmatureAnimation::init(CCArmature* armature)
{
    m_pArmature = armature;
    CC_SAFE_RELEASE(m_pTweenList);
    m_pTweenList = new CCArray(4);
    return true;
}

void CCArmatureAnimation::setAnimationData(CCAnimationData* data)
{
    if (data == m_pAnimationData)
        return;
    // The new data is retained before the old is released, so data that only the old object kept
    // alive survives the switch.
    CC_SAFE_RETAIN(data);
    CC_SAFE_RELEASE(m_pAnimationData);
    m_pAnimationData = data;
}

void CCArmatureAnimation::pause()
{
    CCObject* object = nullptr;
    // Each tween runs its own clock and update() calls the tweens even when this clock is paused,
    // so they have to be paused one by one.
    CCARRAY_FOREACH(m_pTweenList, object)
    static_cast<CCTween*>(object)->pause();
    CCProcessBase::pause();
}

void CCArmatureAnimation::resume()
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pTweenList, object)
    static_cast<CCTween*>(object)->resume();
    CCProcessBase::resume();
}

void CCArmatureAnimation::stop()
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pTweenList, object)
    static_cast<CCTween*>(object)->stop();
    // With the list empty, update() and resume() reach no tween until the next play() fills it
    // again.
    m_pTweenList->removeAllObjects();
    CCProcessBase::stop();
}

void CCArmatureAnimation::setAnimationScale(const float& animationScale)
{
    if (animationScale == m_fAnimationScale)
        return;
    m_fAnimationScale = animationScale;
    if (m_pArmature == nullptr)
        return;
    // The walk covers the whole bone dictionary, not the tween list, so bones idle in the current
    // movement get the new scale too.
    CCDictionary* bones = m_pArmature->getBoneDic();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(bones, element)
    {
        CCBone* bone = static_cast<CCBone*>(element->getObject());
        bone->getTween()->setAnimationScale(m_fAnimationScale);
        // A child armature has an animation with bones of its own, so the call recurses down
        // through nested armatures.
        if (bone->getChildArmature() != nullptr)
            bone->getChildArmature()->getAnimation()->setAnimationScale(m_fAnimationScale);
    }
}

int CCArmatureAnimation::getMovementCount()
{
    return m_pAnimationData != nullptr ? m_pAnimationData->getMovementCount() : 0;
}

void CCArmatureAnimation::play(const char* movementName, int durationTo, int durationTween, int loop,
                               int tweenEasing)
{
    CCAssert(m_pAnimationData != nullptr, "m_pAnimationData can not be null");
    m_pMovementData = movementName != nullptr ? m_pAnimationData->getMovement(movementName) : nullptr;
    CCAssert(m_pMovementData != nullptr, "m_pMovementData can not be null");

    m_iRawDuration = m_pMovementData->duration;
    m_strMovementID = movementName;

    // An argument of -1 takes the movement's own value, while a durationTo of 0 is kept and means
    // a tween-in without length.
    durationTo = durationTo == -1 ? m_pMovementData->durationTo : durationTo;
    durationTween = durationTween == -1 ? m_pMovementData->durationTween : durationTween;
    // A body length of 0 falls back to the number of data frames, which is natural speed. With a
    // duration of 30, a durationTween of 60 plays the body at half speed.
    durationTween = durationTween == 0 ? m_pMovementData->duration : durationTween;
    tweenEasing = tweenEasing == NO_TWEEN_EASING ? m_pMovementData->tweenEasing : tweenEasing;
    loop = loop < 0 ? (m_pMovementData->loop ? 1 : 0) : loop;

    // The base call sets the clock to the tween-in length and clears the pause and complete flags.
    // The body length is kept in m_iDurationTween until updateHandler() needs it.
    CCProcessBase::play(nullptr, durationTo, durationTween, loop, tweenEasing);

    // A movement of one frame has no body: its clock runs the tween-in and then reports COMPLETE.
    if (m_iRawDuration == 1) {
        m_eLoopType = SINGLE_FRAME;
    } else {
        if (loop != 0) {
            m_eLoopType = ANIMATION_TO_LOOP_FRONT;
        } else {
            m_eLoopType = ANIMATION_NO_LOOP;
            // Played once, 10 frames have 9 steps between first and last, so 10 becomes 9.
            // CCTween::play() makes the same cut for its track.
            m_iRawDuration--;
        }
        m_iDurationTween = durationTween;
    }

    m_pTweenList->removeAllObjects();
    CCDictionary* bones = m_pArmature->getBoneDic();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(bones, element)
    {
        CCBone* bone = static_cast<CCBone*>(element->getObject());
        CCMovementBoneData* track = m_pMovementData->getMovementBoneData(bone->getName().c_str());
        CCTween* tween = bone->getTween();
        if (track != nullptr && track->frameList.count() > 0) {
            m_pTweenList->addObject(tween);
            tween->play(track, durationTo, durationTween, loop, tweenEasing);
            tween->setAnimationScale(m_fAnimationScale);
            if (bone->getChildArmature() != nullptr)
                bone->getChildArmature()->getAnimation()->setAnimationScale(m_fAnimationScale);
        } else if (!bone->getIgnoreMovementBoneData()) {
            // A bone without a track in this movement is switched to display index -1 and its
            // tween stops. A bone that ignores movement data skips both, and its tween stays out
            // of the list.
            bone->getDisplayManager()->changeDisplayByIndex(-1, false);
            tween->stop();
        }
    }
}

void CCArmatureAnimation::playByIndex(int animationIndex, int durationTo, int durationTween, int loop,
                                      int tweenEasing)
{
    CCAssert(m_pAnimationData != nullptr, "m_pAnimationData can not be null");
    const std::vector<std::string>& names = m_pAnimationData->movementNames;
    // Scripts reach this with any number; a stray index is their mistake, reported to them.
    CCAssert(animationIndex >= 0 && animationIndex < static_cast<int>(names.size()),
             "animationIndex is out of range");
    play(names[animationIndex].c_str(), durationTo, durationTween, loop, tweenEasing);
}

void CCArmatureAnimation::update(float dt)
{
    // An event handler may remove its armature from the scene or rebuild it; both stay alive
    // until this frame of playback is over.
    retain();
    CCArmature* armature = m_pArmature;
    CC_SAFE_RETAIN(armature);
    CCProcessBase::update(dt);
    // A movement event's handler may start another movement, which refills the list: hold it still.
    const unsigned int count = m_pTweenList->count();
    // Both limits matter when a frame event handler starts another movement. If the list shrinks
    // from 5 tweens to 3, the loop ends at 3; if it grows from 3 to 5, the last two wait for the
    // next frame.
    for (unsigned int i = 0; i < count && i < m_pTweenList->count(); ++i)
        static_cast<CCTween*>(m_pTweenList->objectAtIndex(i))->update(dt);
    CC_SAFE_RELEASE(armature);
    release();
}

void CCArmatureAnimation::updateHandler()
{
    if (m_fCurrentPercent >= 1) {
        switch (m_eLoopType) {
        case ANIMATION_NO_LOOP: {
            m_eLoopType = ANIMATION_MAX;
            // The part of the step that ran past the tween-in is carried into the body. A percent
            // of 1.2 on a 5-frame tween-in is 1 frame over, which is 0.1 of a 10-frame body.
            m_fCurrentFrame = (m_fCurrentPercent - 1) * m_iNextFrameIndex;
            m_fCurrentPercent = m_iDurationTween > 0 ? m_fCurrentFrame / m_iDurationTween : 1;
            if (m_fCurrentPercent < 1) {
                m_iNextFrameIndex = m_iDurationTween;
                MovementEventSignal.emit(m_pArmature, START, m_strMovementID.c_str());
            }
            break;
        }
        case ANIMATION_MAX:
        case SINGLE_FRAME:
            m_fCurrentPercent = 1;
            // The flag is set before the event goes out, so a handler that calls play() clears it
            // again and its new movement runs on.
            m_bIsComplete = true;
            MovementEventSignal.emit(m_pArmature, COMPLETE, m_strMovementID.c_str());
            break;
        case ANIMATION_TO_LOOP_FRONT:
            m_eLoopType = ANIMATION_LOOP_FRONT;
            m_fCurrentPercent = fmodf(m_fCurrentPercent, 1);
            // The remainder is taken against the tween-in length, so this must come before the
            // next line replaces it with the body length. That length is at least 1 because the
            // clock divides by it.
            m_fCurrentFrame = fmodf(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
            MovementEventSignal.emit(m_pArmature, START, m_strMovementID.c_str());
            break;
        default:
            // Only the fraction of the lap is kept. A step that spans several laps, say a percent
            // of 2.3, leaves 0.3 and emits a single LOOP_COMPLETE.
            m_fCurrentPercent = fmodf(m_fCurrentPercent, 1);
            m_fCurrentFrame = fmodf(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            m_iToIndex = 0;
            MovementEventSignal.emit(m_pArmature, LOOP_COMPLETE, m_strMovementID.c_str());
            break;
        }
    }

    // Only looping bodies track the frame index: 20 raw frames at 0.37 give index 7. The loop type
    // is read afresh here because an event handler above may have started another movement.
    if ((m_eLoopType == ANIMATION_LOOP_FRONT || m_eLoopType == ANIMATION_LOOP_BACK) && m_iRawDuration > 0) {
        m_iPrevFrameIndex = m_iCurFrameIndex;
        m_iCurFrameIndex = static_cast<int>(m_iRawDuration * m_fCurrentPercent) % m_iRawDuration;
    }
}

NS_FN_EXT_END
