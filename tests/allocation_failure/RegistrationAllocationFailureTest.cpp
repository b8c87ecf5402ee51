// Registrations whose memory runs out: with its first, second, ... allocation refused, each
// registration of the scheduler, the action manager, the touch and keypad dispatchers and the
// notification centre either throws std::bad_alloc and leaves everything as it was, or
// completes; either way undoing the registrations ends and frees what they held.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "allocation_failure/FailingAllocator.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "lua/LuaEngineFixture.h"
#include "support/CCNotificationCenter.h"
#include "support/ProbeTarget.h"
#include "support/RecordingScriptEngine.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/TouchRecorder.h"

using namespace fennec;
using fennec_test::FailingAllocation;
using fennec_test::ProbeTarget;
using fennec_test::TouchRecorder;

namespace {

// Repeats one registration, refusing a later allocation each time, and compares the outcome with
// two reference runs. A registry for each engine service holds objects already registered and a
// new one to add; its work turns the state into a log of callbacks and reference counts. The order
// is fixed: build the registry, register or not, work, end, destroy. Factories supply the
// parameterised test with a fresh registry for each round. The last test does the same from a Lua
// script, against the director's own scheduler.
typedef std::vector<std::string> Log;

// Putting the count into the log text lets one comparison of logs catch a leaked or lost reference
// along with a wrong callback.
std::string held(const char* name, const CCObject* object)
{
    return std::string(name) + " held " + std::to_string(object->retainCount());
}

// A registry with registrations in place, and one registration to make. The test makes a fresh
// one for every allocation it refuses.
class Registry
{
public:
    // Runs before the derived members are built, so whatever is autoreleased from then on lands in
    // this pool, which end() pops.
    Registry() { CCPoolManager::sharedPoolManager()->push(); }
    virtual ~Registry() = default;

    // The registration under test.
    virtual void registerNew() = 0;
    // What the registrations do: a frame's worth of work, and the references held on the
    // objects registered.
    virtual Log work() = 0;
    // Undoes every registration and drops the registry: true when nothing registered is held
    // any more (each object keeps only the test's own reference).
    bool end()
    {
        // The pool goes after the undoing and before the counting: an object still waiting in it
        // would hold references that look like a leak.
        undoAll();
        CCPoolManager::sharedPoolManager()->pop();
        return nothingHeld();
    }

protected:
    virtual void undoAll() = 0;
    virtual bool nothingHeld() = 0;

    // Being in the base, the log exists before the derived objects that keep its address, and
    // outlives them.
    Log m_log;
    fennec_test::ScopedRecordingEngine m_engine;
};

// Updates, selector timers and script timers.
class SchedulerRegistry : public Registry
{
public:
    // The update kinds use priorities 0, -5 and 5 against the existing -1, 0 and 1, so the new
    // entry lands beside an equal, before the lowest or after the highest.
    enum What { kUpdateAtZero, kUpdateFirst, kUpdateLast, kSelector, kScriptFunction };
    // The script timer already in place uses 76, which lets nothingHeld() tell the new handler's
    // return from that one's.
    static const int kHandler = 77;

    // An empty registry makes the new registration the first of its kind, so it also has to set up
    // what earlier registrations would have left behind.
    SchedulerRegistry(What what, bool empty) : m_what(what)
    {
        if (empty)
            return;
        m_pScheduler->scheduleUpdateForTarget(&m_a, -1, false);
        m_pScheduler->scheduleUpdateForTarget(&m_b, 1, false);
        m_pScheduler->scheduleUpdateForTarget(&m_c, 0, false);
        m_pScheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), &m_a, 0.0f, false);
        m_pScheduler->scheduleScriptFunc(kHandler - 1, 0.0f, false);
    }

    void registerNew() override
    {
        // Set before the call, because the handler must come back to the engine even when the call
        // throws.
        m_bAttempted = true;
        switch (m_what) {
        case kUpdateAtZero: m_pScheduler->scheduleUpdateForTarget(&m_new, 0, false); break;
        case kUpdateFirst: m_pScheduler->scheduleUpdateForTarget(&m_new, -5, false); break;
        case kUpdateLast: m_pScheduler->scheduleUpdateForTarget(&m_new, 5, false); break;
        case kSelector:
            m_pScheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), &m_new, 0.0f, false);
            break;
        case kScriptFunction: m_pScheduler->scheduleScriptFunc(kHandler, 0.0f, false); break;
        }
    }

    Log work() override
    {
        // A timer's first tick only arms it.
        m_pScheduler->update(0.5f);
        // Timers registered in this registry have an interval of 0, so this second update makes
        // them fire.
        m_pScheduler->update(0.5f);
        // The recording engine keeps script calls in its own list; they are copied into the log so
        // that the comparison sees them too.
        for (const fennec_test::ScriptCall& call : m_engine->calls)
            if (call.name == "executeSchedule")
                m_log.push_back("script " + std::to_string(call.handler));
        m_log.push_back(held("a", &m_a));
        m_log.push_back(held("new", &m_new));
        return m_log;
    }

protected:
    void undoAll() override
    {
        m_pScheduler->unscheduleAll();
        m_pScheduler->release();
    }

    bool nothingHeld() override
    {
        // The scheduler owns a script timer's handler from the call on: it goes back to the
        // engine once, whether the timer was made or not.
        size_t handedBack = 0;
        // Each comparison adds 0 or 1, so the sum is the number of times handler 77 was handed
        // back. More than one would be as wrong as none.
        for (const fennec_test::ScriptCall& call : m_engine->calls)
            handedBack += call.name == "removeScriptHandler" && call.handler == kHandler;
        // One return is expected only if a script registration was tried; the reference run
        // without registerNew() expects none. A count of 1 is the reference each target was
        // created with.
        return handedBack == (m_what == kScriptFunction && m_bAttempted ? 1u : 0u) && m_a.retainCount() == 1 &&
               m_b.retainCount() == 1 && m_c.retainCount() == 1 && m_new.retainCount() == 1;
    }

private:
    What m_what;
    bool m_bAttempted = false;
    CCScheduler* m_pScheduler = new CCScheduler();
    // The targets are members, so the reference they start with is not released here: the
    // scheduler's releases should bring the count back to 1, not to 0.
    ProbeTarget m_a{"a", &m_log};
    ProbeTarget m_b{"b", &m_log};
    ProbeTarget m_c{"c", &m_log};
    ProbeTarget m_new{"new", &m_log};
};

// An action that says when it steps.
class LoggingAction : public CCAction
{
public:
    LoggingAction(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    void step(float) override { m_log->push_back(m_name + " steps"); }
    // Never done, so the action stays with the manager until it is removed, and each update logs a
    // step.
    bool isDone() override { return false; }

protected:
    std::string m_name;
    Log* m_log;
};

// Allocates as it starts, as the grid actions do when they make their grid.
class AllocatingAction : public LoggingAction
{
public:
    using LoggingAction::LoggingAction;
    // The base start comes first, so a refusal of the grid's memory strikes when the action
    // already has its target. That is the late failure the manager has to undo.
    void startWithTarget(CCNode* pTarget) override
    {
        LoggingAction::startWithTarget(pTarget);
        m_grid.assign(64, 0.0f);
    }

private:
    std::vector<float> m_grid;
};

class ActionRegistry : public Registry
{
public:
    enum What { kAction, kActionWhoseStartAllocates };

    ActionRegistry(What what, bool empty)
    {
        // Made here and not in registerNew(), so the allocations of the action itself happen
        // before the arming and are not among those refused.
        m_pAction = what == kActionWhoseStartAllocates ? new AllocatingAction("new action", &m_log)
                                                        : new LoggingAction("new action", &m_log);
        if (!empty)
            m_pManager->addAction(m_pKnownAction, m_a.asNode(), false);
    }

    void registerNew() override
    {
        m_pManager->addAction(m_pAction, m_new.asNode(), false);
    }

    Log work() override
    {
        // One update is enough: an action that was added logs its step at once, and one whose
        // adding failed must stay silent.
        m_pManager->update(0.5f);
        m_log.push_back(held("a", &m_a));
        m_log.push_back(held("new", &m_new));
        m_log.push_back(held("new action", m_pAction));
        return m_log;
    }

protected:
    void undoAll() override
    {
        m_pManager->removeAllActions();
        m_pManager->release();
    }

    bool nothingHeld() override
    {
        // The counts are read before the releases below, which give up the test's own references
        // and free the actions. This makes the method good for a single call.
        const bool none = m_a.retainCount() == 1 && m_new.retainCount() == 1 && m_pAction->retainCount() == 1 &&
                          m_pKnownAction->retainCount() == 1;
        m_pAction->release();
        m_pKnownAction->release();
        return none;
    }

private:
    CCActionManager* m_pManager = new CCActionManager();
    ProbeTarget m_a{"a", &m_log};
    ProbeTarget m_new{"new", &m_log};
    // Created even for an empty registry, where it is never added; its count is then 1 from start
    // to end and the same check holds.
    CCAction* m_pKnownAction = new LoggingAction("a's action", &m_log);
    CCAction* m_pAction = nullptr;
};

class TouchRegistry : public Registry
{
public:
    // One delegate of each kind is in place at priority 0. The new one goes in at -1 if targeted,
    // ahead of the first, or at 1 if standard, behind the second.
    explicit TouchRegistry(bool targeted) : m_bTargeted(targeted)
    {
        m_pDispatcher->init();
        m_pDispatcher->addTargetedDelegate(&m_a, 0, false);
        m_pDispatcher->addStandardDelegate(&m_b, 0);
    }

    void registerNew() override
    {
        if (m_bTargeted)
            m_pDispatcher->addTargetedDelegate(&m_new, -1, false);
        else
            m_pDispatcher->addStandardDelegate(&m_new, 1);
    }

    Log work() override
    {
        // The set takes its own reference to the touch, so both are released after the dispatch.
        // The touch both begins and ends here, leaving none in progress when the delegates are
        // removed.
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, 5.0f, 5.0f);
        CCSet* touches = new CCSet();
        touches->addObject(touch);
        m_pDispatcher->touchesBegan(touches, NULL);
        m_pDispatcher->touchesEnded(touches, NULL);
        touches->release();
        touch->release();
        m_log.push_back(held("a", &m_a));
        m_log.push_back(held("new", &m_new));
        return m_log;
    }

protected:
    void undoAll() override
    {
        m_pDispatcher->removeAllDelegates();
        m_pDispatcher->release();
    }

    bool nothingHeld() override
    {
        return m_a.retainCount() == 1 && m_b.retainCount() == 1 && m_new.retainCount() == 1;
    }

private:
    bool m_bTargeted;
    CCTouchDispatcher* m_pDispatcher = new CCTouchDispatcher();
    TouchRecorder m_a{"a", &m_log};
    TouchRecorder m_b{"b", &m_log};
    TouchRecorder m_new{"new", &m_log};
};

// Serves the notification and the keypad registries alike: heard() is the observer's callback and
// keyBackClicked() the delegate's.
class Listener : public CCObject, public CCKeypadDelegate
{
public:
    Listener(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    void heard(CCObject*) { m_log->push_back(m_name + " heard"); }
    void keyBackClicked() override { m_log->push_back(m_name + " back"); }

private:
    std::string m_name;
    Log* m_log;
};

class NotificationRegistry : public Registry
{
public:
    explicit NotificationRegistry(bool scripted) : m_bScripted(scripted)
    {
        // The new observer listens to the same name, so one post reaches both and shows whether
        // the old one survived a failure.
        m_pCenter->addObserver(&m_a, callfuncO_selector(Listener::heard), "ping", NULL);
    }

    void registerNew() override
    {
        if (m_bScripted)
            m_pCenter->registerScriptObserver(&m_new, 9, "ping");
        else
            m_pCenter->addObserver(&m_new, callfuncO_selector(Listener::heard), "ping", NULL);
    }

    Log work() override
    {
        m_pCenter->postNotification("ping");
        // A script observer is called through the engine and writes nothing to the log itself, so
        // the number of recorded calls stands in for it.
        m_log.push_back("script observers told " + std::to_string(m_engine->count("executeNotificationEvent")));
        m_log.push_back(m_pCenter->observerExisted(&m_new, "ping") ? "new observes" : "new does not observe");
        return m_log;
    }

protected:
    void undoAll() override
    {
        m_pCenter->removeAllObservers(&m_a);
        // Also runs when the new listener was never added or its adding threw, so removing an
        // unknown observer has to be harmless.
        m_pCenter->removeAllObservers(&m_new);
        m_pCenter->release();
    }

    bool nothingHeld() override { return m_a.retainCount() == 1 && m_new.retainCount() == 1; }

private:
    bool m_bScripted;
    CCNotificationCenter* m_pCenter = new CCNotificationCenter();
    Listener m_a{"a", &m_log};
    Listener m_new{"new", &m_log};
};

class KeypadRegistry : public Registry
{
public:
    KeypadRegistry() { m_pDispatcher->addDelegate(&m_a); }

    void registerNew() override { m_pDispatcher->addDelegate(&m_new); }

    Log work() override
    {
        // Each registered listener logs the key, so a failed adding shows as a missing line for
        // the new one with the first one's still there.
        m_pDispatcher->dispatchKeypadMSG(kTypeBackClicked);
        m_log.push_back(held("a", &m_a));
        m_log.push_back(held("new", &m_new));
        return m_log;
    }

protected:
    void undoAll() override
    {
        m_pDispatcher->removeDelegate(&m_a);
        // As with the observers, the new delegate may not be registered at this point.
        m_pDispatcher->removeDelegate(&m_new);
        m_pDispatcher->release();
    }

    bool nothingHeld() override { return m_a.retainCount() == 1 && m_new.retainCount() == 1; }

private:
    CCKeypadDispatcher* m_pDispatcher = new CCKeypadDispatcher();
    Listener m_a{"a", &m_log};
    Listener m_new{"new", &m_log};
};

struct Registration
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Returns a new registry that the caller owns; the test puts it into a unique_ptr at once.
    std::function<Registry*()> make;
};

// GoogleTest finds this by its name and the argument's type, and prints the registration's name in
// messages instead of the object's bytes.
void PrintTo(const Registration& registration, std::ostream* out)
{
    *out << registration.name;
}

class RegistrationAllocationFailureTest : public ::testing::TestWithParam<Registration>
{
};

TEST_P(RegistrationAllocationFailureTest, ThrowsLeavingAllAsItWasOrCompletes)
{
    const Registration& registration = GetParam();
    Log without;
    Log with;
    {
        // The first reference: the same registry with the registration never made. A round that
        // throws has to produce exactly this log.
        std::unique_ptr<Registry> registry(registration.make());
        without = registry->work();
        ASSERT_TRUE(registry->end());
    }
    {
        std::unique_ptr<Registry> registry(registration.make());
        registry->registerNew();
        with = registry->work();
        ASSERT_TRUE(registry->end());
    }
    // If the two logs were equal, the comparisons below could not tell a completed registration
    // from a failed one.
    ASSERT_NE(with, without) << "the registration does nothing one can see";

    long refusals = 0;
    for (long index = 0;; ++index) {
        // The loop has no end of its own, so this bound stops it should each further index keep
        // meeting an allocation.
        ASSERT_LT(index, 50) << "the registration never stops allocating";
        SCOPED_TRACE("allocation " + std::to_string(index) + " refused");
        // Built before the arming, so index 0 is the first allocation of registerNew() and not one
        // of the set-up.
        std::unique_ptr<Registry> registry(registration.make());
        bool threw = false;
        bool refused = false;
        {
            // The block disarms before the assertions and work(), whose own allocations must be
            // neither counted nor refused.
            FailingAllocation failing(index);
            try {
                registry->registerNew();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            refused = failing.failed();
        }
        // Asserted, not expected: a half-made registration may keep the undoing from ending.
        // None of these registrations can do without the memory it asked for.
        ASSERT_EQ(threw, refused);
        ASSERT_EQ(registry->work(), threw ? without : with);
        ASSERT_TRUE(registry->end());
        // The index has passed the last allocation and the registration completed. One that
        // allocates three times is refused at 0, 1 and 2 and ends the loop at 3, with three
        // refusals.
        if (!refused)
            break;
        ++refusals;
    }
    EXPECT_GT(refusals, 0) << "the registration allocates nothing";
}

// Names beginning with First pass true for empty; the function at the end turns each name into the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Registrations, RegistrationAllocationFailureTest,
    ::testing::Values(
        Registration{"UpdateAtPriorityZero",
                     [] { return new SchedulerRegistry(SchedulerRegistry::kUpdateAtZero, false); }},
        Registration{"UpdateAtANegativePriority",
                     [] { return new SchedulerRegistry(SchedulerRegistry::kUpdateFirst, false); }},
        Registration{"UpdateAtAPositivePriority",
                     [] { return new SchedulerRegistry(SchedulerRegistry::kUpdateLast, false); }},
        Registration{"FirstUpdate", [] { return new SchedulerRegistry(SchedulerRegistry::kUpdateAtZero, true); }},
        Registration{"Selector", [] { return new SchedulerRegistry(SchedulerRegistry::kSelector, false); }},
        Registration{"FirstSelector", [] { return new SchedulerRegistry(SchedulerRegistry::kSelector, true); }},
        Registration{"ScriptFunction", [] { return new SchedulerRegistry(SchedulerRegistry::kScriptFunction, false); }},
        Registration{"FirstScriptFunction",
                     [] { return new SchedulerRegistry(SchedulerRegistry::kScriptFunction, true); }},
        Registration{"Action", [] { return new ActionRegistry(ActionRegistry::kAction, false); }},
        Registration{"FirstAction", [] { return new ActionRegistry(ActionRegistry::kAction, true); }},
        Registration{"ActionWhoseStartAllocates",
                     [] { return new ActionRegistry(ActionRegistry::kActionWhoseStartAllocates, false); }},
        Registration{"TargetedTouchDelegate", [] { return new TouchRegistry(true); }},
        Registration{"StandardTouchDelegate", [] { return new TouchRegistry(false); }},
        Registration{"NotificationObserver", [] { return new NotificationRegistry(false); }},
        Registration{"ScriptNotificationObserver", [] { return new NotificationRegistry(true); }},
        Registration{"KeypadDelegate", [] { return new KeypadRegistry(); }}),
    [](const ::testing::TestParamInfo<Registration>& info) { return std::string(info.param.name); });

// The script's way in: the update a script schedules on a node, with the real engine and the
// director's own scheduler, whose end must still come.
class ScriptScheduleAllocationFailureTest : public fennec_test::LuaEngineFixture
{
};

int failAllocationFromLua(lua_State* L)
{
    fennec_test::failAllocation(static_cast<long>(luaL_checkinteger(L, 1)));
    return 0;
}

int stopFailingAllocationsFromLua(lua_State* L)
{
    // Lua gets the flag as its one result, which the script uses to decide whether to go on.
    lua_pushboolean(L, fennec_test::stopFailingAllocations());
    return 1;
}

TEST_F(ScriptScheduleAllocationFailureTest, TheScriptGetsTheErrorAndTheDirectorStillEnds)
{
    lua_register(L, "failAllocation", failAllocationFromLua);
    lua_register(L, "stopFailingAllocations", stopFailingAllocationsFromLua);
    // The script arms just before the protected call and disarms right after it, so its
    // bookkeeping runs unarmed. The loop ends at the first index no allocation reached, after
    // asserting that the call succeeded; only the last node is then scheduled. The nodes table
    // keeps them all for the clean-up.
    ASSERT_EQ(runLua(R"(
        updates, errors, nodes = 0, {}, {}
        for index = 0, 49 do
            local node = CCNode:create()
            nodes[#nodes + 1] = node
            node:onEnter()
            failAllocation(index)
            local ok, err = pcall(node.scheduleUpdateWithPriorityLua, node, function() updates = updates + 1 end, 0)
            if not stopFailingAllocations() then
                assert(ok, err)
                break
            end
            errors[#errors + 1] = tostring(err)
        end
        failures = #errors
        distinctErrors = {}
        for _, err in ipairs(errors) do distinctErrors[err] = true end
    )"),
              "");
    // The node's extras, the update's list entry and its hash entry at least.
    EXPECT_GE(globalNumber("failures"), 3);
    EXPECT_EQ(eval("next(distinctErrors)"), "std::bad_alloc");
    // Asking for the key after the first yields nil, so the set holds one entry: the failures all
    // gave the same message.
    EXPECT_EQ(eval("next(distinctErrors, 'std::bad_alloc')"), "nil");

    // Only the node whose scheduling went through is updated.
    CCDirector* director = CCDirector::sharedDirector();
    director->getScheduler()->update(0.1f);
    ASSERT_EQ(globalNumber("updates"), 1);

    // Unschedules the nodes whose scheduling failed as well, then drops the script's references
    // before the director goes.
    ASSERT_EQ(runLua("for _, node in ipairs(nodes) do node:unscheduleUpdate() node:onExit() end nodes = nil"), "");
    // end() only requests the end; the next pass of the main loop carries it out.
    director->end();
    director->mainLoop();
    EXPECT_FALSE(CCDirector::hasSharedDirector());
}

} // namespace
