// The native editor: design-to-screen placement of the field, the inactive labels, the
// keyboard settings and the field's delegate calls turned into the box's editing events.
#include "extensions/GUI/CCEditBox/CCEditBoxImplIOS.h"

#include <algorithm>
#include <cstring>

#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"

// Two classes share the work. CCEditBoxImplIOS takes the box's calls and shows the text or
// placeholder through two labels while the editor is closed; EditBoxImplIOS owns the native field
// and acts as its delegate. Opening hides the labels and reveals the field, and the end of editing
// copies the field's text back to the labels and hides it again. Labels work in design points, the
// field in screen units, so sizes and positions are converted on the way to it. initWithSize must
// run first, since the other methods use the field and labels without checking.
NS_FN_EXT_BEGIN

USING_NS_FN;

namespace {

// The field's inner margin and the labels' left edge, in design points.
const float kEditPadding = 5.0f;
const int kLabelZOrder = 9999;
const ccColor3B kPlaceholderGray = { 166, 166, 166 };

// Scales and viewport are in pixels while the field's frame is in points, two pixels to a point on
// a retina screen.
float retinaDivisor(bool retina)
{
    return retina ? 2.0f : 1.0f;
}

// Scales the point, adds the viewport's offset and flips y, because design y grows upwards and
// screen y downwards. With scale 2, no offset, a height of 960 and retina, (100, 50) becomes x =
// 200 / 2 = 100 and y = (960 - 100) / 2 = 430.
CCPoint convertDesignCoordToScreenCoord(const CCPoint& designCoord, bool retina)
{
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    EAGLView* view = EAGLView::sharedEGLView();
    const CCRect& viewport = glView->getViewPortRect();
    const float height = view ? static_cast<float>(view->getHeight()) : glView->getFrameSize().height;
    CCPoint screen(designCoord.x * glView->getScaleX() + viewport.origin.x,
                   height - (designCoord.y * glView->getScaleY() + viewport.origin.y));
    screen.x /= retinaDivisor(retina);
    screen.y /= retinaDivisor(retina);
    return screen;
}

// A size has no origin, so it is scaled without offset or flip: 200 by 40 at scale 1 on retina
// gives 100 by 20.
CCSize convertDesignSizeToScreenSize(const CCSize& size, bool retina)
{
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    return CCSizeMake(size.width * glView->getScaleX() / retinaDivisor(retina),
                      size.height * glView->getScaleY() / retinaDivisor(retina));
}

// A box whose handler removes it from the scene must survive until the field is done with it.
void keepAliveThisTurn(CCEditBox* box)
{
    // The pair leaves the reference count balanced but puts off the release until the autorelease
    // pool drains.
    box->retain();
    box->autorelease();
}

// The first characters of a text, enough to fill a label of the width: a text of any length
// then renders to a small texture, while the box keeps it whole.
std::string leadingCharacters(const std::string& text, float width)
{
    // Counts on characters being at least about a point wide: a width of 190 keeps 191 of them.
    // The lower bound stops a negative width from being cast to an unsigned type. The count is
    // then turned into a byte offset, so a multi-byte character is not cut in half.
    const size_t keep = static_cast<size_t>(std::max(1.0f, width)) + 1;
    return text.substr(0, UITextField::byteOffset(text, keep));
}

} // namespace

CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox)
{
    // The result has no field or labels yet; the box calls initWithSize next, and deletes the
    // editor in its destructor.
    return new CCEditBoxImplIOS(pEditBox);
}

// ---------------------------------------------------------------- EditBoxImplIOS

EditBoxImplIOS::EditBoxImplIOS(const CCRect& frame, CCEditBoxImplIOS* editBox)
    : m_pTextField(new UITextField(frame)), m_pEditBox(editBox), m_bEditState(false)
{
    EAGLView* view = EAGLView::sharedEGLView();
    const float contentScale = view ? view->getContentScaleFactor() : 1.0f;
    // The label padding converted to the field's units, so that the text starts at the same place
    // whether field or label shows it.
    m_pTextField->setTextInset(kEditPadding * CCEGLView::sharedOpenGLView()->getScaleX() / contentScale);
    m_pTextField->setTextColor(ccc4f(1.0f, 1.0f, 1.0f, 1.0f));
    m_pTextField->setFont(UIFont::systemFontOfSize(frame.size.height * 2 / 3));
    m_pTextField->setDelegate(this);
    // Hidden until the keyboard is opened; until then the labels stand in for it.
    m_pTextField->setHidden(true);
    m_pTextField->setReturnKeyType(UIReturnKeyDefault);
}

EditBoxImplIOS::~EditBoxImplIOS()
{
    // The box is going: its field closes without calling anyone back (a field going away
    // asks nobody), and a view moved up for it goes back down, as no box is left to ask.
    EAGLView* view = m_pTextField->superview();
    // Both values are read before the delete, as a freed field can no longer tell which view it
    // was in.
    const bool wasEditing = m_bEditState;
    delete m_pTextField;
    if (wasEditing && view) {
        view->doAnimationWhenKeyboardMoveWithDuration(0.0f, -1.0f);
    }
}

void EditBoxImplIOS::openKeyboard()
{
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) {
        return;
    }
    // The field has to be in a view before it can become first responder.
    m_pTextField->addToView(view);
    m_pTextField->becomeFirstResponder();
}

void EditBoxImplIOS::closeKeyboard()
{
    // Resigning comes before removal so that the end of editing is reported while the field is
    // still in its view.
    m_pTextField->resignFirstResponder();
    m_pTextField->removeFromSuperview();
}

void EditBoxImplIOS::setPosition(const CCPoint& pos)
{
    CCRect frame = m_pTextField->frame();
    frame.origin = pos;
    m_pTextField->setFrame(frame);
}

void EditBoxImplIOS::setContentSize(const CCSize& size)
{
    CCRect frame = m_pTextField->frame();
    frame.size = size;
    m_pTextField->setFrame(frame);
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    EAGLView* view = EAGLView::sharedEGLView();
    // Keyboard notices reach boxes that are not being edited too, so a move up is accepted from
    // the edited one alone. A move down passes regardless, because textFieldShouldEndEditing has
    // cleared the state before the keyboard goes.
    if (view && (m_bEditState || distance < 0.0f)) {
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

bool EditBoxImplIOS::textFieldShouldBeginEditing(UITextField* field)
{
    (void)field;
    // Set before the keyboard appears, since the upward move that follows is refused without it.
    m_bEditState = true;
    EAGLView* view = EAGLView::sharedEGLView();
    // The keyboard is already up when focus passes straight from another field to this one.
    if (view && view->isKeyboardShown()) {
        view->doAnimationWhenAnotherEditBeClicked();
    }
    CCEditBox* box = m_pEditBox->getCCEditBox();
    keepAliveThisTurn(box);
    box->editingDidBegin();
    return true;
}

bool EditBoxImplIOS::textFieldShouldEndEditing(UITextField* field)
{
    m_bEditState = false;
    CCEditBox* box = m_pEditBox->getCCEditBox();
    keepAliveThisTurn(box);
    // The field is still visible here, so this sets its text and leaves the labels to
    // onEndEditing.
    m_pEditBox->setText(field->text().c_str());
    box->editingDidEnd();
    // Runs after the box's events, so text that a handler sets in them is what the labels end up
    // showing.
    m_pEditBox->onEndEditing();
    return true;
}

// Checks the length the text would have after the change, in characters rather than bytes. With a
// limit of 10 and 8 present, replacing 2 by 4 gives 10 and is accepted; replacing 2 by 5 gives 11
// and is refused as a whole, so an overlong paste is not shortened to fit. A negative limit means
// none.
bool EditBoxImplIOS::textFieldShouldChangeCharacters(UITextField* field, NSRange range,
                                                     const std::string& replacement)
{
    const int maxLength = m_pEditBox->getMaxLength();
    if (maxLength < 0) {
        return true;
    }
    const size_t current = UITextField::characterCount(field->text());
    const size_t added = UITextField::characterCount(replacement);
    return current - range.length + added <= static_cast<size_t>(maxLength);
}

bool EditBoxImplIOS::textFieldShouldReturn(UITextField* field)
{
    if (field == m_pTextField) {
        // Giving up focus is what ends the editing and sends the box its closing events.
        m_pTextField->resignFirstResponder();
    }
    // False tells the field not to carry out its own handling of the return key.
    return false;
}

void EditBoxImplIOS::textFieldEditingChanged(UITextField* field)
{
    CCEditBox* box = m_pEditBox->getCCEditBox();
    keepAliveThisTurn(box);
    box->textDidChange(field->text().c_str());
}

// ---------------------------------------------------------------- CCEditBoxImplIOS

CCEditBoxImplIOS::CCEditBoxImplIOS(CCEditBox* pEditText)
    : CCEditBoxImpl(pEditText),
      m_pLabel(NULL),
      m_pLabelPlaceHolder(NULL),
      m_tContentSize(CCSizeZero),
      m_obPosition(CCPointZero),
      m_obAnchorPoint(ccp(0.5f, 0.5f)),
      m_systemControl(NULL),
      m_nMaxTextLength(-1),
      m_bInRetinaMode(false)
{
    EAGLView* view = EAGLView::sharedEGLView();
    m_bInRetinaMode = view && view->getContentScaleFactor() == 2.0f;
}

CCEditBoxImplIOS::~CCEditBoxImplIOS()
{
    // The labels are not deleted here: they were added as children of the box, which releases
    // them.
    delete m_systemControl;
}

bool CCEditBoxImplIOS::initWithSize(const CCSize& size)
{
    const CCSize screen = convertDesignSizeToScreenSize(size, m_bInRetinaMode);
    m_systemControl = new EditBoxImplIOS(CCRectMake(0, 0, screen.width, screen.height), this);
    // The labels must exist before setContentSize, which positions them.
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void CCEditBoxImplIOS::initInactiveLabels(const CCSize& size)
{
    const std::string fontName = m_systemControl->textField()->font().fontName;
    // The cast drops the fraction: a height of 40 gives 26.
    const int fontSize = static_cast<int>(size.height * 2 / 3);

    m_pLabel = CCLabelTTF::create("", fontName.c_str(), static_cast<float>(fontSize));
    // Anchored at the middle of the left edge, so the text starts at the padding and is centred
    // vertically whatever its length.
    m_pLabel->setAnchorPoint(ccp(0, 0.5f));
    m_pLabel->setColor(ccWHITE);
    m_pLabel->setVisible(false);
    m_pEditBox->addChild(m_pLabel, kLabelZOrder);

    m_pLabelPlaceHolder = CCLabelTTF::create("", fontName.c_str(), static_cast<float>(fontSize));
    m_pLabelPlaceHolder->setAnchorPoint(ccp(0, 0.5f));
    m_pLabelPlaceHolder->setColor(kPlaceholderGray);
    m_pEditBox->addChild(m_pLabelPlaceHolder, kLabelZOrder);

    // Comes after both labels are made, as setFont changes the two of them.
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void CCEditBoxImplIOS::placeInactiveLabels()
{
    const CCPoint at(kEditPadding, m_tContentSize.height / 2.0f);
    m_pLabel->setPosition(at);
    m_pLabelPlaceHolder->setPosition(at);
}

// Fills the closed box's label. A password is masked from the argument; other text is read from
// the field, so the field must be set before this is called.
void CCEditBoxImplIOS::setInactiveText(const char* pText)
{
    UITextField* field = m_systemControl->textField();
    const float maxWidth = m_tContentSize.width - 2 * kEditPadding;
    // Only the characters that can show are masked: a long secret costs no more than a short one.
    std::string shown;
    if (field->isSecureTextEntry()) {
        shown = UITextField::maskedText(leadingCharacters(pText ? pText : "", maxWidth));
    } else {
        shown = leadingCharacters(field->text(), maxWidth);
    }
    m_pLabel->setString(shown.c_str());
    const CCRect clipping = m_pLabel->getTextureRect();
    // Text too wide for the box is cut on the right by narrowing the part of the texture drawn. In
    // a box 200 wide the limit is 190, so a label 260 wide shows its first 190 points. A box
    // narrower than its two margins gets a width of 0 instead of a negative one.
    if (clipping.size.width > maxWidth) {
        m_pLabel->setTextureRect(CCRectMake(clipping.origin.x, clipping.origin.y, std::max(0.0f, maxWidth),
                                            clipping.size.height));
    }
}

void CCEditBoxImplIOS::setFont(const char* pFontName, int fontSize)
{
    UITextField* field = m_systemControl->textField();
    // The field lies outside the scene and needs the scale applied: size 24 at scale 2 gives 48,
    // or 24 on retina. The labels get the plain size because the scene scales them.
    const float nativeSize = fontSize * CCEGLView::sharedOpenGLView()->getScaleX() / retinaDivisor(m_bInRetinaMode);
    UIFont font;
    const std::string name = pFontName ? pFontName : "";
    if (!UIFont::fontWithName(name, nativeSize, font)) {
        font = UIFont::systemFontOfSize(nativeSize);
    }
    field->setFont(font);
    // The labels take any name: the text library falls back to the system font itself.
    const char* labelFont = name.empty() ? font.fontName.c_str() : name.c_str();
    m_pLabel->setFontName(labelFont);
    m_pLabel->setFontSize(static_cast<float>(fontSize));
    m_pLabelPlaceHolder->setFontName(labelFont);
    m_pLabelPlaceHolder->setFontSize(static_cast<float>(fontSize));
}

void CCEditBoxImplIOS::setFontColor(const ccColor3B& color)
{
    m_systemControl->textField()->setTextColor(ccc4f(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
    m_pLabel->setColor(color);
}

// Has no effect here: the placeholder label takes its font from setFont.
void CCEditBoxImplIOS::setPlaceholderFont(const char* pFontName, int fontSize)
{
    (void)pFontName;
    (void)fontSize;
}

void CCEditBoxImplIOS::setPlaceholderFontColor(const ccColor3B& color)
{
    m_pLabelPlaceHolder->setColor(color);
}

void CCEditBoxImplIOS::setInputMode(int inputMode)
{
    int type = UIKeyboardTypeDefault;
    switch (inputMode) {
    case kEditBoxInputModeEmailAddr:
        type = UIKeyboardTypeEmailAddress;
        break;
    case kEditBoxInputModeNumeric:
        type = UIKeyboardTypeNumbersAndPunctuation;
        break;
    case kEditBoxInputModePhoneNumber:
        type = UIKeyboardTypePhonePad;
        break;
    case kEditBoxInputModeUrl:
        type = UIKeyboardTypeURL;
        break;
    case kEditBoxInputModeDecimal:
        type = UIKeyboardTypeDecimalPad;
        break;
    // The any and single-line modes end up here and keep the default keyboard.
    default:
        break;
    }
    m_systemControl->textField()->setKeyboardType(type);
}

// Each flag sets one property and resets none of the others, so calls add up: password followed by
// word capitals gives a masked field that also capitalises words.
void CCEditBoxImplIOS::setInputFlag(int inputFlag)
{
    UITextField* field = m_systemControl->textField();
    switch (inputFlag) {
    case kEditBoxInputFlagPassword:
        field->setSecureTextEntry(true);
        break;
    case kEditBoxInputFlagSensitive:
        field->setAutocorrectionType(UITextAutocorrectionTypeNo);
        break;
    case kEditBoxInputFlagInitialCapsWord:
        field->setAutocapitalizationType(UITextAutocapitalizationTypeWords);
        break;
    case kEditBoxInputFlagInitialCapsSentence:
        field->setAutocapitalizationType(UITextAutocapitalizationTypeSentences);
        break;
    case kEditBoxInputFlagInitialCapsAllCharacters:
        field->setAutocapitalizationType(UITextAutocapitalizationTypeAllCharacters);
        break;
    default:
        break;
    }
}

void CCEditBoxImplIOS::setMaxLength(int maxLength)
{
    // Applied when the user next types; text already in the field is not shortened.
    m_nMaxTextLength = maxLength;
}

void CCEditBoxImplIOS::setReturnType(int returnType)
{
    int key = UIReturnKeyDefault;
    switch (returnType) {
    case kKeyboardReturnTypeDone:
        key = UIReturnKeyDone;
        break;
    case kKeyboardReturnTypeSend:
        key = UIReturnKeySend;
        break;
    case kKeyboardReturnTypeSearch:
        key = UIReturnKeySearch;
        break;
    case kKeyboardReturnTypeGo:
        key = UIReturnKeyGo;
        break;
    default:
        break;
    }
    m_systemControl->textField()->setReturnKeyType(key);
}

bool CCEditBoxImplIOS::isEditing()
{
    return m_systemControl->isEditState();
}

void CCEditBoxImplIOS::setText(const char* pText)
{
    UITextField* field = m_systemControl->textField();
    field->setText(pText ? pText : "");
    // While the field is showing, the labels stay hidden, and onEndEditing refreshes them later.
    if (!field->isHidden()) {
        return;
    }
    setInactiveText(pText);
    const bool empty = field->text().empty();
    m_pLabelPlaceHolder->setVisible(empty);
    m_pLabel->setVisible(!empty);
}

const char* CCEditBoxImplIOS::getText()
{
    return m_systemControl->textField()->text().c_str();
}

void CCEditBoxImplIOS::setPlaceHolder(const char* pText)
{
    // The field shows its own placeholder while open, the label while closed, so both need the
    // text.
    m_systemControl->textField()->setPlaceholder(pText ? pText : "");
    m_pLabelPlaceHolder->setString(pText ? pText : "");
}

void CCEditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    m_systemControl->doAnimationWhenKeyboardMove(duration, distance);
}

void CCEditBoxImplIOS::openKeyboard()
{
    m_pLabel->setVisible(false);
    m_pLabelPlaceHolder->setVisible(false);
    m_systemControl->textField()->setHidden(false);
    m_systemControl->openKeyboard();
}

void CCEditBoxImplIOS::closeKeyboard()
{
    m_systemControl->closeKeyboard();
}

void CCEditBoxImplIOS::onEndEditing()
{
    UITextField* field = m_systemControl->textField();
    field->setHidden(true);
    if (field->text().empty()) {
        m_pLabelPlaceHolder->setVisible(true);
        m_pLabel->setVisible(false);
    } else {
        m_pLabelPlaceHolder->setVisible(false);
        m_pLabel->setVisible(true);
        setInactiveText(field->text().c_str());
    }
}

// Places the field by its upper left corner, which in upward-growing design coordinates is the
// origin plus the height. A box 200 by 40 with its lower left at (60, 100) gives (60, 140), which
// at scale 1 on a screen 480 high without retina or offset becomes (60, 340).
void CCEditBoxImplIOS::adjustTextFieldPosition()
{
    const CCSize contentSize = m_pEditBox->getContentSize();
    CCRect rect = CCRectMake(0, 0, contentSize.width, contentSize.height);
    rect = CCRectApplyAffineTransform(rect, m_pEditBox->nodeToWorldTransform());
    const CCPoint designCoord(rect.origin.x, rect.origin.y + rect.size.height);
    m_systemControl->setPosition(convertDesignCoordToScreenCoord(designCoord, m_bInRetinaMode));
}

void CCEditBoxImplIOS::setPosition(const CCPoint& pos)
{
    m_obPosition = pos;
    adjustTextFieldPosition();
}

void CCEditBoxImplIOS::setContentSize(const CCSize& size)
{
    // Stored first because placeInactiveLabels reads it.
    m_tContentSize = size;
    placeInactiveLabels();
    m_systemControl->setContentSize(convertDesignSizeToScreenSize(size, m_bInRetinaMode));
}

void CCEditBoxImplIOS::setAnchorPoint(const CCPoint& anchorPoint)
{
    m_obAnchorPoint = anchorPoint;
    // A new anchor shifts the box's rectangle without changing its position, so the field is
    // placed again.
    setPosition(m_obPosition);
}

// Nothing to do for the labels: as children of the box they disappear along with it.
void CCEditBoxImplIOS::setVisible(bool visible)
{
    (void)visible;
}

void CCEditBoxImplIOS::visit()
{
}

void CCEditBoxImplIOS::onEnter()
{
    // Earlier placements may have been made before the box had its parents; now its world
    // transform includes them.
    adjustTextFieldPosition();
    const char* text = getText();
    if (text && text[0] != '\0') {
        setInactiveText(text);
    }
}

NS_FN_EXT_END
