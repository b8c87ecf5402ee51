// The text field offered to scripts for typed input: a tap inside its tap area opens the
// keyboard and a tap outside closes it, a blinking bar follows the text while the keyboard is
// attached, the input is limited to a number of bytes and can be masked with asterisks.
#ifndef FENNEC_EXTERNAL_LUAPROXY_UI_CURSORTEXTFIELD_H
#define FENNEC_EXTERNAL_LUAPROXY_UI_CURSORTEXTFIELD_H

#include "text_input_node/CCTextFieldTTF.h"

NS_FN_BEGIN

class CCAction;
class CCSprite;

class CursorTextField : public CCTextFieldTTF, public CCTextFieldDelegate
{
public:
    // NULL when the label cannot be made.
    static CursorTextField* createWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);
    static CursorTextField* create(const char* fontName, float fontSize);

    CursorTextField();
    virtual ~CursorTextField();

    // A white bar 4 points wide and `height` points high, hidden, at the start of the text.
    void initCursorSprite(int height);

    virtual void onEnter();
    virtual void onExit();

    // Refreshes the field's vertex colours from its own colour, which stays, and gives the
    // cursor this one.
    virtual void setColor(const ccColor3B& color);
    // The input; the cursor does not move.
    virtual void setString(const char* text);

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);

    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender);
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender);
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen);
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen);

    bool isPassword() const { return m_bPassword; }
    // Shows on the next change of the input.
    void setPassword(bool password) { m_bPassword = password; }
    // In bytes.
    unsigned int getMaxLength() const { return m_nMaxLength; }
    void setMaxLength(unsigned int length) { m_nMaxLength = length; }
    // The tap area, around the anchor point.
    const CCSize& getDesignedSize() const { return m_designedSize; }
    void setDesignedSize(const CCSize& size) { m_designedSize = size; }

    // The tap area in the field's space, relative to its anchor point.
    CCRect getRect();
    bool isInTextField(CCTouch* pTouch);
    void openIME();
    void closeIME();
    void updateDisplay();

private:
    void moveCursorTo(float x);

    CCPoint m_touchBeginPosition;
    CCSprite* m_pCursorSprite;
    CCAction* m_pCursorAction;
    CCPoint m_cursorPosition;
    bool m_bPassword;
    unsigned int m_nMaxLength;
    CCSize m_designedSize;
};

NS_FN_END

#endif
