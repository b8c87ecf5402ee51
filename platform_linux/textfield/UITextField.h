// The native single-line text field of the edit box on a desktop: the settings a phone's
// text field keeps (text, placeholder, font, colour, secure entry, keyboard, capitalisation
// and return-key codes, hidden flag, frame), first-responder handling through the stand-in
// keyboard, the delegate's four questions and the editing-changed call. Typed text,
// Backspace and Return arrive through the GL view's text path, editing keys and touches on
// the field through the view too: the caret moves with the arrows, Home, End and a click,
// Shift and a drag select, and copy, cut and paste go through the desktop clipboard. While
// shown, the field draws its text, selection and caret over the frame.
#ifndef PLATFORM_LINUX_TEXTFIELD_UITEXTFIELD_H
#define PLATFORM_LINUX_TEXTFIELD_UITEXTFIELD_H

#include <string>
#include <vector>

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "platform/ios/CustomUITextField.h"

NS_FN_BEGIN

class CCLabelTTF;
class EAGLView;
class UITextField;

// A font as the field knows it: a family that fontconfig found, and a size in points.
struct UIFont
{
    std::string fontName;
    float pointSize = 0.0f;

    // False when no installed font answers to the name (the caller then takes the system font).
    static bool fontWithName(const std::string& name, float size, UIFont& font);
    static UIFont systemFontOfSize(float size);
};

// A range of characters (code points) of the field's text.
struct NSRange
{
    size_t location;
    size_t length;
};

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() {}
    virtual bool textFieldShouldBeginEditing(UITextField* field) = 0;
    virtual bool textFieldShouldEndEditing(UITextField* field) = 0;
    virtual bool textFieldShouldChangeCharacters(UITextField* field, NSRange range,
                                                 const std::string& replacement) = 0;
    virtual bool textFieldShouldReturn(UITextField* field) = 0;
    // The editing-changed control event: the text changed through typing.
    virtual void textFieldEditingChanged(UITextField* field) = 0;
};

// Keyboard, correction, capitalisation and return-key codes as the phone numbers them.
enum UIKeyboardType
{
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
};
enum UITextAutocorrectionType
{
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
};
enum UITextAutocapitalizationType
{
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};
enum UIReturnKeyType
{
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyDone = 9,
};

class UITextField : public CustomUITextField
{
public:
    // The frame is in the GL view's points, origin top left.
    explicit UITextField(const CCRect& frame);
    ~UITextField() override;
    UITextField(const UITextField&) = delete;
    UITextField& operator=(const UITextField&) = delete;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const ccColor4F& textColor() const { return m_textColor; }
    void setTextColor(const ccColor4F& colour) { m_textColor = colour; }

    bool isSecureTextEntry() const { return m_bSecure; }
    void setSecureTextEntry(bool secure)
    {
        m_bSecure = secure;
        m_bLabelStale = true;
    }

    // The caret and the selection, in characters. The selection runs between the anchor and
    // the caret, either way round; it is empty when they meet. Setting the text puts both
    // at its end.
    size_t caret() const { return m_nCaret; }
    NSRange selectedRange() const;
    // Clamped to the text; the caret goes to the range's end.
    void setSelectedRange(NSRange range);
    std::string selectedText() const;
    int keyboardType() const { return m_keyboardType; }
    void setKeyboardType(int type) { m_keyboardType = type; }
    int autocorrectionType() const { return m_autocorrectionType; }
    void setAutocorrectionType(int type) { m_autocorrectionType = type; }
    int autocapitalizationType() const { return m_autocapitalizationType; }
    void setAutocapitalizationType(int type) { m_autocapitalizationType = type; }
    int returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(int type) { m_returnKeyType = type; }

    bool isHidden() const { return m_bHidden; }
    void setHidden(bool hidden) { m_bHidden = hidden; }
    const CCRect& frame() const { return m_frame; }
    void setFrame(const CCRect& frame) { m_frame = frame; }
    // The inner margin, on every side, of the rectangle the text is drawn in.
    float textInset() const { return m_fInset; }
    void setTextInset(float inset) { m_fInset = inset; }
    CCRect textRect() const;

    // Not owned; the field asks it before every change of state or text.
    UITextFieldDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(UITextFieldDelegate* delegate) { m_pDelegate = delegate; }

    // The view the field lies on (not retained); a field on no view cannot take the keyboard.
    void addToView(EAGLView* view);
    void removeFromSuperview();
    EAGLView* superview() const { return m_pSuperview; }

    // Takes the keyboard when the delegate lets editing begin; any other field, or the view,
    // holding it gives it up first.
    bool becomeFirstResponder();
    bool isFirstResponder() override { return m_bFirstResponder; }
    // Gives the keyboard up when the delegate lets editing end.
    bool resignFirstResponder() override;

    // Typed text replaces the selection (at the caret when there is none); each line break is
    // the return key, which asks the delegate and inserts nothing. Bytes that are no UTF-8
    // arrive as U+FFFD.
    void insertText(const char* text) override;
    // The selection, else the character before the caret.
    void deleteBackward() override;
    // The selection, else the character after the caret.
    void deleteForward();
    // The edit the keyboard proposes, applied when the delegate allows it (the caret then
    // stands after the replacement); false otherwise or for a range outside the text.
    bool replaceCharacters(NSRange range, const std::string& replacement);

    bool editingKey(UITextEditingKey key, bool extendSelection) override;
    // A secure field copies nothing: its text never reaches the clipboard.
    void copy();
    void cut();
    // The clipboard's text replaces the selection, line breaks made spaces (a pasted line
    // break is no return key) and bytes that are no UTF-8 made U+FFFD, asking the delegate
    // once as for typed text.
    void paste();
    // Touches on the field while it holds the keyboard: a touch places the caret at the
    // nearest character edge, a drag selects from there.
    bool touchAt(UITextFieldTouchPhase phase, int identity, const CCPoint& point) override;

    void drawOverFrame() override;

    // What the field shows: its text, or one bullet per character for secure entry.
    std::string displayedText() const;
    static std::string maskedText(const std::string& utf8);
    static size_t characterCount(const std::string& utf8);
    // The byte offset of a character index (the text's size past the last one).
    static size_t byteOffset(const std::string& utf8, size_t characters);

    // The character index past `characters` characters from byte `from`.
    static size_t advanceCharacters(const std::string& utf8, size_t from, size_t characters);

private:
    void replaceSelection(const std::string& text);
    void moveCaret(size_t to, bool extendSelection);
    // Renders the label again when what it shows changed, scrolled so that the caret is in
    // the text rectangle of `width` design points.
    void refreshLabel(float width);
    float labelFontSize() const;
    static size_t charactersToFill(float width);
    // `count` characters of what the field shows (bullets when secure), from `first` on.
    std::string shownCharacters(size_t first, size_t count) const;
    // Where the caret stands before each character of a shown text, in design points.
    void measure(const std::string& shown, std::vector<float>& stops) const;
    // The first character to show so that character `end` sits at the right edge.
    size_t firstShownEndingAt(size_t end, float width) const;
    bool caretShown(float width) const;
    // The character edge nearest to a point of the view.
    size_t characterAt(const CCPoint& point);
    CCRect designRect(const CCRect& viewRect) const;

    std::string m_text;
    size_t m_nCharacters = 0;
    size_t m_nCaret = 0;
    size_t m_nAnchor = 0;
    bool m_bTracksTouch = false;
    int m_nTouchIdentity = 0;
    std::string m_placeholder;
    UIFont m_font;
    ccColor4F m_textColor;
    bool m_bSecure = false;
    int m_keyboardType = UIKeyboardTypeDefault;
    int m_autocorrectionType = UITextAutocorrectionTypeDefault;
    int m_autocapitalizationType = UITextAutocapitalizationTypeNone;
    int m_returnKeyType = UIReturnKeyDefault;
    bool m_bHidden = false;
    CCRect m_frame;
    float m_fInset = 0.0f;
    UITextFieldDelegate* m_pDelegate = nullptr;
    EAGLView* m_pSuperview = nullptr;
    bool m_bFirstResponder = false;

    // Drawing: made when first needed, rendered again only when what it shows changes.
    CCLabelTTF* m_pLabel = nullptr;
    bool m_bLabelStale = true;
    float m_fLabelSize = 0.0f;
    float m_fLabelWidth = 0.0f;
    bool m_bLabelIsPlaceholder = false;
    // The first character shown at the left edge, and the caret's place before each shown
    // character (one more than shown), in design points from that edge.
    size_t m_nFirstShown = 0;
    std::vector<float> m_stops;
};

NS_FN_END

#endif
