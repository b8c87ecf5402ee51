// The one-line text input: a button with nine-slice backgrounds that opens the keyboard on
// a native text field lying over it when a touch is released inside it, moves the GL view
// out of the keyboard's way, and reports its editing events to a script handler.
#ifndef FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOX_H
#define FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOX_H

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImpl.h"
#include "text_input_node/CCIMEDelegate.h"

NS_FN_EXT_BEGIN

enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
    kKeyboardReturnTypeSend,
    kKeyboardReturnTypeSearch,
    kKeyboardReturnTypeGo
};

enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr,
    kEditBoxInputModeNumeric,
    kEditBoxInputModePhoneNumber,
    kEditBoxInputModeUrl,
    kEditBoxInputModeDecimal,
    kEditBoxInputModeSingleLine
};

enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive,
    kEditBoxInputFlagInitialCapsWord,
    kEditBoxInputFlagInitialCapsSentence,
    kEditBoxInputFlagInitialCapsAllCharacters
};

class CCEditBox;

// What the native editor tells a native listener, beside the script events.
class CCEditBoxEventDelegate
{
public:
    virtual ~CCEditBoxEventDelegate() {}
    virtual void onEditBoxBegan(CCEditBox* editBox) { (void)editBox; }
    virtual void onEditBoxEnded(CCEditBox* editBox) { (void)editBox; }
    virtual void onEditBoxTextChanged(CCEditBox* editBox, const std::string& text)
    {
        (void)editBox;
        (void)text;
    }
    virtual void onEditBoxReturn(CCEditBox* editBox) = 0;
};

class CCEditBox : public CCControlButton, public fennec::CCIMEDelegate
{
public:
    CCEditBox();
    virtual ~CCEditBox();

    // NULL when the box cannot be made; the pressed and disabled backgrounds may be NULL.
    static CCEditBox* create(const fennec::CCSize& size, CCScale9Sprite* pNormal9SpriteBg,
                             CCScale9Sprite* pPressed9SpriteBg = NULL,
                             CCScale9Sprite* pDisabled9SpriteBg = NULL);
    bool initWithSizeAndBackgroundSprite(const fennec::CCSize& size, CCScale9Sprite* pNormal9SpriteBg);

    // The native listener; no operation of the box sets it by itself.
    void setDelegate(CCEditBoxEventDelegate* pDelegate);
    CCEditBoxEventDelegate* getDelegate() { return m_pDelegate; }

    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() { return m_nScriptEditBoxHandler; }

    void setText(const char* pText);
    // The native editor's current text ("" without one).
    const char* getText();
    void setFont(const char* pFontName, int fontSize);
    void setFontName(const char* pFontName);
    void setFontSize(int fontSize);
    void setFontColor(const fennec::ccColor3B& color);
    void setPlaceholderFont(const char* pFontName, int fontSize);
    void setPlaceholderFontName(const char* pFontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const fennec::ccColor3B& color);
    void setPlaceHolder(const char* pText);
    const char* getPlaceHolder();
    void setInputMode(EditBoxInputMode inputMode);
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(EditBoxInputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() { return m_eKeyboardReturnType; }

    virtual void setPosition(const fennec::CCPoint& pos) override;
    virtual void setVisible(bool visible) override;
    virtual void setContentSize(const fennec::CCSize& size) override;
    virtual void setAnchorPoint(const fennec::CCPoint& anchorPoint) override;
    virtual void visit() override;
    virtual void onEnter() override;
    virtual void onExit() override;

    virtual void keyboardWillShow(fennec::CCIMEKeyboardNotificationInfo& info) override;
    virtual void keyboardDidShow(fennec::CCIMEKeyboardNotificationInfo& info) override;
    virtual void keyboardWillHide(fennec::CCIMEKeyboardNotificationInfo& info) override;
    virtual void keyboardDidHide(fennec::CCIMEKeyboardNotificationInfo& info) override;

    // Opens the keyboard (the box's TouchUpInside action).
    void touchDownAction(fennec::CCObject* sender, CCControlEvent controlEvent);

    // The native editor (owned), for the platform side and tests.
    CCEditBoxImpl* getEditBoxImpl() { return m_pEditBoxImpl; }
    // How far the view was last moved up for the keyboard.
    float getAdjustHeight() const { return m_fAdjustHeight; }

    // What the native editor calls as editing goes on: the native listener, then the script
    // handler ("began", "changed", the return event then "ended").
    void editingDidBegin();
    void textDidChange(const char* text);
    void editingDidEnd();

private:
    void sendScriptEvent(const char* name);

    CCEditBoxImpl* m_pEditBoxImpl;
    CCEditBoxEventDelegate* m_pDelegate;

    EditBoxInputMode m_eEditBoxInputMode;
    EditBoxInputFlag m_eEditBoxInputFlag;
    KeyboardReturnType m_eKeyboardReturnType;

    std::string m_strText;
    std::string m_strPlaceHolder;
    std::string m_strFontName;
    std::string m_strPlaceholderFontName;
    int m_nFontSize;
    int m_nPlaceholderFontSize;
    fennec::ccColor3B m_colText;
    fennec::ccColor3B m_colPlaceHolder;
    int m_nMaxLength;
    float m_fAdjustHeight;
    int m_nScriptEditBoxHandler;
};

NS_FN_EXT_END

#endif
