// The cursor text field.
#include "external/luaproxy/ui/CursorTextField.h"

#include <cmath>

#include "CCDirector.h"
#include "actions/CCActionAppearance.h"
#include "actions/CCActionInterval.h"
#include "sprite_nodes/CCSprite.h"
#include "support/ccUTF8.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

// Lets the user edit text in a label by touch and keyboard, with a blinking bar as the cursor.
// m_inputText holds the real text, and updateDisplay shows it, its masked form or the placeholder
// through CCLabelTTF. onEnter makes the field its own delegate, a tap then opens or closes the
// keyboard, and the onTextField callbacks receive what is typed. They change the text first, then
// the display, and move the cursor last, since its place depends on the new width.
NS_FN_BEGIN

namespace {

// The limit is compared with the size in bytes: 30 ASCII letters fit, but only 10 characters of
// three bytes each.
const unsigned int kDefaultMaxLength = 30;
// A touch that ends further than this from where it began is a drag, not a tap.
const float kTapSlop = 20;
const float kBlinkHalfPeriod = 0.25f;

} // namespace

CursorTextField* CursorTextField::createWithPlaceHolder(const char* placeholder, const char* fontName,
                                                        float fontSize)
{
    CursorTextField* field = new CursorTextField();
    // Until autorelease is called nobody else owns the field, so a failed init has to delete it
    // here.
    if (!field->initWithString("", fontName, fontSize)) {
        delete field;
        return NULL;
    }
    field->autorelease();
    if (placeholder)
        field->setPlaceHolder(placeholder);
    // Scripts may pass any number: one that no int holds makes a bar of no height.
    const bool representable = fontSize > -2147483648.0f && fontSize < 2147483647.0f;
    // 24.5 gives a height of 24; 3000000000 and NaN fail the test and give 0.
    field->initCursorSprite(representable ? static_cast<int>(fontSize) : 0);
    return field;
}

CursorTextField* CursorTextField::create(const char* fontName, float fontSize)
{
    return createWithPlaceHolder("", fontName, fontSize);
}

CursorTextField::CursorTextField()
: m_touchBeginPosition(CCPointZero)
, m_pCursorSprite(NULL)
, m_pCursorAction(NULL)
, m_cursorPosition(CCPointZero)
, m_bPassword(false)
, m_nMaxLength(kDefaultMaxLength)
, m_designedSize(CCSizeZero)
{
}

// The sprite is a child and is released by the node; only the action was retained by this class.
CursorTextField::~CursorTextField()
{
    CC_SAFE_RELEASE(m_pCursorAction);
}

void CursorTextField::initCursorSprite(int height)
{
    // One white pixel stretched over the whole bar; four bytes so that no row alignment
    // makes the upload read past it.
    const unsigned char white[4] = {255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(white, kCCTexture2DPixelFormat_RGB888, 1, 1, CCSizeMake(4, height));
    // Reads the label's height, so the label must be initialised before this.
    m_cursorPosition = ccp(0, getContentSize().height / 2);

    m_pCursorSprite = CCSprite::createWithTexture(texture);
    texture->release();
    m_pCursorSprite->setPosition(m_cursorPosition);
    m_pCursorSprite->setVisible(false);
    addChild(m_pCursorSprite);

    CC_SAFE_RELEASE(m_pCursorAction);
    m_pCursorAction = CCRepeatForever::create(static_cast<CCActionInterval*>(
        CCSequence::create(CCFadeOut::create(kBlinkHalfPeriod), CCFadeIn::create(kBlinkHalfPeriod), NULL)));
    // create returns an autoreleased action, which must outlive the pool because onEnter runs it
    // each time.
    m_pCursorAction->retain();
}

void CursorTextField::onEnter()
{
    CCTextFieldTTF::onEnter();
    setTouchEnabled(true);
    setDelegate(this);
    if (m_pCursorSprite && m_pCursorAction)
        m_pCursorSprite->runAction(m_pCursorAction);
}

void CursorTextField::onExit()
{
    // The same action object is run again at the next onEnter, so it must not still be attached to
    // the sprite.
    if (m_pCursorSprite && m_pCursorAction)
        m_pCursorSprite->stopAction(m_pCursorAction);
    detachWithIME();
    CCTextFieldTTF::onExit();
    setTouchEnabled(false);
}

void CursorTextField::setColor(const ccColor3B& color)
{
    updateColor();
    if (m_pCursorSprite)
        m_pCursorSprite->setColor(color);
}

void CursorTextField::setString(const char* text)
{
    m_inputText = text ? text : "";
    updateDisplay();
}

// The base setString is named explicitly because this class's own would overwrite m_inputText with
// the placeholder or the marks and call back here without end. A password of four bytes that form
// three characters shows three marks.
void CursorTextField::updateDisplay()
{
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
    } else if (m_bPassword) {
        // One mark per character, however many bytes it takes.
        CCLabelTTF::setString(std::string(size_t(cc_utf8_strlen(m_inputText.c_str(), -1)), '*').c_str());
    } else {
        CCLabelTTF::setString(m_inputText.c_str());
    }
}

// Every touch is claimed, even one outside, because a tap elsewhere has to reach ccTouchEnded to
// close the keyboard.
bool CursorTextField::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    m_touchBeginPosition = CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
    return true;
}

void CursorTextField::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    const CCPoint end = CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
    // From (100, 100) to (110, 125) the vertical distance is 25, so it is a drag and the keyboard
    // stays as it is; exactly 20 is still a tap.
    if (fabsf(end.x - m_touchBeginPosition.x) > kTapSlop || fabsf(end.y - m_touchBeginPosition.y) > kTapSlop) {
        m_touchBeginPosition = ccp(-1, -1);
        return;
    }
    if (isInTextField(pTouch))
        openIME();
    else
        closeIME();
}

// The rectangle is relative to the anchor point, as isInTextField needs: 200 by 40 with a centred
// anchor gives (-100, -20, 200, 40). It ignores the text's width.
CCRect CursorTextField::getRect()
{
    const CCPoint anchor = getAnchorPoint();
    return CCRectMake(-m_designedSize.width * anchor.x, -m_designedSize.height * anchor.y, m_designedSize.width,
                      m_designedSize.height);
}

bool CursorTextField::isInTextField(CCTouch* pTouch)
{
    return getRect().containsPoint(convertTouchToNodeSpaceAR(pTouch));
}

void CursorTextField::openIME()
{
    if (m_pCursorSprite)
        m_pCursorSprite->setVisible(true);
    attachWithIME();
}

void CursorTextField::closeIME()
{
    if (m_pCursorSprite)
        m_pCursorSprite->setVisible(false);
    detachWithIME();
}

void CursorTextField::moveCursorTo(float x)
{
    if (m_pCursorSprite)
        m_pCursorSprite->setPositionX(x);
}

bool CursorTextField::onTextFieldAttachWithIME(CCTextFieldTTF* sender)
{
    CC_UNUSED_PARAM(sender);
    // With no text the label shows the placeholder, whose width must not move the cursor.
    if (!m_inputText.empty())
        moveCursorTo(getContentSize().width);
    return false;
}

bool CursorTextField::onTextFieldDetachWithIME(CCTextFieldTTF* sender)
{
    CC_UNUSED_PARAM(sender);
    return false;
}

bool CursorTextField::onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen)
{
    CC_UNUSED_PARAM(sender);
    if (nLen == 1 && text[0] == '\n') {
        closeIME();
        return false;
    }
    // Whole or not at all: a paste that does not fit is refused.
    if (m_inputText.size() + static_cast<size_t>(nLen) > m_nMaxLength)
        return true;
    m_inputText.append(text, static_cast<size_t>(nLen));
    updateDisplay();
    moveCursorTo(getTextureRect().size.width);
    // The field has taken the text itself.
    return true;
}

bool CursorTextField::onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen)
{
    CC_UNUSED_PARAM(sender);
    CC_UNUSED_PARAM(delText);
    // Keeps the subtraction below from wrapping. With 5 bytes held and nLen 3, the text is cut at
    // offset 2.
    if (m_inputText.size() < static_cast<size_t>(nLen))
        return false;
    m_inputText.erase(m_inputText.size() - static_cast<size_t>(nLen));
    updateDisplay();
    // After the last character is gone the label has the placeholder's width, so the cursor goes
    // to 0 instead.
    moveCursorTo(m_inputText.empty() ? 0 : getContentSize().width);
    return true;
}

NS_FN_END
