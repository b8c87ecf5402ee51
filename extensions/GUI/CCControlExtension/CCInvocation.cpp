/*
 * Binds a target, a member operation and an event into one autoreleased object, whose invoke makes
 * the call.
 */
#include "extensions/GUI/CCControlExtension/CCInvocation.h"

NS_FN_EXT_BEGIN

CCInvocation* CCInvocation::create(fennec::CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
{
    CCInvocation* invocation = new CCInvocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

CCInvocation::CCInvocation(fennec::CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_target(target), m_action(action), m_controlEvent(controlEvent)
{
}

void CCInvocation::invoke(fennec::CCObject* sender)
{
    // With a NULL target or action the call does nothing. The event passed on is the one stored at
    // registration.
    if (m_target && m_action) {
        (m_target->*m_action)(sender, m_controlEvent);
    }
}

NS_FN_EXT_END
