// The action manager: stepping order, pause and resume, lookups and removals,
// also from inside an action's own step or stop.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "support/MisuseCheck.h"
#include "support/ProbeTarget.h"

using namespace fennec;
using fennec_test::ProbeTarget;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Steps an action manager by hand and checks the exact order in which actions step, stop and die.
// run() hands an action over to the manager, so a name in m_deaths means that the manager has let
// go of it, and pass() plays one update into a fresh m_log. The hooks onStep and onStop let a test
// change the manager while it is looping over its targets, where order and lifetime are easiest to
// break. Actions write to the logs through raw pointers, so the fixture that owns both logs has to
// outlive them.
typedef std::vector<std::string> Log;

// Logs "<name>" per step and "<name>.stop" on stop; done after a number of steps.
class ProbeAction : public CCFiniteTimeAction
{
public:
    ProbeAction(std::string name, Log* log, Log* deaths, int stepsUntilDone = -1)
        : m_name(std::move(name)), m_log(log), m_deaths(deaths), m_stepsUntilDone(stepsUntilDone)
    {
    }
    ~ProbeAction() override { m_deaths->push_back(m_name); }

    void step(float) override
    {
        // Counted before the hook runs and before isDone() is asked, so an action made with 1 is
        // done right after its first step.
        ++m_steps;
        m_log->push_back(m_name);
        if (onStep)
            onStep();
    }
    // A negative limit, the default, means the action goes on until it is removed.
    bool isDone() override { return m_stepsUntilDone >= 0 && m_steps >= m_stepsUntilDone; }
    void stop() override
    {
        m_log->push_back(m_name + ".stop");
        CCAction::stop();
        if (onStop)
            onStop();
    }

    int steps() const { return m_steps; }

    std::function<void()> onStep;
    std::function<void()> onStop;

private:
    std::string m_name;
    Log* m_log;
    Log* m_deaths;
    int m_stepsUntilDone;
    int m_steps = 0;
};

class ActionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCPoolManager::sharedPoolManager()->push();
        m_manager = new CCActionManager();
    }

    void TearDown() override
    {
        // The manager goes first, while the targets its entries hold and the logs its actions
        // write to still exist; the pool goes last.
        CC_SAFE_RELEASE(m_manager);
        for (ProbeTarget* target : m_targets)
            target->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    ProbeTarget* target(const std::string& name)
    {
        ProbeTarget* target = new ProbeTarget(name, nullptr);
        m_targets.push_back(target);
        return target;
    }

    // The manager holds the only reference to the action it is given here.
    ProbeAction* run(const std::string& name, ProbeTarget* target, int stepsUntilDone = -1, bool paused = false)
    {
        ProbeAction* action = new ProbeAction(name, &m_log, &m_deaths, stepsUntilDone);
        m_manager->addAction(action, target->asNode(), paused);
        action->release();
        // A borrowed pointer: it dangles once the action finishes or is removed, unless the test
        // holds a reference of its own.
        return action;
    }

    void pass()
    {
        m_log.clear();
        m_manager->update(1.0f / 60);
    }

    CCActionManager* m_manager = nullptr;
    std::vector<ProbeTarget*> m_targets;
    Log m_log;
    Log m_deaths;
};

TEST_F(ActionManagerTest, ActionsStepTargetByTargetInOrderOfTheirFirstAction)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeAction* a1 = run("a1", a, 1);
    run("b1", b);
    run("a2", a);
    EXPECT_EQ(a->asNode(), a1->getTarget());
    EXPECT_EQ(2u, m_manager->numberOfRunningActionsInTarget(a));

    // a2 steps before b1 although it was added later, because it joined the entry that a1 opened
    // for its target.
    pass();
    EXPECT_THAT(m_log, ElementsAre("a1", "a1.stop", "a2", "b1"));
    EXPECT_THAT(m_deaths, ElementsAre("a1"));

    // A target that lost every action and gets a new one moves to the end.
    m_manager->removeAllActionsFromTarget(a);
    run("a3", a);
    pass();
    EXPECT_THAT(m_log, ElementsAre("b1", "a3"));
}

TEST_F(ActionManagerTest, AnActionRemovingItselfFinishesItsStepAndTheNextActionStillSteps)
{
    ProbeTarget* a = target("a");
    ProbeAction* self = run("self", a);
    run("next", a);
    // The removal drops the manager's reference in the middle of the step, yet the object must
    // survive until step() returns; the probe records which it was.
    self->onStep = [&] {
        m_manager->removeAction(self);
        m_log.push_back(m_deaths.empty() ? "alive" : "dead");
    };

    pass();
    // There is no self.stop here: removing an action does not stop it, and the gap it leaves must
    // not make the loop skip the next one.
    EXPECT_THAT(m_log, ElementsAre("self", "alive", "next"));
    EXPECT_THAT(m_deaths, ElementsAre("self"));
    EXPECT_EQ(1u, m_manager->numberOfRunningActionsInTarget(a));
}

TEST_F(ActionManagerTest, RemovingAllActionsOfTheSteppedTargetFromAStepIsSafe)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeAction* first = run("first", a);
    run("second", a);
    run("b1", b);
    first->onStep = [&] { m_manager->removeAllActionsFromTarget(a); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("first", "b1"));
    // second goes at once inside the removal, first not until its own step has returned.
    EXPECT_THAT(m_deaths, ElementsAre("second", "first"));
    EXPECT_EQ(1u, a->retainCount()); // the entry went after its turn
}

TEST_F(ActionManagerTest, RemovingEverythingFromAStepIsSafe)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeAction* first = run("first", a);
    run("b1", b);
    first->onStep = [&] { m_manager->removeAllActions(); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("first"));
    EXPECT_THAT(m_deaths, ElementsAre("b1", "first"));
    EXPECT_EQ(1u, a->retainCount());
    EXPECT_EQ(1u, b->retainCount());
}

TEST_F(ActionManagerTest, ATargetDyingAfterItsTurnMayRemoveTheNextTargetsActions)
{
    // Made without target(), which would keep a reference until TearDown and so prevent the death
    // in mid-pass.
    ProbeTarget* dying = new ProbeTarget("dying", nullptr, &m_deaths);
    ProbeTarget* next = target("next");
    ProbeTarget* last = target("last");
    run("once", dying, 1);
    dying->release(); // only its entry holds it now
    run("n1", next);
    run("l1", last);

    dying->onDeath = [&] { m_manager->removeAllActionsFromTarget(next); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("once", "once.stop", "l1"));
    // The single step ends once, the empty entry releases the target, and its death removes n1
    // before the loop reaches it. The loop therefore has to look up the following entry after that
    // release, not before.
    EXPECT_THAT(m_deaths, ElementsAre("once", "dying", "n1"));
    EXPECT_EQ(1u, next->retainCount());
}

TEST_F(ActionManagerTest, AnActionWhoseStopRemovesItIsReleasedOnce)
{
    ProbeTarget* a = target("a");
    ProbeAction* done = run("done", a, 1);
    // The stop hook takes away the very action that the manager is about to remove as done, so
    // that later removal has to find nothing left to release.
    done->onStop = [&] { m_manager->removeAllActionsFromTarget(a); };

    pass();
    EXPECT_THAT(m_log, ElementsAre("done", "done.stop"));
    EXPECT_THAT(m_deaths, ElementsAre("done"));
    EXPECT_EQ(0u, m_manager->numberOfRunningActionsInTarget(a));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunInTheSamePass)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeAction* first = run("first", a);
    bool once = true;
    first->onStep = [&] {
        if (!once)
            return;
        once = false;
        run("added", a);
        run("newTarget", b);
    };

    pass();
    // The loop has to read its lengths afresh: added joins the entry being stepped and newTarget
    // opens an entry behind it, both within this update.
    EXPECT_THAT(m_log, ElementsAre("first", "added", "newTarget"));
}

TEST_F(ActionManagerTest, RemoveByTagTakesOnlyTheFirstMatch)
{
    ProbeTarget* a = target("a");
    run("one", a)->setTag(7);
    run("two", a)->setTag(7);

    m_manager->removeActionByTag(7, a);
    EXPECT_THAT(m_deaths, ElementsAre("one"));
    ASSERT_NE(nullptr, m_manager->getActionByTag(7, a));
    EXPECT_EQ(a->asNode(), m_manager->getActionByTag(7, a)->getOriginalTarget());
}

TEST_F(ActionManagerTest, GetActionByTagLogsOnlyForATargetWithActions)
{
    ProbeTarget* a = target("a");
    run("one", a)->setTag(1);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, m_manager->getActionByTag(3, a));
    EXPECT_EQ(nullptr, m_manager->getActionByTag(3, target("never")));
    // Two lookups, one line: a target without an entry is answered silently.
    EXPECT_EQ("Fennec: fennec : getActionByTag(tag = 3): Action not found\n", ::testing::internal::GetCapturedStdout());
}

TEST_F(ActionManagerTest, RemovingAnActionWhoseTargetHasNoActionsOnlyLogs)
{
    ProbeAction* loose = new ProbeAction("loose", &m_log, &m_deaths);
    ::testing::internal::CaptureStdout();
    m_manager->removeAction(loose);
    m_manager->removeAction(NULL);
    // The single line comes from the loose action; the call with NULL returns without a word.
    EXPECT_EQ("Fennec: fennec: removeAction: Target not found\n", ::testing::internal::GetCapturedStdout());
    loose->release();
}

TEST_F(ActionManagerTest, PausedTargetsKeepTheirActionsWithoutStepping)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeTarget* pausedBefore = target("p");
    ProbeAction* a1 = run("a1", a);
    run("b1", b);
    run("p1", pausedBefore, -1, true);

    m_manager->pauseTarget(a);
    run("a2", a, -1, false); // an existing entry keeps its own flag
    pass();
    EXPECT_THAT(m_log, ElementsAre("b1"));
    EXPECT_EQ(0, a1->steps());

    CCSet* paused = m_manager->pauseAllRunningActions();
    // Just the targets this call paused are returned: a and pausedBefore were paused already,
    // which leaves b.
    EXPECT_EQ(1, paused->count());
    EXPECT_TRUE(paused->containsObject(b));
    pass();
    EXPECT_THAT(m_log, IsEmpty());

    // Resuming the set wakes b alone, so a needs its own call, and p1 stays out of the log because
    // nothing resumes it.
    m_manager->resumeTargets(paused);
    m_manager->resumeTarget(a);
    pass();
    EXPECT_THAT(m_log, ElementsAre("a1", "a2", "b1"));
}

TEST_F(ActionManagerTest, MisuseIsCaught)
{
    ProbeTarget* a = target("a");
    ProbeTarget* b = target("b");
    ProbeAction* action = run("x", a);

    // Checks with empty messages log nothing; the platform assertion names the check.
    EXPECT_DEATH(m_manager->addAction(action, a->asNode(), false), "ccArrayContainsObject");
    // A death check runs in a child process, so the manager here is unchanged by it. The text
    // holds __null because the assertion prints its condition after NULL has been expanded.
    EXPECT_DEATH(m_manager->addAction(NULL, a->asNode(), false), "pAction != __null");
    EXPECT_DEATH(m_manager->addAction(action, NULL, false), "pTarget != __null");
    EXPECT_DEATH(m_manager->removeActionByTag(kCCActionTagInvalid, a), "kCCActionTagInvalid");
    EXPECT_DEATH(m_manager->getActionByTag(kCCActionTagInvalid, a), "kCCActionTagInvalid");
    EXPECT_MISUSE(m_manager->addAction(action, b->asNode(), false),
                  "CCActionManager::addAction: the action already runs on another target, run a copy");

    // Once removed from its first target, an action may run on another.
    m_manager->removeAllActionsFromTarget(a);
    // The test keeps its own reference to this one, since removeAction() gives up the manager's
    // and the action has to live on to be added again.
    ProbeAction* again = new ProbeAction("again", &m_log, &m_deaths);
    m_manager->addAction(again, a->asNode(), false);
    m_manager->removeAction(again);
    m_manager->addAction(again, b->asNode(), false);
    EXPECT_EQ(b->asNode(), again->getOriginalTarget());
    again->release();
}

} // namespace
