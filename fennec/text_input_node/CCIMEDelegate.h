// A receiver of keyboard text. Every receiver hears the keyboard's show and hide events;
// typed text reaches only the one attached through the IME dispatcher. A delegate is
// registered for its whole life.
#ifndef FENNEC_TEXT_INPUT_NODE_CCIMEDELEGATE_H
#define FENNEC_TEXT_INPUT_NODE_CCIMEDELEGATE_H

#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

// The keyboard's frames before and after its animation, in design points.
struct CCIMEKeyboardNotificationInfo
{
    CCIMEKeyboardNotificationInfo() : begin(0, 0, 0, 0), end(0, 0, 0, 0), duration(0.0f) {}

    CCRect begin;
    CCRect end;
    // The animation's duration in seconds.
    float duration;
};

class CCIMEDelegate
{
public:
    virtual ~CCIMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class CCIMEDispatcher;

    // The defaults refuse both: a receiver that wants the keyboard says so.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    virtual void insertText(const char* text, int len) { (void)text; (void)len; }
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return 0; }

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    CCIMEDelegate();
};

NS_FN_END

#endif
