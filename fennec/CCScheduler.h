// The engine's per-frame clock: dispatches each frame's delta to per-frame updates by
// priority, to selector timers and to script timers, and keeps that safe while the
// callbacks it runs add and remove registrations.
#ifndef FENNEC_CCSCHEDULER_H
#define FENNEC_CCSCHEDULER_H

#include <climits>

#include "CCTimer.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCArray;

// The lowest priority; the director registers the action manager with it so that
// actions advance before every other update of a frame.
static const int kCCSchedulerLowestPriority = INT_MIN;

struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

class CCScheduler : public CCObject
{
public:
    CCScheduler();
    virtual ~CCScheduler();

    float getTimeScale() const { return m_fTimeScale; }
    // Every delta dispatched is multiplied by this factor: below 1 slows, above 1 speeds up.
    void setTimeScale(float fTimeScale) { m_fTimeScale = fTimeScale; }

    // One pass: updates, then selector timers, then script timers.
    virtual void update(float dt) override;

    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    void unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget);

    // A target registered already keeps its first priority and paused flag.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);
    void unscheduleUpdateForTarget(const CCObject* pTarget);

    void unscheduleAllForTarget(CCObject* pTarget);
    void unscheduleAll();
    // Every selector timer and script timer goes, and the updates at or above the priority.
    void unscheduleAllWithMinPriority(int nMinPriority);

    // Returns the entry id by which the script unschedules it. The handler is the
    // scheduler's from the call on: handed back when the entry goes, or at once when the
    // entry cannot be made.
    unsigned int scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused);
    void unscheduleScriptEntry(unsigned int uScheduleScriptEntryID);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);

private:
    friend class CCTimer;

    // A finished finite timer leaves its target's timers; a timer that is no longer
    // scheduled (it was removed during its own callback) changes nothing.
    void removeFinishedTimer(CCTimer* pTimer);

    void removeTimerAt(_hashSelectorEntry* pElement, unsigned int index);
    void removeHashElement(_hashSelectorEntry* pElement);
    void removeUpdateFromHash(_listEntry* entry);
    // The entry of a new update, already in the hash but not yet in its list.
    _listEntry* addUpdate(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void priorityIn(_listEntry** ppList, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(_listEntry** ppList, CCObject* pTarget, bool bPaused);
    void runUpdates(_listEntry* pList, float dt);
    void runTimers(float dt);
    void runScriptTimers(float dt);
    void removeMarkedUpdates(_listEntry** ppList);
    void unscheduleUpdatesOf(_listEntry* const* ppList, int nMinPriority);

protected:
    float m_fTimeScale;

    _listEntry* m_pUpdatesNegList;
    _listEntry* m_pUpdates0List;
    _listEntry* m_pUpdatesPosList;
    _hashUpdateEntry* m_pHashForUpdates;

    _hashSelectorEntry* m_pHashForTimers;
    _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;

    CCArray* m_pScriptHandlerEntries;
};

NS_FN_END

#endif
