// The desktop text field: settings, responder state, gated edits and its own drawing.
#include "platform_linux/textfield/UITextField.h"

#include <algorithm>
#include <mutex>

#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/text/FontLibrary.h"
#include "platform_linux/text/TextRasterizer.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

namespace {

const char* const kBullet = "\xE2\x97\x8F";  // U+25CF
// The placeholder's gray, as the phone draws it.
const ccColor3B kPlaceholderColour = { 166, 166, 166 };
// The caret's width in the view's points.
const float kCaretWidth = 2.0f;

bool isContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

bool UIFont::fontWithName(const std::string& name, float size, UIFont& font)
{
    if (name.empty()) {
        return false;
    }
    platform_text::FontLibrary& fonts = platform_text::FontLibrary::shared();
    {
        std::lock_guard<std::mutex> lock(fonts.mutex());
        if (!fonts.hasFontNamed(name)) {
            return false;
        }
    }
    font.fontName = name;
    font.pointSize = size;
    return true;
}

UIFont UIFont::systemFontOfSize(float size)
{
    UIFont font;
    // The family fontconfig picks when no name is asked for.
    font.fontName = platform_text::resolveFontFamily("");
    font.pointSize = size;
    return font;
}

UITextField::UITextField(const CCRect& frame) : m_textColor{ 0.0f, 0.0f, 0.0f, 1.0f }, m_frame(frame)
{
}

UITextField::~UITextField()
{
    // A field going away never calls its delegate again.
    m_pDelegate = nullptr;
    resignFirstResponder();
    removeFromSuperview();
    if (m_pLabel) {
        m_pLabel->release();
    }
}

void UITextField::setText(const std::string& text)
{
    m_text = text;
    m_bLabelStale = true;
}

void UITextField::setPlaceholder(const std::string& placeholder)
{
    m_placeholder = placeholder;
    m_bLabelStale = true;
}

void UITextField::setFont(const UIFont& font)
{
    m_font = font;
    m_bLabelStale = true;
}

CCRect UITextField::textRect() const
{
    return CCRectMake(m_frame.origin.x + m_fInset, m_frame.origin.y + m_fInset,
                      std::max(0.0f, m_frame.size.width - 2 * m_fInset),
                      std::max(0.0f, m_frame.size.height - 2 * m_fInset));
}

void UITextField::addToView(EAGLView* view)
{
    if (m_pSuperview == view) {
        return;
    }
    removeFromSuperview();
    m_pSuperview = view;
    if (view) {
        view->addSubview(this);
    }
}

void UITextField::removeFromSuperview()
{
    if (!m_pSuperview) {
        return;
    }
    // A field leaving its view cannot keep the keyboard of that view.
    if (m_bFirstResponder) {
        m_bFirstResponder = false;
        UIKeyboard::sharedKeyboard()->hide(m_pSuperview);
    }
    m_pSuperview->removeSubview(this);
    m_pSuperview = nullptr;
}

bool UITextField::becomeFirstResponder()
{
    if (m_bFirstResponder) {
        return true;
    }
    if (!m_pSuperview) {
        return false;
    }
    if (CustomUITextField* other = m_pSuperview->firstResponderField()) {
        if (!other->resignFirstResponder()) {
            return false;
        }
    }
    if (m_pSuperview->isFirstResponder()) {
        m_pSuperview->resignFirstResponder();
    }
    if (m_pDelegate && !m_pDelegate->textFieldShouldBeginEditing(this)) {
        return false;
    }
    // The delegate may have closed the field while it was asked.
    if (!m_pSuperview) {
        return false;
    }
    m_bFirstResponder = true;
    UIKeyboard::sharedKeyboard()->show(m_pSuperview);
    return true;
}

bool UITextField::resignFirstResponder()
{
    if (!m_bFirstResponder) {
        return true;
    }
    if (m_pDelegate && !m_pDelegate->textFieldShouldEndEditing(this)) {
        return false;
    }
    if (!m_bFirstResponder) {
        return true;  // ended from inside the delegate
    }
    m_bFirstResponder = false;
    if (m_pSuperview) {
        UIKeyboard::sharedKeyboard()->hide(m_pSuperview);
    }
    return true;
}

void UITextField::insertText(const char* text)
{
    if (!text || !m_bFirstResponder) {
        return;
    }
    const std::string typed = text;
    size_t start = 0;
    while (m_bFirstResponder && start <= typed.size()) {
        const size_t lineBreak = typed.find_first_of("\r\n", start);
        const size_t end = lineBreak == std::string::npos ? typed.size() : lineBreak;
        if (end > start) {
            typeText(typed.substr(start, end - start));
        }
        if (lineBreak == std::string::npos) {
            break;
        }
        if (m_pDelegate) {
            m_pDelegate->textFieldShouldReturn(this);
        }
        start = lineBreak + 1;
    }
}

void UITextField::typeText(const std::string& text)
{
    const NSRange end = { characterCount(m_text), 0 };
    if (replaceCharacters(end, text) && m_pDelegate) {
        m_pDelegate->textFieldEditingChanged(this);
    }
}

void UITextField::deleteBackward()
{
    if (!m_bFirstResponder || m_text.empty()) {
        return;
    }
    const NSRange last = { characterCount(m_text) - 1, 1 };
    if (replaceCharacters(last, "") && m_pDelegate) {
        m_pDelegate->textFieldEditingChanged(this);
    }
}

bool UITextField::replaceCharacters(NSRange range, const std::string& replacement)
{
    const size_t count = characterCount(m_text);
    if (range.location > count || range.length > count - range.location) {
        return false;
    }
    if (m_pDelegate && !m_pDelegate->textFieldShouldChangeCharacters(this, range, replacement)) {
        return false;
    }
    const size_t from = byteOffset(m_text, range.location);
    const size_t to = byteOffset(m_text, range.location + range.length);
    m_text.replace(from, to - from, replacement);
    m_bLabelStale = true;
    return true;
}

size_t UITextField::characterCount(const std::string& utf8)
{
    size_t count = 0;
    for (unsigned char c : utf8) {
        count += isContinuationByte(c) ? 0 : 1;
    }
    return count;
}

size_t UITextField::byteOffset(const std::string& utf8, size_t characters)
{
    size_t seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(utf8[i]))) {
            if (seen == characters) {
                return i;
            }
            ++seen;
        }
    }
    return utf8.size();
}

std::string UITextField::displayedText() const
{
    if (!m_bSecure) {
        return m_text;
    }
    std::string bullets;
    const size_t count = characterCount(m_text);
    bullets.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        bullets += kBullet;
    }
    return bullets;
}

CCRect UITextField::designRect(const CCRect& viewRect) const
{
    // The inverse of the edit box's design-to-screen conversion.
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const float contentScale = m_pSuperview->getContentScaleFactor();
    const CCRect& viewport = glView->getViewPortRect();
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    const float height = glView->getFrameSize().height;
    const float left = (viewRect.origin.x * contentScale - viewport.origin.x) / sx;
    const float top = (height - viewRect.origin.y * contentScale - viewport.origin.y) / sy;
    const float width = viewRect.size.width * contentScale / sx;
    const float tall = viewRect.size.height * contentScale / sy;
    return CCRectMake(left, top - tall, width, tall);
}

void UITextField::refreshLabel(float width)
{
    const float size = m_font.pointSize * m_pSuperview->getContentScaleFactor() /
                       CCEGLView::sharedOpenGLView()->getScaleY();
    if (m_pLabel && !m_bLabelStale && size == m_fLabelSize && width == m_fLabelWidth) {
        return;
    }
    const bool placeholder = m_text.empty();
    std::string shown = placeholder ? m_placeholder : displayedText();
    // Every character is at least a point wide: a text of any length renders to a texture
    // no wider than a little more than the field.
    const size_t keep = static_cast<size_t>(std::max(1.0f, width)) + 1;
    const size_t count = characterCount(shown);
    if (count > keep) {
        // The text shows its end, where the caret is; the placeholder its beginning.
        if (placeholder) {
            shown.erase(byteOffset(shown, keep));
        } else {
            shown.erase(0, byteOffset(shown, count - keep));
        }
    }
    if (!m_pLabel) {
        m_pLabel = CCLabelTTF::create(shown.c_str(), m_font.fontName.c_str(), size);
        if (!m_pLabel) {
            return;
        }
        m_pLabel->retain();
        m_pLabel->setAnchorPoint(CCPointMake(0.0f, 0.5f));
    } else {
        m_pLabel->setFontName(m_font.fontName.c_str());
        m_pLabel->setFontSize(size);
        m_pLabel->setString(shown.c_str());
    }
    m_bLabelStale = false;
    m_fLabelSize = size;
    m_fLabelWidth = width;
    m_bLabelIsPlaceholder = placeholder;
}

void UITextField::drawOverFrame()
{
    if (m_bHidden || !m_pSuperview || !CCEGLView::sharedOpenGLView()) {
        return;
    }
    const CCRect area = designRect(textRect());
    refreshLabel(area.size.width);
    if (!m_pLabel) {
        return;
    }
    const float centreY = area.origin.y + area.size.height / 2;
    const CCSize full = m_pLabel->getTexture() ? m_pLabel->getTexture()->getContentSize() : CCSizeZero;
    const float shownWidth = std::min(full.width, area.size.width);
    const float shownFrom = m_bLabelIsPlaceholder ? 0.0f : full.width - shownWidth;
    m_pLabel->setTextureRect(CCRectMake(shownFrom, 0, shownWidth, full.height));
    if (m_bLabelIsPlaceholder) {
        m_pLabel->setColor(kPlaceholderColour);
    } else {
        m_pLabel->setColor(ccc3(static_cast<GLubyte>(m_textColor.r * 255), static_cast<GLubyte>(m_textColor.g * 255),
                                static_cast<GLubyte>(m_textColor.b * 255)));
    }
    m_pLabel->setPosition(CCPointMake(area.origin.x, centreY));

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    m_pLabel->visit();
    if (m_bFirstResponder) {
        const float caretX = area.origin.x + (m_bLabelIsPlaceholder ? 0.0f : shownWidth);
        const float caretWidth = kCaretWidth * m_pSuperview->getContentScaleFactor() /
                                 CCEGLView::sharedOpenGLView()->getScaleX();
        const float halfHeight = m_fLabelSize / 2;
        ccDrawSolidRect(CCPointMake(caretX, centreY - halfHeight),
                        CCPointMake(caretX + caretWidth, centreY + halfHeight), m_textColor);
    }
    kmGLPopMatrix();
}

NS_FN_END
