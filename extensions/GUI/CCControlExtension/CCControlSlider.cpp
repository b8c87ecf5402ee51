/*
 * Maps a horizontal touch position to a value and draws that value as a thumb position and a
 * progress width. A touch is first limited to the track by locationFromTouch, then
 * valueForLocation turns it into a value within the allowed range, and setValue limits it to the
 * full range, stores it, lays out the sprites and sends the event. Changes from code enter at
 * setValue, so the allowed range does not hold them back. The sprites must be set before touches
 * arrive, as the touch methods use them without a check.
 */
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"

#include <algorithm>
#include <cmath>

#include "ccMacros.h"
#include "touch_dispatcher/CCTouch.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

CCControlSlider::CCControlSlider()
    : m_value(0), m_minimumValue(0), m_maximumValue(0), m_minimumAllowedValue(0), m_maximumAllowedValue(0),
      m_thumbSprite(NULL), m_progressSprite(NULL), m_backgroundSprite(NULL)
{
}

CCControlSlider::~CCControlSlider()
{
    // Gives back the references that the sprite setters hold; the child list keeps its own.
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
{
    return create(CCSprite::create(bgFile), CCSprite::create(progressFile), CCSprite::create(thumbFile));
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* pogressSprite, CCSprite* thumbSprite)
{
    // Autoreleased first: a misuse check raised as a script error unwinds through here.
    CCControlSlider* slider = new CCControlSlider();
    slider->autorelease();
    return slider->initWithSprites(backgroundSprite, pogressSprite, thumbSprite) ? slider : NULL;
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(backgroundSprite, "Background sprite must be not nil");
    CCAssert(progressSprite, "Progress sprite must be not nil");
    CCAssert(thumbSprite, "Thumb sprite must be not nil");

    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // Measured before the sprites are placed below. With both centred on one point, a background
    // of 200 x 20 and a thumb of 30 x 40 give a control of 200 x 40.
    const CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    m_backgroundSprite->setAnchorPoint(ccp(0.5f, 0.5f));
    m_backgroundSprite->setPosition(ccp(m_obContentSize.width / 2, m_obContentSize.height / 2));
    addChild(m_backgroundSprite);
    // Anchored at its left edge so that a change of width in needsLayout grows or shrinks the
    // progress sprite on the right only.
    m_progressSprite->setAnchorPoint(ccp(0.0f, 0.5f));
    m_progressSprite->setPosition(ccp(0.0f, m_obContentSize.height / 2));
    addChild(m_progressSprite);
    m_thumbSprite->setPosition(ccp(0.0f, m_obContentSize.height / 2));
    addChild(m_thumbSprite);

    // The constructor leaves an empty range of 0 to 0, so the range has to be set before setValue,
    // which limits to it and makes the first layout.
    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    m_minimumAllowedValue = 0.0f;
    m_maximumAllowedValue = 1.0f;
    setValue(m_minimumValue);
    return true;
}

void CCControlSlider::setThumbSprite(CCSprite* sprite)
{
    // Only the held reference changes here; initWithSprites places the sprite and adds it as a
    // child itself.
    replaceRetained(m_thumbSprite, sprite);
}

void CCControlSlider::setProgressSprite(CCSprite* sprite)
{
    replaceRetained(m_progressSprite, sprite);
}

void CCControlSlider::setBackgroundSprite(CCSprite* sprite)
{
    replaceRetained(m_backgroundSprite, sprite);
}

void CCControlSlider::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_thumbSprite) {
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSlider::setValue(float value)
{
    // Not a number would reach the thumb's position and the progress rect: it stays where it was.
    if (std::isnan(value)) {
        value = m_value;
    }
    // Infinities end up at the nearer end of the range. The value is stored before needsLayout,
    // which reads it, and the event goes last so that a handler sees the new value and the
    // finished layout. It is sent even when the value has not changed.
    value = std::max(m_minimumValue, std::min(value, m_maximumValue));
    m_value = value;
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSlider::setMinimumValue(float minimumValue)
{
    if (std::isnan(minimumValue)) {
        return;
    }
    m_minimumValue = minimumValue;
    // The allowed limit on this side is reset too, so a narrower one has to be set after this
    // call.
    m_minimumAllowedValue = minimumValue;
    // The range must not be empty, so the other end is pushed away: a minimum of 5 on a range of 0
    // to 1 gives 5 to 6, and a value of 0 then becomes 5.
    if (m_minimumValue >= m_maximumValue) {
        m_maximumValue = m_minimumValue + 1.0f;
    }
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue)
{
    if (std::isnan(maximumValue)) {
        return;
    }
    // Mirrors setMinimumValue, including the reset of the allowed limit: a maximum of -2 on a
    // range of 0 to 1 gives -3 to -2.
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    if (m_maximumValue <= m_minimumValue) {
        m_minimumValue = m_maximumValue - 1.0f;
    }
    setValue(m_value);
}

void CCControlSlider::setMinimumAllowedValue(float val)
{
    // Takes effect with the next touch. The current value is neither moved nor reported, and not a
    // number is ignored.
    if (!std::isnan(val)) {
        m_minimumAllowedValue = val;
    }
}

void CCControlSlider::setMaximumAllowedValue(float val)
{
    if (!std::isnan(val)) {
        m_maximumAllowedValue = val;
    }
}

bool CCControlSlider::isTouchInside(CCTouch* touch)
{
    CCPoint touchLocation = touch->getLocation();
    if (getParent()) {
        // boundingBox is in the parent's coordinates, so the touch has to be converted to the same
        // space before the two are compared.
        touchLocation = getParent()->convertToNodeSpace(touchLocation);
    }
    // Widened by the thumb so that the thumb can be caught over either end.
    CCRect rect = boundingBox();
    const float thumbWidth = m_thumbSprite->getContentSize().width;
    rect.size.width += thumbWidth;
    rect.origin.x -= thumbWidth / 2;
    return rect.containsPoint(touchLocation);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch)
{
    CCPoint location = convertToNodeSpace(touch->getLocation());
    const float width = m_backgroundSprite->getContentSize().width;
    // A finger dragged past either end counts as being at that end, which keeps the share computed
    // in valueForLocation between 0 and 1.
    location.x = std::max(0.0f, std::min(location.x, width));
    return location;
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    sliderMoved(locationFromTouch(pTouch));
}

void CCControlSlider::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // sliderEnded does not read its argument, so any point will do.
    sliderEnded(CCPointZero);
    CC_UNUSED_PARAM(pTouch);
}

void CCControlSlider::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // Tracking ends as on a release, without moving the value: the thumb is white again and
    // the slider no longer selected.
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

void CCControlSlider::needsLayout()
{
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite) {
        return;
    }
    const float range = m_maximumValue - m_minimumValue;
    float percent = (m_value - m_minimumValue) / range;
    // The range can collapse to zero, for example from 100000000 to that plus 1, which a float
    // rounds to the same number. 0 / 0 is then not a number, and the thumb goes to the start.
    if (!std::isfinite(percent)) {
        percent = 0.0f;
    }
    CCPoint pos = m_thumbSprite->getPosition();
    // On a track 200 wide with a range of 0 to 1, a value of 0.25 puts the thumb at x = 50 and
    // makes the progress rect 50 wide, so the fill ends at the thumb.
    pos.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(pos);

    CCRect textureRect = m_progressSprite->getTextureRect();
    textureRect = CCRectMake(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    // The rect's own size is passed as the sprite's size as well, so the image is cropped at the
    // thumb and not squeezed.
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

void CCControlSlider::sliderBegan(CCPoint location)
{
    // Selected and tinted before the value is set, so a handler of the event already finds the
    // slider in its pressed state.
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location)
{
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderEnded(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    if (isSelected()) {
        // The value is taken from the thumb and not from the finger. This passes through the
        // allowed range again and sends a last event for the release.
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

// The inverse of the layout in needsLayout, followed by the allowed limits. With a range of 0 to
// 10, allowed 2 to 8 and a track 200 wide, x = 180 gives 9, which is cut to 8, and the thumb is
// then laid out at 160. The lower limit is applied last, so it wins if the two cross.
float CCControlSlider::valueForLocation(CCPoint location)
{
    const float percent = location.x / m_backgroundSprite->getContentSize().width;
    const float value = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(std::min(value, m_maximumAllowedValue), m_minimumAllowedValue);
}

NS_FN_EXT_END
