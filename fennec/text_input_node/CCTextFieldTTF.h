// A system-font label that takes typed text while it is the attached keyboard receiver:
// it opens and closes the keyboard through the GL view, shows a placeholder in its own
// colour while the input is empty, can mask the input, and lets a delegate refuse each
// step.
#ifndef FENNEC_TEXT_INPUT_NODE_CCTEXTFIELDTTF_H
#define FENNEC_TEXT_INPUT_NODE_CCTEXTFIELDTTF_H

#include <string>

#include "label_nodes/CCLabelTTF.h"
#include "text_input_node/CCIMEDelegate.h"

NS_FN_BEGIN

class CCTextFieldTTF;

// Each answer true vetoes the step; the defaults let everything happen.
class CCTextFieldDelegate
{
public:
    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }
    // text is not terminated: nLen bytes.
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen)
    {
        CC_UNUSED_PARAM(sender);
        CC_UNUSED_PARAM(text);
        CC_UNUSED_PARAM(nLen);
        return false;
    }
    // delText points into the input: the last nLen bytes, one character.
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen)
    {
        CC_UNUSED_PARAM(sender);
        CC_UNUSED_PARAM(delText);
        CC_UNUSED_PARAM(nLen);
        return false;
    }
    virtual bool onDraw(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }

protected:
    ~CCTextFieldDelegate() {}
};

class CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate
{
public:
    CCTextFieldTTF();
    virtual ~CCTextFieldTTF();

    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName, float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // Takes the keyboard (and opens it) unless the dispatcher or the delegate refuses.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual CCTextFieldDelegate* getDelegate() { return m_pDelegate; }
    virtual void setDelegate(CCTextFieldDelegate* delegate) { m_pDelegate = delegate; }
    // Characters, not bytes.
    virtual int getCharCount() { return m_nCharCount; }
    virtual const ccColor3B& getColorSpaceHolder() { return m_ColorSpaceHolder; }
    virtual void setColorSpaceHolder(const ccColor3B& color) { m_ColorSpaceHolder = color; }
    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder();
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() { return m_bSecureTextEntry; }

    // The input, not what is shown.
    virtual void setString(const char* text);
    virtual const char* getString();

    virtual void draw();

protected:
    virtual bool canAttachWithIME();
    virtual bool canDetachWithIME();
    virtual void insertText(const char* text, int len);
    virtual void deleteBackward();
    virtual const char* getContentText();
    void startEmpty();

    CCTextFieldDelegate* m_pDelegate;
    int m_nCharCount;
    std::string m_inputText;
    std::string m_placeHolder;
    ccColor3B m_ColorSpaceHolder;
    bool m_bSecureTextEntry;
};

NS_FN_END

#endif
