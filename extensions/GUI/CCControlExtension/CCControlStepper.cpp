/*
 * Steps a number up or down from touches on two adjacent sprites. A touch picks the pressed part
 * and starts a repeat timer; its ticks in update step that part, and a release inside adds one
 * step of its own. After init, value changes pass through setValueWithSendingEvent, which limits
 * or wraps the number, colours the labels and sends the event on request. The labels must
 * therefore exist before a value is set. Leaving the control stops the timer, and coming back
 * starts it afresh.
 */
#include "extensions/GUI/CCControlExtension/CCControlStepper.h"

#include <cmath>

#include "ccMacros.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

const ccColor3B kLabelColorEnabled = {55, 55, 55};
const ccColor3B kLabelColorDisabled = {147, 147, 147};
// Both in seconds: the gap between ticks, and the wait before the first one, so that a short tap
// steps only on release.
const float kAutorepeatDeltaTime = 0.15f;
const float kAutorepeatDelay = 0.45f;
// Ticks of the repeat timer that step only every third time: the first 1.8 s of a hold.
const int kAutorepeatIncreaseTimeIncrement = 12;

} // namespace

CCControlStepper::CCControlStepper()
    : m_pMinusSprite(NULL), m_pPlusSprite(NULL), m_pMinusLabel(NULL), m_pPlusLabel(NULL), m_dValue(0.0),
      m_bContinuous(false), m_bAutorepeat(false), m_bWraps(false), m_dMinimumValue(0.0), m_dMaximumValue(0.0),
      m_dStepValue(0.0), m_bTouchInsideFlag(false), m_eTouchedPart(kCCControlStepperPartNone),
      m_nAutorepeatCount(0)
{
}

CCControlStepper::~CCControlStepper()
{
    // The repeat timer targets this object, so it must not outlive it.
    unscheduleAllSelectors();
    CC_SAFE_RELEASE(m_pMinusSprite);
    CC_SAFE_RELEASE(m_pPlusSprite);
    CC_SAFE_RELEASE(m_pMinusLabel);
    CC_SAFE_RELEASE(m_pPlusLabel);
}

CCControlStepper* CCControlStepper::create(CCSprite* minusSprite, CCSprite* plusSprite)
{
    CCControlStepper* stepper = new CCControlStepper();
    stepper->autorelease();
    return stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite) ? stepper : NULL;
}

bool CCControlStepper::initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(minusSprite, "Minus sprite must be not nil");
    CCAssert(plusSprite, "Plus sprite must be not nil");

    setTouchEnabled(true);
    m_bAutorepeat = true;
    m_bContinuous = true;
    // Written to the fields directly: the setters end in setValue, which colours labels that are
    // not created yet.
    m_dMinimumValue = 0;
    m_dMaximumValue = 100;
    m_dValue = 0;
    m_dStepValue = 1;
    m_bWraps = false;
    ignoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    const CCSize minusSize = minusSprite->getContentSize();
    m_pMinusSprite->setPosition(ccp(minusSize.width / 2, minusSize.height / 2));
    addChild(m_pMinusSprite);
    setMinusLabel(CCLabelTTF::create("-", "CourierNewPSMT", 40));
    // The value starts at the minimum, so minus begins in the disabled colour and plus in the
    // enabled one.
    m_pMinusLabel->setColor(kLabelColorDisabled);
    // The label is a child of the sprite, so this is the middle of the sprite in the sprite's own
    // coordinates.
    m_pMinusLabel->setPosition(ccp(minusSize.width / 2, minusSize.height / 2));
    m_pMinusSprite->addChild(m_pMinusLabel);

    setPlusSprite(plusSprite);
    const CCSize plusSize = plusSprite->getContentSize();
    // The plus sprite starts where the minus sprite ends: widths of 60 and 50 put its middle at x
    // = 85 and make the control 110 wide. Both share the same middle height.
    m_pPlusSprite->setPosition(ccp(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(m_pPlusSprite);
    setPlusLabel(CCLabelTTF::create("+", "CourierNewPSMT", 40));
    m_pPlusLabel->setColor(kLabelColorEnabled);
    m_pPlusLabel->setPosition(ccp(plusSize.width / 2, plusSize.height / 2));
    m_pPlusSprite->addChild(m_pPlusLabel);

    const CCRect maxRect = CCControlUtils::CCRectUnion(m_pMinusSprite->boundingBox(), m_pPlusSprite->boundingBox());
    // With both sprites centred on one height, the union is as high as the taller of them.
    setContentSize(CCSizeMake(minusSize.width + plusSize.width, maxRect.size.height));
    return true;
}

void CCControlStepper::setMinusSprite(CCSprite* sprite)
{
    // Swaps the held reference only; init adds the sprite to the node after this call.
    replaceRetained(m_pMinusSprite, sprite);
}

void CCControlStepper::setPlusSprite(CCSprite* sprite)
{
    replaceRetained(m_pPlusSprite, sprite);
}

void CCControlStepper::setMinusLabel(CCLabelTTF* label)
{
    replaceRetained(m_pMinusLabel, label);
}

void CCControlStepper::setPlusLabel(CCLabelTTF* label)
{
    replaceRetained(m_pPlusLabel, label);
}

void CCControlStepper::setWraps(bool wraps)
{
    m_bWraps = wraps;
    // While wrapping, neither end is a stop, and setValueWithSendingEvent leaves the colours
    // alone, so both labels are lit here. When wrapping is turned off, the setValue below colours
    // them by the value again.
    if (m_bWraps) {
        m_pMinusLabel->setColor(kLabelColorEnabled);
        m_pPlusLabel->setColor(kLabelColorEnabled);
    }
    setValue(m_dValue);
}

void CCControlStepper::setMinimumValue(double minimumValue)
{
    CCAssert(!(minimumValue >= m_dMaximumValue) && !std::isnan(minimumValue),
             "Must be numerically less than maximumValue.");
    // Checked again in case the assertion lets the call go on, so the minimum stays below the
    // maximum. To move a range of 0 to 100 to 200 to 300, the maximum has to be set first.
    if (minimumValue >= m_dMaximumValue || std::isnan(minimumValue)) {
        return;
    }
    m_dMinimumValue = minimumValue;
    // Brings the value into the new range and refreshes the labels; the event is sent even if the
    // value stays the same.
    setValue(m_dValue);
}

void CCControlStepper::setMaximumValue(double maximumValue)
{
    CCAssert(!(maximumValue <= m_dMinimumValue) && !std::isnan(maximumValue),
             "Must be numerically greater than minimumValue.");
    if (maximumValue <= m_dMinimumValue || std::isnan(maximumValue)) {
        return;
    }
    m_dMaximumValue = maximumValue;
    setValue(m_dValue);
}

void CCControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

void CCControlStepper::setStepValue(double stepValue)
{
    CCAssert(stepValue > 0, "Must be numerically greater than 0.");
    // Written as a negation so that not a number, which fails every comparison, is refused too.
    if (!(stepValue > 0)) {
        return;
    }
    m_dStepValue = stepValue;
}

void CCControlStepper::setValueWithSendingEvent(double value, bool send)
{
    if (std::isnan(value)) {
        // Not a number is no place in the range: the value stays.
        value = m_dValue;
    }
    if (value < m_dMinimumValue) {
        // Wrapping jumps to the other end and drops the excess: in 0 to 100, a value of 90 with a
        // step of 30 gives 120 and becomes 0. Without wrapping it stays at 100.
        value = m_bWraps ? m_dMaximumValue : m_dMinimumValue;
    } else if (value > m_dMaximumValue) {
        value = m_bWraps ? m_dMinimumValue : m_dMaximumValue;
    }
    m_dValue = value;
    if (!m_bWraps) {
        // The exact comparison works because a value beyond the range was replaced by the limit
        // itself.
        m_pMinusLabel->setColor(value == m_dMinimumValue ? kLabelColorDisabled : kLabelColorEnabled);
        m_pPlusLabel->setColor(value == m_dMaximumValue ? kLabelColorDisabled : kLabelColorEnabled);
    }
    if (send) {
        sendActionsForControlEvents(CCControlEventValueChanged);
    }
}

void CCControlStepper::startAutorepeat()
{
    // update counts up before it tests, so the first tick has the number 0 and steps at once.
    m_nAutorepeatCount = -1;
    schedule(schedule_selector(CCControlStepper::update), kAutorepeatDeltaTime, kCCRepeatEndless, kAutorepeatDelay);
}

void CCControlStepper::stopAutorepeat()
{
    unschedule(schedule_selector(CCControlStepper::update));
}

void CCControlStepper::update(float dt)
{
    CC_UNUSED_PARAM(dt);
    ++m_nAutorepeatCount;
    // Ticks 0, 3, 6 and 9 step, then every tick from 12 on: the gap between steps drops from 0.45
    // s to 0.15 s as the hold goes on.
    if (m_nAutorepeatCount < kAutorepeatIncreaseTimeIncrement && m_nAutorepeatCount % 3 != 0) {
        return;
    }
    // The part is read at each tick, so a finger that slides to the other sprite reverses the
    // direction without a new timer. With no part pressed, nothing changes.
    if (m_eTouchedPart == kCCControlStepperPartMinus) {
        setValueWithSendingEvent(m_dValue - m_dStepValue, m_bContinuous);
    } else if (m_eTouchedPart == kCCControlStepperPartPlus) {
        setValueWithSendingEvent(m_dValue + m_dStepValue, m_bContinuous);
    }
}

void CCControlStepper::updateLayoutUsingTouchLocation(CCPoint location)
{
    const float minusWidth = m_pMinusSprite->getContentSize().width;
    // The minus sprite begins at x = 0, so its width is the dividing line, and a touch exactly on
    // it counts as plus. A side whose end is already reached is not shown as pressed and does not
    // repeat.
    if (location.x < minusWidth && m_dValue > m_dMinimumValue) {
        m_eTouchedPart = kCCControlStepperPartMinus;
        m_pMinusSprite->setColor(ccGRAY);
        m_pPlusSprite->setColor(ccWHITE);
    } else if (location.x >= minusWidth && m_dValue < m_dMaximumValue) {
        m_eTouchedPart = kCCControlStepperPartPlus;
        m_pMinusSprite->setColor(ccWHITE);
        m_pPlusSprite->setColor(ccGRAY);
    } else {
        m_eTouchedPart = kCCControlStepperPartNone;
        m_pMinusSprite->setColor(ccWHITE);
        m_pPlusSprite->setColor(ccWHITE);
    }
}

bool CCControlStepper::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // The part is chosen before the timer starts, since the ticks step whatever part is set.
    updateLayoutUsingTouchLocation(getTouchLocation(pTouch));
    m_bTouchInsideFlag = true;
    if (m_bAutorepeat) {
        startAutorepeat();
    }
    return true;
}

void CCControlStepper::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (isTouchInside(pTouch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(pTouch));
        // Only a return from outside starts the timer. Starting it on every move would reset the
        // count and the delay, and a slightly moving finger would hold back the repeat.
        if (!m_bTouchInsideFlag) {
            m_bTouchInsideFlag = true;
            if (m_bAutorepeat) {
                startAutorepeat();
            }
        }
        return;
    }
    m_bTouchInsideFlag = false;
    m_eTouchedPart = kCCControlStepperPartNone;
    m_pMinusSprite->setColor(ccWHITE);
    m_pPlusSprite->setColor(ccWHITE);
    if (m_bAutorepeat) {
        stopAutorepeat();
    }
}

void CCControlStepper::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    m_pMinusSprite->setColor(ccWHITE);
    m_pPlusSprite->setColor(ccWHITE);
    if (m_bAutorepeat) {
        // Stopped before the last step, so no tick can follow the release.
        stopAutorepeat();
    }
    if (isTouchInside(pTouch)) {
        const CCPoint location = getTouchLocation(pTouch);
        // The side is taken from where the finger is lifted, not from the part pressed before. The
        // step comes on top of those from the hold: from 10 with a step of 1, one tick gives 11
        // and the release 12.
        setValue(m_dValue + ((location.x < m_pMinusSprite->getContentSize().width) ? -m_dStepValue : m_dStepValue));
    }
}

void CCControlStepper::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // A cancel ends the hold like a release outside: the repeat stops, the value stays.
    m_bTouchInsideFlag = false;
    m_eTouchedPart = kCCControlStepperPartNone;
    m_pMinusSprite->setColor(ccWHITE);
    m_pPlusSprite->setColor(ccWHITE);
    stopAutorepeat();
}

NS_FN_EXT_END
