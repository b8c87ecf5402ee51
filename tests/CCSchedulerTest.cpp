// The scheduler's pass: the order of updates, selector timers and script timers,
// and registrations changed from inside the callbacks of a pass.
#include <sys/mman.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"
#include "support/ProbeTarget.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using fennec_test::ProbeTarget;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Holds one string per callback in the order the callbacks ran. The tests compare the whole list
// with ElementsAre, so a missing, extra or misplaced call fails just as a wrong name does.
typedef std::vector<std::string> Log;

// A script engine whose schedule calls can act from inside the script timer, as a
// script function would.
class HookedScriptEngine : public fennec_test::RecordingScriptEngine
{
public:
    // Keyed by handler id. A handler without an entry here is just recorded.
    std::map<int, std::function<void()>> onSchedule;

    // The base class records the call before the hook runs, so a hook that removes its own timer
    // still leaves its firing in `calls`. The hook cannot change the returned result.
    int executeSchedule(int nHandler, float dt, CCNode* pNode) override
    {
        int result = RecordingScriptEngine::executeSchedule(nHandler, dt, pNode);
        // Uses find instead of operator[], which would insert an empty std::function, and calling
        // an empty one throws.
        auto hook = onSchedule.find(nHandler);
        if (hook != onSchedule.end())
            hook->second();
        return result;
    }

    // `calls` also holds other engine calls such as removeScriptHandler, so this filters by name
    // and keeps the handlers in firing order.
    std::vector<int> scheduledHandlers() const
    {
        std::vector<int> handlers;
        for (const auto& call : calls)
            if (call.name == "executeSchedule")
                handlers.push_back(call.handler);
        return handlers;
    }
};

// Logs its step into the shared log, so the action manager's place in a pass shows.
class LoggingAction : public CCAction
{
public:
    // The log is borrowed and must outlive the action; the tests pass the fixture's m_log.
    explicit LoggingAction(Log* log) : m_log(log) {}
    // Never done, so the action manager keeps stepping it and "actions" shows up again in later
    // passes.
    bool isDone() override { return false; }
    void step(float) override { m_log->push_back("actions"); }

private:
    Log* m_log;
};

// Gives each test a scheduler of its own, a recording script engine and a fresh autorelease pool.
// Targets come from target() when the test needs them to survive, or from ownedTarget() when their
// death is what is being observed. pass() then drives the scheduler, and the logs describe the
// outcome.
class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A pool of the test's own lets a test clear it early without touching objects
        // autoreleased elsewhere.
        CCPoolManager::sharedPoolManager()->push();
        m_engine = new HookedScriptEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(m_engine);
        m_scheduler = new CCScheduler();
    }

    // The scheduler goes first, while the engine is still installed to receive the removal of
    // leftover script timers, and while the targets it refers to are still alive. The logs are
    // fixture members, so targets dying here can still write to them.
    void TearDown() override
    {
        CC_SAFE_RELEASE(m_scheduler);
        for (ProbeTarget* target : m_targets)
            target->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
    }

    // The fixture keeps one reference to every target it makes.
    ProbeTarget* target(const std::string& name)
    {
        // The count starts at 1 and that reference is kept until TearDown, so a retainCount() of 1
        // in a test means the scheduler holds none.
        ProbeTarget* target = new ProbeTarget(name, &m_log, &m_deaths);
        m_targets.push_back(target);
        return target;
    }

    // A target only the scheduler holds: it dies when its last registration goes.
    ProbeTarget* ownedTarget(const std::string& name)
    {
        ProbeTarget* target = new ProbeTarget(name, &m_log, &m_deaths);
        // The pool holds the sole reference at first. Schedule the target before clearing the
        // pool, or the clear deletes it; after the clear, the scheduler's reference is the last
        // one.
        target->autorelease();
        return target;
    }

    // Forgets the previous pass before running this one, so expectations after several passes see
    // just the last. Deaths and the values in a target's `received` are not cleared and add up
    // over the test.
    void pass(float dt = 1.0f / 60)
    {
        m_log.clear();
        m_engine->calls.clear();
        m_scheduler->update(dt);
    }

    CCScheduler* m_scheduler = nullptr;
    HookedScriptEngine* m_engine = nullptr;
    std::vector<ProbeTarget*> m_targets;
    Log m_log;
    // Names of destroyed targets in order of death. pass() leaves it alone, so it also tells about
    // earlier passes.
    Log m_deaths;
};

// Registration order is mixed on purpose. Updates sort by priority, lowest first, with ties in
// registration order (z1, z2 and p5a, p5b). Timers are grouped by target in the order the targets
// first appeared, so T2.tock runs before T1.tick although it was scheduled after it.
TEST_F(SchedulerTest, OnePassRunsUpdatesByPriorityThenTimersByTargetThenScriptTimersNewestFirst)
{
    CCActionManager* actionManager = new CCActionManager();
    ProbeTarget* actionTarget = target("node");
    LoggingAction* action = new LoggingAction(&m_log);
    // The manager keeps its own reference to the action, so the release on the next line leaves
    // the manager as its owner.
    actionManager->addAction(action, actionTarget->asNode(), false);
    action->release();

    m_scheduler->scheduleUpdateForTarget(actionManager, kCCSchedulerLowestPriority, false);
    m_scheduler->scheduleUpdateForTarget(target("p5a"), 5, false);
    m_scheduler->scheduleUpdateForTarget(target("p5b"), 5, false);
    m_scheduler->scheduleUpdateForTarget(target("m3"), -3, false);
    m_scheduler->scheduleUpdateForTarget(target("z1"), 0, false);
    m_scheduler->scheduleUpdateForTarget(target("z2"), 0, false);
    m_scheduler->scheduleUpdateForTarget(target("p1"), 1, false);

    ProbeTarget* second = target("T2");
    ProbeTarget* first = target("T1");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), second, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), first, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tock), second, 0, false);

    const unsigned int older = m_scheduler->scheduleScriptFunc(11, 0, false);
    const unsigned int newer = m_scheduler->scheduleScriptFunc(12, 0, false);
    EXPECT_EQ(older + 1, newer);

    pass(); // arms the timers
    // Updates run from the very first pass, but a timer's first pass just starts its clock. Even
    // an interval of 0 therefore fires from the second pass on, which is why most timer tests call
    // pass() twice.
    EXPECT_THAT(m_log, ElementsAre("actions", "m3", "z1", "z2", "p1", "p5a", "p5b"));
    EXPECT_TRUE(m_engine->scheduledHandlers().empty());

    pass();
    EXPECT_THAT(m_log, ElementsAre("actions", "m3", "z1", "z2", "p1", "p5a", "p5b", "T2.tick", "T2.tock", "T1.tick"));
    EXPECT_THAT(m_engine->scheduledHandlers(), ElementsAre(12, 11));

    // The scheduler holds a reference to the manager while it is registered, so its registration
    // is dropped first and the release below becomes the last one.
    m_scheduler->unscheduleAll();
    actionManager->release();
}

TEST_F(SchedulerTest, ATargetRegisteredTwiceKeepsItsFirstPriorityAndPause)
{
    ProbeTarget* a = target("a");
    m_scheduler->scheduleUpdateForTarget(a, 5, false);
    m_scheduler->scheduleUpdateForTarget(target("b"), 1, false);
    // The repeated call is ignored as a whole. Had -10 been taken, a would run before b; had the
    // pause been taken, a would not run at all.
    m_scheduler->scheduleUpdateForTarget(a, -10, true);

    pass();
    EXPECT_THAT(m_log, ElementsAre("b", "a"));
    EXPECT_FALSE(m_scheduler->isTargetPaused(a));
}

TEST_F(SchedulerTest, TimeScaleMultipliesTheDeltaOfUpdatesAndTimers)
{
    ProbeTarget* a = target("a");
    m_scheduler->setTimeScale(0.5f);
    EXPECT_FLOAT_EQ(0.5f, m_scheduler->getTimeScale());
    m_scheduler->scheduleUpdateForTarget(a, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0.1f, false);

    // The target outlives this local, which the hook captures by reference, so no pass may run
    // after the test body ends.
    int ticks = 0;
    a->onTick = [&] { ++ticks; };
    for (int i = 0; i < 9; ++i)
        pass(0.1f);

    // The update and the timer both append to `received`. The front value comes from the update,
    // since the timer does not fire on the first pass: 0.1 * 0.5 = 0.05.
    EXPECT_FLOAT_EQ(0.05f, a->received.front());
    // Armed on the first pass; then 0.05 s per pass reaches the interval every second pass.
    EXPECT_EQ(4, ticks);
}

// The hook unschedules the target's last registration while its own update is running. Deleting
// the target at that point would destroy the object and the closure being executed, so the removal
// has to wait.
TEST_F(SchedulerTest, AnUpdateThatUnschedulesItselfIsSkippedAndReleasedAfterThePass)
{
    ProbeTarget* self = ownedTarget("self");
    ProbeTarget* later = target("later");
    m_scheduler->scheduleUpdateForTarget(self, 0, false);
    m_scheduler->scheduleUpdateForTarget(later, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    // Nobody died when the pool was cleared, which proves that the scheduler holds a reference of
    // its own.
    ASSERT_TRUE(m_deaths.empty());

    self->onUpdate = [&] {
        m_scheduler->unscheduleUpdateForTarget(self);
        // Still alive and still registered until the pass ends.
        m_log.push_back(m_deaths.empty() ? "alive" : "dead");
    };
    // Runs after self in the same pass, so it shows that the release waits for the end of the
    // whole walk and not merely for the end of self's callback.
    later->onUpdate = [&] { m_log.push_back(m_deaths.empty() ? "self alive" : "self dead"); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("self", "alive", "later", "self alive"));
    EXPECT_THAT(m_deaths, ElementsAre("self"));

    pass();
    EXPECT_THAT(m_log, ElementsAre("later", "self dead"));
}

// Scheduling again before the pass ends revives the entry where it stands. The new priority 7 is
// not applied: with it, a would run after b, which has priority 0.
TEST_F(SchedulerTest, AnUpdateRescheduledInTheSamePassKeepsItsPlace)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    m_scheduler->scheduleUpdateForTarget(a, 0, false);
    m_scheduler->scheduleUpdateForTarget(b, 0, false);
    a->onUpdate = [&] {
        m_scheduler->unscheduleUpdateForTarget(a);
        m_scheduler->scheduleUpdateForTarget(a, 7, false);
    };

    pass();
    // Without the hook, the second pass shows the order the first one left behind.
    a->onUpdate = nullptr;
    pass();
    EXPECT_THAT(m_log, ElementsAre("a", "b"));
}

TEST_F(SchedulerTest, AnUpdateRemovedByAnotherDuringThePassDoesNotRun)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = ownedTarget("b");
    ProbeTarget* c = target("c");
    m_scheduler->scheduleUpdateForTarget(a, 0, false);
    m_scheduler->scheduleUpdateForTarget(b, 0, false);
    m_scheduler->scheduleUpdateForTarget(c, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    // b's entry is next in the walk when it is removed. It must be skipped without losing c behind
    // it, and b's reference must still be dropped by the end of the pass.
    a->onUpdate = [&] { m_scheduler->unscheduleAllForTarget(b); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("a", "c"));
    EXPECT_THAT(m_deaths, ElementsAre("b"));
}

// While a runs at priority 0, the negative priorities have already been walked and the positive
// ones are still to come. So late (1) runs in this pass and early (-1) waits for the next.
TEST_F(SchedulerTest, AnUpdateAddedDuringThePassRunsOnlyWhereTheWalkHasNotBeen)
{
    ProbeTarget* a = target("a");
    ProbeTarget* early = target("early");
    ProbeTarget* late = target("late");
    m_scheduler->scheduleUpdateForTarget(a, 0, false);
    bool once = true;
    a->onUpdate = [&] {
        if (!once)
            return;
        once = false;
        m_scheduler->scheduleUpdateForTarget(early, -1, false);
        m_scheduler->scheduleUpdateForTarget(late, 1, false);
    };

    pass();
    EXPECT_THAT(m_log, ElementsAre("a", "late"));
    pass();
    EXPECT_THAT(m_log, ElementsAre("early", "a", "late"));
}

TEST_F(SchedulerTest, ReschedulingASelectorOnlyChangesItsIntervalAndSaysSo)
{
    ProbeTarget* a = target("a");
    // A repeat count of 2 means two firings after the first, three in total.
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 1.0f, 2, 0.0f, false);

    ::testing::internal::CaptureStdout();
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0.5f, false);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("CCScheduler#scheduleSelector. Selector already scheduled. Updating interval from: 1.0000 to 0.5000\n"));

    // The repeat count of the first scheduling stays: three firings at the new interval.
    for (int i = 0; i < 10; ++i)
        pass(0.5f);
    // Ten passes arm the timer once and could fire it nine times. Three firings show that the
    // second call, which names no repeat count, did not make the timer endless.
    EXPECT_EQ(3u, a->received.size());
}

TEST_F(SchedulerTest, ATimerThatUnschedulesItselfFinishesAndTheNextTimerStillRuns)
{
    ProbeTarget* a = target("a");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tock), a, 0, false);
    a->onTick = [&] {
        // Removing the current timer shifts the ones behind it in the target's list. The walk must
        // allow for that or tock would be skipped, and the running timer must stay alive until
        // this callback returns.
        m_scheduler->unscheduleSelector(schedule_selector(ProbeTarget::tick), a);
        m_log.push_back("after unschedule");
    };

    pass();
    pass();
    EXPECT_THAT(m_log, ElementsAre("a.tick", "after unschedule", "a.tock"));
    pass();
    EXPECT_THAT(m_log, ElementsAre("a.tock"));
}

TEST_F(SchedulerTest, UnschedulingAllTimersOfTheRunningTargetStopsItsTurnAndFreesItsEntry)
{
    ProbeTarget* a = ownedTarget("a");
    ProbeTarget* b = target("b");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tock), a, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), b, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    a->onTick = [&] {
        // This drops a's last registration from inside its own callback. The "alive" entry shows
        // that a is kept until the callback returns, and the missing a.tock that its remaining
        // timers lose their turn.
        m_scheduler->unscheduleAllForTarget(a);
        m_log.push_back(m_deaths.empty() ? "alive" : "dead");
    };

    pass();
    pass();
    EXPECT_THAT(m_log, ElementsAre("a.tick", "alive", "b.tick"));
    EXPECT_THAT(m_deaths, ElementsAre("a"));
}

TEST_F(SchedulerTest, UnschedulingAllFromInsideATimerIsSafe)
{
    ProbeTarget* a = ownedTarget("a");
    ProbeTarget* b = ownedTarget("b");
    m_scheduler->scheduleUpdateForTarget(a, 3, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), b, 0, false);
    m_scheduler->scheduleScriptFunc(5, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    a->onTick = [&] { m_scheduler->unscheduleAll(); };

    pass();
    pass();
    EXPECT_THAT(m_log, ElementsAre("a", "a.tick"));
    EXPECT_TRUE(m_engine->scheduledHandlers().empty());
    // unscheduleAll releases b right away, but a is in the middle of its turn and is held until
    // that turn is over, so it dies second although it was scheduled first.
    EXPECT_THAT(m_deaths, ElementsAre("b", "a"));

    pass();
    EXPECT_TRUE(m_log.empty());
}

// Between the two calls in the hook, a has no timer left but still has its update, and its timer
// entry is the one being walked. unscheduleAll must still reach that update, or a would survive
// and keep running.
TEST_F(SchedulerTest, UnschedulingAllAfterATimerRemovedItsTargetsLastTimerAlsoRemovesItsUpdate)
{
    ProbeTarget* before = ownedTarget("before");
    ProbeTarget* a = ownedTarget("a");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), before, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    m_scheduler->scheduleUpdateForTarget(a, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    a->onTick = [&] {
        m_scheduler->unscheduleSelector(schedule_selector(ProbeTarget::tick), a);
        m_scheduler->unscheduleAll();
    };

    pass();
    pass();
    EXPECT_THAT(m_deaths, ElementsAre("before", "a"));
    pass();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SchedulerTest, ATargetDyingAfterItsTurnMayRemoveTheNextTargetsTimers)
{
    ProbeTarget* dying = ownedTarget("dying");
    ProbeTarget* next = ownedTarget("next");
    ProbeTarget* last = target("last");
    // A repeat count of 0 makes this a one-shot, so the timer ends with its first firing.
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), dying, 0, 0, 0.0f, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), next, 0, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), last, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    // The one-shot timer finishes, its entry goes after its turn and takes the
    // target with it; the dying target removes the entry the walk goes to next.
    dying->onDeath = [&] { m_scheduler->unscheduleAllForTarget(next); };

    pass();
    pass();
    // last.tick shows that the walk carries on past the removed entry; next.tick is missing
    // because its entry went before its turn came.
    EXPECT_THAT(m_log, ElementsAre("dying.tick", "last.tick"));
    EXPECT_THAT(m_deaths, ElementsAre("dying", "next"));
}

// The second pass fires a.tick, and the walk then still reaches both timers added by the hook and
// arms them. Had it missed them, the third pass would arm them instead and log just a.tick.
TEST_F(SchedulerTest, ATargetGettingItsFirstTimerDuringThePassRunsInThatPass)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    bool once = true;
    a->onTick = [&] {
        if (!once)
            return;
        once = false;
        m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tock), a, 0, false);
        m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), b, 0, false);
    };

    pass();
    pass(); // the new timers are armed in this pass
    pass();
    EXPECT_THAT(m_log, ElementsAre("a.tick", "a.tock", "b.tick"));
}

TEST_F(SchedulerTest, PausingATargetPausesItsTimersAndItsUpdate)
{
    ProbeTarget* a = target("a");
    // The update starts paused while the timer entry made by the next call does not, so the two
    // flags of the same target disagree.
    m_scheduler->scheduleUpdateForTarget(a, 0, true);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    // The timer entry's flag answers first.
    EXPECT_FALSE(m_scheduler->isTargetPaused(a));

    m_scheduler->pauseTarget(a);
    EXPECT_TRUE(m_scheduler->isTargetPaused(a));
    // Two passes are needed for the empty log to mean something, since a running timer would not
    // have fired on the first one either.
    pass();
    pass();
    EXPECT_TRUE(m_log.empty());

    // Also lifts the pause the update was registered with, which is why "a" appears in the log
    // below.
    m_scheduler->resumeTarget(a);
    pass(); // arms the timer, which never saw a pass
    pass();
    EXPECT_THAT(m_log, ElementsAre("a", "a.tick"));
    EXPECT_FALSE(m_scheduler->isTargetPaused(target("unknown")));
}

// With a minimum of 1, the updates at -1 and 0 stay and the one at 2 goes. zeroT goes in spite of
// its priority 0, because having a timer gets everything of that target removed. Script timers are
// removed too.
TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowUpdatesOfTargetsWithoutTimers)
{
    ProbeTarget* negative = target("neg");
    ProbeTarget* zero = target("zero");
    ProbeTarget* zeroWithTimer = target("zeroT");
    ProbeTarget* positive = target("pos");
    m_scheduler->scheduleUpdateForTarget(negative, -1, false);
    m_scheduler->scheduleUpdateForTarget(zero, 0, false);
    m_scheduler->scheduleUpdateForTarget(zeroWithTimer, 0, false);
    m_scheduler->scheduleUpdateForTarget(positive, 2, false);
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), zeroWithTimer, 0, false);
    m_scheduler->scheduleScriptFunc(9, 0, false);

    m_scheduler->unscheduleAllWithMinPriority(1);
    pass();
    pass();
    EXPECT_THAT(m_log, ElementsAre("neg", "zero"));
    EXPECT_TRUE(m_engine->scheduledHandlers().empty());
}

TEST_F(SchedulerTest, AFinishedTimerRemovesItselfFromItsOwnScheduler)
{
    ProbeTarget* a = target("a");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0.5f, 2, 0.0f, false);
    // One reference is the fixture's and one belongs to the target's timer entry, however many
    // timers that entry holds.
    EXPECT_EQ(2u, a->retainCount());

    for (int i = 0; i < 10; ++i)
        pass(0.5f);
    // The first pass arms the timer and the next three fire it; the remaining six find nothing to
    // run.
    EXPECT_EQ(3u, a->received.size());
    EXPECT_EQ(1u, a->retainCount()); // the entry went with its last timer
}

TEST_F(SchedulerTest, AFinishedTimerRescheduledFromItsCallbackKeepsTheNewTimer)
{
    ProbeTarget* a = target("a");
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, 0, 0.0f, false);
    bool once = true;
    a->onTick = [&] {
        if (!once)
            return;
        once = false;
        // The explicit removal matters: scheduling the same selector again would just change the
        // interval of the finishing one-shot. The one-shot must then end without taking the
        // replacement, registered under the same selector and target, away with it.
        m_scheduler->unscheduleSelector(schedule_selector(ProbeTarget::tick), a);
        m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    };

    for (int i = 0; i < 5; ++i)
        pass();
    // Fired once as a one-shot, then armed and fired by the endless replacement.
    EXPECT_EQ(4u, a->received.size());
}

TEST_F(SchedulerTest, ScriptTimersFireThroughTheEngineUntilTheirEntryIsUnscheduled)
{
    const unsigned int id = m_scheduler->scheduleScriptFunc(7, 0.25f, false);
    // Scheduled paused and never resumed, so the loop below expects handler 7 alone.
    m_scheduler->scheduleScriptFunc(8, 0, true);
    m_scheduler->unscheduleScriptEntry(123456); // never returned: nothing happens
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();

    std::vector<float> fired;
    for (int i = 0; i < 6; ++i) {
        pass(0.125f);
        for (const auto& call : m_engine->calls)
            if (call.name == "executeSchedule") {
                EXPECT_EQ(7, call.handler);
                EXPECT_EQ(nullptr, call.object);
                fired.push_back(call.dt);
            }
    }
    // Pass 1 arms the timer, then 0.125 + 0.125 reaches 0.25 on passes 3 and 5; pass 6 leaves half
    // an interval. The handler receives the accumulated time, not the delta of the pass. These
    // values are exact in binary, so no rounding shifts a firing.
    EXPECT_THAT(fired, ElementsAre(0.25f, 0.25f));

    m_scheduler->unscheduleScriptEntry(id);
    pass(0.125f);
    // pass() clears the recorded calls before it updates, so this removal was reported from inside
    // the pass and not by unscheduleScriptEntry itself.
    EXPECT_EQ(1u, m_engine->count("removeScriptHandler"));
    EXPECT_EQ(7, m_engine->calls.back().handler);
    // A full interval in one step, enough to fire the timer if it were still registered.
    pass(0.25f);
    EXPECT_TRUE(m_engine->scheduledHandlers().empty());
}

// Script timers run newest first, so handler 2 acts before handler 1 has its turn. Handler 1 is
// armed and due in the second pass, yet must not fire.
TEST_F(SchedulerTest, AScriptTimerUnschedulingAnOlderOneInThePassStopsItAtOnce)
{
    const unsigned int older = m_scheduler->scheduleScriptFunc(1, 0, false);
    m_scheduler->scheduleScriptFunc(2, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    m_engine->onSchedule[2] = [&] { m_scheduler->unscheduleScriptEntry(older); };

    pass();
    pass();
    EXPECT_THAT(m_engine->scheduledHandlers(), ElementsAre(2));
    EXPECT_EQ(1u, m_engine->count("removeScriptHandler"));
}

TEST_F(SchedulerTest, RemovingAllScriptTimersFromInsideOneIsClean)
{
    m_scheduler->scheduleScriptFunc(1, 0, false);
    m_scheduler->scheduleScriptFunc(2, 0, false);
    m_scheduler->scheduleScriptFunc(3, 0, false);
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    m_engine->onSchedule[2] = [&] { m_scheduler->unscheduleAllWithMinPriority(0); };

    pass();
    pass();
    // The order is 3, 2, 1: 3 has already fired, 2 removes them all while running, and 1 never
    // gets its turn. Each handler is removed once within this pass, including the one that was
    // running.
    EXPECT_THAT(m_engine->scheduledHandlers(), ElementsAre(3, 2));
    EXPECT_EQ(3u, m_engine->count("removeScriptHandler"));
    pass();
    EXPECT_TRUE(m_engine->calls.empty());
}

// Two targets at addresses 4 GiB apart agree in their low 32 bits.
TEST_F(SchedulerTest, TargetsSharingTheLow32BitsOfTheirAddressStayDistinct)
{
    const size_t page = 4096;
    // The shift needs a 64-bit size_t. The extra pages leave room for the second object, which
    // starts exactly 4 GiB after the first.
    const size_t span = (size_t(1) << 32) + 2 * page;
    // Reserves addresses without access or backing memory. Just the two pages opened below become
    // usable, so the test does not consume 4 GiB.
    void* region = mmap(NULL, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, region);
    char* low = static_cast<char*>(region);
    char* high = low + (size_t(1) << 32);
    ASSERT_EQ(0, mprotect(low, page, PROT_READ | PROT_WRITE));
    ASSERT_EQ(0, mprotect(high, page, PROT_READ | PROT_WRITE));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(low) & 0xFFFFFFFFu, reinterpret_cast<uintptr_t>(high) & 0xFFFFFFFFu);

    {
        // The fixture's reference keeps the count above 0, so these never delete themselves.
        ProbeTarget* a = new (low) ProbeTarget("a", &m_log);
        ProbeTarget* b = new (high) ProbeTarget("b", &m_log);
        m_scheduler->scheduleUpdateForTarget(a, 0, false);
        m_scheduler->scheduleUpdateForTarget(b, 0, false);
        m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
        m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), b, 0, false);
        // If targets were told apart by the low half of their address, this would pause a as well,
        // and its entries would be missing from the log below.
        m_scheduler->pauseTarget(b);

        pass();
        pass();
        EXPECT_THAT(m_log, ElementsAre("a", "a.tick"));

        m_scheduler->resumeTarget(b);
        m_scheduler->unscheduleAllForTarget(a);
        pass(); // arms b's timer, paused until now
        pass();
        EXPECT_THAT(m_log, ElementsAre("b", "b.tick"));

        CCActionManager* actions = new CCActionManager();
        CCAction* first = new CCFiniteTimeAction();
        CCAction* second = new CCFiniteTimeAction();
        actions->addAction(first, a->asNode(), false);
        actions->addAction(second, b->asNode(), false);
        // The same check for the action manager: removing by a's address must leave b's action in
        // place.
        actions->removeAllActionsFromTarget(a);
        EXPECT_EQ(0u, actions->numberOfRunningActionsInTarget(a));
        EXPECT_EQ(1u, actions->numberOfRunningActionsInTarget(b));
        actions->release();
        first->release();
        second->release();

        m_scheduler->unscheduleAll();
        // Both counts must be back to 1 before the destructors run. The memory is unmapped before
        // TearDown releases the scheduler, so neither the scheduler nor the action manager may
        // still refer to these objects.
        EXPECT_EQ(1u, a->retainCount());
        EXPECT_EQ(1u, b->retainCount());
        // Objects built with placement new are destroyed by calling the destructor; deleting them
        // would hand mapped memory to the heap. It has to happen before munmap.
        a->~ProbeTarget();
        b->~ProbeTarget();
    }
    munmap(region, span);
}

TEST_F(SchedulerTest, MissingSelectorOrTargetAndAMismatchedPauseAreMisuse)
{
    ProbeTarget* a = target("a");
    EXPECT_MISUSE(m_scheduler->scheduleSelector(NULL, a, 0, false), "Argument selector must be non-NULL");
    EXPECT_MISUSE(m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), NULL, 0, false),
                  "Argument target must be non-NULL");
    EXPECT_MISUSE(m_scheduler->isTargetPaused(NULL), "target must be non nil");

    // Creates an unpaused timer entry for a, which the paused scheduling of tock then contradicts.
    // EXPECT_DEATH runs that statement in a child process and matches its stderr, hence the
    // rerouted output; the scheduler in this process stays as it was.
    m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), a, 0, false);
    // An empty message logs nothing before the process stops.
    EXPECT_DEATH(
        {
            fennec_test::routeStdoutToStderr();
            m_scheduler->scheduleSelector(schedule_selector(ProbeTarget::tock), a, 0, true);
        },
        ::testing::Not(HasSubstr("Assert failed")));
    // The assertion text contains NULL as GCC and Clang expand it, so this expectation depends on
    // the compiler.
    EXPECT_DEATH(m_scheduler->pauseTarget(NULL), "pTarget != __null");

    // Removals of what was never scheduled are not errors.
    m_scheduler->unscheduleSelector(NULL, a);
    // Unlike the call above, this names a valid selector, but on a target the scheduler has never
    // seen.
    m_scheduler->unscheduleSelector(schedule_selector(ProbeTarget::tock), target("b"));
    m_scheduler->unscheduleUpdateForTarget(NULL);
    m_scheduler->unscheduleAllForTarget(NULL);
}

} // namespace
