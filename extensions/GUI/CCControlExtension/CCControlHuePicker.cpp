/*
 * Turns a touch on a ring into a hue and a hue into a dragger position. Touches pass through
 * checkSliderPosition, which filters by distance, to updateSliderPosition, which finds the angle,
 * calls setHue and then sends the value-changed event. setHue and setHuePercentage send nothing,
 * so an owner can set the hue from code without hearing back. Both sprites live in the target
 * node, and m_startPos ties the ring's geometry to it.
 */
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"

#include <cmath>

#include "ccMacros.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

// The ring around (-10, 0) of the picker's space that takes touches, between these radii.
const float kRingInnerRadius = 59.0f;
// These limits are fixed numbers and are not taken from the image, so artwork of another size or
// place needs them changed with it.
const float kRingOuterRadius = 80.0f;
const float kRingCentreOffsetX = 10.0f;
// The dragger runs this far inside the ring image's edge.
const float kSliderMargin = 15.0f;

} // namespace

CCControlHuePicker::CCControlHuePicker() : m_hue(0.0f), m_huePercentage(0.0f), m_background(NULL), m_slider(NULL) {}

CCControlHuePicker::~CCControlHuePicker()
{
    // The two sprites were added to the target and not to this node, so the releases below drop
    // just the picker's own references.
    removeAllChildrenWithCleanup(true);
    CC_SAFE_RELEASE(m_background);
    CC_SAFE_RELEASE(m_slider);
}

CCControlHuePicker* CCControlHuePicker::create(CCNode* target, CCPoint pos)
{
    CCControlHuePicker* picker = new CCControlHuePicker();
    picker->autorelease();
    return picker->initWithTargetAndPos(target, pos) ? picker : NULL;
}

bool CCControlHuePicker::initWithTargetAndPos(CCNode* target, CCPoint pos)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(target != NULL, "Target must not be nil.");
    setTouchEnabled(true);
    // The anchor (0, 0) makes pos the image's bottom-left corner; the centre is later found as
    // m_startPos plus half the size.
    setBackground(CCControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, ccp(0, 0)));
    setSlider(CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, ccp(0.5f, 0.5f)));
    // A sheet without these frames gives no picker.
    if (!m_background || !m_slider) {
        return false;
    }
    // Starts half way up the left edge, the side of hue 0. The first setHue moves it onto the
    // dragger's circle.
    m_slider->setPosition(ccp(pos.x, pos.y + m_background->boundingBox().size.height * 0.5f));
    m_startPos = pos;
    m_hue = 0.0f;
    m_huePercentage = 0.0f;
    return true;
}

void CCControlHuePicker::setHue(float hueValue)
{
    m_hue = hueValue;
    // The percentage is a fraction of a turn, not a number up to 100: a hue of 90 gives 0.25.
    setHuePercentage(m_hue / 360.0f);
}

void CCControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    // A grey has no hue (nor has an infinite one): its dragger rests at hue 0 rather than at a
    // position that is not a number.
    if (!std::isfinite(hueValueInPercent)) {
        hueValueInPercent = 0.0f;
    }
    m_huePercentage = hueValueInPercent;
    // Written back so that both fields agree, also when a non-finite input has just become 0.
    // There is no clamping: 450 degrees puts the dragger where 90 does, but getHue still returns
    // 450.
    m_hue = m_huePercentage * 360.0f;

    const CCRect backgroundBox = m_background->boundingBox();
    const CCPoint centre =
        ccp(m_startPos.x + backgroundBox.size.width * 0.5f, m_startPos.y + backgroundBox.size.height * 0.5f);
    // Taken from the width alone, so the ring image is expected to be square. A width of 160 gives
    // a radius of 80 - 15 = 65.
    const float limit = backgroundBox.size.width * 0.5f - kSliderMargin;
    // The half turn puts hue 0 at the left. Hue 90 becomes -90 degrees, straight below the centre,
    // and hue 180 lies to the right.
    const float angleDeg = m_huePercentage * 360.0f - 180.0f;
    const float angle = angleDeg * 0.017453292f;
    m_slider->setPosition(ccp(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void CCControlHuePicker::setBackground(CCSprite* sprite)
{
    replaceRetained(m_background, sprite);
}

void CCControlHuePicker::setSlider(CCSprite* sprite)
{
    replaceRetained(m_slider, sprite);
}

void CCControlHuePicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    // The slider may still be NULL if this is called before the sprites are made.
    if (m_slider) {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlHuePicker::updateSliderPosition(CCPoint location)
{
    const CCRect backgroundBox = m_background->boundingBox();
    const CCPoint centre =
        ccp(m_startPos.x + backgroundBox.size.width * 0.5f, m_startPos.y + backgroundBox.size.height * 0.5f);
    // The touch is in this picker's space and the centre in the target's, so the two nodes must
    // share an origin for the angle to be right.
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // atan2 gives -180 to 180 degrees; adding 180 brings that to 0 to 360 and undoes the shift in
    // setHuePercentage. A touch straight above the centre gives 90 + 180 = 270.
    const float angleDeg = std::atan2(dy, dx) * 57.29578f + 180.0f;
    // Must come before the event, because a target reads the new hue back through getHue.
    setHue(angleDeg);
    sendActionsForControlEvents(CCControlEventValueChanged);
}

bool CCControlHuePicker::checkSliderPosition(CCPoint location)
{
    // Adding the offset measures from x = -10. A touch at (60, 0) is 70 away and counts; one at
    // (45, 0) is 55 away and falls in the hole.
    const float dx = location.x + kRingCentreOffsetX;
    const float distance = std::sqrt(dx * dx + location.y * location.y);
    if (kRingInnerRadius < distance && distance < kRingOuterRadius) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool CCControlHuePicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlHuePicker::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // The result is ignored: a drag that leaves the ring keeps the last hue and takes effect again
    // once it is back between the radii.
    checkSliderPosition(getTouchLocation(pTouch));
}

void CCControlHuePicker::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    // Nothing to finish, since each accepted touch has already set the hue and sent its event.
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
}

void CCControlHuePicker::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
}

NS_FN_EXT_END
