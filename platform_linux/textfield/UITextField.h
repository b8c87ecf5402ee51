// The native single-line text field of the edit box on a desktop: the settings a phone's
// text field keeps (text, placeholder, font, colour, secure entry, keyboard, capitalisation
// and return-key codes, hidden flag, frame), first-responder handling through the stand-in
// keyboard, the delegate's four questions and the editing-changed call. Typed text,
// Backspace and Return arrive through the GL view's text path; while shown, the field draws
// its text and a caret over the frame so a desktop user sees what is typed.
#ifndef PLATFORM_LINUX_TEXTFIELD_UITEXTFIELD_H
#define PLATFORM_LINUX_TEXTFIELD_UITEXTFIELD_H

#include <string>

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

    // Appends typed text at the end (the caret stays there); each line break is the return
    // key, which asks the delegate and inserts nothing.
    void insertText(const char* text) override;
    void deleteBackward() override;
    // The edit the keyboard proposes, applied when the delegate allows it; false otherwise or
    // for a range outside the text.
    bool replaceCharacters(NSRange range, const std::string& replacement);

    void drawOverFrame() override;

    // What the field shows: its text, or one bullet per character for secure entry.
    std::string displayedText() const;
    static size_t characterCount(const std::string& utf8);
    // The byte offset of a character index (the text's size past the last one).
    static size_t byteOffset(const std::string& utf8, size_t characters);

private:
    void typeText(const std::string& text);
    // Renders the label again when what it shows changed; the width in design points bounds
    // how much of the text's end it renders.
    void refreshLabel(float width);
    CCRect designRect(const CCRect& viewRect) const;

    std::string m_text;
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
};

NS_FN_END

#endif
