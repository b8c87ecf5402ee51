// The node lifecycle: event order to scripts for a parent and child entering and leaving
// a running scene, the conditions on each script event, and registrations made on a
// detached node waiting for its enter.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base_nodes/CCNode.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "support/component/CCComponent.h"

using namespace fennec;
using fennec_test::RecordingAction;
using fennec_test::RecordingNode;
using fennec_test::RecordingScene;

namespace {

// Drives nodes through enter, exit, cleanup and scheduling, and compares what a recording script
// engine and a string log saw. The engine is a fixture member, so it is in place before a test
// body creates its first node. runScene() starts a scene and ticks once, after which adding or
// removing a child sends its events at once. nodeEvents() reduces the engine's calls to short
// strings that can be compared in order. Tests clear the engine's calls or the log just before the
// step they measure.
class CCNodeLifecycleTest : public fennec_test::DirectorTest
{
protected:
    fennec_test::ScopedRecordingEngine engine;
    std::vector<std::string> log;

    RecordingScene* runScene()
    {
        RecordingScene* scene = RecordingScene::create("scene", &log);
        director()->runWithScene(scene);
        frames.tick();
        return scene;
    }

    // "<who>:<event>" for each node event the engine received for the given nodes.
    std::vector<std::string> nodeEvents(const std::vector<std::pair<const CCNode*, std::string>>& who)
    {
        std::vector<std::string> events;
        for (const fennec_test::ScriptCall& call : engine->calls) {
            if (call.name != "executeNodeEvent") {
                continue;
            }
            for (const auto& entry : who) {
                // Compares addresses without reading through them, so the list may name nodes that
                // have already been removed from the tree.
                if (entry.first == call.object) {
                    // For a node event the recorded handler field holds the event number, not the
                    // id the script registered. Hence "child:1" stands for the child's enter event
                    // even though its handler is 12.
                    events.push_back(entry.second + ":" + std::to_string(call.handler));
                }
            }
        }
        return events;
    }
};

} // namespace

TEST_F(CCNodeLifecycleTest, ParentAndChildEventsReachScriptsInLifecycleOrder)
{
    runScene();
    RecordingScene* scene = static_cast<RecordingScene*>(director()->getRunningScene());
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    parent->registerScriptHandler(11);
    child->registerScriptHandler(12);
    parent->addChild(child);
    const std::vector<std::pair<const CCNode*, std::string>> who = { { parent, "parent" }, { child, "child" } };

    // The scene is already running, so both nodes enter inside this call and no tick is needed
    // before the check. Children were attached first, which makes one call bring in the whole
    // subtree.
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(nodeEvents(who), (std::vector<std::string>{ "child:1", "parent:1", "child:3", "parent:3" }));

    engine->calls.clear();
    // Removal with cleanup sends three rounds: 4 to child then parent, 2 to parent then child, and
    // last 5 to parent then child.
    parent->removeFromParentAndCleanup(true);
    EXPECT_FALSE(child->isRunning());
    // Transition and cleanup events go children first; the exit event parent first.
    EXPECT_EQ(nodeEvents(who), (std::vector<std::string>{ "child:4", "parent:4", "parent:2", "child:2",
                                                          "parent:5", "child:5" }));
}

TEST_F(CCNodeLifecycleTest, EventsNeedAHandlerOrListenerButCleanupOnlyAnEngineAtCreation)
{
    RecordingScene* scene = runScene();
    CCNode* plain = CCNode::create();
    CCNode* listening = CCNode::create();
    listening->addScriptEventListener(kCCNodeOnExit, 21);
    scene->addChild(plain);
    scene->addChild(listening);
    engine->calls.clear();

    scene->removeChild(plain, true);
    scene->removeChild(listening, true);
    // The plain node registered nothing and still reports 5, the cleanup. The other listens for
    // exit and so adds 2, but its listener does not bring in event 4, which also happens on
    // removal.
    EXPECT_EQ(nodeEvents({ { plain, "plain" }, { listening, "listening" } }),
              (std::vector<std::string>{ "plain:5", "listening:2", "listening:5" }));
}

using CCNodeEngineKindTest = fennec_test::DirectorTest;

TEST_F(CCNodeEngineKindTest, NodeMadeBeforeTheEngineNeverSendsCleanup)
{
    CCNode* early = CCNode::create();
    // Installed between the two creations on purpose, which is why this test uses the plain
    // director fixture. A node fixes its engine kind when it is made, so the early one stays at
    // none although an engine exists by the time it is cleaned up.
    fennec_test::ScopedRecordingEngine engine;
    CCNode* late = CCNode::create();

    early->cleanup();
    EXPECT_EQ(engine->count("executeNodeEvent"), 0u);
    EXPECT_EQ(early->getScriptEngineKind(), kScriptEngineNone);
    late->cleanup();
    EXPECT_EQ(engine->count("executeNodeEvent"), 1u);
    EXPECT_EQ(late->getScriptEngineKind(), kScriptEngineLua);
}

TEST_F(CCNodeLifecycleTest, UpdatesTimersAndActionsOfADetachedNodeWaitForEnter)
{
    RecordingScene* scene = runScene();
    RecordingNode* n = RecordingNode::create("n", &log);
    RecordingAction* action = RecordingAction::create();
    n->scheduleUpdate();
    n->schedule(schedule_selector(RecordingNode::onTimer));
    n->runAction(action);
    // The action is counted as soon as it is registered, although it is paused and takes no step
    // until the node enters.
    EXPECT_EQ(n->numberOfRunningActions(), 1u);

    frames.tick();
    frames.tick();
    EXPECT_TRUE(n->updates.empty());
    EXPECT_TRUE(n->timerTicks.empty());
    EXPECT_TRUE(action->steps.empty());

    scene->addChild(n);
    frames.tick(0.02);
    // Has to be an assertion that stops the test, because the next line indexes the vector. The
    // two earlier ticks must not be made up for: one update with this frame's 0.02 is expected,
    // not three.
    ASSERT_EQ(n->updates.size(), 1u);
    EXPECT_FLOAT_EQ(n->updates[0], 0.02f);
    EXPECT_EQ(action->steps.size(), 1u);
    // A timer's first pass only arms it.
    EXPECT_TRUE(n->timerTicks.empty());
    frames.tick();
    EXPECT_EQ(n->timerTicks.size(), 1u);

    // Exit pauses without removing; cleanup removes.
    n->retain();
    scene->removeChild(n, false);
    frames.tick();
    // The two updates are those of the ticks before the removal; the tick after it adds none. The
    // action is still counted because the removal was made without cleanup.
    EXPECT_EQ(n->updates.size(), 2u);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    n->cleanup();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->release();
}

TEST_F(CCNodeLifecycleTest, FrameListenerRunsTheUpdateAndScriptUpdateHandlersAreReleased)
{
    RecordingScene* scene = runScene();
    CCNode* n = CCNode::create();
    scene->addChild(n);
    n->addScriptEventListener(kCCNodeOnEnterFrame, 31);
    n->scheduleUpdateWithPriorityLua(41, 0);
    n->scheduleUpdateWithPriorityLua(42, 0);
    // Scheduling a second script update replaces the first, and the replaced handler 41 is given
    // back to the engine right away. Without that the script side would keep a function nobody can
    // call.
    EXPECT_EQ(engine->count("removeScriptHandler"), 1u);
    EXPECT_EQ(engine->calls.back().handler, 41);

    engine->calls.clear();
    frames.tick(0.03);
    // One frame makes two calls in a fixed order, the script update handler and then the frame
    // event. Both get the same time step.
    ASSERT_EQ(engine->calls.size(), 2u);
    EXPECT_EQ(engine->calls[0].name, "executeSchedule");
    EXPECT_EQ(engine->calls[0].handler, 42);
    EXPECT_FLOAT_EQ(engine->calls[0].dt, 0.03f);
    EXPECT_EQ(engine->calls[1].name, "executeNodeEvent");
    EXPECT_EQ(engine->calls[1].handler, kCCNodeOnEnterFrame);
    EXPECT_FLOAT_EQ(engine->calls[1].dt, 0.03f);

    engine->calls.clear();
    n->unscheduleUpdate();
    EXPECT_EQ(engine->count("removeScriptHandler"), 1u);
    frames.tick();
    // The frame event is sent from the node's own update, so unscheduling the update silences the
    // frame listener as well, though the listener itself was not removed.
    EXPECT_EQ(engine->count("executeNodeEvent"), 0u);
}

TEST_F(CCNodeLifecycleTest, DestructionReleasesEachScriptHandlerOnce)
{
    CCNode* n = new CCNode();
    n->registerScriptHandler(61);
    n->registerScriptHandler(62);
    n->scheduleUpdateWithPriorityLua(63, 0);
    // The one release so far is handler 61, replaced by 62.
    EXPECT_EQ(engine->count("removeScriptHandler"), 1u);
    engine->calls.clear();
    // The scheduler holds the node while its update is scheduled.
    n->unscheduleUpdate();
    n->scheduleUpdateWithPriorityLua(64, 0);
    // Going to the scheduler directly drops its hold on the node but leaves handler 64 with the
    // node, so that there is an update handler left for the destructor to release.
    n->getScheduler()->unscheduleUpdateForTarget(n);
    // Emptying the components at destruction unschedules the update once more.
    n->addComponent(CCComponent::create());
    // Must come before the release below: while the scheduler holds the node, that release would
    // not be the last one and the destructor would not run.
    n->getScheduler()->unscheduleUpdateForTarget(n);
    engine->calls.clear();
    n->release();

    std::vector<int> released;
    for (const fennec_test::ScriptCall& call : engine->calls) {
        if (call.name == "removeScriptHandler") {
            released.push_back(call.handler);
        }
    }
    // Handlers 61 and 63 were given back earlier, so the destructor owes exactly 62 and 64. A
    // repeated number here would mean a handler released twice.
    EXPECT_EQ(released, (std::vector<int>{ 62, 64 }));
}

TEST_F(CCNodeLifecycleTest, ANodeHoldingHandlersOutlivesTheScriptEngine)
{
    RecordingScene* scene = runScene();
    CCNode* kept = new CCNode();
    kept->registerScriptHandler(71);
    kept->scheduleUpdateWithPriorityLua(72, 0);
    kept->addScriptEventListener(kCCNodeOnEnterFrame, 73);
    scene->addChild(kept);
    CCNode* dropped = new CCNode();
    dropped->registerScriptHandler(74);
    dropped->scheduleUpdateWithPriorityLua(75, 0);
    // Takes away the scheduler's hold, so the release at the end of the test destroys this node
    // while it still has handlers 74 and 75 and no engine to give them to.
    dropped->getScheduler()->unscheduleUpdateForTarget(dropped);
    CCScriptEngineManager::sharedManager()->removeScriptEngine();

    // Frames, re-registration, unscheduling and destruction go on without an engine.
    frames.tick();
    // One frame came from runScene() and one from the tick above, which shows that the frame
    // completed without an engine.
    EXPECT_EQ(director()->getTotalFrames(), 2u);
    kept->registerScriptHandler(76);
    EXPECT_EQ(kept->getScriptHandler(), 76);
    kept->unscheduleUpdate();
    EXPECT_EQ(kept->getUpdateScriptHandler(), 0);
    kept->unregisterScriptHandler();
    EXPECT_EQ(kept->getScriptHandler(), 0);
    frames.tick();
    kept->removeFromParent();
    kept->release();
    dropped->release();
}

namespace {

// Runs a callback from its exit event, as a script's exit handler would.
class ExitHookNode : public RecordingNode
{
public:
    static ExitHookNode* create(const std::string& name, std::vector<std::string>* log)
    {
        ExitHookNode* node = new ExitHookNode();
        node->name = name;
        node->log = log;
        node->init();
        node->autorelease();
        return node;
    }
    void onExit() override
    {
        RecordingNode::onExit();
        if (onExitHook) {
            // The hook is moved to a local and cleared before it runs. A hook that removes its own
            // node can trigger a nested exit, which then finds no hook and does not recurse. The
            // local copy also keeps the running function alive if the node is destroyed meanwhile.
            std::function<void()> hook = onExitHook;
            onExitHook = nullptr;
            hook();
        }
    }
    std::function<void()> onExitHook;
};

} // namespace

TEST_F(CCNodeLifecycleTest, ExitHandlersMayRemoveTheirNodeAndSiblingsWhileTheParentEmpties)
{
    RecordingScene* scene = runScene();
    CCNode* parent = CCNode::create();
    ExitHookNode* a = ExitHookNode::create("a", &log);
    ExitHookNode* b = ExitHookNode::create("b", &log);
    ExitHookNode* c = ExitHookNode::create("c", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    scene->addChild(parent);
    // a takes itself and c out; nobody else holds them.
    a->onExitHook = [&] {
        a->removeFromParentAndCleanup(true);
        parent->removeChild(c, true);
    };
    log.clear();

    // The hook of a changes the child list while this call is walking it: a and c are gone before
    // the walk gets past a. The walk must neither skip b nor exit c a second time.
    parent->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Removing a running node from its own exit handler runs its exit once more.
    EXPECT_GE(std::count(log.begin(), log.end(), "a:exit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:exit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c:exit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:cleanup"), 1);
}

TEST_F(CCNodeLifecycleTest, AnExitHandlerMayRemoveItsOwnNodeWhileTheSceneLeaves)
{
    RecordingScene* scene = runScene();
    CCNode* holder = CCNode::create();
    // Keeps the holder alive after its scene is gone, so its child count can be read at the end.
    holder->retain();
    ExitHookNode* self = ExitHookNode::create("self", &log);
    ExitHookNode* after = ExitHookNode::create("after", &log);
    holder->addChild(self);
    holder->addChild(after);
    scene->addChild(holder);
    self->onExitHook = [&] { self->removeFromParentAndCleanup(true); };
    log.clear();

    director()->replaceScene(RecordingScene::create("next", &log));
    // The scene change is carried out by this tick, so the exits counted below happen here.
    // Removing self shrinks the list during the walk, and the sibling after it must still get its
    // exit.
    frames.tick();
    EXPECT_EQ(std::count(log.begin(), log.end(), "self:exit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "after:exit"), 1);
    EXPECT_EQ(holder->getChildrenCount(), 1u);
    holder->release();
}

using CCNodeLifecycleDeathTest = CCNodeLifecycleTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is why the
// fixture gets a second name here.
TEST_F(CCNodeLifecycleDeathTest, SchedulingMisuseStopsWithTheCheckMessages)
{
    CCNode* n = CCNode::create();
    EXPECT_MISUSE(n->runAction(NULL), "Argument must be non-nil");
    EXPECT_MISUSE(n->schedule(NULL), "Argument must be non-nil");
    EXPECT_MISUSE(n->schedule(schedule_selector(RecordingNode::onTimer), -1.0f), "Argument must be positive");
    EXPECT_MISUSE(n->stopActionByTag(kCCActionTagInvalid), "Invalid tag");
    EXPECT_MISUSE(n->getActionByTag(kCCActionTagInvalid), "Invalid tag");
}
