// Back and menu key delivery with deferred registrations.
#include "keypad_dispatcher/CCKeypadDispatcher.h"

// Keeps a list of handlers, one for each registration, and passes a key press to their delegates
// in list order. While a delivery runs the dispatcher is locked, and additions and removals go
// into two waiting queues instead of the list. Once the walk ends the lock is lifted and the
// queues are worked off through the same force methods that unlocked calls use directly.
NS_FN_BEGIN

CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(NULL), m_bLocked(false), m_bToAdd(false), m_bToRemove(false)
{
    m_pDelegates = CCArray::create();
    // The array comes from create() autoreleased; this reference keeps it until the destructor.
    m_pDelegates->retain();
    m_pHandlersToAdd = ccCArrayNew(8);
    m_pHandlersToRemove = ccCArrayNew(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher()
{
    CC_SAFE_RELEASE(m_pDelegates);
    if (m_pHandlersToAdd) {
        ccCArrayFree(m_pHandlersToAdd);
    }
    if (m_pHandlersToRemove) {
        ccCArrayFree(m_pHandlersToRemove);
    }
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate)
{
    if (!pDelegate) {
        return;
    }
    if (!m_bLocked) {
        forceRemoveDelegate(pDelegate);
        return;
    }
    // The queue stores untyped pointers. They go in as CCKeypadDelegate* and must be cast back to
    // exactly that type, since a delegate with several bases can have a different address for
    // each.
    ccCArrayAppendValue(m_pHandlersToRemove, pDelegate);
    m_bToRemove = true;
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate)
{
    if (!pDelegate) {
        return;
    }
    if (!m_bLocked) {
        forceAddDelegate(pDelegate);
        return;
    }
    ccCArrayAppendValue(m_pHandlersToAdd, pDelegate);
    m_bToAdd = true;
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate)
{
    CCKeypadHandler* pHandler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (pHandler) {
        m_pDelegates->addObject(pHandler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pDelegates, pObj)
    {
        CCKeypadHandler* pHandler = static_cast<CCKeypadHandler*>(pObj);
        if (pHandler->getDelegate() == pDelegate) {
            m_pDelegates->removeObject(pHandler);
            // The walk has to stop here because the array has just changed. Only the first match
            // goes, so a delegate added twice needs two removals.
            return;
        }
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType)
{
    m_bLocked = true;
    // The array cannot change during the walk: registrations wait while locked. A script
    // error unwinding from a receiver must not leave the dispatcher locked for ever.
    struct Unlock {
        bool& locked;
        ~Unlock() { locked = false; }
    } unlock{ m_bLocked };

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pDelegates, pObj)
    {
        // A delegate removed by an earlier receiver of the same key still hears it, as its removal
        // is waiting.
        CCKeypadDelegate* pDelegate = static_cast<CCKeypadHandler*>(pObj)->getDelegate();
        switch (nMsgType) {
        case kTypeBackClicked:
            pDelegate->keyBackClicked();
            break;
        case kTypeMenuClicked:
            pDelegate->keyMenuClicked();
            break;
        default:
            break;
        }
    }
    // Unlocked before the queues are read, so the registrations below act on the list itself.
    m_bLocked = false;

    // Removals before additions; a waiting addition and removal of one delegate do not
    // cancel each other.
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i) {
            forceRemoveDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToRemove->arr[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->num; ++i) {
            forceAddDelegate(static_cast<CCKeypadDelegate*>(m_pHandlersToAdd->arr[i]));
        }
        ccCArrayRemoveAllValues(m_pHandlersToAdd);
    }
    return true;
}

NS_FN_END
