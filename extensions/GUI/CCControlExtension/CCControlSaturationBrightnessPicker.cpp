/*
 * Turns a point inside a circular picture into a saturation and a brightness, and places the
 * dragger for a given pair. Init puts the four sprites into the target at one shared corner,
 * m_startPos, and the later geometry is measured from it. Touches go through checkSliderPosition,
 * which drops points outside the circle, then updateSliderPosition, which moves the dragger and
 * derives the values, and only then is the value-changed event sent. updateDraggerWithHSV enters
 * at updateSliderPosition, so it sends no event. Init must have succeeded before any update call,
 * because those use the sprites without a check.
 */
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"

#include <cmath>

#include "ccMacros.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

// The square's corner, from the layers' corner, in both directions.
const int kBoxPosition = 35;

} // namespace

CCControlSaturationBrightnessPicker::CCControlSaturationBrightnessPicker()
    : m_saturation(0.0f), m_brightness(0.0f), m_background(NULL), m_overlay(NULL), m_shadow(NULL), m_slider(NULL),
      m_boxPos(0), m_boxSize(0)
{
}

CCControlSaturationBrightnessPicker::~CCControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    // The target node owns the sprites, so the pointers are only cleared and nothing is released
    // for them here.
    m_background = NULL;
    m_overlay = NULL;
    m_shadow = NULL;
    m_slider = NULL;
}

CCControlSaturationBrightnessPicker* CCControlSaturationBrightnessPicker::create(CCNode* target, CCPoint pos)
{
    CCControlSaturationBrightnessPicker* picker = new CCControlSaturationBrightnessPicker();
    // Autoreleased before init, so a failed init needs no delete: the pool drops the object and
    // the caller gets NULL.
    picker->autorelease();
    return picker->initWithTargetAndPos(target, pos) ? picker : NULL;
}

bool CCControlSaturationBrightnessPicker::initWithTargetAndPos(CCNode* target, CCPoint pos)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(target != NULL, "Target must not be nil.");
    setTouchEnabled(true);
    // The layers are anchored at their lower left corner, so pos is the corner that all of them
    // share. The dragger is anchored at its middle instead, which makes its position the picked
    // point itself.
    m_background =
        CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos, ccp(0, 0));
    m_overlay = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos, ccp(0, 0));
    m_shadow = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos, ccp(0, 0));
    m_slider = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, ccp(0.5f, 0.5f));
    if (!m_background || !m_overlay || !m_shadow || !m_slider) {
        return false;
    }
    m_startPos = pos;
    m_boxPos = kBoxPosition;
    // The square's side is half the picture's width, with the fraction cut off. A background 140
    // wide gives a side of 70, so the square runs from 35 to 105 inside a circle of radius 70
    // around 70.
    m_boxSize = static_cast<int>(m_background->getContentSize().width / 2);
    return true;
}

void CCControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    // The dragger is NULL until init has created it, so an earlier call changes only the base
    // state.
    if (m_slider) {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSaturationBrightnessPicker::updateWithHSV(HSV hsv)
{
    // Only the hue is taken over. Full saturation and value give the pure colour, which the
    // overlay and shadow then lighten and darken.
    HSV hsvTemp;
    hsvTemp.s = 1;
    hsvTemp.h = hsv.h;
    hsvTemp.v = 1;
    m_background->setColor(CCControlUtils::colourBytesFromRGBA(CCControlUtils::RGBfromHSV(hsvTemp)));
}

void CCControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv)
{
    // The inverse of the formulas at the end of updateSliderPosition: saturation falls from left
    // to right and brightness rises upwards. With the corner at (0, 0) and a side of 70, s = 0.25
    // and v = 0.5 give x = 35 + 70 * 0.75 = 87.5 and y = 35 + 35 = 70.
    const CCPoint pos = ccp(m_startPos.x + m_boxPos + (m_boxSize * (1 - hsv.s)),
                            m_startPos.y + m_boxPos + (m_boxSize * hsv.v));
    updateSliderPosition(pos);
}

void CCControlSaturationBrightnessPicker::updateSliderPosition(CCPoint sliderPosition)
{
    const CCRect box = m_background->boundingBox();
    const float centreX = m_startPos.x + box.size.width * 0.5f;
    const float centreY = m_startPos.y + box.size.height * 0.5f;
    const float dx = sliderPosition.x - centreX;
    const float dy = sliderPosition.y - centreY;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float limit = box.size.width * 0.5f;
    // Outside the circle the dragger stays on its edge, along the same angle.
    if (dist > limit) {
        sliderPosition.x = centreX + limit * std::cos(angle);
        sliderPosition.y = centreY + limit * std::sin(angle);
    }
    // Placed before the limits of the square are applied: the dragger may stand anywhere in the
    // circle, while the values below come from the nearest point of the square.
    m_slider->setPosition(sliderPosition);

    const float left = m_startPos.x + m_boxPos;
    const float bottom = m_startPos.y + m_boxPos;
    if (sliderPosition.x < left) {
        sliderPosition.x = left;
    } else if (sliderPosition.x > left + m_boxSize - 1) {
        // The last unit in x is left out, so the lowest saturation is 1 / m_boxSize, about 0.014
        // for a side of 70. Brightness covers its full range from 0 to 1.
        sliderPosition.x = left + m_boxSize - 1;
    }
    if (sliderPosition.y < bottom) {
        sliderPosition.y = bottom;
    } else if (sliderPosition.y > bottom + m_boxSize) {
        sliderPosition.y = bottom + m_boxSize;
    }
    m_saturation = 1.0f - std::fabs((left - sliderPosition.x) / static_cast<float>(m_boxSize));
    m_brightness = std::fabs((bottom - sliderPosition.y) / static_cast<float>(m_boxSize));
}

bool CCControlSaturationBrightnessPicker::checkSliderPosition(CCPoint location)
{
    const CCRect box = m_background->boundingBox();
    const float dx = location.x - (m_startPos.x + box.size.width * 0.5f);
    const float dy = location.y - (m_startPos.y + box.size.height * 0.5f);
    // The location is compared with m_startPos directly, so both must be in the same coordinate
    // space. A point exactly on the edge still counts as inside.
    if (std::sqrt(dx * dx + dy * dy) <= box.size.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(CCControlEventValueChanged);
        return true;
    }
    return false;
}

bool CCControlSaturationBrightnessPicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    // A touch that starts outside the circle is refused here, so its later moves are not delivered
    // to this control.
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlSaturationBrightnessPicker::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // The result is ignored: while the finger is outside the circle the dragger keeps its last
    // place, and it follows again once the finger is back.
    checkSliderPosition(getTouchLocation(pTouch));
}

// Nothing is left to do on release, since the touch's start and each accepted move have already
// set the values and sent the event.
void CCControlSaturationBrightnessPicker::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
}

void CCControlSaturationBrightnessPicker::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
}

NS_FN_EXT_END
