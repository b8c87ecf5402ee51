// The switchboard between the keyboard and the text receivers: at most one receiver is
// attached and takes typed text; every receiver hears the keyboard notifications, the most
// recently registered first.
#ifndef FENNEC_TEXT_INPUT_NODE_CCIMEDISPATCHER_H
#define FENNEC_TEXT_INPUT_NODE_CCIMEDISPATCHER_H

#include "text_input_node/CCIMEDelegate.h"

NS_FN_BEGIN

class CCIMEDispatcher
{
public:
    ~CCIMEDispatcher();

    static CCIMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* pText, int nLen);
    void dispatchDeleteBackward();
    const char* getContentText();

    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    // The receiver that takes typed text now, NULL when none.
    CCIMEDelegate* getAttachedDelegate() const;

protected:
    friend class CCIMEDelegate;

    void addDelegate(CCIMEDelegate* pDelegate);
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);
    void removeDelegate(CCIMEDelegate* pDelegate);

private:
    CCIMEDispatcher();

    class Impl;
    Impl* m_pImpl;
};

NS_FN_END

#endif
