// One registration of a native target for one control event: the target's member operation
// is called with the sending control and the event.
#ifndef FENNEC_EXTENSIONS_GUI_CCINVOCATION_H
#define FENNEC_EXTENSIONS_GUI_CCINVOCATION_H

#include "cocoa/CCObject.h"
#include "platform/CCPlatformMacros.h"

NS_FN_EXT_BEGIN

typedef unsigned int CCControlEvent;

typedef void (fennec::CCObject::*SEL_CCControlHandler)(fennec::CCObject*, CCControlEvent);

#define cccontrol_selector(_SELECTOR) (::fennec::extension::SEL_CCControlHandler)(&_SELECTOR)

class CCInvocation : public fennec::CCObject
{
public:
    static CCInvocation* create(fennec::CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    CCInvocation(fennec::CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    virtual SEL_CCControlHandler getAction() { return m_action; }
    virtual fennec::CCObject* getTarget() { return m_target; }
    virtual CCControlEvent getControlEvent() { return m_controlEvent; }

    void invoke(fennec::CCObject* sender);

private:
    // Not retained: a target removes itself before it dies, as with menu items.
    fennec::CCObject* m_target;
    SEL_CCControlHandler m_action;
    CCControlEvent m_controlEvent;
};

NS_FN_EXT_END

#endif
