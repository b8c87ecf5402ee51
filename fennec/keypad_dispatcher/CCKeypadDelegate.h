// The receiver of the device's back and menu keys, and its registration with the keypad
// dispatcher. A registered delegate must also be a CCObject: its handler retains it.
#ifndef FENNEC_KEYPAD_DISPATCHER_CCKEYPADDELEGATE_H
#define FENNEC_KEYPAD_DISPATCHER_CCKEYPADDELEGATE_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCKeypadDelegate
{
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class CCKeypadHandler : public CCObject
{
public:
    CCKeypadHandler() : m_pDelegate(nullptr) {}
    virtual ~CCKeypadHandler();

    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);

    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    CCKeypadDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCKeypadDelegate* pDelegate);

protected:
    CCKeypadDelegate* m_pDelegate;
};

NS_FN_END

#endif
