/*
 * Runs a rotary control in which setValue is the single place where a value is clamped, shown and
 * announced. A touch must begin inside the knob's circle; each move then measures the angle turned
 * since the previous touch point and adds the matching share of the range to the value.
 * m_obPreviousLocation carries that point from one event to the next. The timer and the thumb must
 * be set before setValue is called, which uses both without a test, so the initialiser installs
 * them first.
 */
#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "ccMacros.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

// The range is empty until the initialiser sets it to 0 to 1.
CCControlPotentiometer::CCControlPotentiometer()
    : m_pThumbSprite(NULL), m_pProgressTimer(NULL), m_fValue(0.0f), m_fMinimumValue(0.0f), m_fMaximumValue(0.0f)
{
}

CCControlPotentiometer::~CCControlPotentiometer()
{
    CC_SAFE_RELEASE(m_pThumbSprite);
    CC_SAFE_RELEASE(m_pProgressTimer);
}

CCControlPotentiometer* CCControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                       const char* thumbFile)
{
    CCSprite* trackSprite = CCSprite::create(backgroundFile);
    CCSprite* thumbSprite = CCSprite::create(thumbFile);
    CCSprite* progressSprite = CCSprite::create(progressFile);
    // A missing image gives no knob: the initialiser cannot stand on a NULL sprite.
    if (!trackSprite || !thumbSprite || !progressSprite) {
        return NULL;
    }
    CCProgressTimer* progressTimer = CCProgressTimer::create(progressSprite);
    CCControlPotentiometer* knob = new CCControlPotentiometer();
    knob->autorelease();
    // The && keeps a NULL timer from reaching the initialiser. The knob is already autoreleased,
    // so returning NULL leaks nothing.
    return progressTimer && knob->initWithTrackSprite_ProgressTimer_ThumbSprite(trackSprite, progressTimer, thumbSprite)
               ? knob
               : NULL;
}

bool CCControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite,
                                                                            CCProgressTimer* progressTimer,
                                                                            CCSprite* thumbSprite)
{
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // Thumb and timer share one position, which is also the centre used for touch distance and
    // angle.
    thumbSprite->setPosition(progressTimer->getPosition());

    // The z orders decide the stacking, not the order of the calls: track at 0, timer at 1, thumb
    // on top at 2.
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);

    // The track's size also sets the radius within which isTouchInside accepts a touch.
    setContentSize(trackSprite->getContentSize());
    // The limits are assigned directly because each range setter calls setValue, which would send
    // an event per call.
    m_fMinimumValue = 0.0f;
    m_fMaximumValue = 1.0f;
    setValue(m_fMinimumValue);
    return true;
}

void CCControlPotentiometer::setThumbSprite(CCSprite* sprite)
{
    replaceRetained(m_pThumbSprite, sprite);
}

void CCControlPotentiometer::setProgressTimer(CCProgressTimer* timer)
{
    replaceRetained(m_pProgressTimer, timer);
}

void CCControlPotentiometer::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_pThumbSprite) {
        m_pThumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlPotentiometer::setValue(float value)
{
    // Not a number would turn the thumb and fill the timer with garbage: the value stays.
    if (std::isnan(value)) {
        value = m_fValue;
    }
    // Clamps to the range, so infinities end at a limit and 1.4 in a range of 0 to 1 becomes 1.
    value = std::max(m_fMinimumValue, std::min(value, m_fMaximumValue));
    m_fValue = value;
    // In a range of 10 to 30 a value of 15 gives 0.25, which fills the timer to 25 and turns the
    // thumb by 90 degrees.
    float percent = (value - m_fMinimumValue) / (m_fMaximumValue - m_fMinimumValue);
    // An empty range divides 0 by 0. That can happen even after the setters below widen it: as a
    // float, 1e10 + 1 is still 1e10.
    if (!std::isfinite(percent)) {
        percent = 0.0f;
    }
    m_pProgressTimer->setPercentage(percent * 100.0f);
    m_pThumbSprite->setRotation(percent * 360.0f);
    // Sent on each call, even when the value is the same as before.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlPotentiometer::setMinimumValue(float minimumValue)
{
    // Every comparison with NaN is false, so it would slip past the range check below and stay as
    // a limit.
    if (std::isnan(minimumValue)) {
        return;
    }
    m_fMinimumValue = minimumValue;
    // Keeps the maximum above the minimum by pushing it up: with a range of 0 to 1, a minimum of 5
    // makes it 5 to 6.
    if (m_fMinimumValue >= m_fMaximumValue) {
        m_fMaximumValue = m_fMinimumValue + 1.0f;
    }
    // The old value is not kept but moves to the top of the range, while setMaximumValue moves it
    // to the bottom. Set the limits first and the value last.
    setValue(m_fMaximumValue);
}

void CCControlPotentiometer::setMaximumValue(float maximumValue)
{
    if (std::isnan(maximumValue)) {
        return;
    }
    m_fMaximumValue = maximumValue;
    if (m_fMaximumValue <= m_fMinimumValue) {
        m_fMinimumValue = m_fMaximumValue - 1.0f;
    }
    setValue(m_fMinimumValue);
}

bool CCControlPotentiometer::isTouchInside(CCTouch* touch)
{
    const CCPoint touchLocation = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(m_pProgressTimer->getPosition(), touchLocation);
    // The touch area is a circle, not the node's box: a track of 100 by 80 accepts touches less
    // than 40 from the centre.
    return distance < std::min(m_obContentSize.width / 2, m_obContentSize.height / 2);
}

bool CCControlPotentiometer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // Has to be stored before the first move, which measures its angle from this point.
    m_obPreviousLocation = getTouchLocation(pTouch);
    potentiometerBegan(m_obPreviousLocation);
    return true;
}

void CCControlPotentiometer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    potentiometerMoved(getTouchLocation(pTouch));
}

void CCControlPotentiometer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    potentiometerEnded(getTouchLocation(pTouch));
}

void CCControlPotentiometer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    // Turning ends as on a release: the value stays where the last move left it.
    ccTouchEnded(pTouch, pEvent);
}

float CCControlPotentiometer::distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2)
{
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Returns the direction of line A minus that of line B, in degrees. With A pointing right and B
// pointing up the result is 90 - 0 = 90, a clockwise quarter turn. It is not normalised and can
// lie anywhere from -360 to 360.
float CCControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    CCPoint beginLineA, CCPoint endLineA, CCPoint beginLineB, CCPoint endLineB)
{
    const float a = endLineA.x - beginLineA.x;
    const float b = endLineA.y - beginLineA.y;
    const float c = endLineB.x - beginLineB.x;
    const float d = endLineB.y - beginLineB.y;
    // x difference first: each angle is measured from straight up, clockwise positive.
    const float atanA = std::atan2(a, b);
    const float atanB = std::atan2(c, d);
    return (atanA - atanB) * 180.0f / static_cast<float>(M_PI);
}

void CCControlPotentiometer::potentiometerBegan(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    setSelected(true);
    m_pThumbSprite->setColor(ccGRAY);
}

void CCControlPotentiometer::potentiometerMoved(CCPoint location)
{
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        m_pProgressTimer->getPosition(), location, m_pProgressTimer->getPosition(), m_obPreviousLocation);
    // Crossing straight down flips atan2 by a whole turn: the short way round is meant.
    if (angle > 180) {
        // Going from -170 to 170 degrees gives 340; taking off a turn leaves -20, the small
        // anticlockwise step really made.
        angle -= 360;
    } else if (angle < -180) {
        angle += 360;
    }
    // A quarter turn clockwise in a range of 10 to 30 adds 90 / 360 * 20 = 5.
    setValue(m_fValue + angle / 360.0f * (m_fMaximumValue - m_fMinimumValue));
    // Moves on even when the value was clamped, so turning back from a limit takes effect at once
    // and need not first undo the overshoot.
    m_obPreviousLocation = location;
}

void CCControlPotentiometer::potentiometerEnded(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    // Undoes the grey tint and the selected state set in potentiometerBegan; a cancelled touch
    // comes through here too.
    m_pThumbSprite->setColor(ccWHITE);
    setSelected(false);
}

NS_FN_EXT_END
