// Delivers the back and menu keys to every registered receiver in order of registration.
// Registrations made during a delivery wait until it ends.
#ifndef FENNEC_KEYPAD_DISPATCHER_CCKEYPADDISPATCHER_H
#define FENNEC_KEYPAD_DISPATCHER_CCKEYPADDISPATCHER_H

#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "support/data_support/ccCArray.h"

NS_FN_BEGIN

typedef enum {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
} ccKeypadMSGType;

class CCKeypadDispatcher : public CCObject
{
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher();

    // There is no duplicate check: a delegate added twice hears every key twice.
    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

    CCArray* getDelegates() const { return m_pDelegates; }

protected:
    CCArray* m_pDelegates;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    struct _ccCArray* m_pHandlersToAdd;
    struct _ccCArray* m_pHandlersToRemove;
};

NS_FN_END

#endif
