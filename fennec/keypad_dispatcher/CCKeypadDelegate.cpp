// Keypad handlers keep their delegate alive through its CCObject base.
#include "keypad_dispatcher/CCKeypadDelegate.h"

#include "ccMacros.h"

NS_FN_BEGIN

CCKeypadHandler::~CCKeypadHandler()
{
    if (m_pDelegate) {
        CC_SAFE_RELEASE(dynamic_cast<CCObject*>(m_pDelegate));
    }
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* pDelegate)
{
    if (pDelegate) {
        CC_SAFE_RETAIN(dynamic_cast<CCObject*>(pDelegate));
    }
    if (m_pDelegate) {
        CC_SAFE_RELEASE(dynamic_cast<CCObject*>(m_pDelegate));
    }
    m_pDelegate = pDelegate;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate)
{
    CCAssert(pDelegate != NULL, "It's a wrong delegate!");
    setDelegate(pDelegate);
    return true;
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate)
{
    CCKeypadHandler* pHandler = new CCKeypadHandler();
    // One that cannot be finished (no room in the pool) is released, and with it the
    // reference it took on the delegate.
    try {
        if (!pHandler->initWithDelegate(pDelegate)) {
            pHandler->release();
            return NULL;
        }
        pHandler->autorelease();
    } catch (...) {
        pHandler->release();
        throw;
    }
    return pHandler;
}

NS_FN_END
