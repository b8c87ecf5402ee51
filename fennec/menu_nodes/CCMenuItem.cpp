// Menu items: the base item's states and activation, and the looks of the label, image
// and toggle items.
#include "menu_nodes/CCMenuItem.h"

#include <cstring>

#include "CCProtocols.h"
#include "actions/CCActionTransform.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelTTF.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"

// Turns the press, release and activate calls made on an item into a changed look and a callback.
// selected() and unselected() switch the look, while activate() reports to the target and then to
// the script engine, provided the item is enabled. Each subclass adds its own look around the base
// methods: labels zoom and change colour, sprites swap child images, toggles swap whole sub-items.
// Setup runs initWithTarget() first, because it sets the enabled flag that later steps read.
// Labels and images are held as plain pointers to child nodes, so the node tree keeps them alive;
// a toggle retains its array of sub-items.
NS_FN_BEGIN

namespace {

// Default size for font items built from now on. Each item copies it in initWithString(), so a
// later change leaves existing items as they are.
unsigned int s_globalFontSize = 32;
// The name lives inside a function so that it is built on the first call; a static initialiser in
// another source file can then use it before this file's own statics are set up.
std::string& globalFontName()
{
    static std::string name("Marker Felt");
    return name;
}
bool s_globalFontNameRelease = false;

// Length of the label zoom in seconds, the same for growing and shrinking. The factor applies to
// the item's resting scale, so an item resting at 0.5 grows to 0.6.
const float kZoomDuration = 0.1f;
const float kZoomFactor = 1.2f;

} // namespace

// ---------------------------------------------------------------- CCMenuItem

CCMenuItem::CCMenuItem()
    : m_bSelected(false), m_bEnabled(false), m_pListener(NULL), m_pfnSelector(NULL), m_nScriptTapHandler(0)
{
}

// Gives the script handler back to the engine, which would otherwise go on holding it for an item
// that no longer exists.
CCMenuItem::~CCMenuItem()
{
    unregisterScriptTapHandler();
}

CCMenuItem* CCMenuItem::create()
{
    return CCMenuItem::create(NULL, NULL);
}

// The result is autoreleased: a caller that wants to keep it must retain it or add it to a parent.
CCMenuItem* CCMenuItem::create(CCObject* rec, SEL_MenuHandler selector)
{
    CCMenuItem* item = new CCMenuItem();
    item->initWithTarget(rec, selector);
    item->autorelease();
    return item;
}

// Stores the target as a plain pointer without retaining it, so the target has to outlive the item
// or be cleared through setTarget(). The centred anchor makes a scale change grow the item evenly
// around its position.
bool CCMenuItem::initWithTarget(CCObject* rec, SEL_MenuHandler selector)
{
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_pListener = rec;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

void CCMenuItem::setTarget(CCObject* rec, SEL_MenuHandler selector)
{
    m_pListener = rec;
    m_pfnSelector = selector;
}

// The item's box in its parent's coordinates. At position (100, 50) with size 40 x 20 and the
// centred anchor, the origin is (80, 40). Scale is left out, so the box keeps its size while a
// label item is zoomed.
CCRect CCMenuItem::rect()
{
    const CCPoint& anchor = getAnchorPoint();
    const CCSize& size = getContentSize();
    return CCRectMake(m_obPosition.x - size.width * anchor.x, m_obPosition.y - size.height * anchor.y, size.width,
                      size.height);
}

// Calls the target first and the script engine second; an item may have both, and each receives
// the item itself as the sender. The target's call needs both a listener and a selector.
void CCMenuItem::activate()
{
    if (!m_bEnabled) {
        return;
    }
    if (m_pListener && m_pfnSelector) {
        (m_pListener->*m_pfnSelector)(this);
    }
    if (getScriptEngineKind() != kScriptEngineNone) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeMenuItemEvent(this);
        }
    }
}

void CCMenuItem::selected()
{
    m_bSelected = true;
}

void CCMenuItem::unselected()
{
    m_bSelected = false;
}

// An item holds one handler at a time, so the previous one is handed back before the new number is
// stored.
void CCMenuItem::registerScriptTapHandler(int nHandler)
{
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
}

// A handler number of 0 means that none is registered, which makes repeated calls harmless. The
// number is cleared even when there is no engine left to tell.
void CCMenuItem::unregisterScriptTapHandler()
{
    if (m_nScriptTapHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->removeScriptHandler(m_nScriptTapHandler);
        }
        m_nScriptTapHandler = 0;
    }
}

bool CCMenuItem::isEnabled()
{
    return m_bEnabled;
}

void CCMenuItem::setEnabled(bool value)
{
    m_bEnabled = value;
}

bool CCMenuItem::isSelected()
{
    return m_bSelected;
}

// ---------------------------------------------------------------- CCMenuItemLabel

CCMenuItemLabel::CCMenuItemLabel()
    : m_tDisabledColor(ccc3(126, 126, 126)), m_pLabel(NULL), m_tColorBackup(ccWHITE), m_fOriginalScale(0.0f)
{
}

CCMenuItemLabel::~CCMenuItemLabel() {}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemLabel* item = new CCMenuItemLabel();
    item->initWithLabel(label, target, selector);
    item->autorelease();
    return item;
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label)
{
    return create(label, NULL, NULL);
}

// initWithTarget() comes first because it enables the item. The two cascade settings let a colour
// or opacity set on the item reach its label.
bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector)
{
    initWithTarget(target, selector);
    m_fOriginalScale = 1.0f;
    m_tColorBackup = ccWHITE;
    setDisabledColor(ccc3(126, 126, 126));
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Works only with a label that implements CCLabelProtocol; a missing label fails the same check.
// The content size is copied again because new text changes the label's size and rect() is
// computed from the item's.
void CCMenuItemLabel::setString(const char* label)
{
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    CCAssert(text != NULL, "The label item's label shows no text");
    text->setString(label);
    setContentSize(m_pLabel->getContentSize());
}

const ccColor3B& CCMenuItemLabel::getDisabledColor()
{
    return m_tDisabledColor;
}

void CCMenuItemLabel::setDisabledColor(const ccColor3B& color)
{
    m_tDisabledColor = color;
}

CCNode* CCMenuItemLabel::getLabel()
{
    return m_pLabel;
}

// Replaces the label child and takes over its size. The label's anchor goes to its lower left
// corner so that it exactly covers the item's box. NULL removes the current label and leaves the
// content size unchanged.
void CCMenuItemLabel::setLabel(CCNode* label)
{
    if (label) {
        addChild(label);
        label->setAnchorPoint(ccp(0, 0));
        setContentSize(label->getContentSize());
    }
    if (m_pLabel) {
        removeChild(m_pLabel, true);
    }
    m_pLabel = label;
}

void CCMenuItemLabel::activate()
{
    if (!m_bEnabled) {
        return;
    }
    // The zoom has to stop before the scale is reset, or its next step would overwrite the value.
    // This ends every action running on the item, not just the zoom, and it happens before the
    // target is called.
    stopAllActions();
    setScale(m_fOriginalScale);
    CCMenuItem::activate();
}

// Grows the item from its resting scale. The zoom runs on the item rather than on the label, so
// replacing the label does not interrupt it.
void CCMenuItemLabel::selected()
{
    if (!m_bEnabled) {
        return;
    }
    CCMenuItem::selected();
    // A running zoom means the current scale is a passing value, so the remembered resting scale
    // is kept. Reading it at 1.1 on the way back to 1.0 would make the next press grow to 1.32 and
    // the item would settle at 1.1. With no zoom running, the current scale is taken as the
    // resting one, which requires an unselected() between two presses.
    if (CCAction* running = getActionByTag(kCCMenuItemZoomActionTag)) {
        // A press during the release zooms on from where the release stopped.
        stopAction(running);
    } else {
        m_fOriginalScale = getScale();
    }
    CCAction* zoom = CCScaleTo::create(kZoomDuration, m_fOriginalScale * kZoomFactor);
    zoom->setTag(kCCMenuItemZoomActionTag);
    runAction(zoom);
}

// Shrinks from whatever scale the press has reached back to the resting scale. The growing zoom is
// stopped first so that two actions don't set the scale at once, and the shared tag lets
// selected() find this one.
void CCMenuItemLabel::unselected()
{
    if (!m_bEnabled) {
        return;
    }
    CCMenuItem::unselected();
    stopActionByTag(kCCMenuItemZoomActionTag);
    CCAction* zoom = CCScaleTo::create(kZoomDuration, m_fOriginalScale);
    zoom->setTag(kCCMenuItemZoomActionTag);
    runAction(zoom);
}

// The colour is saved only on a real change of state. If a red label were disabled twice without
// that test, the second call would save the disabled colour over the red, and enabling could no
// longer restore it.
void CCMenuItemLabel::setEnabled(bool enabled)
{
    if (m_bEnabled != enabled && m_pLabel) {
        if (enabled) {
            m_pLabel->setColor(m_tColorBackup);
        } else {
            m_tColorBackup = m_pLabel->getColor();
            m_pLabel->setColor(m_tDisabledColor);
        }
    }
    CCMenuItem::setEnabled(enabled);
}

// ---------------------------------------------------------------- CCMenuItemAtlasFont

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap)
{
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, NULL, NULL);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap, CCObject* target,
                                                 SEL_MenuHandler selector)
{
    // Checked before the item exists: a script's failed check unwinds past this frame.
    CCAssert(value != NULL && value[0] != '\0', "value length must be greater than 0");
    CCMenuItemAtlasFont* item = new CCMenuItemAtlasFont();
    item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
    item->autorelease();
    return item;
}

// The start character goes through unsigned char because plain char may be signed: code 200 would
// arrive as -56, and the cast turns it back into 200 before it is widened.
bool CCMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int itemWidth,
                                         int itemHeight, char startCharMap, CCObject* target,
                                         SEL_MenuHandler selector)
{
    CCAssert(value != NULL && value[0] != '\0', "value length must be greater than 0");
    // A character map that cannot be loaded leaves an item without a label.
    CCLabelAtlas* label = CCLabelAtlas::create(value, charMapFile, itemWidth, itemHeight,
                                               static_cast<unsigned char>(startCharMap));
    initWithLabel(label, target, selector);
    return true;
}

// ---------------------------------------------------------------- CCMenuItemFont

CCMenuItemFont::CCMenuItemFont() : m_uFontSize(0) {}

CCMenuItemFont::~CCMenuItemFont() {}

void CCMenuItemFont::setFontSize(unsigned int s)
{
    s_globalFontSize = s;
}

unsigned int CCMenuItemFont::fontSize()
{
    return s_globalFontSize;
}

void CCMenuItemFont::setFontName(const char* name)
{
    // A NULL name is swapped for a string here because assigning NULL to a std::string is
    // undefined.
    globalFontName() = name ? name : "";
    s_globalFontNameRelease = true;
}

// The pointer belongs to the shared string and can become invalid at the next setFontName().
const char* CCMenuItemFont::fontName()
{
    return globalFontName().c_str();
}

CCMenuItemFont* CCMenuItemFont::create(const char* value)
{
    return create(value, NULL, NULL);
}

CCMenuItemFont* CCMenuItemFont::create(const char* value, CCObject* target, SEL_MenuHandler selector)
{
    // Checked before the item exists: a script's failed check unwinds past this frame.
    CCAssert(value != NULL && value[0] != '\0', "Value length must be greater than 0");
    CCMenuItemFont* item = new CCMenuItemFont();
    item->initWithString(value, target, selector);
    item->autorelease();
    return item;
}

// Copies the shared font name and size into the item, so setFontNameObj() and setFontSizeObj() can
// later change this item alone.
bool CCMenuItemFont::initWithString(const char* value, CCObject* target, SEL_MenuHandler selector)
{
    CCAssert(value != NULL && value[0] != '\0', "Value length must be greater than 0");
    m_strFontName = globalFontName();
    m_uFontSize = s_globalFontSize;
    CCLabelTTF* label = CCLabelTTF::create(value, m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    initWithLabel(label, target, selector);
    return true;
}

// Builds a new label from the item's own font fields, so callers must update those before calling.
// setLabel() then also refreshes the content size for the new font.
void CCMenuItemFont::recreateLabel()
{
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    // The old label goes away in setLabel: its text is copied first.
    const std::string current = (text && text->getString()) ? text->getString() : "";
    CCLabelTTF* label = CCLabelTTF::create(current.c_str(), m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    setLabel(label);
}

void CCMenuItemFont::setFontSizeObj(unsigned int s)
{
    m_uFontSize = s;
    recreateLabel();
}

unsigned int CCMenuItemFont::fontSizeObj()
{
    return m_uFontSize;
}

void CCMenuItemFont::setFontNameObj(const char* name)
{
    m_strFontName = name ? name : "";
    recreateLabel();
}

const char* CCMenuItemFont::fontNameObj()
{
    return m_strFontName.c_str();
}

// ---------------------------------------------------------------- CCMenuItemSprite

CCMenuItemSprite::CCMenuItemSprite() : m_pNormalImage(NULL), m_pSelectedImage(NULL), m_pDisabledImage(NULL) {}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, NULL, NULL);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCObject* target,
                                           SEL_MenuHandler selector)
{
    return create(normalSprite, selectedSprite, NULL, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                           CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemSprite* item = new CCMenuItemSprite();
    item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector);
    item->autorelease();
    return item;
}

// The normal image is set first because the other two setters compare against it. One node passed
// for both the normal and the selected role is therefore added once, and the item has no separate
// selected image.
bool CCMenuItemSprite::initWithNormalSprite(CCNode* normalSprite, CCNode* selectedSprite, CCNode* disabledSprite,
                                            CCObject* target, SEL_MenuHandler selector)
{
    initWithTarget(target, selector);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (m_pNormalImage) {
        setContentSize(m_pNormalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

CCNode* CCMenuItemSprite::getNormalImage()
{
    return m_pNormalImage;
}

CCNode* CCMenuItemSprite::getSelectedImage()
{
    return m_pSelectedImage;
}

CCNode* CCMenuItemSprite::getDisabledImage()
{
    return m_pDisabledImage;
}

// Swaps one role's child node; slot is a reference, so the caller's member itself is updated. The
// old image is removed with cleanup, which ends its actions, and may be destroyed if nothing else
// retains it. NULL just empties the role.
void CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* image, int tag)
{
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(ccp(0, 0));
    }
    if (slot) {
        removeChild(slot, true);
    }
    slot = image;
}

// The normal image alone decides the item's content size, and so its rect(); selected or disabled
// images of another size do not alter it. Clearing the image keeps the last size.
void CCMenuItemSprite::setNormalImage(CCNode* image)
{
    if (image == m_pNormalImage) {
        return;
    }
    replaceImage(m_pNormalImage, image, kCCMenuItemNormalImageTag);
    if (image) {
        setContentSize(image->getContentSize());
    }
    updateImagesVisibility();
}

// A node already used as the normal image is ignored, since the same node cannot be added as a
// child twice.
void CCMenuItemSprite::setSelectedImage(CCNode* image)
{
    if (image == m_pNormalImage || image == m_pSelectedImage) {
        return;
    }
    replaceImage(m_pSelectedImage, image, kCCMenuItemSelectedImageTag);
    updateImagesVisibility();
}

void CCMenuItemSprite::setDisabledImage(CCNode* image)
{
    if (image == m_pNormalImage || image == m_pDisabledImage) {
        return;
    }
    replaceImage(m_pDisabledImage, image, kCCMenuItemDisabledImageTag);
    updateImagesVisibility();
}

// Without a selected image the normal one stays visible, so a press never leaves the item blank.
// Without a normal image only the flag changes.
void CCMenuItemSprite::selected()
{
    CCMenuItem::selected();
    if (!m_pNormalImage) {
        return;
    }
    if (m_pDisabledImage) {
        m_pDisabledImage->setVisible(false);
    }
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected()
{
    CCMenuItem::unselected();
    if (!m_pNormalImage) {
        return;
    }
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage) {
        m_pSelectedImage->setVisible(false);
    }
    if (m_pDisabledImage) {
        m_pDisabledImage->setVisible(false);
    }
}

// The flag has to change before the refresh, because updateImagesVisibility() reads it to choose
// the image.
void CCMenuItemSprite::setEnabled(bool bEnabled)
{
    if (m_bEnabled != bEnabled) {
        CCMenuItem::setEnabled(bEnabled);
        updateImagesVisibility();
    }
}

// Chooses the look for an item that is not being pressed. A disabled item without a disabled image
// goes on showing the normal one. The selected image is always hidden here, so after an image is
// replaced during a press it stays hidden until the next selected().
void CCMenuItemSprite::updateImagesVisibility()
{
    const bool showDisabled = !m_bEnabled && m_pDisabledImage;
    if (m_pNormalImage) {
        m_pNormalImage->setVisible(!showDisabled);
    }
    if (m_pSelectedImage) {
        m_pSelectedImage->setVisible(false);
    }
    if (m_pDisabledImage) {
        m_pDisabledImage->setVisible(showDisabled);
    }
}

// ---------------------------------------------------------------- CCMenuItemImage

CCMenuItemImage* CCMenuItemImage::create()
{
    CCMenuItemImage* item = new CCMenuItemImage();
    if (item->init()) {
        item->autorelease();
        return item;
    }
    CC_SAFE_DELETE(item);
    return NULL;
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage)
{
    return create(normalImage, selectedImage, NULL, NULL, NULL);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, NULL, NULL);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, CCObject* target,
                                         SEL_MenuHandler selector)
{
    return create(normalImage, selectedImage, NULL, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage, CCObject* target, SEL_MenuHandler selector)
{
    CCMenuItemImage* item = new CCMenuItemImage();
    if (item->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector)) {
        item->autorelease();
        return item;
    }
    CC_SAFE_DELETE(item);
    return NULL;
}

bool CCMenuItemImage::init()
{
    return initWithNormalImage(NULL, NULL, NULL, NULL, NULL);
}

bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
                                          const char* disabledImage, CCObject* target, SEL_MenuHandler selector)
{
    // A file that cannot be loaded gives no image for its role; the item is still made.
    CCNode* normal = normalImage ? CCSprite::create(normalImage) : NULL;
    CCNode* selected = selectedImage ? CCSprite::create(selectedImage) : NULL;
    CCNode* disabled = disabledImage ? CCSprite::create(disabledImage) : NULL;
    return initWithNormalSprite(normal, selected, disabled, target, selector);
}

// Wraps the frame in a new sprite on each call, so setting the same frame again still replaces the
// child.
void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame)
{
    setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame)
{
    setSelectedImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame)
{
    setDisabledImage(CCSprite::createWithSpriteFrame(frame));
}

// ---------------------------------------------------------------- CCMenuItemToggle

CCMenuItemToggle::CCMenuItemToggle() : m_uSelectedIndex(0), m_pSubItems(NULL) {}

CCMenuItemToggle::~CCMenuItemToggle()
{
    CC_SAFE_RELEASE(m_pSubItems);
}

CCMenuItemToggle* CCMenuItemToggle::create()
{
    return create(NULL);
}

CCMenuItemToggle* CCMenuItemToggle::create(CCMenuItem* item)
{
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    toggle->initWithItem(item);
    toggle->autorelease();
    return toggle;
}

// A toggle starts without a target; setTarget() can supply one. A NULL item gives an empty toggle
// that shows nothing yet.
bool CCMenuItemToggle::initWithItem(CCMenuItem* item)
{
    initWithTarget(NULL, NULL);
    setSubItems(CCArray::create());
    if (item) {
        m_pSubItems->addObject(item);
    }
    // An index that matches no item, so that setSelectedIndex(0) is not taken for a repeat of the
    // current index and skipped. With no sub-items it stays at UINT_MAX.
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Only extends the array. On a toggle created empty, the new item appears after setSelectedIndex()
// or the next enabled activate().
void CCMenuItemToggle::addSubItem(CCMenuItem* item)
{
    m_pSubItems->addObject(item);
}

// Needs a valid index, which an empty toggle does not have; selected() and unselected() test the
// range before they call this.
CCMenuItem* CCMenuItemToggle::selectedItem()
{
    return static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
}

CCArray* CCMenuItemToggle::getSubItems()
{
    return m_pSubItems;
}

// Retaining before releasing keeps the array alive when the same one is passed again. The index
// and the displayed child are not touched.
void CCMenuItemToggle::setSubItems(CCArray* items)
{
    CC_SAFE_RETAIN(items);
    CC_SAFE_RELEASE(m_pSubItems);
    m_pSubItems = items;
}

unsigned int CCMenuItemToggle::getSelectedIndex()
{
    return m_uSelectedIndex;
}

// Shows another sub-item as the toggle's single tagged child. The index must be below the number
// of sub-items; a repeated index or an empty toggle changes nothing.
void CCMenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == m_uSelectedIndex || !m_pSubItems || m_pSubItems->count() == 0) {
        return;
    }
    CCMenuItem* item = static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(index));
    m_uSelectedIndex = index;
    if (CCNode* current = getChildByTag(kCCMenuItemToggleCurrentTag)) {
        // Removed without cleanup, so the item keeps its actions for when it is shown again; the
        // array's own reference keeps it alive meanwhile. Removal comes before the add because a
        // node that still has a parent cannot be added, which matters when the array lists one
        // item twice in a row.
        removeChild(current, false);
    }
    addChild(item, 0, kCCMenuItemToggleCurrentTag);
    const CCSize size = item->getContentSize();
    setContentSize(size);
    // Puts the sub-item at the middle of the toggle, which has just taken its size: 80 x 30 gives
    // (40, 15). With the centred anchor from initWithTarget() it fills the toggle's box.
    item->setPosition(ccp(size.width / 2, size.height / 2));
}

// Moves on before the target is called, so the target already reads the new index. With three
// sub-items, 2 goes to 3 % 3 = 0. From UINT_MAX the unsigned addition wraps to 0, so a toggle
// filled after creation starts at its first item. The sub-items' own targets are not called.
void CCMenuItemToggle::activate()
{
    if (m_bEnabled && m_pSubItems && m_pSubItems->count() > 0) {
        setSelectedIndex((m_uSelectedIndex + 1) % m_pSubItems->count());
    }
    CCMenuItem::activate();
}

// Passes the press on so that the visible sub-item shows its own highlight. The range test skips
// this while the index is still UINT_MAX or the array has become shorter.
void CCMenuItemToggle::selected()
{
    CCMenuItem::selected();
    if (m_pSubItems && m_uSelectedIndex < m_pSubItems->count()) {
        selectedItem()->selected();
    }
}

void CCMenuItemToggle::unselected()
{
    CCMenuItem::unselected();
    if (m_pSubItems && m_uSelectedIndex < m_pSubItems->count()) {
        selectedItem()->unselected();
    }
}

// Hands a change of state to all sub-items, hidden ones included, so the next one shown already
// matches. A sub-item added later keeps its own flag until the toggle's state changes again.
void CCMenuItemToggle::setEnabled(bool enabled)
{
    if (m_bEnabled == enabled) {
        return;
    }
    CCMenuItem::setEnabled(enabled);
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pSubItems, obj)
    {
        static_cast<CCMenuItem*>(obj)->setEnabled(enabled);
    }
}

NS_FN_END
