// Bone tweens: the per-bone loop states, the incremental key-frame search and the interpolation.
#include "extensions/CCArmature/animation/CCTween.h"

#include <cmath>

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/animation/CCArmatureAnimation.h"
#include "extensions/CCArmature/display/CCDisplayManager.h"
#include "extensions/CCArmature/utils/CCTweenFunction.h"

// Moves one bone along its track. play() aims the first span from the bone's current pose to the
// first key frame, then each clock step passes through updateHandler(), which changes phase and,
// in the body, asks updateFrameData() for the key-frame pair in force. setBetween() stores that
// pair as a start and a difference, and tweenNodeTo() blends them into the bone's tween data. The
// total duration, span duration and next index form one search cursor and are reset together
// whenever the body starts over. init() must come first, as it makes the two working frames.
NS_FN_EXT_BEGIN

CCTween* CCTween::create(CCBone* bone)
{
    CCTween* tween = new CCTween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

CCTween::CCTween()
: m_pMovementBoneData(nullptr)
, m_pTweenData(nullptr)
, m_pFrom(nullptr)
, m_pBetween(nullptr)
, m_pBone(nullptr)
, m_eFrameTweenEasing(TWEEN_EASING_LINEAR)
, m_iBetweenDuration(0)
, m_iTotalDuration(0)
, m_iFromIndex(0)
, m_iToIndex(0)
, m_pAnimation(nullptr)
{
}

CCTween::~CCTween()
{
    // Only the two working frames are owned. The bone and its tween data are borrowed and must
    // outlive their use here.
    CC_SAFE_RELEASE(m_pFrom);
    CC_SAFE_RELEASE(m_pBetween);
}

bool CCTween::init(CCBone* bone)
{
    CC_SAFE_RELEASE(m_pFrom);
    CC_SAFE_RELEASE(m_pBetween);
    m_pFrom = new CCFrameData();
    m_pBetween = new CCFrameData();
    m_pBone = bone;
    // This is the bone's live pose, not a copy: what tweenNodeTo() writes there is what the bone
    // shows.
    m_pTweenData = bone->getTweenData();
    // A bone without an armature leaves this null, and arriveKeyFrame() then emits no frame
    // events.
    m_pAnimation = bone->getArmature() != nullptr ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void CCTween::play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                   int tweenEasing)
{
    CCProcessBase::play(nullptr, durationTo, durationTween, loop, tweenEasing);
    m_eLoopType = static_cast<AnimationType>(loop);
    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iToIndex = 0;
    m_pMovementBoneData = movementBoneData;
    if (movementBoneData == nullptr)
        return;

    const unsigned int frameCount = movementBoneData->frameList.count();
    if (frameCount == 0)
        return;

    CCFrameData* first = movementBoneData->getFrameData(0);
    if (frameCount == 1) {
        m_eLoopType = SINGLE_FRAME;
        if (durationTo == 0) {
            // With no tween-in the span runs from the key frame to itself, so the bone takes that
            // pose at its first step.
            setBetween(first, first);
        } else {
            // Taking over the display index first makes the new display appear at the start of the
            // tween-in, and keeps setBetween() from treating the span as a change between hidden
            // and shown.
            m_pTweenData->displayIndex = first->displayIndex;
            setBetween(m_pTweenData, first);
        }
        m_eFrameTweenEasing = TWEEN_EASING_LINEAR;
        m_iRawDuration = ccArmatureSaturatedInt(movementBoneData->duration);
        m_iFromIndex = m_iToIndex = 0;
        return;
    }

    if (loop != 0) {
        m_eLoopType = ANIMATION_TO_LOOP_BACK;
        m_iRawDuration = ccArmatureSaturatedInt(movementBoneData->duration);
    } else {
        m_eLoopType = ANIMATION_NO_LOOP;
        // Without a loop, the last of 10 frames lies 9 steps after the first, so percent 1 lands
        // on 9.
        m_iRawDuration = ccArmatureSaturatedInt(movementBoneData->duration) - 1;
    }
    // The track's scale stretches its body: 40 frames at a scale of 1.5 last 60 clock frames.
    m_iDurationTween = ccArmatureSaturatedInt(durationTween * static_cast<double>(movementBoneData->scale));

    if (loop != 0 && movementBoneData->delay != 0) {
        // The tween-in aims at the pose the body will show when it starts part-way through.
        const float p = updateFrameData(1 - movementBoneData->delay, true);
        // m_pBetween serves as scratch space for the target pose. That works because tweenNodeTo()
        // reads each field of it before overwriting the same field. The search has moved the
        // cursor by now, and the end of the tween-in resets it.
        tweenNodeTo(p, m_pBetween);
        setBetween(m_pTweenData, m_pBetween);
    } else {
        setBetween(m_pTweenData, first);
    }
}

void CCTween::updateHandler()
{
    if (m_fCurrentPercent >= 1) {
        switch (m_eLoopType) {
        case ANIMATION_NO_LOOP:
            m_eLoopType = ANIMATION_MAX;
            // The overshoot of the tween-in becomes progress in the body: 1.2 on a 5-frame
            // tween-in is 1 frame, or 0.1 of a 10-frame body.
            m_fCurrentPercent =
                m_iDurationTween <= 0 ? 1 : (m_fCurrentPercent - 1) * m_iNextFrameIndex / m_iDurationTween;
            if (m_fCurrentPercent >= 1) {
                m_fCurrentPercent = 1;
                m_bIsComplete = true;
            } else {
                m_iNextFrameIndex = m_iDurationTween;
                m_fCurrentFrame = m_fCurrentPercent * m_iNextFrameIndex;
                // Clearing the cursor makes the search below start again at key frame 0.
                m_iTotalDuration = 0;
                m_iBetweenDuration = 0;
                m_iToIndex = 0;
            }
            break;
        case ANIMATION_MAX:
        case SINGLE_FRAME:
            // The overshoot is cut off so that the last pose is not extrapolated past its target.
            m_fCurrentPercent = 1;
            m_bIsComplete = true;
            break;
        case ANIMATION_TO_LOOP_BACK: {
            m_eLoopType = ANIMATION_LOOP_BACK;
            m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
            const float delay = m_pMovementBoneData != nullptr ? m_pMovementBoneData->delay : 0;
            if (delay != 0) {
                // A delay of 0.25 on a 40-frame body starts it at frame 30, percent 0.75, which is
                // the pose play() aimed the tween-in at.
                m_fCurrentFrame = (1 - delay) * m_iNextFrameIndex;
                m_fCurrentPercent = m_fCurrentFrame / m_iNextFrameIndex;
            } else {
                m_fCurrentPercent = 0;
                m_fCurrentFrame = 0;
            }
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iToIndex = 0;
            break;
        }
        default:
            // A new lap keeps its leftover fraction, but the cursor must go back to zero because
            // the played time has dropped back too.
            m_fCurrentPercent = fmodf(m_fCurrentPercent, 1);
            m_fCurrentFrame = fmodf(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iToIndex = 0;
            break;
        }
    }

    // This relies on the order of the enum: values up to ANIMATION_TO_LOOP_BACK are tween-in or
    // single-frame phases. They ease out along a sine, so halfway in time is about 0.71 of the
    // way.
    if (m_fCurrentPercent < 1 && m_eLoopType <= ANIMATION_TO_LOOP_BACK)
        m_fCurrentPercent = static_cast<float>(sin(m_fCurrentPercent * M_PI / 2));

    float percent = m_fCurrentPercent;
    // In the body, the percent of the whole track is exchanged for the fraction of the current
    // key-frame span.
    if (m_eLoopType > ANIMATION_TO_LOOP_BACK)
        percent = updateFrameData(percent, true);

    if (m_eFrameTweenEasing != NO_TWEEN_EASING)
        tweenNodeTo(percent);
}

void CCTween::setBetween(CCFrameData* from, CCFrameData* to)
{
    // A negative display index means nothing is shown, so its pose is no use for blending. The
    // bone holds the pose of the visible end for the whole span, whichever end that is.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_pFrom->copy(to);
        m_pBetween->subtract(to, to);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_pFrom->copy(from);
        m_pBetween->subtract(to, to);
    } else {
        m_pFrom->copy(from);
        m_pBetween->subtract(from, to);
    }
    // The span's starting key frame takes effect even when the pose was taken from the other end.
    arriveKeyFrame(from);
}

void CCTween::arriveKeyFrame(CCFrameData* keyFrameData)
{
    if (keyFrameData == nullptr)
        return;
    CCDisplayManager* displayManager = m_pBone->getDisplayManager();
    // A forced display has priority over the display indices of the key frames.
    if (displayManager != nullptr && !displayManager->getForceChangeDisplay())
        displayManager->changeDisplayByKeyFrame(keyFrameData->displayIndex);

    m_pBone->setZOrder(keyFrameData->zOrder);

    CCArmature* childArmature = m_pBone->getChildArmature();
    // The child's movement starts over each time this key frame is reached, so also on every lap,
    // with that movement's own settings.
    if (childArmature != nullptr && !keyFrameData->m_strMovement.empty())
        childArmature->getAnimation()->play(keyFrameData->m_strMovement.c_str(), -1, -1, -1, NO_TWEEN_EASING);

    // The event goes out last, so a handler finds the display, z order and child movement of this
    // key frame already applied.
    if (!keyFrameData->m_strEvent.empty() && m_pAnimation != nullptr)
        m_pAnimation->FrameEventSignal.emit(m_pBone, keyFrameData->m_strEvent.c_str());
}

CCFrameData* CCTween::tweenNodeTo(float percent, CCFrameData* node)
{
    // A null node means the bone's live pose; play() passes a working frame instead.
    if (node == nullptr)
        node = m_pTweenData;
    node->x = m_pFrom->x + percent * m_pBetween->x;
    node->y = m_pFrom->y + percent * m_pBetween->y;
    node->scaleX = m_pFrom->scaleX + percent * m_pBetween->scaleX;
    node->scaleY = m_pFrom->scaleY + percent * m_pBetween->scaleY;
    node->skewX = m_pFrom->skewX + percent * m_pBetween->skewX;
    node->skewY = m_pFrom->skewY + percent * m_pBetween->skewY;
    // The bone recomputes its world transform only when it or an ancestor is marked as changed.
    m_pBone->setTransformDirty(true);

    if (m_pBetween->isUseColorInfo) {
        // The casts drop the fraction: from 100 with a difference of 50, a third of the way gives
        // 116.
        node->a = static_cast<int>(m_pFrom->a + percent * m_pBetween->a);
        node->r = static_cast<int>(m_pFrom->r + percent * m_pBetween->r);
        node->g = static_cast<int>(m_pFrom->g + percent * m_pBetween->g);
        node->b = static_cast<int>(m_pFrom->b + percent * m_pBetween->b);
        m_pBone->updateColor();
    }
    return node;
}

float CCTween::updateFrameData(float currentPercent, bool activeFrame)
{
    (void)activeFrame;
    const float played = m_iRawDuration * currentPercent;
    CCArray& frames = m_pMovementBoneData->frameList;
    const int length = static_cast<int>(frames.count());

    // The cursor covers the span from total minus between up to total. While the played time stays
    // inside, the search is skipped, so a key frame's display and event are applied once on
    // arrival and not at every step.
    if (played >= m_iTotalDuration || played < m_iTotalDuration - m_iBetweenDuration) {
        CCFrameData* from = nullptr;
        CCFrameData* to = nullptr;
        // A track whose frames last no time at all would never get past played.
        int steps = 0;
        do {
            // With durations 5, 5 and 10 and 7 frames played, the total goes to 5, then to 10 and
            // stops: from is key frame 1, to is key frame 2. Key frames passed over in one search
            // never reach setBetween(), so their events are not emitted.
            CCFrameData* next = static_cast<CCFrameData*>(frames.objectAtIndex(m_iToIndex));
            m_iBetweenDuration = next->duration;
            m_iTotalDuration += m_iBetweenDuration;
            m_iFromIndex = m_iToIndex;
            if (++m_iToIndex >= length)
                m_iToIndex = 0;
        } while (played >= m_iTotalDuration && ++steps <= length * 2 + m_iRawDuration);

        from = static_cast<CCFrameData*>(frames.objectAtIndex(m_iFromIndex));
        to = static_cast<CCFrameData*>(frames.objectAtIndex(m_iToIndex));
        // After the last key frame the index wraps to 0. A loop blends back to the first frame,
        // while a movement played once holds its last one.
        if (m_eLoopType == ANIMATION_MAX && m_iToIndex == 0)
            to = from;
        m_eFrameTweenEasing = from->tweenEasing;
        setBetween(from, to);
    }

    // With 7 frames played, a total of 10 and a span of 5, this is 1 - 3/5 = 0.4. A span of no
    // length counts as finished.
    float p = m_iBetweenDuration != 0 ? 1 - (m_iTotalDuration - played) / m_iBetweenDuration : 1;

    if (m_eFrameTweenEasing != NO_TWEEN_EASING) {
        // The movement's easing overrides the key frame's, which applies only when the movement
        // sets none.
        const CCTweenType easing = m_eTweenEasing != NO_TWEEN_EASING ? m_eTweenEasing : m_eFrameTweenEasing;
        if (easing != NO_TWEEN_EASING)
            p = CCTweenFunction::tweenTo(0, 1, p, 1, easing);
    }
    return p;
}

NS_FN_EXT_END
