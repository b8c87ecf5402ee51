// The desktop text field: settings, responder state, gated edits, caret and selection, the
// clipboard, and its own drawing.
#include "platform_linux/textfield/UITextField.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/Clipboard.h"
#include "platform_linux/text/FontLibrary.h"
#include "platform_linux/text/TextRasterizer.h"
#include "textures/CCTexture2D.h"

// Holds one line of editable text as UTF-8 bytes, while the caret, the anchor and ranges count
// characters (code points). Typing, deleting, cutting and pasting end in replaceSelection and
// replaceCharacters, where the delegate may refuse the edit; setText goes past the delegate. Edits
// and settings only mark the label stale. The next drawOverFrame or characterAt calls
// refreshLabel, which picks the stretch of text that fits the field and measures its caret stops,
// and drawing and touches both read those stops. A field has to be in a view before it can become
// first responder, and editing keys and touches do nothing until it is.
NS_FN_BEGIN

namespace {

const char* const kBullet = "\xE2\x97\x8F";  // U+25CF
// The placeholder's gray, as the phone draws it.
const ccColor3B kPlaceholderColour = { 166, 166, 166 };
// The caret's width in the view's points.
const float kCaretWidth = 2.0f;
// The selection's highlight, under the text.
const ccColor4F kSelectionColour = { 0.26f, 0.52f, 0.96f, 0.45f };

// UTF-8 bytes after the first of a character have the form 10xxxxxx. In the bullet E2 97 8F, E2
// starts the character and 97 and 8F continue it, so it counts as one.
bool isContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::string bullets(size_t count)
{
    std::string shown;
    // The bullet is three bytes long, so this reserves the exact final size.
    shown.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        shown += kBullet;
    }
    return shown;
}

} // namespace

// On false `font` is left as it was, so a caller can keep its earlier font when the name is empty
// or unknown.
bool UIFont::fontWithName(const std::string& name, float size, UIFont& font)
{
    if (name.empty()) {
        return false;
    }
    platform_text::FontLibrary& fonts = platform_text::FontLibrary::shared();
    {
        // The lock covers just the lookup and is let go before `font` is filled in.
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
    // With the delegate gone nobody can refuse, so editing ends and the keyboard is hidden while
    // the view is still known.
    resignFirstResponder();
    removeFromSuperview();
    if (m_pLabel) {
        // Balances the retain in refreshLabel.
        m_pLabel->release();
    }
}

// Neither asks nor tells the delegate, and stores the bytes as given. The count is renewed
// together with the text because every range and caret move is clamped against it; the caret lands
// at the end with nothing selected.
void UITextField::setText(const std::string& text)
{
    m_text = text;
    m_nCharacters = characterCount(m_text);
    m_nCaret = m_nAnchor = m_nCharacters;
    m_bLabelStale = true;
}

// The caret may stand on either side of the anchor: anchor 5 and caret 2 give location 2, length
// 3.
NSRange UITextField::selectedRange() const
{
    const size_t from = std::min(m_nCaret, m_nAnchor);
    return NSRange{ from, std::max(m_nCaret, m_nAnchor) - from };
}

void UITextField::setSelectedRange(NSRange range)
{
    m_nAnchor = std::min(range.location, m_nCharacters);
    // The length is clamped to what is left after the anchor before it is added, so a huge length
    // cannot overflow: location 3 with an enormous length in ten characters puts the caret at 10.
    m_nCaret = m_nAnchor + std::min(range.length, m_nCharacters - m_nAnchor);
}

std::string UITextField::selectedText() const
{
    const NSRange range = selectedRange();
    const size_t from = byteOffset(m_text, range.location);
    // The second walk starts at `from`, so the bytes before the selection are not scanned twice.
    return m_text.substr(from, advanceCharacters(m_text, from, range.length) - from);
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

// Moving to another view leaves the old one first, which also ends editing there. A null view just
// detaches the field.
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

// Unlike resignFirstResponder this does not ask the delegate, so leaving a view cannot be refused.
void UITextField::removeFromSuperview()
{
    if (!m_pSuperview) {
        return;
    }
    // A field leaving its view cannot keep the keyboard of that view.
    if (m_bFirstResponder) {
        m_bFirstResponder = false;
        // Hiding needs the view, so it comes before the pointer is cleared below.
        UIKeyboard::sharedKeyboard()->hide(m_pSuperview);
    }
    m_pSuperview->removeSubview(this);
    m_pSuperview = nullptr;
}

// Takes the keyboard in a fixed order: the view's current field has to give it up and may refuse,
// then the view itself resigns, and then this field's delegate is asked. True also when the field
// already is first responder.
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

// True means the field is not editing on return, also when it was not editing before. False comes
// only from the delegate's refusal, and then nothing has changed.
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
    // A drag begun on the field ends with the editing; its last events go to the view.
    m_bTracksTouch = false;
    if (m_pSuperview) {
        UIKeyboard::sharedKeyboard()->hide(m_pSuperview);
    }
    return true;
}

// Line breaks are never inserted: each piece between them is typed on its own and each break is
// passed to the delegate as a return. "ab\ncd" inserts "ab", reports the return, then inserts
// "cd".
void UITextField::insertText(const char* text)
{
    if (!text || !m_bFirstResponder) {
        return;
    }
    const std::string typed = platform_text::validUtf8(text);
    size_t start = 0;
    // Checked again for every piece, because the delegate may end the editing on a return; the
    // rest of the text is then dropped. After a trailing break `start` equals the size, and the
    // pass finds nothing and leaves.
    while (m_bFirstResponder && start <= typed.size()) {
        const size_t lineBreak = typed.find_first_of("\r\n", start);
        const size_t end = lineBreak == std::string::npos ? typed.size() : lineBreak;
        if (end > start) {
            replaceSelection(typed.substr(start, end - start));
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

// The delegate hears of a change only when the edit went in, not when it was refused or the range
// was out of bounds.
void UITextField::replaceSelection(const std::string& text)
{
    if (replaceCharacters(selectedRange(), text) && m_pDelegate) {
        m_pDelegate->textFieldEditingChanged(this);
    }
}

// With nothing selected, the character before the caret is selected first, so one path serves both
// cases: caret 4 moves the anchor to 3 and the range {3, 1} is removed.
void UITextField::deleteBackward()
{
    if (!m_bFirstResponder) {
        return;
    }
    if (m_nCaret == m_nAnchor) {
        if (m_nCaret == 0) {
            return;
        }
        m_nAnchor = m_nCaret - 1;
    }
    replaceSelection("");
}

// The mirror of deleteBackward: the anchor goes one character past the caret, and after the
// removal the caret is back where it stood.
void UITextField::deleteForward()
{
    if (!m_bFirstResponder) {
        return;
    }
    if (m_nCaret == m_nAnchor) {
        if (m_nCaret == m_nCharacters) {
            return;
        }
        m_nAnchor = m_nCaret + 1;
    }
    replaceSelection("");
}

// Ranges are in characters and turned into bytes here. In "héllo", replacing {1, 1} with "e"
// removes bytes 1 to 3, because é takes two; the count stays 5 - 1 + 1 = 5 and the caret goes to 1
// + 1 = 2.
bool UITextField::replaceCharacters(NSRange range, const std::string& replacement)
{
    // Testing the location first keeps the subtraction from wrapping, and no sum of location and
    // length is formed that could overflow.
    if (range.location > m_nCharacters || range.length > m_nCharacters - range.location) {
        return false;
    }
    if (m_pDelegate && !m_pDelegate->textFieldShouldChangeCharacters(this, range, replacement)) {
        return false;
    }
    // The delegate may have changed the text while it was asked.
    if (range.location > m_nCharacters || range.length > m_nCharacters - range.location) {
        return false;
    }
    const size_t from = byteOffset(m_text, range.location);
    const size_t to = advanceCharacters(m_text, from, range.length);
    m_text.replace(from, to - from, replacement);
    const size_t added = characterCount(replacement);
    m_nCharacters = m_nCharacters - range.length + added;
    m_nCaret = m_nAnchor = range.location + added;
    m_bLabelStale = true;
    return true;
}

// Clamps at the end of the text only. Positions are unsigned, so callers must not step below 0
// themselves. When extending, the anchor stays and the selection grows or shrinks from it.
void UITextField::moveCaret(size_t to, bool extendSelection)
{
    m_nCaret = std::min(to, m_nCharacters);
    if (!extendSelection) {
        m_nAnchor = m_nCaret;
    }
}

// True means the key was taken, even if it changed nothing, such as Left at the start of the text;
// false means the field is not editing.
bool UITextField::editingKey(UITextEditingKey key, bool extendSelection)
{
    if (!m_bFirstResponder) {
        return false;
    }
    const NSRange selection = selectedRange();
    // Without Shift an arrow first collapses a selection to the side it points to.
    const bool collapse = selection.length > 0 && !extendSelection;
    switch (key) {
    case UITextEditingKey::Left:
        // With {2, 3} selected and no Shift, Left goes to 2 and Right to 5. At 0 the caret stays,
        // since one less would wrap.
        moveCaret(collapse ? selection.location : m_nCaret - (m_nCaret > 0 ? 1 : 0), extendSelection);
        break;
    case UITextEditingKey::Right:
        moveCaret(collapse ? selection.location + selection.length : m_nCaret + 1, extendSelection);
        break;
    case UITextEditingKey::Home:
        moveCaret(0, extendSelection);
        break;
    case UITextEditingKey::End:
        moveCaret(m_nCharacters, extendSelection);
        break;
    case UITextEditingKey::DeleteForward:
        deleteForward();
        break;
    case UITextEditingKey::SelectAll:
        setSelectedRange(NSRange{ 0, m_nCharacters });
        break;
    case UITextEditingKey::Copy:
        copy();
        break;
    case UITextEditingKey::Cut:
        cut();
        break;
    case UITextEditingKey::Paste:
        paste();
        break;
    }
    return true;
}

// Hidden text never reaches the clipboard, and an empty selection leaves the clipboard's content
// alone.
void UITextField::copy()
{
    if (m_bSecure || m_nCaret == m_nAnchor) {
        return;
    }
    platform_clipboard::setClipboardText(selectedText());
}

void UITextField::cut()
{
    // Repeats copy's own conditions, so that text which copy would not store is not deleted
    // either.
    if (!m_bFirstResponder || m_bSecure || m_nCaret == m_nAnchor) {
        return;
    }
    copy();
    replaceSelection("");
}

// Line breaks become spaces here instead of returns as in insertText, so a pasted paragraph stays
// in the field as one line.
void UITextField::paste()
{
    if (!m_bFirstResponder) {
        return;
    }
    // Another program's clipboard may hold anything; the field's text stays UTF-8.
    std::string text = platform_text::validUtf8(platform_clipboard::clipboardText());
    if (text.empty()) {
        return;
    }
    // A CR LF pair is one line break, so one space.
    size_t kept = 0;
    // Compacts in place: `kept` never passes `i`, so only bytes already read are overwritten. In
    // "a\r\nb" the CR is skipped and the LF becomes the space, giving "a b".
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        text[kept++] = (c == '\r' || c == '\n') ? ' ' : c;
    }
    text.resize(kept);
    replaceSelection(text);
}

// True means the field took the event. A touch that begins inside the frame during editing sets
// the caret and is tracked by its identity; its later moves extend the selection from there, even
// outside the frame. Its end moves nothing.
bool UITextField::touchAt(UITextFieldTouchPhase phase, int identity, const CCPoint& point)
{
    if (phase != UITextFieldTouchPhase::Began) {
        if (!m_bTracksTouch || identity != m_nTouchIdentity) {
            return false;
        }
        if (phase == UITextFieldTouchPhase::Ended) {
            m_bTracksTouch = false;
        } else if (m_bFirstResponder) {
            moveCaret(characterAt(point), true);
        }
        return true;
    }
    if (!m_bFirstResponder || m_bHidden || !m_frame.containsPoint(point)) {
        return false;
    }
    m_bTracksTouch = true;
    m_nTouchIdentity = identity;
    moveCaret(characterAt(point), false);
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
    return advanceCharacters(utf8, 0, characters);
}

// `from` must be the start of a character. In "aéb", going one character on from byte 1 passes
// both bytes of é and returns 3. Zero characters return `from`, and running out of text returns
// the size.
size_t UITextField::advanceCharacters(const std::string& utf8, size_t from, size_t characters)
{
    size_t seen = 0;
    for (size_t i = from; i < utf8.size(); ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(utf8[i]))) {
            if (seen == characters) {
                return i;
            }
            ++seen;
        }
    }
    return utf8.size();
}

std::string UITextField::maskedText(const std::string& utf8)
{
    return bullets(characterCount(utf8));
}

std::string UITextField::displayedText() const
{
    return m_bSecure ? maskedText(m_text) : m_text;
}

// Needs a superview and a GL view. View points count down from the top and design units up from
// the bottom, so y is flipped and the lower edge becomes the origin. With content scale 2, both GL
// scales 2, no viewport offset and a frame height of 600, (10, 20, 100, 30) has its top at (600 -
// 40) / 2 = 280 and becomes (10, 250, 100, 30).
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

// The floor of 1 keeps a zero or negative width out of the unsigned cast: width 0 gives 2
// characters, 99.5 gives 100.
size_t UITextField::charactersToFill(float width)
{
    // Every character is at least a point wide: this many fill the width, so a text of any
    // length renders to a texture no wider than a little more than the field.
    return static_cast<size_t>(std::max(1.0f, width)) + 1;
}

// Points to design units by way of the screen's scale. The result changes with the GL view's
// scale, which is why refreshLabel compares it each time.
float UITextField::labelFontSize() const
{
    return m_font.pointSize * m_pSuperview->getContentScaleFactor() / CCEGLView::sharedOpenGLView()->getScaleY();
}

std::string UITextField::shownCharacters(size_t first, size_t count) const
{
    // Both values are clamped, `first` before `count`, so asking past the end gives a shorter or
    // empty string.
    first = std::min(first, m_nCharacters);
    count = std::min(count, m_nCharacters - first);
    if (m_bSecure) {
        return bullets(count);
    }
    const size_t from = byteOffset(m_text, first);
    return m_text.substr(from, advanceCharacters(m_text, from, count) - from);
}

// Gives one stop more than there are characters, in the same units as the text rectangle's width.
// The font size is cut to whole pixels before measuring.
void UITextField::measure(const std::string& shown, std::vector<float>& stops) const
{
    // The label rasterises at whole pixels of the director's scale; its texture is in points.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    platform_text::TextStyle style;
    style.fontName = m_font.fontName;
    style.fontSize = static_cast<int>(labelFontSize() * scale);
    platform_text::measureCaretStops(shown.c_str(), style, stops);
    for (float& stop : stops) {
        stop /= scale;
    }
}

// Finds the earliest character from which the text up to `end` still fits. With stops 0, 10, 20,
// 30, 40 and width 25, the spans are 40, 30, then 20, so it returns the third character, index 2.
size_t UITextField::firstShownEndingAt(size_t end, float width) const
{
    const size_t from = end - std::min(end, charactersToFill(width));
    std::vector<float> stops;
    measure(shownCharacters(from, end - from), stops);
    // Text that cannot be measured (no font, bytes that are no UTF-8) starts at `end`, which
    // is always in view: the field must not try again on every frame.
    if (stops.size() != end - from + 1) {
        return end;
    }
    size_t first = 0;
    while (first + 1 < stops.size() && stops.back() - stops[first] > width) {
        ++first;
    }
    return from + first;
}

bool UITextField::caretShown(float width) const
{
    // The first test keeps the unsigned subtraction from wrapping and the second keeps the index
    // inside m_stops.
    return m_nCaret >= m_nFirstShown && m_nCaret - m_nFirstShown < m_stops.size() &&
           m_stops[m_nCaret - m_nFirstShown] <= width;
}

// Runs on every frame and returns early while nothing relevant changed. Moving the caret does not
// mark the label stale, so the caret's visibility is part of the test.
void UITextField::refreshLabel(float width)
{
    const float size = labelFontSize();
    const bool placeholder = m_text.empty();
    if (m_pLabel && !m_bLabelStale && size == m_fLabelSize && width == m_fLabelWidth &&
        (placeholder || caretShown(width))) {
        return;
    }
    m_fLabelSize = size;
    m_fLabelWidth = width;
    std::string shown;
    if (placeholder) {
        m_nFirstShown = 0;
        shown = m_placeholder.substr(0, byteOffset(m_placeholder, charactersToFill(width)));
        // An empty text still has one stop, the caret's place at the left edge; drawOverFrame
        // relies on m_stops not being empty.
        m_stops.assign(1, 0.0f);
    } else {
        // The text scrolls as little as keeps the caret in view, and no further left than
        // keeps the field full.
        m_nFirstShown = std::min(m_nFirstShown, m_nCaret);
        if (m_nFirstShown > 0) {
            // After a deletion the remaining text may no longer fill the field from here, so the
            // view moves left until it does.
            m_nFirstShown = std::min(m_nFirstShown, firstShownEndingAt(m_nCharacters, width));
        }
        shown = shownCharacters(m_nFirstShown, charactersToFill(width));
        measure(shown, m_stops);
        if (!caretShown(width)) {
            // The caret lies beyond the right edge, so the view now ends at it. With characters 10
            // wide, width 25 and the caret at 5, the first one shown is 3, and the caret stands at
            // 20.
            m_nFirstShown = firstShownEndingAt(m_nCaret, width);
            shown = shownCharacters(m_nFirstShown, charactersToFill(width));
            measure(shown, m_stops);
        }
    }
    if (!m_pLabel) {
        m_pLabel = CCLabelTTF::create(shown.c_str(), m_font.fontName.c_str(), size);
        if (!m_pLabel) {
            return;
        }
        // The created label is autoreleased; the retain keeps it beyond this frame, until the
        // destructor.
        m_pLabel->retain();
        // Anchored at the middle of its left edge, which is the point drawOverFrame positions.
        m_pLabel->setAnchorPoint(CCPointMake(0.0f, 0.5f));
    } else {
        m_pLabel->setFontName(m_font.fontName.c_str());
        m_pLabel->setFontSize(size);
        m_pLabel->setString(shown.c_str());
    }
    m_bLabelStale = false;
    m_bLabelIsPlaceholder = placeholder;
}

size_t UITextField::characterAt(const CCPoint& point)
{
    if (!m_pSuperview || !CCEGLView::sharedOpenGLView()) {
        return m_nCaret;
    }
    const CCRect area = designRect(textRect());
    // The stops must match the current text and width before the point is compared with them.
    refreshLabel(area.size.width);
    const float x = designRect(CCRectMake(point.x, point.y, 0, 0)).origin.x - area.origin.x;
    if (m_text.empty()) {
        return 0;
    }
    // Beyond either edge the caret goes one character past it, which scrolls the text on.
    if (x < 0) {
        return m_nFirstShown - (m_nFirstShown > 0 ? 1 : 0);
    }
    // Finds the last stop inside the rectangle, since the label may hold more characters than fit.
    size_t last = 0;
    while (last + 1 < m_stops.size() && m_stops[last + 1] <= area.size.width) {
        ++last;
    }
    if (x > area.size.width) {
        // This may be one past the end of the text; moveCaret clamps it.
        return m_nFirstShown + last + 1;
    }
    // With stops 0, 10 and 20 and x at 14, the distances are 14, 4 and 6, so the caret goes after
    // the first character. A tie keeps the left stop.
    size_t nearest = 0;
    for (size_t i = 1; i <= last; ++i) {
        if (std::abs(m_stops[i] - x) < std::abs(m_stops[nearest] - x)) {
            nearest = i;
        }
    }
    return m_nFirstShown + nearest;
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
    // Crops the label to the rectangle's width, because the shown text can run somewhat past it.
    m_pLabel->setTextureRect(CCRectMake(0, 0, std::min(full.width, area.size.width), full.height));
    if (m_bLabelIsPlaceholder) {
        m_pLabel->setColor(kPlaceholderColour);
    } else {
        m_pLabel->setColor(ccc3(static_cast<GLubyte>(m_textColor.r * 255), static_cast<GLubyte>(m_textColor.g * 255),
                                static_cast<GLubyte>(m_textColor.b * 255)));
    }
    m_pLabel->setPosition(CCPointMake(area.origin.x, centreY));

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    const float halfHeight = m_fLabelSize / 2;
    // A stop of a shown character, held to the text rectangle.
    auto stopX = [&](size_t index) {
        // A character scrolled off to the left maps to stop 0, the left edge; one past the shown
        // text takes the last stop.
        const size_t shown = index - std::min(index, m_nFirstShown);
        const float x = shown < m_stops.size() ? m_stops[shown] : m_stops.back();
        return area.origin.x + std::min(x, area.size.width);
    };
    const NSRange selection = selectedRange();
    if (m_bFirstResponder && selection.length > 0 && !m_bLabelIsPlaceholder) {
        ccDrawSolidRect(CCPointMake(stopX(selection.location), centreY - halfHeight),
                        CCPointMake(stopX(selection.location + selection.length), centreY + halfHeight),
                        kSelectionColour);
    }
    m_pLabel->visit();
    if (m_bFirstResponder) {
        const float caretX = m_bLabelIsPlaceholder ? area.origin.x : stopX(m_nCaret);
        // Converts points to design units, so the caret keeps its width on screen whatever the
        // design scale.
        const float caretWidth = kCaretWidth * m_pSuperview->getContentScaleFactor() /
                                 CCEGLView::sharedOpenGLView()->getScaleX();
        ccDrawSolidRect(CCPointMake(caretX, centreY - halfHeight),
                        CCPointMake(caretX + caretWidth, centreY + halfHeight), m_textColor);
    }
    kmGLPopMatrix();
}

NS_FN_END
