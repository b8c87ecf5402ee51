// The scheduler's registrations and its pass. Registrations live in intrusive lists
// and pointer-keyed hash tables so that a pass allocates nothing; removals made while
// a pass runs are deferred by flags rather than by copying the lists. A registration
// makes every record it needs before it links any, so one that runs out of memory
// throws std::bad_alloc and leaves the lists and tables as they were.
#include "CCScheduler.h"

#include <cassert>
#include <climits>
#include <memory>
#include <new>

// The tables take their memory where the records do, and a table that cannot grow leaves
// the new record out (uthash's default would end the process).
#define HASH_NONFATAL_OOM 1
#define uthash_malloc(size) ::operator new((size), std::nothrow)
#define uthash_free(ptr, size) ::operator delete(ptr)
#include <uthash.h>
#include <utlist.h>

#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "support/data_support/ccCArray.h"

NS_FN_BEGIN

// One per-frame update. The list does not retain the target; its hash entry does.
struct _listEntry
{
    _listEntry* prev;
    _listEntry* next;
    CCObject* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

struct _hashUpdateEntry
{
    _listEntry** list;
    _listEntry* entry;
    CCObject* target; // the key: the full address, so no two targets share a slot
    UT_hash_handle hh;
};

struct _hashSelectorEntry
{
    ccArray* timers;
    CCObject* target; // the key, retained
    unsigned int timerIndex;
    CCTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

const unsigned int kTimersInitialCapacity = 10;
const unsigned int kScriptTimersInitialCapacity = 20;
const unsigned int kNotFound = UINT_MAX;

_hashSelectorEntry* nextOf(_hashSelectorEntry* pElement)
{
    return static_cast<_hashSelectorEntry*>(pElement->hh.next);
}

// uthash leaves a record it had no memory for outside the table, with no table of its own.
void refuseUnlessAdded(const UT_hash_handle& hh)
{
    if (hh.tbl == NULL)
        throw std::bad_alloc();
}

// Holds a new timer's first reference, given back on every way out: whoever keeps the
// timer retains it.
struct ReleaseTimer
{
    void operator()(CCTimer* pTimer) const { pTimer->release(); }
};
typedef std::unique_ptr<CCTimer, ReleaseTimer> NewTimer;

struct FreeTimers
{
    void operator()(_hashSelectorEntry* pElement) const
    {
        ccArrayFree(pElement->timers);
        delete pElement;
    }
};

} // namespace

CCScheduler::CCScheduler()
: m_fTimeScale(1.0f)
, m_pUpdatesNegList(NULL)
, m_pUpdates0List(NULL)
, m_pUpdatesPosList(NULL)
, m_pHashForUpdates(NULL)
, m_pHashForTimers(NULL)
, m_pCurrentTarget(NULL)
, m_bCurrentTargetSalvaged(false)
, m_bUpdateHashLocked(false)
, m_pScriptHandlerEntries(NULL)
{
}

CCScheduler::~CCScheduler()
{
    unscheduleAll();
    CC_SAFE_RELEASE(m_pScriptHandlerEntries);
}

// Selector timers

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused)
{
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatEndless, 0.0f, bPaused);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused)
{
    CCAssert(pfnSelector, "Argument selector must be non-NULL");
    CCAssert(pTarget, "Argument target must be non-NULL");

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement) {
        CCAssert(pElement->paused == bPaused, "");
        for (unsigned int i = 0; i < pElement->timers->num; ++i) {
            CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[i]);
            if (pTimer->getSelector() == pfnSelector) {
                CCLog("CCScheduler#scheduleSelector. Selector already scheduled. Updating interval from: %.4f to %.4f",
                      pTimer->getInterval(), fInterval);
                pTimer->setInterval(fInterval);
                return;
            }
        }
    }

    NewTimer pTimer(new CCTimer());
    pTimer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    pTimer->m_pScheduler = this;

    if (pElement) {
        ccArrayEnsureExtraCapacity(pElement->timers, 1);
    } else {
        std::unique_ptr<_hashSelectorEntry, FreeTimers> pNew(new _hashSelectorEntry());
        pNew->timers = ccArrayNew(kTimersInitialCapacity);
        pNew->target = pTarget;
        pNew->paused = bPaused;
        HASH_ADD_PTR(m_pHashForTimers, target, pNew.get());
        refuseUnlessAdded(pNew->hh);
        pElement = pNew.release();
        pTarget->retain();
    }
    // The room is there: appending allocates nothing.
    ccArrayAppendObject(pElement->timers, pTimer.get());
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget)
{
    if (pTarget == NULL || pfnSelector == NULL)
        return;

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (!pElement)
        return;

    for (unsigned int i = 0; i < pElement->timers->num; ++i) {
        CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[i]);
        if (pTimer->getSelector() == pfnSelector) {
            removeTimerAt(pElement, i);
            return;
        }
    }
}

void CCScheduler::removeFinishedTimer(CCTimer* pTimer)
{
    CCObject* pTarget = pTimer->getTarget();
    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (!pElement)
        return;

    // Looked up by identity: a timer its own callback removed must not take a new
    // timer of the same selector with it.
    const unsigned int index = ccArrayGetIndexOfObject(pElement->timers, pTimer);
    if (index != kNotFound)
        removeTimerAt(pElement, index);
}

void CCScheduler::removeTimerAt(_hashSelectorEntry* pElement, unsigned int index)
{
    CCTimer* pTimer = static_cast<CCTimer*>(pElement->timers->arr[index]);
    if (pTimer == pElement->currentTimer && !pElement->currentTimerSalvaged) {
        // The timer is inside its own update: keep it alive until that returns.
        pElement->currentTimer->retain();
        pElement->currentTimerSalvaged = true;
    }

    ccArrayRemoveObjectAtIndex(pElement->timers, index, true);

    // Keep the pass's index on the timer that now follows. Outside a pass the index
    // is stale and rewinding it (even past zero, as unsigned) is harmless.
    if (pElement->timerIndex >= index)
        pElement->timerIndex--;

    if (pElement->timers->num > 0)
        return;
    if (m_pCurrentTarget == pElement)
        m_bCurrentTargetSalvaged = true;
    else
        removeHashElement(pElement);
}

void CCScheduler::removeHashElement(_hashSelectorEntry* pElement)
{
    ccArrayFree(pElement->timers);
    CCObject* pTarget = pElement->target;
    HASH_DEL(m_pHashForTimers, pElement);
    delete pElement;
    // Last, because releasing may destroy the target and its destructor may come back here.
    pTarget->release();
}

// Per-frame updates

_listEntry* CCScheduler::addUpdate(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused)
{
    std::unique_ptr<_listEntry> pListElement(new _listEntry());
    pListElement->target = pTarget;
    pListElement->priority = nPriority;
    pListElement->paused = bPaused;

    std::unique_ptr<_hashUpdateEntry> pHashElement(new _hashUpdateEntry());
    pHashElement->target = pTarget;
    pHashElement->list = ppList;
    pHashElement->entry = pListElement.get();
    HASH_ADD_PTR(m_pHashForUpdates, target, pHashElement.get());
    refuseUnlessAdded(pHashElement->hh);

    // Both records are made and the table knows the entry: nothing below can fail.
    pHashElement.release();
    pTarget->retain();
    return pListElement.release();
}

void CCScheduler::priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused)
{
    _listEntry* pListElement = addUpdate(ppList, pTarget, nPriority, bPaused);

    // Before the first strictly greater priority, so equal priorities keep their
    // registration order.
    _listEntry* pFollowing = *ppList;
    while (pFollowing && pFollowing->priority <= nPriority)
        pFollowing = pFollowing->next;
    if (pFollowing)
        DL_PREPEND_ELEM(*ppList, pFollowing, pListElement);
    else
        DL_APPEND(*ppList, pListElement);
}

void CCScheduler::appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused)
{
    _listEntry* pListElement = addUpdate(ppList, pTarget, 0, bPaused);
    DL_APPEND(*ppList, pListElement);
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused)
{
    CCAssert(pTarget, "Argument target must be non-NULL");

    _hashUpdateEntry* pHashElement = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pHashElement);
    if (pHashElement) {
        // Registered already: only a pending removal is undone; priority and pause stay.
        pHashElement->entry->markedForDeletion = false;
        return;
    }

    if (nPriority == 0)
        appendIn(&m_pUpdates0List, pTarget, bPaused);
    else if (nPriority < 0)
        priorityIn(&m_pUpdatesNegList, pTarget, nPriority, bPaused);
    else
        priorityIn(&m_pUpdatesPosList, pTarget, nPriority, bPaused);
}

void CCScheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &entry->target, pElement);
    if (!pElement)
        return;

    DL_DELETE(*pElement->list, pElement->entry);
    delete pElement->entry;

    CCObject* pTarget = pElement->target;
    HASH_DEL(m_pHashForUpdates, pElement);
    delete pElement;
    pTarget->release();
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget)
{
    if (pTarget == NULL)
        return;

    _hashUpdateEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElement);
    if (!pElement)
        return;

    if (m_bUpdateHashLocked)
        pElement->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(pElement->entry);
}

// Removing many registrations

void CCScheduler::unscheduleAllForTarget(CCObject* pTarget)
{
    if (pTarget == NULL)
        return;

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement) {
        if (pElement->currentTimer && !pElement->currentTimerSalvaged
            && ccArrayContainsObject(pElement->timers, pElement->currentTimer)) {
            pElement->currentTimer->retain();
            pElement->currentTimerSalvaged = true;
        }
        ccArrayRemoveAllObjects(pElement->timers);

        if (m_pCurrentTarget == pElement)
            m_bCurrentTargetSalvaged = true;
        else
            removeHashElement(pElement);
    }

    unscheduleUpdateForTarget(pTarget);
}

void CCScheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(kCCSchedulerLowestPriority);
}

void CCScheduler::unscheduleUpdatesOf(_listEntry* const* ppList, int nMinPriority)
{
    _listEntry* entry = *ppList;
    while (entry) {
        if (entry->priority < nMinPriority || (m_bUpdateHashLocked && entry->markedForDeletion)) {
            entry = entry->next;
            continue;
        }
        unscheduleUpdateForTarget(entry->target);
        // During a pass the entry was only marked and stays linked. Otherwise it is
        // gone, and releasing its target may have removed others: start over.
        entry = m_bUpdateHashLocked ? entry->next : *ppList;
    }
}

void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority)
{
    // Freeing an entry releases its target, whose destructor may remove other entries,
    // so the walk never keeps a pointer across a removal. Only the entry whose timers
    // are running survives its own removal; the walk steps over it.
    bool currentTargetDone = false;
    _hashSelectorEntry* pElement = m_pHashForTimers;
    while (pElement) {
        if (pElement == m_pCurrentTarget) {
            if (!currentTargetDone) {
                currentTargetDone = true;
                unscheduleAllForTarget(pElement->target);
            }
            pElement = nextOf(pElement);
            continue;
        }
        unscheduleAllForTarget(pElement->target);
        pElement = m_pHashForTimers;
    }

    if (nMinPriority < 0)
        unscheduleUpdatesOf(&m_pUpdatesNegList, nMinPriority);
    if (nMinPriority <= 0)
        unscheduleUpdatesOf(&m_pUpdates0List, nMinPriority);
    unscheduleUpdatesOf(&m_pUpdatesPosList, nMinPriority);

    if (m_pScriptHandlerEntries)
        m_pScriptHandlerEntries->removeAllObjects();
}

// Script timers

unsigned int CCScheduler::scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused)
{
    CCSchedulerScriptHandlerEntry* pEntry = CCSchedulerScriptHandlerEntry::create(nHandler, fInterval, bPaused);
    if (!m_pScriptHandlerEntries) {
        m_pScriptHandlerEntries = CCArray::createWithCapacity(kScriptTimersInitialCapacity);
        m_pScriptHandlerEntries->retain();
    }
    m_pScriptHandlerEntries->addObject(pEntry);
    return pEntry->getEntryId();
}

void CCScheduler::unscheduleScriptEntry(unsigned int uScheduleScriptEntryID)
{
    if (!m_pScriptHandlerEntries)
        return;
    for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
        CCSchedulerScriptHandlerEntry* pEntry =
            static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (static_cast<unsigned int>(pEntry->getEntryId()) == uScheduleScriptEntryID) {
            pEntry->markedForDeletion();
            return;
        }
    }
}

// Pausing

void CCScheduler::pauseTarget(CCObject* pTarget)
{
    CCAssert(pTarget != __null, "");

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement)
        pElement->paused = true;

    _hashUpdateEntry* pElementUpdate = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElementUpdate);
    if (pElementUpdate)
        pElementUpdate->entry->paused = true;
}

void CCScheduler::resumeTarget(CCObject* pTarget)
{
    CCAssert(pTarget != __null, "");

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement)
        pElement->paused = false;

    _hashUpdateEntry* pElementUpdate = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElementUpdate);
    if (pElementUpdate)
        pElementUpdate->entry->paused = false;
}

bool CCScheduler::isTargetPaused(CCObject* pTarget)
{
    CCAssert(pTarget != __null, "target must be non nil");

    _hashSelectorEntry* pElement = NULL;
    HASH_FIND_PTR(m_pHashForTimers, &pTarget, pElement);
    if (pElement)
        return pElement->paused;

    _hashUpdateEntry* pElementUpdate = NULL;
    HASH_FIND_PTR(m_pHashForUpdates, &pTarget, pElementUpdate);
    if (pElementUpdate)
        return pElementUpdate->entry->paused;

    return false;
}

// The pass

void CCScheduler::runUpdates(_listEntry* pList, float dt)
{
    // Nothing is unlinked while the hash is locked, so the remembered entry stays valid.
    for (_listEntry* entry = pList, *following = NULL; entry; entry = following) {
        following = entry->next;
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(dt);
    }
}

void CCScheduler::runTimers(float dt)
{
    _hashSelectorEntry* pElement = m_pHashForTimers;
    while (pElement) {
        // An entry handed the turn while the previous one was freed keeps the salvage
        // mark it may have got meanwhile.
        if (m_pCurrentTarget != pElement) {
            m_pCurrentTarget = pElement;
            m_bCurrentTargetSalvaged = false;
        }

        if (!pElement->paused) {
            // The live count: timers added to this target now run in this pass too.
            for (pElement->timerIndex = 0; pElement->timerIndex < pElement->timers->num; ++pElement->timerIndex) {
                pElement->currentTimer = static_cast<CCTimer*>(pElement->timers->arr[pElement->timerIndex]);
                pElement->currentTimerSalvaged = false;

                pElement->currentTimer->update(dt);

                if (pElement->currentTimerSalvaged)
                    pElement->currentTimer->release();
                pElement->currentTimer = NULL;
            }
        }

        _hashSelectorEntry* pFollowing = nextOf(pElement);
        if (m_bCurrentTargetSalvaged && pElement->timers->num == 0) {
            // Freeing releases the target, which may remove other entries: the following
            // one becomes current first so that it is only marked, never freed under us.
            m_pCurrentTarget = pFollowing;
            m_bCurrentTargetSalvaged = false;
            removeHashElement(pElement);
        }
        pElement = pFollowing;
    }
    m_pCurrentTarget = NULL;
    m_bCurrentTargetSalvaged = false;
}

void CCScheduler::runScriptTimers(float dt)
{
    if (!m_pScriptHandlerEntries)
        return;

    for (int i = static_cast<int>(m_pScriptHandlerEntries->count()) - 1; i >= 0; --i) {
        // A callback may have removed every script timer; indexes beyond the live
        // count name nothing any more.
        if (static_cast<unsigned int>(i) >= m_pScriptHandlerEntries->count())
            continue;

        CCSchedulerScriptHandlerEntry* pEntry =
            static_cast<CCSchedulerScriptHandlerEntry*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (pEntry->isMarkedForDeletion()) {
            m_pScriptHandlerEntries->removeObjectAtIndex(i);
            continue;
        }
        if (pEntry->isPaused())
            continue;

        // The entry owns the timer; hold it while the script runs, which may remove it.
        pEntry->retain();
        pEntry->getTimer()->update(dt);
        pEntry->release();
    }
}

void CCScheduler::removeMarkedUpdates(_listEntry** ppList)
{
    for (_listEntry* entry = *ppList, *following = NULL; entry; entry = following) {
        following = entry->next;
        if (entry->markedForDeletion)
            removeUpdateFromHash(entry);
    }
}

void CCScheduler::update(float dt)
{
    m_bUpdateHashLocked = true;

    if (m_fTimeScale != 1.0f)
        dt *= m_fTimeScale;

    runUpdates(m_pUpdatesNegList, dt);
    runUpdates(m_pUpdates0List, dt);
    runUpdates(m_pUpdatesPosList, dt);

    runTimers(dt);
    runScriptTimers(dt);

    removeMarkedUpdates(&m_pUpdatesNegList);
    removeMarkedUpdates(&m_pUpdates0List);
    removeMarkedUpdates(&m_pUpdatesPosList);

    m_bUpdateHashLocked = false;
    m_pCurrentTarget = NULL;
}

NS_FN_END
