// Touch handlers keep their delegate alive through its CCObject base.
#include "touch_dispatcher/CCTouchHandler.h"

#include "ccMacros.h"

// Builds the touch handlers and manages the reference each one holds on its delegate. The two
// static factories allocate a handler and pass it with its init step to finishedOrReleased, which
// returns an autoreleased handler or gives it up. Initialisation runs through the base
// initWithDelegate into setDelegate, where the delegate is retained, and the base destructor drops
// that reference. The targeted handler also owns a set of claimed touches.
NS_FN_BEGIN

namespace {

CCObject* asObject(CCTouchDelegate* pDelegate)
{
    // The cast is made at run time and gives null for a delegate that is not a CCObject; the safe
    // retain and release macros then skip it, so such a delegate is not kept alive.
    return dynamic_cast<CCObject*>(pDelegate);
}

// A new handler that cannot be finished (its claimed-touch set or its pool entry cannot be
// made) is released, and with it the reference it took on the delegate.
template <typename Handler, typename Init>
Handler* finishedOrReleased(Handler* pHandler, Init init)
{
    try {
        if (!init()) {
            pHandler->release();
            return NULL;
        }
        // On success the pool takes over the creation reference, so a caller that keeps the
        // handler must retain it.
        pHandler->autorelease();
    } catch (...) {
        pHandler->release();
        throw;
    }
    return pHandler;
}

} // namespace

CCTouchHandler::~CCTouchHandler()
{
    if (m_pDelegate) {
        CC_SAFE_RELEASE(asObject(m_pDelegate));
    }
}

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate)
{
    // The new delegate is retained before the old one is released. Setting the same delegate again
    // with a count of 1 goes 1, 2, 1; the other order would reach 0 and destroy it.
    if (pDelegate) {
        CC_SAFE_RETAIN(asObject(pDelegate));
    }
    if (m_pDelegate) {
        CC_SAFE_RELEASE(asObject(m_pDelegate));
    }
    m_pDelegate = pDelegate;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    CCAssert(pDelegate != NULL, "touch delegate should not be null");
    setDelegate(pDelegate);
    m_nPriority = nPriority;
    return true;
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    return CCTouchHandler::initWithDelegate(pDelegate, nPriority);
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority)
{
    CCStandardTouchHandler* pHandler = new CCStandardTouchHandler();
    return finishedOrReleased(pHandler, [=] { return pHandler->initWithDelegate(pDelegate, nPriority); });
}

CCTargetedTouchHandler::~CCTargetedTouchHandler()
{
    CC_SAFE_RELEASE(m_pClaimedTouches);
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                              bool bSwallow)
{
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority)) {
        return false;
    }
    // If this allocation throws, the pointer is still null and the destructor's safe release
    // passes over it.
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = bSwallow;
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate,
                                                                    int nPriority, bool bSwallow)
{
    CCTargetedTouchHandler* pHandler = new CCTargetedTouchHandler();
    return finishedOrReleased(pHandler,
                              [=] { return pHandler->initWithDelegate(pDelegate, nPriority, bSwallow); });
}

NS_FN_END
