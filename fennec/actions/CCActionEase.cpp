// The ease curves. All arithmetic is single precision, as scripts and scene files were
// tuned against it; the bounce thresholds alone compare in double precision.
#include "actions/CCActionEase.h"

#include <cmath>
#include <cstdio>

#include "actions/ActionCopy.h"

// Wraps an interval action and feeds it a reshaped progress: an ease's update puts the time it
// receives through a curve and calls the inner action's update with the result. CCActionEase owns
// a reference to the inner action, takes its duration and passes start and stop on to it, while
// the derived classes add a curve and, for some, a rate or period. Factories go through createEase
// and the derived copies through copyEase, and both end in initWithAction. Reversing wraps the
// reversed inner action in a matching curve, usually by swapping in for out. Elastic and back
// curves leave the range 0 to 1 on the way, so the inner action must accept such values.
NS_FN_BEGIN

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;

// Every factory returns its ease autoreleased, or NULL when initialisation fails. The inner
// action is checked first, under the name of the factory a script called.
template <class Ease, class... Args>
Ease* createEase(const char* className, CCActionInterval* pAction, Args... args)
{
    // The message is built only on failure and carries the class name, because all factories share
    // this template.
    if (pAction == NULL) {
        char message[128];
        snprintf(message, sizeof(message), "%s::create: the inner action must not be nil", className);
        CCAssert(pAction != __null, message);
    }
    Ease* pRet = new Ease();
    // Once autoreleased, the object needs no delete on the failure path below; the pool releases
    // it.
    pRet->autorelease();
    // The extra arguments select the initialiser: none for a plain curve, one for a rate or a
    // period.
    return pRet->initWithAction(pAction, args...) ? pRet : NULL;
}

// The copies of everything but the plain ease skip the interval base's copy, so they
// start with the default tag.
template <class Ease, class... Args>
CCObject* copyEase(CCZone* pZone, CCActionInterval* pInner, Args... args)
{
    ActionCopy<Ease> copy(pZone);
    // The inner action is copied too, so that the original and the copy do not drive the same
    // running action. The new ease takes its own reference in initWithAction, which is why an
    // autoreleased copy is enough.
    copy->initWithAction(ccAutoreleasedCopy(pInner), args...);
    return copy.get();
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCActionEase

CCActionEase::CCActionEase()
: m_pInner(NULL)
{
}

CCActionEase::~CCActionEase()
{
    // Gives back the reference taken in initWithAction; the pointer is still NULL if
    // initialisation never got that far.
    CC_SAFE_RELEASE(m_pInner);
}

CCActionEase* CCActionEase::create(CCActionInterval* pAction)
{
    return createEase<CCActionEase>("CCActionEase", pAction);
}

bool CCActionEase::initWithAction(CCActionInterval* pAction)
{
    CCAssert(pAction != __null, "");

    // Taking the inner action's duration makes both run for the same length of time.
    if (!CCActionInterval::initWithDuration(pAction->getDuration()))
        return false;
    // Retain comes before release so that passing the action already held cannot destroy it in
    // between.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInner);
    m_pInner = pAction;
    return true;
}

CCObject* CCActionEase::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCActionEase> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithAction(ccAutoreleasedCopy(m_pInner));
    return copy.get();
}

void CCActionEase::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // The inner action gets the same target, and only after the base has stored it.
    m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop(void)
{
    // Stopping runs in the opposite order to starting: the inner action first, then the ease.
    m_pInner->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(float time)
{
    // The plain ease passes the progress on unchanged; derived classes replace this step with
    // their curve.
    m_pInner->update(time);
}

CCActionInterval* CCActionEase::reverse(void)
{
    return CCActionEase::create(m_pInner->reverse());
}

CCActionInterval* CCActionEase::getInnerAction()
{
    // The pointer is handed out without an extra retain, so a caller that wants to keep it beyond
    // the life of the ease must retain it.
    return m_pInner;
}

// ---------------------------------------------------------------------------------------
// Rate curves

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* pAction, float fRate)
{
    return createEase<CCEaseRateAction>("CCEaseRateAction", pAction, fRate);
}

bool CCEaseRateAction::initWithAction(CCActionInterval* pAction, float fRate)
{
    if (!CCActionEase::initWithAction(pAction))
        return false;
    // The rate is set only after the base accepted the action. It must not be 0, since the
    // reverses and the ease-out curve divide by it.
    m_fRate = fRate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseRateAction>(pZone, m_pInner, m_fRate);
}

CCActionInterval* CCEaseRateAction::reverse(void)
{
    // The reverse takes the reciprocal rate: 2 becomes 0.5, and reversing again brings back 2.
    return CCEaseRateAction::create(m_pInner->reverse(), 1 / m_fRate);
}

CCEaseIn* CCEaseIn::create(CCActionInterval* pAction, float fRate)
{
    return createEase<CCEaseIn>("CCEaseIn", pAction, fRate);
}

void CCEaseIn::update(float time)
{
    // The ends 0 and 1 stay put for a positive rate. Rate 2 starts slowly, with 0.5 becoming 0.25,
    // while a rate below 1 starts fast. A negative progress with a fractional rate would give NaN.
    m_pInner->update(powf(time, m_fRate));
}

CCActionInterval* CCEaseIn::reverse(void)
{
    return CCEaseIn::create(m_pInner->reverse(), 1 / m_fRate);
}

CCObject* CCEaseIn::copyWithZone(CCZone* pZone)
{
    // Each class names itself as the template argument; an inherited copy would produce an object
    // of the base class, with another curve.
    return copyEase<CCEaseIn>(pZone, m_pInner, m_fRate);
}

CCEaseOut* CCEaseOut::create(CCActionInterval* pAction, float fRate)
{
    return createEase<CCEaseOut>("CCEaseOut", pAction, fRate);
}

void CCEaseOut::update(float time)
{
    // The reciprocal exponent turns the ease-in curve round: with rate 2, progress 0.25 becomes
    // 0.5.
    m_pInner->update(powf(time, 1 / m_fRate));
}

CCActionInterval* CCEaseOut::reverse(void)
{
    return CCEaseOut::create(m_pInner->reverse(), 1 / m_fRate);
}

CCObject* CCEaseOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseOut>(pZone, m_pInner, m_fRate);
}

CCEaseInOut* CCEaseInOut::create(CCActionInterval* pAction, float fRate)
{
    return createEase<CCEaseInOut>("CCEaseInOut", pAction, fRate);
}

void CCEaseInOut::update(float time)
{
    // Each half of the run is stretched to a full curve and scaled back by 0.5. With rate 2,
    // progress 0.25 gives 0.5 * 0.5^2 = 0.125 and 0.75 gives 1 - 0.5 * 0.5^2 = 0.875; both
    // branches meet at 0.5.
    time *= 2;
    if (time < 1)
        m_pInner->update(0.5f * powf(time, m_fRate));
    else
        m_pInner->update(1.0f - 0.5f * powf(2 - time, m_fRate));
}

CCActionInterval* CCEaseInOut::reverse(void)
{
    // The in-out curve is its own mirror image.
    return CCEaseInOut::create(m_pInner->reverse(), m_fRate);
}

CCObject* CCEaseInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseInOut>(pZone, m_pInner, m_fRate);
}

// ---------------------------------------------------------------------------------------
// Exponential curves

CCEaseExponentialIn* CCEaseExponentialIn::create(CCActionInterval* pAction)
{
    return createEase<CCEaseExponentialIn>("CCEaseExponentialIn", pAction);
}

// Progress 0 is handled apart because the formula would give 2^-10 - 0.001, slightly below 0.
// Halfway the inner action has reached only 2^-5 - 0.001, about 0.03.
void CCEaseExponentialIn::update(float time)
{
    // The curve never quite reaches 1: at t = 1 the inner action gets 0.999.
    m_pInner->update(time == 0 ? 0 : powf(2, 10 * (time - 1)) - 0.001f);
}

CCActionInterval* CCEaseExponentialIn::reverse(void)
{
    // The in and out curves are each other's counterpart, so a reversed ease-in becomes an
    // ease-out around the reversed inner action.
    return CCEaseExponentialOut::create(m_pInner->reverse());
}

CCObject* CCEaseExponentialIn::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseExponentialIn>(pZone, m_pInner);
}

CCEaseExponentialOut* CCEaseExponentialOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseExponentialOut>("CCEaseExponentialOut", pAction);
}

void CCEaseExponentialOut::update(float time)
{
    // The formula alone would stop at 1 - 2^-10, about 0.999, so progress 1 is passed on exactly.
    // Progress 0 needs no such case, as -1 + 1 is already 0.
    m_pInner->update(time == 1 ? 1 : -powf(2, -10 * time) + 1);
}

CCActionInterval* CCEaseExponentialOut::reverse(void)
{
    return CCEaseExponentialIn::create(m_pInner->reverse());
}

CCObject* CCEaseExponentialOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseExponentialOut>(pZone, m_pInner);
}

CCEaseExponentialInOut* CCEaseExponentialInOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseExponentialInOut>("CCEaseExponentialInOut", pAction);
}

void CCEaseExponentialInOut::update(float time)
{
    // No exact ends: 0 and 1 map to 2^-11 and 1 - 2^-11.
    time /= 0.5f;
    // After the doubling, the first half grows from 2^-11 and the second closes in on 1. Progress
    // 0.25 gives 0.5 * 2^-5 = 0.0156, 0.75 gives 0.9844, and both branches give 0.5 in the middle.
    if (time < 1)
        time = 0.5f * powf(2, 10 * (time - 1));
    else
        time = 0.5f * (-powf(2, -10 * (time - 1)) + 2);
    m_pInner->update(time);
}

CCActionInterval* CCEaseExponentialInOut::reverse(void)
{
    return CCEaseExponentialInOut::create(m_pInner->reverse());
}

CCObject* CCEaseExponentialInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseExponentialInOut>(pZone, m_pInner);
}

// ---------------------------------------------------------------------------------------
// Sine curves

CCEaseSineIn* CCEaseSineIn::create(CCActionInterval* pAction)
{
    return createEase<CCEaseSineIn>("CCEaseSineIn", pAction);
}

void CCEaseSineIn::update(float time)
{
    // A quarter of a cosine wave, turned over: progress 0.5 gives 1 - cos(45 degrees), about
    // 0.293.
    m_pInner->update(-1 * cosf(time * kHalfPi) + 1);
}

CCActionInterval* CCEaseSineIn::reverse(void)
{
    return CCEaseSineOut::create(m_pInner->reverse());
}

CCObject* CCEaseSineIn::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseSineIn>(pZone, m_pInner);
}

CCEaseSineOut* CCEaseSineOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseSineOut>("CCEaseSineOut", pAction);
}

void CCEaseSineOut::update(float time)
{
    // The rising quarter of a sine wave: progress 0.5 gives about 0.707, as far from 1 as the
    // ease-in is from 0.
    m_pInner->update(sinf(time * kHalfPi));
}

CCActionInterval* CCEaseSineOut::reverse(void)
{
    return CCEaseSineIn::create(m_pInner->reverse());
}

CCObject* CCEaseSineOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseSineOut>(pZone, m_pInner);
}

CCEaseSineInOut* CCEaseSineInOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseSineInOut>("CCEaseSineInOut", pAction);
}

void CCEaseSineInOut::update(float time)
{
    // Half a cosine wave scaled to 0..1, slow at both ends: 0.25 gives about 0.146, 0.5 gives 0.5
    // and 0.75 gives about 0.854.
    m_pInner->update(-0.5f * (cosf(kPi * time) - 1));
}

CCActionInterval* CCEaseSineInOut::reverse(void)
{
    // The curve is symmetric about its middle, so the same ease fits the reversed inner action.
    return CCEaseSineInOut::create(m_pInner->reverse());
}

CCObject* CCEaseSineInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseSineInOut>(pZone, m_pInner);
}

// ---------------------------------------------------------------------------------------
// Elastic curves

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction)
{
    // Without a period the ease swings once per 0.3 of the progress.
    return create(pAction, 0.3f);
}

CCEaseElastic* CCEaseElastic::create(CCActionInterval* pAction, float fPeriod)
{
    return createEase<CCEaseElastic>("CCEaseElastic", pAction, fPeriod);
}

bool CCEaseElastic::initWithAction(CCActionInterval* pAction, float fPeriod)
{
    if (!CCActionEase::initWithAction(pAction))
        return false;
    m_fPeriod = fPeriod;
    return true;
}

CCActionInterval* CCEaseElastic::reverse(void)
{
    // The base has no in or out direction to swap, so reversing it is a misuse check; the three
    // directed elastic eases override this.
    CCAssert(0, "Override me");
    return NULL;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseElastic>(pZone, m_pInner, m_fPeriod);
}

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction)
{
    return create(pAction, 0.3f);
}

CCEaseElasticIn* CCEaseElasticIn::create(CCActionInterval* pAction, float fPeriod)
{
    return createEase<CCEaseElasticIn>("CCEaseElasticIn", pAction, fPeriod);
}

void CCEaseElasticIn::update(float time)
{
    float newT = time;
    // The ends go through untouched, so the inner action starts and finishes exactly.
    if (time != 0 && time != 1) {
        // The quarter-period shift puts the sine at -1 when the progress reaches 1, so the curve
        // runs into 1 without a jump.
        float s = m_fPeriod / 4;
        time = time - 1;
        // The swing grows with the power of two and dips below 0: with period 0.3, progress 0.85
        // gives -2^-1.5, about -0.354.
        newT = -powf(2, 10 * time) * sinf((time - s) * kPi * 2 / m_fPeriod);
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticIn::reverse(void)
{
    return CCEaseElasticOut::create(m_pInner->reverse(), m_fPeriod);
}

CCObject* CCEaseElasticIn::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseElasticIn>(pZone, m_pInner, m_fPeriod);
}

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction)
{
    return create(pAction, 0.3f);
}

CCEaseElasticOut* CCEaseElasticOut::create(CCActionInterval* pAction, float fPeriod)
{
    return createEase<CCEaseElasticOut>("CCEaseElasticOut", pAction, fPeriod);
}

void CCEaseElasticOut::update(float time)
{
    float newT = time;
    if (time != 0 && time != 1) {
        float s = m_fPeriod / 4;
        // The swing starts at full size and dies away around 1. With period 0.3, progress 0.15
        // gives 1 + 2^-1.5, about 1.354, well past the end value.
        newT = powf(2, -10 * time) * sinf((time - s) * kPi * 2 / m_fPeriod) + 1;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticOut::reverse(void)
{
    return CCEaseElasticIn::create(m_pInner->reverse(), m_fPeriod);
}

CCObject* CCEaseElasticOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseElasticOut>(pZone, m_pInner, m_fPeriod);
}

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction)
{
    return create(pAction, 0.3f);
}

CCEaseElasticInOut* CCEaseElasticInOut::create(CCActionInterval* pAction, float fPeriod)
{
    return createEase<CCEaseElasticInOut>("CCEaseElasticInOut", pAction, fPeriod);
}

void CCEaseElasticInOut::update(float time)
{
    float newT = time;
    if (time != 0 && time != 1) {
        // A zero period would divide by zero; the replacement is kept for later updates.
        if (!m_fPeriod)
            m_fPeriod = 0.3f * 1.5f;

        float s = m_fPeriod / 4;
        // Progress now runs from -1 to 1, with the sign choosing the half. At 0 the sine is -1
        // whatever the period, so both branches give 0.5 and the halves join.
        time = time * 2 - 1;
        if (time < 0)
            newT = -0.5f * powf(2, 10 * time) * sinf((time - s) * kPi * 2 / m_fPeriod);
        else
            newT = powf(2, -10 * time) * sinf((time - s) * kPi * 2 / m_fPeriod) * 0.5f + 1;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticInOut::reverse(void)
{
    // The two halves mirror each other, so the curve is kept. If an update has replaced a zero
    // period, the reverse gets the replacement.
    return CCEaseElasticInOut::create(m_pInner->reverse(), m_fPeriod);
}

CCObject* CCEaseElasticInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseElasticInOut>(pZone, m_pInner, m_fPeriod);
}

// ---------------------------------------------------------------------------------------
// Bounce curves

CCEaseBounce* CCEaseBounce::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBounce>("CCEaseBounce", pAction);
}

// Four parabolas of the same steepness, 7.5625 = 2.75^2, chosen so that each touches 1 where the
// next begins. The low points between the touches rise from 0.75 to 0.9375 to 0.984375, which
// makes the bounces shrink.
float CCEaseBounce::bounceTime(float time)
{
    // The tests must stay in rising order, since each branch relies on the earlier ones having
    // failed.
    if (time < 1 / 2.75) {
        return 7.5625f * time * time;
    } else if (time < 2 / 2.75) {
        // Centres the parabola on its low point: progress 0.5 becomes -0.045, and the result is
        // 0.0156 + 0.75 = 0.7656.
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    } else if (time < 2.5 / 2.75) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    // The last piece ends on 1: progress 1 becomes 0.125 / 2.75, which adds 0.015625 to 0.984375.
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

CCActionInterval* CCEaseBounce::reverse(void)
{
    return CCEaseBounce::create(m_pInner->reverse());
}

CCObject* CCEaseBounce::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBounce>(pZone, m_pInner);
}

CCEaseBounceIn* CCEaseBounceIn::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBounceIn>("CCEaseBounceIn", pAction);
}

void CCEaseBounceIn::update(float time)
{
    // Turning both time and value round moves the bounces to the start: progress 0.5 gives 1 -
    // 0.7656 = 0.2344.
    m_pInner->update(1 - bounceTime(1 - time));
}

CCActionInterval* CCEaseBounceIn::reverse(void)
{
    return CCEaseBounceOut::create(m_pInner->reverse());
}

CCObject* CCEaseBounceIn::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBounceIn>(pZone, m_pInner);
}

CCEaseBounceOut* CCEaseBounceOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBounceOut>("CCEaseBounceOut", pAction);
}

void CCEaseBounceOut::update(float time)
{
    m_pInner->update(bounceTime(time));
}

CCActionInterval* CCEaseBounceOut::reverse(void)
{
    return CCEaseBounceIn::create(m_pInner->reverse());
}

CCObject* CCEaseBounceOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBounceOut>(pZone, m_pInner);
}

CCEaseBounceInOut* CCEaseBounceInOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBounceInOut>("CCEaseBounceInOut", pAction);
}

void CCEaseBounceInOut::update(float time)
{
    float newT;
    // The first half is the bounce-in curve and the second the bounce-out curve, each at half
    // size. Progress 0.25 gives 0.2344 / 2 = 0.117 and 0.75 gives 0.7656 / 2 + 0.5 = 0.883; at 0.5
    // both formulas give 0.5.
    if (time < 0.5f)
        newT = (1 - bounceTime(1 - time * 2)) * 0.5f;
    else
        newT = bounceTime(time * 2 - 1) * 0.5f + 0.5f;
    m_pInner->update(newT);
}

CCActionInterval* CCEaseBounceInOut::reverse(void)
{
    return CCEaseBounceInOut::create(m_pInner->reverse());
}

CCObject* CCEaseBounceInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBounceInOut>(pZone, m_pInner);
}

// ---------------------------------------------------------------------------------------
// Back curves

CCEaseBackIn* CCEaseBackIn::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBackIn>("CCEaseBackIn", pAction);
}

void CCEaseBackIn::update(float time)
{
    const float overshoot = 1.70158f;
    // The bracket is negative until the progress reaches about 0.63, so the inner action first
    // moves backwards: 0.5 gives about -0.088. At 1 the bracket is 1, and the curve ends there.
    m_pInner->update(time * time * ((overshoot + 1) * time - overshoot));
}

CCActionInterval* CCEaseBackIn::reverse(void)
{
    return CCEaseBackOut::create(m_pInner->reverse());
}

CCObject* CCEaseBackIn::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBackIn>(pZone, m_pInner);
}

CCEaseBackOut* CCEaseBackOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBackOut>("CCEaseBackOut", pAction);
}

void CCEaseBackOut::update(float time)
{
    const float overshoot = 1.70158f;
    // Shifting the progress to -1..0 makes this the ease-in curve turned round its middle. It
    // overshoots instead of pulling back: 0.5 gives about 1.088 before the curve settles on 1.
    time = time - 1;
    m_pInner->update(time * time * ((overshoot + 1) * time + overshoot) + 1);
}

CCActionInterval* CCEaseBackOut::reverse(void)
{
    return CCEaseBackIn::create(m_pInner->reverse());
}

CCObject* CCEaseBackOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBackOut>(pZone, m_pInner);
}

CCEaseBackInOut* CCEaseBackInOut::create(CCActionInterval* pAction)
{
    return createEase<CCEaseBackInOut>("CCEaseBackInOut", pAction);
}

void CCEaseBackInOut::update(float time)
{
    // Each half is scaled down by 2 below, so a larger constant keeps the pull visible: progress
    // 0.25 gives about -0.1 and 0.75 about 1.1.
    const float overshoot = 1.70158f * 1.525f;
    time = time * 2;
    if (time < 1) {
        m_pInner->update((time * time * ((overshoot + 1) * time - overshoot)) / 2);
    } else {
        // The second half runs from -1 to 0. At its start the bracket is -1, giving -0.5 + 1 =
        // 0.5, the value the first half approaches.
        time = time - 2;
        m_pInner->update((time * time * ((overshoot + 1) * time + overshoot)) / 2 + 1);
    }
}

CCActionInterval* CCEaseBackInOut::reverse(void)
{
    // Pull-back and overshoot are equally large, so the curve serves as its own reverse.
    return CCEaseBackInOut::create(m_pInner->reverse());
}

CCObject* CCEaseBackInOut::copyWithZone(CCZone* pZone)
{
    return copyEase<CCEaseBackInOut>(pZone, m_pInner);
}

NS_FN_END
