// This platform's editor for the edit box: a native text field placed exactly over the box
// while the user types, and two labels in the box (text or bullets, and the placeholder) for
// the rest of the time. EditBoxImplIOS owns the field and answers its delegate calls.
#ifndef FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOXIMPLIOS_H
#define FENNEC_EXTENSIONS_GUI_CCEDITBOX_CCEDITBOXIMPLIOS_H

#include "extensions/GUI/CCEditBox/CCEditBoxImpl.h"
#include "platform_linux/textfield/UITextField.h"

NS_FN_BEGIN
class CCLabelTTF;
NS_FN_END

NS_FN_EXT_BEGIN

class CCEditBoxImplIOS;

class EditBoxImplIOS : public fennec::UITextFieldDelegate
{
public:
    // The field has the frame in the GL view's points; hidden until the keyboard opens.
    EditBoxImplIOS(const fennec::CCRect& frame, CCEditBoxImplIOS* editBox);
    ~EditBoxImplIOS() override;
    EditBoxImplIOS(const EditBoxImplIOS&) = delete;
    EditBoxImplIOS& operator=(const EditBoxImplIOS&) = delete;

    void openKeyboard();
    void closeKeyboard();
    // In the GL view's points, origin top left.
    void setPosition(const fennec::CCPoint& pos);
    void setContentSize(const fennec::CCSize& size);
    void doAnimationWhenKeyboardMove(float duration, float distance);
    bool isEditState() const { return m_bEditState; }
    fennec::UITextField* textField() { return m_pTextField; }
    CCEditBoxImplIOS* editBox() { return m_pEditBox; }

    bool textFieldShouldBeginEditing(fennec::UITextField* field) override;
    bool textFieldShouldEndEditing(fennec::UITextField* field) override;
    bool textFieldShouldChangeCharacters(fennec::UITextField* field, fennec::NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(fennec::UITextField* field) override;
    void textFieldEditingChanged(fennec::UITextField* field) override;

private:
    fennec::UITextField* m_pTextField;
    CCEditBoxImplIOS* m_pEditBox;
    bool m_bEditState;
};

class CCEditBoxImplIOS : public CCEditBoxImpl
{
public:
    explicit CCEditBoxImplIOS(CCEditBox* pEditText);
    virtual ~CCEditBoxImplIOS();

    virtual bool initWithSize(const fennec::CCSize& size) override;
    virtual void setFont(const char* pFontName, int fontSize) override;
    virtual void setFontColor(const fennec::ccColor3B& color) override;
    virtual void setPlaceholderFont(const char* pFontName, int fontSize) override;
    virtual void setPlaceholderFontColor(const fennec::ccColor3B& color) override;
    virtual void setInputMode(int inputMode) override;
    virtual void setInputFlag(int inputFlag) override;
    virtual void setMaxLength(int maxLength) override;
    virtual int getMaxLength() override { return m_nMaxTextLength; }
    virtual void setReturnType(int returnType) override;
    virtual bool isEditing() override;
    virtual void setText(const char* pText) override;
    virtual const char* getText() override;
    virtual void setPlaceHolder(const char* pText) override;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) override;
    virtual void openKeyboard() override;
    virtual void closeKeyboard() override;
    virtual void setPosition(const fennec::CCPoint& pos) override;
    virtual void setVisible(bool visible) override;
    virtual void setContentSize(const fennec::CCSize& size) override;
    virtual void setAnchorPoint(const fennec::CCPoint& anchorPoint) override;
    virtual void visit() override;
    virtual void onEnter() override;

    // Called by the native side when editing has ended: the labels take over again.
    void onEndEditing();
    void setInactiveText(const char* pText);
    void initInactiveLabels(const fennec::CCSize& size);
    void placeInactiveLabels();
    void adjustTextFieldPosition();

    fennec::CCLabelTTF* getLabel() { return m_pLabel; }
    fennec::CCLabelTTF* getPlaceholderLabel() { return m_pLabelPlaceHolder; }
    EditBoxImplIOS* getSystemControl() { return m_systemControl; }

private:
    fennec::CCLabelTTF* m_pLabel;
    fennec::CCLabelTTF* m_pLabelPlaceHolder;
    fennec::CCSize m_tContentSize;
    fennec::CCPoint m_obPosition;
    fennec::CCPoint m_obAnchorPoint;
    EditBoxImplIOS* m_systemControl;
    int m_nMaxTextLength;
    bool m_bInRetinaMode;
};

NS_FN_EXT_END

#endif
