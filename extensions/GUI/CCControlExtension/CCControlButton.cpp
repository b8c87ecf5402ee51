/*
 * Draws a push button from a title and a stretchable background, and turns touches into control
 * events. Four tables hold the title text, title colour, title node and background per control
 * state, and a state without an entry falls back to Normal. needsLayout is the centre: it picks
 * the entries for m_eState, sizes the background and the button, and shows just that pair. Setters
 * change a table or field and then lay out again. The touch methods move the highlight, which sets
 * m_eState, before they send the event. One of the init methods must succeed before the setters
 * are used.
 */
#include "extensions/GUI/CCControlExtension/CCControlButton.h"

#include "actions/CCActionTransform.h"
#include "ccMacros.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "extensions/GUI/CCControlExtension/RetainedField.h"

NS_FN_EXT_BEGIN

using namespace fennec;

// m_bParentInited and m_zoomOnTouchDown start false because CCControl::init already calls the
// overridden setters: layout then returns at once and no zoom action is started.
CCControlButton::CCControlButton()
    : m_currentTitle(NULL), m_currentTitleColor(ccWHITE), m_doesAdjustBackgroundImage(false), m_titleLabel(NULL),
      m_backgroundSprite(NULL), m_preferredSize(CCSizeZero), m_zoomOnTouchDown(false), m_isPushed(false),
      m_bParentInited(false), m_titleDispatchTable(NULL), m_titleColorDispatchTable(NULL),
      m_titleLabelDispatchTable(NULL), m_backgroundSpriteDispatchTable(NULL), m_marginV(2), m_marginH(8)
{
}

CCControlButton::~CCControlButton()
{
    CC_SAFE_RELEASE(m_currentTitle);
    CC_SAFE_RELEASE(m_titleLabel);
    CC_SAFE_RELEASE(m_backgroundSpriteDispatchTable);
    CC_SAFE_RELEASE(m_titleLabelDispatchTable);
    CC_SAFE_RELEASE(m_titleDispatchTable);
    CC_SAFE_RELEASE(m_titleColorDispatchTable);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

bool CCControlButton::init()
{
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12), CCScale9Sprite::create());
}

// The other init methods end here. The title may be any CCNode; only one that implements
// CCLabelProtocol has its text read and later rewritten.
bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite)
{
    if (!CCControl::init()) {
        return false;
    }
    CCAssert(label != NULL, "Label must not be nil.");
    CCAssert(backgroundSprite != NULL, "Background sprite must not be nil.");
    CCLabelProtocol* labelText = dynamic_cast<CCLabelProtocol*>(label);

    // Opens needsLayout. The tables must follow before setAdjustBackgroundImage, the first call
    // below that lays out, because the label and background lookups use their tables without a
    // NULL check.
    m_bParentInited = true;
    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());
    setTouchEnabled(true);
    m_isPushed = false;
    // Turned on only after CCControl::init, whose setHighlighted(false) would otherwise run a zoom
    // action.
    m_zoomOnTouchDown = true;
    CC_SAFE_RELEASE_NULL(m_currentTitle);
    setAdjustBackgroundImage(true);
    setPreferredSize(CCSizeZero);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    setColor(ccWHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A title node that shows no text gives an empty Normal title.
    const char* text = labelText ? labelText->getString() : "";
    setTitleForState(CCString::create(text ? text : ""), CCControlStateNormal);
    setTitleColorForState(label->getColor(), CCControlStateNormal);
    // The state is Normal, so each of these calls lays out. Until the label is in the table,
    // layout finds none and clears m_titleLabel; this call stores it and brings it back.
    setTitleLabelForState(label, CCControlStateNormal);
    setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);
    // Comes after the label is stored, since it acts on m_titleLabel. The layouts before it
    // applied an anchor point that had not been set yet.
    setLabelAnchorPoint(ccp(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize)
{
    CCLabelTTF* label = CCLabelTTF::create(title.c_str(), fontName, fontSize);
    return initWithLabelAndBackgroundSprite(label, CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* sprite)
{
    CCLabelTTF* label = CCLabelTTF::create("", "Arial", 30);
    return initWithLabelAndBackgroundSprite(label, sprite);
}

CCControlButton* CCControlButton::create()
{
    CCControlButton* button = new CCControlButton();
    // The pool owns the button from here on, so a failed init can simply return NULL and the
    // object is still freed.
    button->autorelease();
    return button->init() ? button : NULL;
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite)
{
    // Autoreleased first: a misuse check raised as a script error unwinds through here.
    CCControlButton* button = new CCControlButton();
    button->autorelease();
    return button->initWithLabelAndBackgroundSprite(label, backgroundSprite) ? button : NULL;
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize)
{
    CCControlButton* button = new CCControlButton();
    button->autorelease();
    return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize) ? button : NULL;
}

CCControlButton* CCControlButton::create(CCScale9Sprite* sprite)
{
    CCControlButton* button = new CCControlButton();
    button->autorelease();
    return button->initWithBackgroundSprite(sprite) ? button : NULL;
}

// Swaps the reference only. Adding the node as a child, hiding it and laying out are the work of
// setTitleLabelForState and needsLayout.
void CCControlButton::setTitleLabel(CCNode* label)
{
    replaceRetained(m_titleLabel, label);
}

void CCControlButton::setBackgroundSprite(CCScale9Sprite* sprite)
{
    replaceRetained(m_backgroundSprite, sprite);
}

void CCControlButton::setTitleDispatchTable(CCDictionary* table)
{
    replaceRetained(m_titleDispatchTable, table);
}

void CCControlButton::setTitleColorDispatchTable(CCDictionary* table)
{
    replaceRetained(m_titleColorDispatchTable, table);
}

void CCControlButton::setTitleLabelDispatchTable(CCDictionary* table)
{
    replaceRetained(m_titleLabelDispatchTable, table);
}

void CCControlButton::setBackgroundSpriteDispatchTable(CCDictionary* table)
{
    replaceRetained(m_backgroundSpriteDispatchTable, table);
}

// Margins are added on both sides of the title, and count only while the background adjusts to the
// title.
void CCControlButton::setMargins(int marginH, int marginV)
{
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

void CCControlButton::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    needsLayout();
}

void CCControlButton::setSelected(bool enabled)
{
    CCControl::setSelected(enabled);
    needsLayout();
}

void CCControlButton::setHighlighted(bool enabled)
{
    // Set before the base call, because that call lays out and the layout reads m_eState.
    m_eState = enabled ? CCControlStateHighlighted : CCControlStateNormal;
    CCControl::setHighlighted(enabled);
    // A zoom still running is stopped so that two scale actions do not pull against each other.
    // The new one starts from the scale reached so far.
    if (CCAction* action = getActionByTag(kZoomActionTag)) {
        stopAction(action);
    }
    needsLayout();
    if (m_zoomOnTouchDown) {
        // Reads the flag just stored by the base call. Only an enabled, unselected button grows,
        // to 1.1 in 0.05 seconds; other cases go back to 1.0.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? 1.1f : 1.0f;
        CCAction* zoomAction = CCScaleTo::create(0.05f, scale);
        zoomAction->setTag(kZoomActionTag);
        runAction(zoomAction);
    }
}

// True fits the background to the title plus margins; false uses the background's preferred size.
// A later setPreferredSize overrides this choice.
void CCControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage)
{
    m_doesAdjustBackgroundImage = adjustBackgroundImage;
    needsLayout();
}

void CCControlButton::setPreferredSize(CCSize size)
{
    // Zero in both directions means no fixed size, so the background follows the title again. A
    // size such as 0 x 40 still counts as fixed, and needsLayout fills in the missing width.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        CCDictElement* item = NULL;
        // Backgrounds of all stored states get the size, not just the visible one, so the button
        // keeps it when the state changes.
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
        {
            static_cast<CCScale9Sprite*>(item->getObject())->setPreferredSize(size);
        }
    }
    m_preferredSize = size;
    needsLayout();
}

// Stored as well as applied, because needsLayout sets it again. The button's size is not measured
// anew until the next layout.
void CCControlButton::setLabelAnchorPoint(CCPoint labelAnchorPoint)
{
    m_labelAnchorPoint = labelAnchorPoint;
    if (m_titleLabel) {
        m_titleLabel->setAnchorPoint(labelAnchorPoint);
    }
}

// A state without a title gets the Normal one. The result is NULL if Normal has none either, so
// callers check it.
CCString* CCControlButton::getTitleForState(CCControlState state)
{
    if (!m_titleDispatchTable) {
        return CCString::create("");
    }
    CCString* title = static_cast<CCString*>(m_titleDispatchTable->objectForKey(static_cast<intptr_t>(state)));
    if (title) {
        return title;
    }
    return static_cast<CCString*>(m_titleDispatchTable->objectForKey(static_cast<intptr_t>(CCControlStateNormal)));
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state)
{
    m_titleDispatchTable->removeObjectForKey(static_cast<intptr_t>(state));
    // A NULL title only removes the entry, and the state then uses the Normal title.
    if (title) {
        m_titleDispatchTable->setObject(title, static_cast<intptr_t>(state));
    }
    // Other states are not on screen, so their change waits until a layout needs it.
    if (getState() == state) {
        needsLayout();
    }
}

// Looks for the state's own colour, then the Normal one, then falls back to white.
const ccColor3B CCControlButton::getTitleColorForState(CCControlState state)
{
    if (!m_titleColorDispatchTable) {
        return ccWHITE;
    }
    CCColor3bObject* colour =
        static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(static_cast<intptr_t>(state)));
    if (!colour) {
        colour = static_cast<CCColor3bObject*>(
            m_titleColorDispatchTable->objectForKey(static_cast<intptr_t>(CCControlStateNormal)));
    }
    return colour ? colour->value : ccWHITE;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state)
{
    m_titleColorDispatchTable->removeObjectForKey(static_cast<intptr_t>(state));
    // The table holds CCObject pointers, so the colour is wrapped in one. The table keeps it alive
    // once the autorelease pool lets go.
    CCColor3bObject* colour = new CCColor3bObject(color);
    colour->autorelease();
    m_titleColorDispatchTable->setObject(colour, static_cast<intptr_t>(state));
    if (getState() == state) {
        needsLayout();
    }
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state)
{
    CCNode* label = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<intptr_t>(state)));
    if (label) {
        return label;
    }
    return static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<intptr_t>(CCControlStateNormal)));
}

// A NULL label removes the entry. Each state needs a node of its own, since addChild does not
// accept a node that already has a parent.
void CCControlButton::setTitleLabelForState(CCNode* titleLabel, CCControlState state)
{
    // Kept alive while it leaves: the new label may be the one stored for this state.
    CC_SAFE_RETAIN(titleLabel);
    if (CCNode* previous = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<intptr_t>(state)))) {
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(static_cast<intptr_t>(state));
    }
    if (titleLabel) {
        m_titleLabelDispatchTable->setObject(titleLabel, static_cast<intptr_t>(state));
        // Stays hidden until needsLayout shows it; otherwise the labels of several states would be
        // drawn over each other.
        titleLabel->setVisible(false);
        titleLabel->setAnchorPoint(ccp(0.5f, 0.5f));
        // Order 1 puts the title above the background, which is added with its own order, 0 by
        // default.
        addChild(titleLabel, 1);
        // Balances the retain at the top; the table and the child list now hold the label.
        titleLabel->release();
    }
    if (getState() == state) {
        needsLayout();
    }
}

// Builds a new label at size 12 with the state's title, so a font size set earlier is lost. Set
// the font first and the size after it.
void CCControlButton::setTitleTTFForState(const char* fntFile, CCControlState state)
{
    CCString* title = getTitleForState(state);
    setTitleLabelForState(CCLabelTTF::create(title ? title->getCString() : "", fntFile, 12), state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state)
{
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontName() : "";
}

// Works on the label that the lookup finds, so for a state without its own label this changes the
// Normal one. A label that is not a CCLabelTTF is left alone.
void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state)
{
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        label->setFontSize(size);
    }
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state)
{
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontSize() : 0;
}

// Replaces the state's label node with a bitmap font label showing the same title, falling back to
// the Normal title.
void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state)
{
    CCString* title = getTitleForState(state);
    setTitleLabelForState(CCLabelBMFont::create(title ? title->getCString() : "", fntFile), state);
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state)
{
    CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state)
{
    CCScale9Sprite* sprite =
        static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<intptr_t>(state)));
    if (sprite) {
        return sprite;
    }
    return static_cast<CCScale9Sprite*>(
        m_backgroundSpriteDispatchTable->objectForKey(static_cast<intptr_t>(CCControlStateNormal)));
}

// Follows the same steps as setTitleLabelForState: hold the new node, take out the old one, store
// and add the new one hidden, then let go.
void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state)
{
    CC_SAFE_RETAIN(sprite);
    if (CCNode* previous = static_cast<CCNode*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<intptr_t>(state)))) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(static_cast<intptr_t>(state));
    }
    if (sprite) {
        m_backgroundSpriteDispatchTable->setObject(sprite, static_cast<intptr_t>(state));
        sprite->setVisible(false);
        sprite->setAnchorPoint(ccp(0.5f, 0.5f));
        addChild(sprite);
        // setPreferredSize reached only the backgrounds stored at that time, so one added later
        // gets the size here.
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            sprite->setPreferredSize(m_preferredSize);
        }
        sprite->release();
    }
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state)
{
    setBackgroundSpriteForState(CCScale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// Rebuilds what is shown for m_eState. The order matters: text is set before the title is
// measured, the title is measured before the background is sized, and both are sized before the
// button.
void CCControlButton::needsLayout()
{
    // CCControl::init gets here through the virtual setters while the tables are still NULL.
    if (!m_bParentInited) {
        return;
    }
    // Hides the outgoing pair first, because the fields are about to point to the nodes of the
    // current state.
    if (m_titleLabel) {
        m_titleLabel->setVisible(false);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(m_labelAnchorPoint);

    replaceRetained(m_currentTitle, getTitleForState(m_eState));
    m_currentTitleColor = getTitleColorForState(m_eState);
    setTitleLabel(getTitleLabelForState(m_eState));

    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(m_titleLabel);
    if (label && m_currentTitle) {
        label->setString(m_currentTitle->getCString());
    }
    // A provisional centre from the old content size. Title and background need a common point so
    // that the union below measures them correctly; the final position follows at the end.
    const CCPoint centre = ccp(m_obContentSize.width / 2, m_obContentSize.height / 2);
    if (m_titleLabel) {
        m_titleLabel->setColor(m_currentTitleColor);
        m_titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(centre);
    }

    CCSize titleLabelSize;
    if (m_titleLabel) {
        titleLabelSize = m_titleLabel->boundingBox().size;
    }
    if (m_backgroundSprite) {
        // With the default margins 8 and 2, a 60 x 14 title gives a background of 60 + 16 by 14 +
        // 4, that is 76 x 18.
        if (m_doesAdjustBackgroundImage) {
            m_backgroundSprite->setContentSize(
                CCSizeMake(titleLabelSize.width + m_marginH * 2, titleLabelSize.height + m_marginV * 2));
        } else {
            // A side that is zero or less is taken from the title: a preferred size of 0 x 40 with
            // a 60 x 14 title gives 60 x 40.
            CCSize preferredSize = m_backgroundSprite->getPreferredSize();
            if (preferredSize.width <= 0) {
                preferredSize.width = titleLabelSize.width;
            }
            if (preferredSize.height <= 0) {
                preferredSize.height = titleLabelSize.height;
            }
            m_backgroundSprite->setContentSize(preferredSize);
        }
    }

    const CCRect titleRect = m_titleLabel ? m_titleLabel->boundingBox() : CCRectZero;
    const CCRect backgroundRect = m_backgroundSprite ? m_backgroundSprite->boundingBox() : CCRectZero;
    // The button covers whichever part reaches further. A 120 x 20 title centred on a 100 x 40
    // background gives a content size of 120 x 40.
    const CCRect maxRect = CCControlUtils::CCRectUnion(titleRect, backgroundRect);
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    // The content size has changed, so the centre is worked out again: for 76 x 18 it is (38, 9).
    const CCPoint newCentre = ccp(m_obContentSize.width / 2, m_obContentSize.height / 2);
    if (m_titleLabel) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

void CCControlButton::setColor(const ccColor3B& color)
{
    CCControl::setColor(color);
    CCDictElement* item = NULL;
    // Hidden backgrounds are coloured too, so a change of state does not bring back the old
    // colour. Title colours come from their own table in needsLayout.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
    {
        static_cast<CCScale9Sprite*>(item->getObject())->setColor(color);
    }
}

void CCControlButton::setOpacity(GLubyte opacity)
{
    CCControl::setOpacity(opacity);
    CCDictElement* item = NULL;
    // Reaches the backgrounds of all stored states, visible or not.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
    {
        static_cast<CCScale9Sprite*>(item->getObject())->setOpacity(opacity);
    }
}

// Returning false leaves the touch to others; returning true claims it, and the later move, end or
// cancel then comes here. The highlight is set before the event, so a target already sees the
// pressed look.
bool CCControlButton::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // The button may have been disabled or selected since the press. The highlight is then dropped
    // and no drag event is sent.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    // The highlight serves as the memory of whether the last touch was inside. Leaving, moving on
    // outside, coming back and moving within sends DragExit, DragOutside, DragEnter and
    // DragInside.
    const bool isTouchMoveInside = isTouchInside(pTouch);
    if (isTouchMoveInside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    } else if (isTouchMoveInside && isHighlighted()) {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    } else if (!isTouchMoveInside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    m_isPushed = false;
    setHighlighted(false);
    // Sent last, because a target may remove the button; nothing after this touches its members.
    sendActionsForControlEvents(isTouchInside(pTouch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}

// A cancelled touch clears the press like a normal end, but its position is ignored and neither of
// the TouchUp events is sent.
void CCControlButton::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

NS_FN_EXT_END
