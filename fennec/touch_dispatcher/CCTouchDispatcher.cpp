// Touch delivery by priority, with claiming, swallowing and deferred registrations.
#include "touch_dispatcher/CCTouchDispatcher.h"

#include "ccMacros.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <algorithm>

NS_FN_BEGIN

namespace {

// Keeps the lock set for its own lifetime and takes over the caller's reference to the copy, which
// may be null when no copy was made.
class DeliveryScope
{
public:
    DeliveryScope(bool& locked, CCSet* pCopy) : m_locked(locked), m_pCopy(pCopy) { m_locked = true; }
    ~DeliveryScope()
    {
        CC_SAFE_RELEASE(m_pCopy);
        m_locked = false;
    }

private:
    bool& m_locked;
    CCSet* m_pCopy;
};

} // namespace

// The arrays stay null and dispatching stays off until init, which must run before the first
// registration or delivery.
CCTouchDispatcher::CCTouchDispatcher()
    : m_pTargetedHandlers(nullptr),
      m_pStandardHandlers(nullptr),
      m_bLocked(false),
      m_bToAdd(false),
      m_bToRemove(false),
      m_pHandlersToAdd(nullptr),
      m_pHandlersToRemove(nullptr),
      m_bToQuit(false),
      m_bDispatchEvents(false)
{
    // Each entry holds its own index, so switching on m_type is the same as switching on the
    // phase.
    for (int i = 0; i < ccTouchMax; ++i) {
        m_sHandlerHelperData[i].m_type = i;
    }
}

CCTouchDispatcher::~CCTouchDispatcher()
{
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
    CC_SAFE_RELEASE(m_pHandlersToAdd);
    // This list holds plain delegate pointers without references, so freeing it releases no
    // delegate.
    if (m_pHandlersToRemove) {
        ccCArrayFree(m_pHandlersToRemove);
        m_pHandlersToRemove = nullptr;
    }
}

// The arrays come autoreleased and are retained to outlive the pool. Call this once per object, as
// it overwrites the pointers it finds.
bool CCTouchDispatcher::init()
{
    m_bDispatchEvents = true;
    m_pTargetedHandlers = CCArray::createWithCapacity(8);
    m_pTargetedHandlers->retain();
    m_pStandardHandlers = CCArray::createWithCapacity(4);
    m_pStandardHandlers->retain();
    m_pHandlersToAdd = CCArray::createWithCapacity(8);
    m_pHandlersToAdd->retain();
    m_pHandlersToRemove = ccCArrayNew(8);

    m_bToRemove = false;
    m_bToAdd = false;
    m_bToQuit = false;
    m_bLocked = false;
    for (int i = 0; i < ccTouchMax; ++i) {
        m_sHandlerHelperData[i].m_type = i;
    }
    return true;
}

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray)
{
    // Inserted before every handler of equal or higher priority value, so at equal
    // priority the newest registration is served first.
    unsigned int u = 0;
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj)
    {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pObj);
        // The count of lower priorities is the insert position because the array is kept sorted.
        // Adding priority 0 to -1, 0, 0, 5 gives u = 1, just before the first 0.
        if (h->getPriority() < pHandler->getPriority()) {
            ++u;
        }
        // A delegate may appear once per array, though it can be in the targeted and the standard
        // array at once.
        CCAssert(h->getDelegate() != pHandler->getDelegate(), "");
    }
    pArray->insertObject(pHandler, u);
}

// While a delivery runs, the arrays are being walked, so the handler is queued instead. pArray is
// not stored with it; applyDeferredChanges works out the array again from the handler's type.
void CCTouchDispatcher::addHandler(CCTouchHandler* pHandler, CCArray* pArray)
{
    if (!m_bLocked) {
        forceAddHandler(pHandler, pArray);
        return;
    }
    // A removal of the same delegate waiting in this delivery cancels out: the delegate
    // keeps its current registration and the new handler is dropped.
    CCTouchDelegate* pDelegate = pHandler->getDelegate();
    // m_bToRemove may stay set after the list has been emptied here; the later pass then loops
    // over nothing.
    if (ccCArrayContainsValue(m_pHandlersToRemove, pDelegate)) {
        ccCArrayRemoveValue(m_pHandlersToRemove, pDelegate);
        return;
    }
    m_pHandlersToAdd->addObject(pHandler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    CCTouchHandler* pHandler = CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority);
    addHandler(pHandler, m_pStandardHandlers);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                            bool bSwallowsTouches)
{
    // The subclass made here matters later: it is how a queued handler is recognised as targeted.
    CCTouchHandler* pHandler =
        CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches);
    addHandler(pHandler, m_pTargetedHandlers);
}

// Searches both arrays, as a delegate can be registered in each. Removal drops the array's
// reference to the handler, which in turn holds the delegate, so the delegate may be destroyed
// here. Callers must not be walking the arrays.
void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* pDelegate)
{
    CCTouchHandler* pHandler = findHandler(m_pStandardHandlers, pDelegate);
    if (pHandler) {
        m_pStandardHandlers->removeObject(pHandler);
    }
    pHandler = findHandler(m_pTargetedHandlers, pDelegate);
    if (pHandler) {
        m_pTargetedHandlers->removeObject(pHandler);
    }
}

// During a delivery the handler stays registered, so the delegate can still be called until that
// delivery ends.
void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate)
{
    if (pDelegate == NULL) {
        return;
    }
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // An addition waiting in this delivery is simply withdrawn.
    CCTouchHandler* pHandler = findHandler(m_pHandlersToAdd, pDelegate);
    if (pHandler) {
        m_pHandlersToAdd->removeObject(pHandler);
        return;
    }
    // Stored without a reference. The pointer is later compared with the delegates of registered
    // handlers, not called through.
    ccCArrayAppendValue(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates()
{
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates()
{
    // Emptying the arrays now would pull them from under the running loops, so the request is
    // noted and carried out after the delivery.
    if (m_bLocked) {
        m_bToQuit = true;
        return;
    }
    forceRemoveAllDelegates();
}

// The targeted array is searched first, so for a delegate in both arrays its targeted handler is
// returned. Handlers still waiting to be added are not found.
CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* pDelegate)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pTargetedHandlers, pObj)
    {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pObj);
        if (h->getDelegate() == pDelegate) {
            return h;
        }
    }
    CCARRAY_FOREACH(m_pStandardHandlers, pObj)
    {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pObj);
        if (h->getDelegate() == pDelegate) {
            return h;
        }
    }
    return NULL;
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate)
{
    CCAssert(pArray != NULL && pDelegate != NULL, "");
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj)
    {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pObj);
        if (h->getDelegate() == pDelegate) {
            return h;
        }
    }
    return NULL;
}

// Sorts the array's own storage in place. The pointers just change places, so no handler is
// retained or released on the way.
void CCTouchDispatcher::rearrangeHandlers(CCArray* pArray)
{
    CCObject** first = pArray->data->arr;
    CCObject** last = first + pArray->data->num;
    std::sort(first, last, [](CCObject* a, CCObject* b) {
        return static_cast<CCTouchHandler*>(a)->getPriority() <
               static_cast<CCTouchHandler*>(b)->getPriority();
    });
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate)
{
    CCAssert(pDelegate != NULL, "");
    CCTouchHandler* pHandler = findHandler(pDelegate);
    CCAssert(pHandler != NULL, "");
    if (pHandler->getPriority() == nPriority) {
        return;
    }
    pHandler->setPriority(nPriority);
    // Which array holds the handler is not known here, so both are sorted again.
    rearrangeHandlers(m_pTargetedHandlers);
    rearrangeHandlers(m_pStandardHandlers);
}

// Walks pTouches but removes swallowed touches from pMutableTouches, since erasing from the set
// being walked would break the iterator. When both are the same set there are no standard handlers
// to hide a touch from, and leaving the handler loop is enough.
void CCTouchDispatcher::deliverTargeted(CCSet* pTouches, CCSet* pMutableTouches, CCEvent* pEvent,
                                        unsigned int uIndex)
{
    const bool bNeedsMutableSet = pMutableTouches != pTouches;
    for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) {
        CCTouch* pTouch = static_cast<CCTouch*>(*it);
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(m_pTargetedHandlers, pObj)
        {
            CCTargetedTouchHandler* pHandler = static_cast<CCTargetedTouchHandler*>(pObj);
            CCTouchDelegate* pDelegate = pHandler->getDelegate();
            bool bClaimed = false;
            // The claim is decided at the beginning alone. Later phases reach just the handlers
            // that hold this same CCTouch object, so the view must send one object through all
            // phases of a finger.
            if (uIndex == CCTOUCHBEGAN) {
                bClaimed = pDelegate->ccTouchBegan(pTouch, pEvent);
                if (bClaimed) {
                    pHandler->getClaimedTouches()->addObject(pTouch);
                }
            } else if (pHandler->getClaimedTouches()->containsObject(pTouch)) {
                // Marks later phases as claimed too, so a swallowed touch stays hidden while it
                // moves and when it ends.
                bClaimed = true;
                switch (m_sHandlerHelperData[uIndex].m_type) {
                case CCTOUCHMOVED:
                    pDelegate->ccTouchMoved(pTouch, pEvent);
                    break;
                case CCTOUCHENDED:
                    pDelegate->ccTouchEnded(pTouch, pEvent);
                    // The claim is dropped after the callback; left in place, the same object used
                    // for a later finger would still count as claimed.
                    pHandler->getClaimedTouches()->removeObject(pTouch);
                    break;
                case CCTOUCHCANCELLED:
                    pDelegate->ccTouchCancelled(pTouch, pEvent);
                    pHandler->getClaimedTouches()->removeObject(pTouch);
                    break;
                }
            }

            // Suppose a swallowing handler claims one of three touches: handlers after it are not
            // asked about that one, and the standard handlers get the other two. The break ends
            // the handler loop, and the next touch starts again from the first handler. Without
            // swallowing, several handlers can claim the same touch.
            if (bClaimed && pHandler->isSwallowsTouches()) {
                if (bNeedsMutableSet) {
                    pMutableTouches->removeObject(pTouch);
                }
                break;
            }
        }
    }
}

// Every standard handler gets the same set, in priority order. There is no claiming here, so one
// handler cannot hide touches from the next.
void CCTouchDispatcher::deliverStandard(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pStandardHandlers, pObj)
    {
        CCTouchDelegate* pDelegate = static_cast<CCTouchHandler*>(pObj)->getDelegate();
        switch (m_sHandlerHelperData[uIndex].m_type) {
        case CCTOUCHBEGAN:
            pDelegate->ccTouchesBegan(pTouches, pEvent);
            break;
        case CCTOUCHMOVED:
            pDelegate->ccTouchesMoved(pTouches, pEvent);
            break;
        case CCTOUCHENDED:
            pDelegate->ccTouchesEnded(pTouches, pEvent);
            break;
        case CCTOUCHCANCELLED:
            pDelegate->ccTouchesCancelled(pTouches, pEvent);
            break;
        }
    }
}

// Changes the arrays directly without looking at the lock, so it must run when no loop is walking
// them.
void CCTouchDispatcher::applyDeferredChanges()
{
    // Removals first, then additions, then a waiting removal of everything, which also
    // takes the handlers just added.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(m_pHandlersToAdd, pObj)
        {
            CCTouchHandler* pHandler = static_cast<CCTouchHandler*>(pObj);
            // Both kinds of handler wait in one queue, so the type decides the array.
            if (dynamic_cast<CCTargetedTouchHandler*>(pHandler) != NULL) {
                forceAddHandler(pHandler, m_pTargetedHandlers);
            } else {
                forceAddHandler(pHandler, m_pStandardHandlers);
            }
        }
        // By now the target arrays hold their own references, so the handlers survive the emptying
        // of the queue.
        m_pHandlersToAdd->removeAllObjects();
    }
    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

// The common route for all four phases: targeted handlers first, then standard handlers with what
// is left, then the changes that were requested meanwhile.
void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex)
{
    CCAssert(uIndex < ccTouchMax, "");
    // Repeats the assertion as a real test for builds in which assertions do nothing.
    if (uIndex >= ccTouchMax || pTouches == NULL) {
        return;
    }

    const unsigned int uTargetedHandlersCount = m_pTargetedHandlers->count();
    const unsigned int uStandardHandlersCount = m_pStandardHandlers->count();
    // Swallowed touches are taken out of a copy, and only when standard handlers will
    // see the set; the view's own set is never changed.
    const bool bNeedsMutableSet = uTargetedHandlersCount > 0 && uStandardHandlersCount > 0;
    // The copy comes with a reference that the scope below releases. Without a copy this is the
    // view's own set, so the scope is given NULL and releases nothing.
    CCSet* pMutableTouches = bNeedsMutableSet ? pTouches->mutableCopy() : pTouches;

    {
        // A script error raised inside a handler unwinds through here: the dispatcher must
        // not stay locked (every later registration would wait for ever) nor leak the copy.
        DeliveryScope scope(m_bLocked, bNeedsMutableSet ? pMutableTouches : NULL);
        if (uTargetedHandlersCount > 0) {
            deliverTargeted(pTouches, pMutableTouches, pEvent, uIndex);
        }
        // When every touch was swallowed, standard handlers are not called with an empty set.
        if (uStandardHandlersCount > 0 && pMutableTouches->count() > 0) {
            deliverStandard(pMutableTouches, pEvent, uIndex);
        }
    }

    // Stands outside the block so that the lock is already off. If an error leaves the block, this
    // is skipped and the queued changes wait for the next delivery to finish.
    applyDeferredChanges();
}

// While dispatching is off the touches are dropped, not kept for later. The parameter hides the
// method of the same name, hence the explicit this.
void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHBEGAN);
    }
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHMOVED);
    }
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHENDED);
    }
}

// Claims are cleared as at a normal end, but targeted delegates hear ccTouchCancelled, so they can
// undo instead of finishing.
void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents) {
        this->touches(touches, pEvent, CCTOUCHCANCELLED);
    }
}

NS_FN_END
