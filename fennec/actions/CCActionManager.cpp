// The action manager's per-target action lists and the frame step. Removals made
// while actions are being stepped never free what the step still uses: the running
// action and the entry being stepped are held and released after their turn. An action
// that cannot be added (no memory, or a start that fails) leaves the tables as they were.
#include "actions/CCActionManager.h"

#include <climits>
#include <memory>
#include <new>

// The table takes its memory where the entries do, and a table that cannot grow leaves
// the new entry out (uthash's default would end the process).
#define HASH_NONFATAL_OOM 1
#define uthash_malloc(size) ::operator new((size), std::nothrow)
#define uthash_free(ptr, size) ::operator delete(ptr)
#include <uthash.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"
#include "platform/CCCommon.h"
#include "support/data_support/ccCArray.h"

NS_FN_BEGIN

// The actions of one target.
struct _hashElement
{
    ccArray* actions;
    CCObject* target; // the key: the full address, retained
    unsigned int actionIndex;
    CCAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

const unsigned int kActionsInitialCapacity = 4;
const unsigned int kNotFound = UINT_MAX;

_hashElement* nextOf(_hashElement* pElement)
{
    return static_cast<_hashElement*>(pElement->hh.next);
}

// Targets are nodes, and the tables hold them by their object part.
CCObject* objectOf(CCNode* pNode)
{
    return pNode;
}

struct FreeActions
{
    void operator()(_hashElement* pElement) const
    {
        ccArrayFree(pElement->actions);
        delete pElement;
    }
};

} // namespace

CCActionManager::CCActionManager()
: m_pTargets(NULL)
, m_pCurrentTarget(NULL)
, m_bCurrentTargetSalvaged(false)
{
}

CCActionManager::~CCActionManager()
{
    removeAllActions();
}

_hashElement* CCActionManager::findElement(CCObject* pTarget)
{
    _hashElement* pElement = NULL;
    HASH_FIND_PTR(m_pTargets, &pTarget, pElement);
    return pElement;
}

void CCActionManager::deleteHashElement(_hashElement* pElement)
{
    ccArrayFree(pElement->actions);
    CCObject* pTarget = pElement->target;
    HASH_DEL(m_pTargets, pElement);
    delete pElement;
    // Last: the target's destructor may come back into the manager.
    pTarget->release();
}

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused)
{
    CCAssert(pAction != __null, "CCActionManager::addAction: the action must not be nil");
    CCAssert(pTarget != __null, "CCActionManager::addAction: the target must not be nil");

    // An action object runs on one target at a time; a second node needs a copy.
    CCNode* pRunningOn = pAction->getOriginalTarget();
    if (pRunningOn && pRunningOn != pTarget) {
        _hashElement* pOther = findElement(objectOf(pRunningOn));
        CCAssert(!(pOther && ccArrayContainsObject(pOther->actions, pAction)),
                 "CCActionManager::addAction: the action already runs on another target, run a copy");
    }

    // Every check comes before any change, so a failed one leaves no empty entry behind.
    _hashElement* pElement = findElement(objectOf(pTarget));
    if (pElement)
        CCAssert(! ccArrayContainsObject(pElement->actions, pAction),
                 "CCActionManager::addAction: the action already runs on this target");

    if (!pElement) {
        std::unique_ptr<_hashElement, FreeActions> pNew(new _hashElement());
        pNew->paused = paused;
        pNew->target = objectOf(pTarget);
        pNew->actions = ccArrayNew(kActionsInitialCapacity);
        HASH_ADD_PTR(m_pTargets, target, pNew.get());
        // uthash leaves an entry it had no memory for outside the table, with no table of its own.
        if (pNew->hh.tbl == NULL)
            throw std::bad_alloc();
        pElement = pNew.release();
        pElement->target->retain();
    } else if (pElement->actions->num == pElement->actions->max) {
        ccArrayDoubleCapacity(pElement->actions);
    }

    // The room is there: appending allocates nothing.
    ccArrayAppendObject(pElement->actions, pAction);
    try {
        pAction->startWithTarget(pTarget);
    } catch (...) {
        // A start that ran out of memory (or failed a check a script turned into its error)
        // leaves the action half set up: it must never be stepped.
        withdrawAction(pAction, objectOf(pTarget));
        throw;
    }
}

void CCActionManager::withdrawAction(CCAction* pAction, CCObject* pTarget)
{
    _hashElement* pElement = findElement(pTarget);
    if (!pElement)
        return;
    const unsigned int index = ccArrayGetIndexOfObject(pElement->actions, pAction);
    if (index != kNotFound)
        removeActionAtIndex(index, pElement);
}

void CCActionManager::removeAllActions()
{
    // Freeing an entry releases its target, whose destructor may remove other entries,
    // so no pointer is kept across a removal. Only the entry being stepped survives
    // its own removal; the walk steps over it.
    bool currentTargetDone = false;
    _hashElement* pElement = m_pTargets;
    while (pElement) {
        if (pElement == m_pCurrentTarget) {
            if (!currentTargetDone) {
                currentTargetDone = true;
                removeAllActionsFromTarget(pElement->target);
            }
            pElement = nextOf(pElement);
            continue;
        }
        removeAllActionsFromTarget(pElement->target);
        pElement = m_pTargets;
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget)
{
    if (pTarget == NULL)
        return;
    _hashElement* pElement = findElement(pTarget);
    if (!pElement)
        return;

    if (pElement->currentAction && !pElement->currentActionSalvaged
        && ccArrayContainsObject(pElement->actions, pElement->currentAction)) {
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }

    ccArrayRemoveAllObjects(pElement->actions);
    if (m_pCurrentTarget == pElement)
        m_bCurrentTargetSalvaged = true;
    else
        deleteHashElement(pElement);
}

void CCActionManager::removeAction(CCAction* pAction)
{
    if (pAction == NULL)
        return;

    _hashElement* pElement = pAction->getOriginalTarget() ? findElement(objectOf(pAction->getOriginalTarget())) : NULL;
    if (!pElement) {
        CCLog("fennec: removeAction: Target not found");
        return;
    }

    const unsigned int i = ccArrayGetIndexOfObject(pElement->actions, pAction);
    if (i != kNotFound)
        removeActionAtIndex(i, pElement);
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, _hashElement* pElement)
{
    CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[uIndex]);
    if (pAction == pElement->currentAction && !pElement->currentActionSalvaged) {
        // The action is inside its own step: keep it alive until the step returns.
        pElement->currentAction->retain();
        pElement->currentActionSalvaged = true;
    }

    ccArrayRemoveObjectAtIndex(pElement->actions, uIndex, true);

    // Keep the pass's index on the action that now follows; outside a pass the
    // index is stale and rewinding it (even past zero, as unsigned) is harmless.
    if (pElement->actionIndex >= uIndex)
        pElement->actionIndex--;

    if (pElement->actions->num > 0)
        return;
    if (m_pCurrentTarget == pElement)
        m_bCurrentTargetSalvaged = true;
    else
        deleteHashElement(pElement);
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget)
{
    CCAssert((int)tag != kCCActionTagInvalid,
             "CCActionManager::removeActionByTag: the tag must not be kCCActionTagInvalid");
    CCAssert(pTarget != __null, "CCActionManager::removeActionByTag: the target must not be nil");

    _hashElement* pElement = findElement(pTarget);
    if (!pElement)
        return;

    for (unsigned int i = 0; i < pElement->actions->num; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        if (pAction->getTag() == static_cast<int>(tag) && pAction->getOriginalTarget()
            && objectOf(pAction->getOriginalTarget()) == pTarget) {
            removeActionAtIndex(i, pElement);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget)
{
    CCAssert((int)tag != kCCActionTagInvalid,
             "CCActionManager::getActionByTag: the tag must not be kCCActionTagInvalid");

    _hashElement* pElement = findElement(pTarget);
    if (!pElement)
        return NULL;

    for (unsigned int i = 0; i < pElement->actions->num; ++i) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[i]);
        if (pAction->getTag() == static_cast<int>(tag))
            return pAction;
    }
    CCLog("fennec : getActionByTag(tag = %d): Action not found", static_cast<int>(tag));
    return NULL;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget)
{
    _hashElement* pElement = findElement(pTarget);
    return pElement ? pElement->actions->num : 0;
}

void CCActionManager::pauseTarget(CCObject* pTarget)
{
    _hashElement* pElement = findElement(pTarget);
    if (pElement)
        pElement->paused = true;
}

void CCActionManager::resumeTarget(CCObject* pTarget)
{
    _hashElement* pElement = findElement(pTarget);
    if (pElement)
        pElement->paused = false;
}

CCSet* CCActionManager::pauseAllRunningActions()
{
    CCSet* pPaused = new CCSet();
    pPaused->autorelease();
    for (_hashElement* pElement = m_pTargets; pElement; pElement = nextOf(pElement)) {
        if (!pElement->paused) {
            pElement->paused = true;
            pPaused->addObject(pElement->target);
        }
    }
    return pPaused;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume)
{
    if (!targetsToResume)
        return;
    for (CCSetIterator it = targetsToResume->begin(); it != targetsToResume->end(); ++it)
        resumeTarget(*it);
}

void CCActionManager::stepActionsOf(_hashElement* pElement, float dt)
{
    // The live count: actions added to this target during the step run in this pass too.
    for (pElement->actionIndex = 0; pElement->actionIndex < pElement->actions->num; ++pElement->actionIndex) {
        CCAction* pAction = static_cast<CCAction*>(pElement->actions->arr[pElement->actionIndex]);
        pElement->currentAction = pAction;
        pElement->currentActionSalvaged = false;

        pAction->step(dt);

        if (!pElement->currentActionSalvaged && pAction->isDone()) {
            pAction->stop();
            // stop() may itself have removed the action; only a held one is left to remove.
            if (!pElement->currentActionSalvaged) {
                pElement->currentAction = NULL;
                const unsigned int index = ccArrayGetIndexOfObject(pElement->actions, pAction);
                if (index != kNotFound)
                    removeActionAtIndex(index, pElement);
            }
        }

        if (pElement->currentActionSalvaged)
            pAction->release();
        pElement->currentAction = NULL;
    }
}

void CCActionManager::update(float dt)
{
    _hashElement* pElement = m_pTargets;
    while (pElement) {
        // An entry handed the turn while the previous one was freed keeps the salvage
        // mark it may have got meanwhile.
        if (m_pCurrentTarget != pElement) {
            m_pCurrentTarget = pElement;
            m_bCurrentTargetSalvaged = false;
        }

        if (!pElement->paused)
            stepActionsOf(pElement, dt);

        _hashElement* pFollowing = nextOf(pElement);
        if (m_bCurrentTargetSalvaged && pElement->actions->num == 0) {
            // Freeing releases the target, which may remove other entries: the following
            // one becomes current first so that it is only marked, never freed under us.
            m_pCurrentTarget = pFollowing;
            m_bCurrentTargetSalvaged = false;
            deleteHashElement(pElement);
        }
        pElement = pFollowing;
    }
    m_pCurrentTarget = NULL;
    m_bCurrentTargetSalvaged = false;
}

NS_FN_END
