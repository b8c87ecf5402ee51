/*
 * Joins a hue ring and a saturation/brightness square into one control, with m_hsv as the colour
 * they share. A touch runs upward: an inner picker sends its value-changed event, the matching
 * handler here copies the new part into m_hsv, sets the node colour and sends the event on to this
 * control's own targets. setColor runs downward, from bytes to m_hsv to both pickers. init has to
 * load the sheet's frames before it makes a sprite or a picker, since these are created by frame
 * name.
 */
#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"

#include <string>

#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/CCPointExtension.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

const char* const CCControlColourPicker::kSpriteSheetPlist = "extensions/CCControlColourPickerSpriteSheet.plist";
const char* const CCControlColourPicker::kSpriteSheetImage = "extensions/CCControlColourPickerSpriteSheet.png";

namespace {

// The game's copy of a sheet file when its search paths find one, else the engine's own.
std::string sheetFile(const char* name)
{
    // The plist and the image are looked up one at a time, so a game that replaces the sheet
    // should ship both, or the frames of one are used with the picture of the other.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    if (files->isFileExist(files->fullPathForFilename(name))) {
        return name;
    }
    // The two parts are joined with nothing between them, so the directory macro must end in its
    // own separator.
    return std::string(FENNEC_ENGINE_RESOURCE_DIR) + name;
}

// The picker's layers sit at these offsets from the panel's bottom-left corner.
const float kHuePickerOffset = 8.0f;
// The square sits further in than the ring by 20 units each way, which places it inside the ring's
// opening.
const float kSquarePickerOffset = 28.0f;

} // namespace

// The pointers start as NULL because the destructor, setEnabled and the update methods test them,
// and these can run when init has failed early or has not got that far.
CCControlColourPicker::CCControlColourPicker() : m_colourPicker(NULL), m_huePicker(NULL), m_background(NULL)
{
    m_hsv.h = 0;
    m_hsv.s = 0;
    m_hsv.v = 0;
}

CCControlColourPicker::~CCControlColourPicker()
{
    // The background's parent is the sheet, not this node. Each object is detached while the
    // reference held here still keeps it alive; the releases follow afterwards.
    if (m_background) {
        m_background->removeFromParentAndCleanup(true);
    }
    if (m_huePicker) {
        m_huePicker->removeFromParentAndCleanup(true);
    }
    if (m_colourPicker) {
        m_colourPicker->removeFromParentAndCleanup(true);
    }
    CC_SAFE_RELEASE(m_background);
    CC_SAFE_RELEASE(m_huePicker);
    CC_SAFE_RELEASE(m_colourPicker);
}

CCControlColourPicker* CCControlColourPicker::create()
{
    CCControlColourPicker* picker = new CCControlColourPicker();
    // Autoreleased before init runs, so a picker whose init fails is freed by the pool and needs
    // no delete here.
    picker->autorelease();
    return picker->init() ? picker : NULL;
}

bool CCControlColourPicker::init()
{
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    // The frames must be in the shared cache before the first sprite is asked for by name below.
    // The temporary string behind c_str() lives until the call returns.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheetFile(kSpriteSheetPlist).c_str());
    CCSpriteBatchNode* spriteSheet = CCSpriteBatchNode::create(sheetFile(kSpriteSheetImage).c_str());
    if (!spriteSheet) {
        return false;
    }
    addChild(spriteSheet);

    m_hsv.h = 0;
    m_hsv.s = 0;
    m_hsv.v = 0;
    // Position zero with a centre anchor puts the panel's middle on this node's origin; the corner
    // computed below relies on that.
    setBackground(CCControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", spriteSheet,
                                                                    CCPointZero, ccp(0.5f, 0.5f)));
    if (!m_background) {
        return false;
    }
    const CCSize panelSize = m_background->getContentSize();
    // Steps back by half the panel from its centre. A 200 by 200 panel has its corner at (-100,
    // -100), so the ring starts at (-92, -92) and the square at (-72, -72).
    const CCPoint corner =
        ccpSub(m_background->getPosition(), ccp(panelSize.width / 2, panelSize.height / 2));

    // new leaves one reference here; the release after the setter gives it up, so the member's
    // reference is the one that remains. The same holds for the square.
    CCControlHuePicker* huePicker = new CCControlHuePicker();
    setHuePicker(huePicker);
    huePicker->release();
    CCControlSaturationBrightnessPicker* colourPicker = new CCControlSaturationBrightnessPicker();
    setcolourPicker(colourPicker);
    colourPicker->release();
    if (!m_huePicker->initWithTargetAndPos(spriteSheet, ccpAdd(corner, ccp(kHuePickerOffset, kHuePickerOffset))) ||
        !m_colourPicker->initWithTargetAndPos(spriteSheet,
                                              ccpAdd(corner, ccp(kSquarePickerOffset, kSquarePickerOffset)))) {
        return false;
    }

    // Connected after both pickers are initialised, so the handlers do not run for a half-built
    // control.
    m_huePicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::hueSliderValueChanged), CCControlEventValueChanged);
    m_colourPicker->addTargetWithActionForControlEvents(
        this, cccontrol_selector(CCControlColourPicker::colourSliderValueChanged), CCControlEventValueChanged);

    // The scene offers a touch only inside a node's box, and the inner pickers have no size of
    // their own: each takes the box of the layers it draws in the sheet.
    m_huePicker->setCascadeBoundingBox(m_huePicker->getBackground()->boundingBox());
    m_colourPicker->setCascadeBoundingBox(m_colourPicker->getBackground()->boundingBox());

    updateHueAndControlPicker();
    addChild(m_huePicker);
    addChild(m_colourPicker);
    setContentSize(panelSize);
    return true;
}

void CCControlColourPicker::setcolourPicker(CCControlSaturationBrightnessPicker* picker)
{
    // Swaps the reference only: a picker set later is not added as a child and gets no event
    // targets, which init does for its own.
    replaceRetained(m_colourPicker, picker);
}

void CCControlColourPicker::setHuePicker(CCControlHuePicker* picker)
{
    replaceRetained(m_huePicker, picker);
}

void CCControlColourPicker::setBackground(CCSprite* sprite)
{
    replaceRetained(m_background, sprite);
}

void CCControlColourPicker::setColor(const ccColor3B& color)
{
    // The node colour keeps the exact bytes given; the HSV value is worked out from them and not
    // the other way round.
    CCControl::setColor(color);
    RGBA rgba;
    // The divisor is a double on purpose: 128 / 255.0 is about 0.502, while an integer division
    // would give 0 for every byte below 255.
    rgba.r = color.r / 255.0;
    rgba.g = color.g / 255.0;
    rgba.b = color.b / 255.0;
    rgba.a = 1.0;
    m_hsv = CCControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void CCControlColourPicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    // The pickers may not exist yet when this virtual method is called, so each is tested first.
    if (m_huePicker) {
        m_huePicker->setEnabled(enabled);
    }
    if (m_colourPicker) {
        m_colourPicker->setEnabled(enabled);
    }
}

// Used after a hue change. Saturation and brightness stay the same then, so the square is
// refreshed but its dragger is not asked to move, unlike in updateHueAndControlPicker.
void CCControlColourPicker::updateControlPicker()
{
    if (!m_huePicker || !m_colourPicker) {
        return;
    }
    m_huePicker->setHue(static_cast<float>(m_hsv.h));
    m_colourPicker->updateWithHSV(m_hsv);
}

void CCControlColourPicker::updateHueAndControlPicker()
{
    if (!m_huePicker || !m_colourPicker) {
        return;
    }
    m_huePicker->setHue(static_cast<float>(m_hsv.h));
    m_colourPicker->updateWithHSV(m_hsv);
    m_colourPicker->updateDraggerWithHSV(m_hsv);
}

void CCControlColourPicker::hueSliderValueChanged(CCObject* sender, CCControlEvent controlEvent)
{
    CC_UNUSED_PARAM(controlEvent);
    // The cast holds because init registers this handler on the hue picker alone; it must not be
    // attached to another kind of sender.
    m_hsv.h = static_cast<CCControlHuePicker*>(sender)->getHue();
    // The base version is called by name. This class's setColor would rebuild m_hsv from rounded
    // bytes, and with a brightness of 0 every hue gives black, so the hue just chosen would be
    // lost.
    CCControl::setColor(CCControlUtils::colourBytesFromRGBA(CCControlUtils::RGBfromHSV(m_hsv)));
    // Targets are told once m_hsv and the node colour are new but before the square is refreshed.
    // The setHue call that follows sends no event, so there is no loop back to this handler.
    sendActionsForControlEvents(CCControlEventValueChanged);
    updateControlPicker();
}

void CCControlColourPicker::colourSliderValueChanged(CCObject* sender, CCControlEvent controlEvent)
{
    CC_UNUSED_PARAM(controlEvent);
    CCControlSaturationBrightnessPicker* picker = static_cast<CCControlSaturationBrightnessPicker*>(sender);
    m_hsv.s = picker->getSaturation();
    m_hsv.v = picker->getBrightness();
    // Goes past this class's setColor for the same reason as the hue handler. The ring needs no
    // update, as its hue has not changed.
    CCControl::setColor(CCControlUtils::colourBytesFromRGBA(CCControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(CCControlEventValueChanged);
}

bool CCControlColourPicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(pEvent);
    // The inner pickers take their own touches.
    return false;
}

NS_FN_EXT_END
