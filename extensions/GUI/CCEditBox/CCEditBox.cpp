// The edit box: stored settings passed on to the native editor, node changes mirrored to it,
// the view shift for the keyboard, and the editing events.
#include "extensions/GUI/CCEditBox/CCEditBox.h"

#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

// A button and a platform text editor are kept in step here. Text, font and keyboard setters store
// their value and pass it to the editor if there is one; node changes go to the button base class
// first and then to the editor. In the other direction the editor calls editingDidBegin,
// textDidChange and editingDidEnd, which tell the native delegate first and the script handler
// second. The editor lives from initWithSizeAndBackgroundSprite to the destructor, and calls can
// arrive outside that span, hence the NULL checks.
NS_FN_EXT_BEGIN

USING_NS_FN;

namespace {

// The box's rectangle is taken this far lower when it is checked against the keyboard.
const float kKeyboardClearance = 4.0f;

// Default has no case of its own and yields the plain "return", as does an unknown value.
const char* returnEventName(KeyboardReturnType type)
{
    switch (type) {
    case kKeyboardReturnTypeDone:
        return "returnDone";
    case kKeyboardReturnTypeSend:
        return "returnSend";
    case kKeyboardReturnTypeSearch:
        return "returnSearch";
    case kKeyboardReturnTypeGo:
        return "returnGo";
    default:
        return "return";
    }
}

} // namespace

CCEditBox::CCEditBox()
    : m_pEditBoxImpl(NULL),
      m_pDelegate(NULL),
      m_eEditBoxInputMode(kEditBoxInputModeSingleLine),
      m_eEditBoxInputFlag(kEditBoxInputFlagInitialCapsAllCharacters),
      m_eKeyboardReturnType(kKeyboardReturnTypeDefault),
      m_nFontSize(-1),
      m_nPlaceholderFontSize(-1),
      m_colText(ccWHITE),
      m_colPlaceHolder(ccc3(166, 166, 166)),
      m_nMaxLength(0),
      m_fAdjustHeight(0.0f),
      m_nScriptEditBoxHandler(0)
{
}

CCEditBox::~CCEditBox()
{
    // The editor closes its field on the way out, which raises the keyboard notifications:
    // this box must already have no editor to pass them to.
    CCEditBoxImpl* impl = m_pEditBoxImpl;
    m_pEditBoxImpl = NULL;
    delete impl;
    unregisterScriptEditBoxHandler();
}

// The box starts with the one reference its constructor gives it. A failed init deletes it
// directly, while a finished box goes to the autorelease pool, so a caller who wants to keep it
// must retain it or add it to a parent.
CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg,
                             CCScale9Sprite* pPressed9SpriteBg, CCScale9Sprite* pDisabled9SpriteBg)
{
    CCEditBox* box = new CCEditBox();
    if (!box->initWithSizeAndBackgroundSprite(size, pNormal9SpriteBg)) {
        delete box;
        return NULL;
    }
    if (pPressed9SpriteBg) {
        box->setBackgroundSpriteForState(pPressed9SpriteBg, CCControlStateHighlighted);
    }
    if (pDisabled9SpriteBg) {
        box->setBackgroundSpriteForState(pDisabled9SpriteBg, CCControlStateDisabled);
    }
    box->autorelease();
    return box;
}

bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg)
{
    if (!CCControlButton::initWithBackgroundSprite(pNormal9SpriteBg)) {
        return false;
    }
    m_pEditBoxImpl = __createSystemEditBox(this);
    // This has to come before the setters below: setPosition is forwarded to the editor, and the
    // iOS editor then uses the field and labels that initWithSize creates.
    m_pEditBoxImpl->initWithSize(size);
    // No scale change is passed to the editor, so a box that grew under the finger would no longer
    // match the size its field was given.
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(ccp(0, 0));
    // Despite the action's name it is bound to the release: a finger that slides off the box
    // before lifting opens no keyboard.
    addTargetWithActionForControlEvent(this, cccontrol_selector(CCEditBox::touchDownAction),
                                       CCControlEventTouchUpInside);
    return true;
}

void CCEditBox::touchDownAction(CCObject* sender, CCControlEvent controlEvent)
{
    (void)sender;
    (void)controlEvent;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->openKeyboard();
    }
}

// The listener is held as a plain pointer, here and in the editor. One that dies before the box
// must first be taken off with setDelegate(NULL).
void CCEditBox::setDelegate(CCEditBoxEventDelegate* pDelegate)
{
    m_pDelegate = pDelegate;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setDelegate(pDelegate);
    }
}

void CCEditBox::registerScriptEditBoxHandler(int handler)
{
    // The number is the sole means of removing a handler from the engine, so the old one is given
    // back before it is overwritten.
    unregisterScriptEditBoxHandler();
    m_nScriptEditBoxHandler = handler;
}

void CCEditBox::unregisterScriptEditBoxHandler()
{
    if (m_nScriptEditBoxHandler == 0) {
        return;
    }
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->removeScriptHandler(m_nScriptEditBoxHandler);
    }
    // Cleared even when there is no engine, so a second call, such as the destructor's, returns
    // early.
    m_nScriptEditBoxHandler = 0;
}

// NULL is ignored and leaves the text alone; an empty string clears it.
void CCEditBox::setText(const char* pText)
{
    if (!pText) {
        return;
    }
    m_strText = pText;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setText(pText);
    }
}

// Asks the editor rather than m_strText, which holds what setText last stored and does not follow
// the user's typing.
const char* CCEditBox::getText()
{
    if (m_pEditBoxImpl) {
        const char* text = m_pEditBoxImpl->getText();
        if (text) {
            return text;
        }
    }
    return "";
}

void CCEditBox::setFont(const char* pFontName, int fontSize)
{
    m_strFontName = pFontName ? pFontName : "";
    m_nFontSize = fontSize;
    // A NULL name clears the stored name but is not forwarded, so the editor keeps the font it
    // has.
    if (pFontName && m_pEditBoxImpl) {
        m_pEditBoxImpl->setFont(pFontName, fontSize);
    }
}

void CCEditBox::setFontName(const char* pFontName)
{
    m_strFontName = pFontName ? pFontName : "";
    // A size of -1 means none was set yet. A name given first waits here, and a later
    // setFontSize(20) sends the name and 20 together.
    if (m_pEditBoxImpl && m_nFontSize != -1) {
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), m_nFontSize);
    }
}

void CCEditBox::setFontSize(int fontSize)
{
    m_nFontSize = fontSize;
    if (m_pEditBoxImpl && !m_strFontName.empty()) {
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), m_nFontSize);
    }
}

void CCEditBox::setFontColor(const ccColor3B& color)
{
    m_colText = color;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setFontColor(color);
    }
}

void CCEditBox::setPlaceholderFont(const char* pFontName, int fontSize)
{
    m_strPlaceholderFontName = pFontName ? pFontName : "";
    m_nPlaceholderFontSize = fontSize;
    if (pFontName && m_pEditBoxImpl) {
        m_pEditBoxImpl->setPlaceholderFont(pFontName, fontSize);
    }
}

void CCEditBox::setPlaceholderFontName(const char* pFontName)
{
    m_strPlaceholderFontName = pFontName ? pFontName : "";
    // The same waiting rule as for the text font, with its own stored name and size.
    if (m_pEditBoxImpl && m_nPlaceholderFontSize != -1) {
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), m_nPlaceholderFontSize);
    }
}

void CCEditBox::setPlaceholderFontSize(int fontSize)
{
    m_nPlaceholderFontSize = fontSize;
    if (m_pEditBoxImpl && !m_strPlaceholderFontName.empty()) {
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), m_nPlaceholderFontSize);
    }
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color)
{
    m_colPlaceHolder = color;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setPlaceholderFontColor(color);
    }
}

void CCEditBox::setPlaceHolder(const char* pText)
{
    if (!pText) {
        return;
    }
    m_strPlaceHolder = pText;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setPlaceHolder(pText);
    }
}

// The user cannot edit the placeholder, so the stored copy is current and the editor need not be
// asked.
const char* CCEditBox::getPlaceHolder()
{
    return m_strPlaceHolder.c_str();
}

void CCEditBox::setInputMode(EditBoxInputMode inputMode)
{
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setInputMode(inputMode);
    }
}

// Until this is called getMaxLength answers 0, while the iOS editor starts at -1, meaning no
// limit. Passing 0 explicitly does forbid typing there.
void CCEditBox::setMaxLength(int maxLength)
{
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setMaxLength(maxLength);
    }
}

int CCEditBox::getMaxLength()
{
    return m_nMaxLength;
}

void CCEditBox::setInputFlag(EditBoxInputFlag inputFlag)
{
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setInputFlag(inputFlag);
    }
}

void CCEditBox::setReturnType(KeyboardReturnType returnType)
{
    m_eKeyboardReturnType = returnType;
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setReturnType(returnType);
    }
}

void CCEditBox::setPosition(const CCPoint& pos)
{
    // The base class must move first: the iOS editor places its field from this node's transform,
    // not from the point passed on, and would otherwise use the old position. The same order
    // matters in setAnchorPoint.
    CCControlButton::setPosition(pos);
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setPosition(pos);
    }
}

void CCEditBox::setVisible(bool visible)
{
    CCControlButton::setVisible(visible);
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setVisible(visible);
    }
}

void CCEditBox::setContentSize(const CCSize& size)
{
    CCControlButton::setContentSize(size);
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setContentSize(size);
    }
}

void CCEditBox::setAnchorPoint(const CCPoint& anchorPoint)
{
    CCControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->setAnchorPoint(anchorPoint);
    }
}

void CCEditBox::visit()
{
    CCControlButton::visit();
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->visit();
    }
}

void CCEditBox::onEnter()
{
    CCControlButton::onEnter();
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->onEnter();
    }
}

void CCEditBox::onExit()
{
    CCControlButton::onExit();
    if (m_pEditBoxImpl) {
        // Otherwise the native field would stay over the view after its box has left the scene.
        m_pEditBoxImpl->closeKeyboard();
    }
}

// Finds how far the view must rise for the box to clear the keyboard, in world coordinates. With
// the box's lower edge at 100, the clearance takes it to 96; a keyboard reaching up to 250 gives a
// shift of 154. Whether this box is the one being edited is left to the editor to check.
void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info)
{
    CCRect rect = CCRectMake(0, 0, getContentSize().width, getContentSize().height);
    rect = CCRectApplyAffineTransform(rect, nodeToWorldTransform());
    rect.origin.y -= kKeyboardClearance;
    if (!rect.intersectsRect(info.end)) {
        CCLog("needn't to adjust view layout.");
        return;
    }
    m_fAdjustHeight = info.end.getMaxY() - rect.getMinY();
    if (m_pEditBoxImpl) {
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_fAdjustHeight);
    }
}

void CCEditBox::keyboardDidShow(CCIMEKeyboardNotificationInfo& info)
{
    (void)info;
}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info)
{
    if (m_pEditBoxImpl) {
        // The sign carries the direction. The iOS editor lets a negative distance through even
        // when editing has already ended, as it usually has by the time the keyboard hides.
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_fAdjustHeight);
    }
}

void CCEditBox::keyboardDidHide(CCIMEKeyboardNotificationInfo& info)
{
    (void)info;
}

void CCEditBox::sendScriptEvent(const char* name)
{
    if (m_nScriptEditBoxHandler == 0) {
        return;
    }
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        // The script gets the event name and the box but not the text, which it can read through
        // getText.
        engine->executeEvent(m_nScriptEditBoxHandler, name, this, "CCEditBox");
    }
}

void CCEditBox::editingDidBegin()
{
    if (m_pDelegate) {
        m_pDelegate->onEditBoxBegan(this);
    }
    sendScriptEvent("began");
}

void CCEditBox::textDidChange(const char* text)
{
    if (m_pDelegate) {
        // NULL is replaced because building a std::string from it is undefined.
        m_pDelegate->onEditBoxTextChanged(this, text ? text : "");
    }
    sendScriptEvent("changed");
}

void CCEditBox::editingDidEnd()
{
    // The two listeners hear the end in different orders: the delegate gets ended and then return,
    // the script gets its return event and then "ended".
    if (m_pDelegate) {
        m_pDelegate->onEditBoxEnded(this);
        m_pDelegate->onEditBoxReturn(this);
    }
    // A handler may drop the last reference to the box; it lives until both events are out.
    retain();
    sendScriptEvent(returnEventName(m_eKeyboardReturnType));
    sendScriptEvent("ended");
    release();
}

NS_FN_EXT_END
