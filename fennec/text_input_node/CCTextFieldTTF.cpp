// The text field: typed text and deletions from the IME dispatcher, the placeholder, the
// masked display and the delegate's vetoes.
#include "text_input_node/CCTextFieldTTF.h"

#include "CCDirector.h"
#include "platform/ios/CCEGLView.h"

// Keeps the typed text in m_inputText, apart from what the label shows: the input itself, one
// bullet per character, or the placeholder while the input is empty. insertText and deleteBackward
// offer a change to the delegate, whose true return means the field does nothing more with it, and
// otherwise store the result, mostly through setString, which picks the display and recounts.
// Calls qualified with CCLabelTTF bypass that and leave the input alone. Attaching and detaching
// go through the dispatcher first and then tell the GL view to open or close the keyboard.
NS_FN_BEGIN

namespace {

// UTF-8 continuation bytes carry no character of their own.
bool isContinuationByte(unsigned char c)
{
    // The top two bits of a continuation byte are 10. The bytes C3 A9 make one character: C3 masks
    // to C0 and is counted, A9 masks to 80 and is not.
    return (c & 0xC0) == 0x80;
}

int countCharacters(const char* text, size_t len)
{
    int n = 0;
    for (size_t i = 0; i < len; ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(text[i]))) {
            ++n;
        }
    }
    return n;
}

// U+2022, shown for every character of a masked input.
const char kBullet[] = "\xe2\x80\xa2";

void setKeyboardOpen(bool open)
{
    CCDirector* director = CCDirector::sharedDirector();
    if (CCEGLView* view = director ? director->getOpenGLView() : NULL) {
        view->setIMEKeyboardState(open);
    }
}

} // namespace

CCTextFieldTTF::CCTextFieldTTF()
    : m_pDelegate(NULL), m_nCharCount(0), m_ColorSpaceHolder(ccc3(127, 127, 127)), m_bSecureTextEntry(false)
{
}

CCTextFieldTTF::~CCTextFieldTTF() {}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize)
{
    CCTextFieldTTF* field = new CCTextFieldTTF();
    if (!field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize)) {
        CC_SAFE_DELETE(field);
        return NULL;
    }
    field->autorelease();
    if (placeholder) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize)
{
    CCTextFieldTTF* field = new CCTextFieldTTF();
    // Initialising the label with an empty text leaves the input empty, so setPlaceHolder below
    // also puts the placeholder on display.
    if (!field->initWithString("", fontName, fontSize)) {
        CC_SAFE_DELETE(field);
        return NULL;
    }
    field->autorelease();
    if (placeholder) {
        field->setPlaceHolder(placeholder);
    }
    return field;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                         CCTextAlignment alignment, const char* fontName, float fontSize)
{
    if (placeholder) {
        m_placeHolder = placeholder;
    }
    if (!CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize, dimensions, alignment,
                                    kCCVerticalTextAlignmentTop)) {
        return false;
    }
    startEmpty();
    return true;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize)
{
    if (placeholder) {
        m_placeHolder = placeholder;
    }
    if (!CCLabelTTF::initWithString(m_placeHolder.c_str(), fontName, fontSize)) {
        return false;
    }
    startEmpty();
    return true;
}

void CCTextFieldTTF::startEmpty()
{
    // The label's initialiser sets its text through this field's setString, which would
    // take the placeholder for typed input.
    m_inputText.clear();
    m_nCharCount = 0;
    CCLabelTTF::setString(m_placeHolder.c_str());
}

// ---------------------------------------------------------------- keyboard

bool CCTextFieldTTF::attachWithIME()
{
    const bool attached = CCIMEDelegate::attachWithIME();
    // The view hears of it only once the dispatcher has agreed, so a refused attach leaves the
    // keyboard as it was.
    if (attached) {
        setKeyboardOpen(true);
    }
    return attached;
}

bool CCTextFieldTTF::detachWithIME()
{
    const bool detached = CCIMEDelegate::detachWithIME();
    if (detached) {
        setKeyboardOpen(false);
    }
    return detached;
}

bool CCTextFieldTTF::canAttachWithIME()
{
    // The delegate answers true to refuse, hence the negation; without a delegate the field
    // agrees.
    return m_pDelegate ? !m_pDelegate->onTextFieldAttachWithIME(this) : true;
}

bool CCTextFieldTTF::canDetachWithIME()
{
    return m_pDelegate ? !m_pDelegate->onTextFieldDetachWithIME(this) : true;
}

void CCTextFieldTTF::insertText(const char* text, int len)
{
    if (!text || len < 0) {
        return;
    }
    size_t n = static_cast<size_t>(len);
    // The copy takes exactly len bytes, so text needs no terminator. Only the part before the
    // first line feed is inserted: for "ab\ncd" n becomes 2, "ab" is added, the line feed is
    // handled below and "cd" is dropped.
    const std::string received(text, n);
    const size_t lineFeed = received.find('\n');
    if (lineFeed != std::string::npos) {
        n = lineFeed;
    }
    if (n > 0) {
        if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, received.c_str(), static_cast<int>(n))) {
            return;
        }
        m_nCharCount += countCharacters(received.c_str(), n);
        std::string next = m_inputText;
        next.append(received, 0, n);
        setString(next.c_str());
    }
    if (lineFeed == std::string::npos) {
        return;
    }
    if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1)) {
        return;
    }
    // A line feed the delegate lets through ends the input; the delegate can still refuse the
    // detaching itself.
    detachWithIME();
}

void CCTextFieldTTF::deleteBackward()
{
    const size_t len = m_inputText.size();
    if (len == 0) {
        return;
    }
    // Steps back over continuation bytes so that a whole character goes. For 61 E2 82 AC the last
    // two bytes are continuations, so deleteLen ends at 3 and only 61 stays. The bound on len
    // stops the walk at the first byte.
    size_t deleteLen = 1;
    while (deleteLen < len && isContinuationByte(static_cast<unsigned char>(m_inputText[len - deleteLen]))) {
        ++deleteLen;
    }
    if (m_pDelegate &&
        m_pDelegate->onTextFieldDeleteBackward(this, m_inputText.c_str() + len - deleteLen,
                                               static_cast<int>(deleteLen))) {
        return;
    }
    if (deleteLen == len) {
        m_inputText.clear();
        m_nCharCount = 0;
        CCLabelTTF::setString(m_placeHolder.c_str());
        return;
    }
    const std::string rest = m_inputText.substr(0, len - deleteLen);
    setString(rest.c_str());
}

const char* CCTextFieldTTF::getContentText()
{
    return getString();
}

// ---------------------------------------------------------------- text

void CCTextFieldTTF::setString(const char* text)
{
    m_inputText = text ? text : "";
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
    } else if (m_bSecureTextEntry) {
        const int characters = countCharacters(m_inputText.c_str(), m_inputText.size());
        std::string masked;
        // sizeof counts the terminator, hence the minus one: a bullet takes 3 bytes, so 5
        // characters reserve 15.
        masked.reserve(size_t(characters) * (sizeof(kBullet) - 1));
        for (int i = 0; i < characters; ++i) {
            masked += kBullet;
        }
        CCLabelTTF::setString(masked.c_str());
    } else {
        CCLabelTTF::setString(m_inputText.c_str());
    }
    m_nCharCount = countCharacters(m_inputText.c_str(), m_inputText.size());
}

const char* CCTextFieldTTF::getString()
{
    // Gives the real input even while bullets or the placeholder are shown; the pointer holds
    // until the input next changes.
    return m_inputText.c_str();
}

void CCTextFieldTTF::setPlaceHolder(const char* text)
{
    m_placeHolder = text ? text : "";
    // With input present the new placeholder is only stored, and appears once the input is
    // emptied.
    if (m_inputText.empty()) {
        CCLabelTTF::setString(m_placeHolder.c_str());
    }
}

const char* CCTextFieldTTF::getPlaceHolder()
{
    return m_placeHolder.c_str();
}

void CCTextFieldTTF::setSecureTextEntry(bool value)
{
    if (m_bSecureTextEntry == value) {
        return;
    }
    m_bSecureTextEntry = value;
    // Passing the unchanged input through setString again rebuilds the display under the new flag.
    const std::string input = m_inputText;
    setString(input.c_str());
}

void CCTextFieldTTF::draw()
{
    if (m_pDelegate && m_pDelegate->onDraw(this)) {
        return;
    }
    if (!m_inputText.empty()) {
        CCLabelTTF::draw();
        return;
    }
    // The placeholder colour is set for this one draw and the field's own is put back, so typed
    // text is not drawn in the placeholder's colour.
    const ccColor3B own = getColor();
    setColor(m_ColorSpaceHolder);
    CCLabelTTF::draw();
    setColor(own);
}

NS_FN_END
