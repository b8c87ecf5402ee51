// Instant actions on real nodes through the action manager, their reverses, and the
// call-function actions with native member functions and script handlers.
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/FrameFixture.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;

namespace {

// Tests on this fixture either queue actions in the manager, unpaused, and step it with
// actionFrame, or drive a single action with runByHand where the manager doesn't matter.
class CCActionInstantTest : public fennec_test::DirectorTest
{
};

// Counts member-function calls and the nodes it was called with.
class CallCounter : public CCObject
{
public:
    void call() { ++calls; }
    void callWithNode(CCNode* node)
    {
        ++calls;
        nodes.push_back(node);
    }

    int calls = 0;
    // Plain pointers that hold no reference, so they may only be compared while the test's nodes
    // are alive.
    std::vector<CCNode*> nodes;
};

// Keeps the node a call-function action passes to scripts.
class NodeRecordingEngine : public fennec_test::RecordingScriptEngine
{
public:
    // Notes the target and then lets the base class record the call too, so a test can check both
    // the count kept there and the node kept here.
    int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget) override
    {
        callTargets.push_back(pTarget);
        return RecordingScriptEngine::executeCallFuncActionEvent(pAction, pTarget);
    }

    std::vector<CCObject*> callTargets;
};

} // namespace

TEST_F(CCActionInstantTest, RunDirectlyTheyActOnTheFirstFrameAndAreGoneAfterIt)
{
    CCNode* node = CCNode::create();
    actionManager()->addAction(CCHide::create(), node, false);
    // Adding an action doesn't run it, even an instant one. The node changes only when the manager
    // takes its next step.
    EXPECT_TRUE(node->isVisible());
    actionFrame(0.016f);
    EXPECT_FALSE(node->isVisible());
    // The action runs and is removed within the same frame, so none is left for the next one.
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(node), 0u);

    actionManager()->addAction(CCShow::create(), node, false);
    actionManager()->addAction(CCPlace::create(ccp(4, 5)), node, false);
    actionFrame(0.016f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition().x, 4);
    EXPECT_EQ(node->getPosition().y, 5);

    // Two toggles in a sequence leave the node as it was.
    actionManager()->addAction(CCSequence::create(CCToggleVisibility::create(), CCDelayTime::create(0.5f),
                                                  CCToggleVisibility::create(), NULL),
                               node, false);
    // The first step of an interval action counts as progress 0 whatever its length. The first
    // toggle takes no time, so it already runs here.
    actionFrame(0);
    EXPECT_FALSE(node->isVisible());
    // The delay is the only part with a length, so these 0.5 seconds reach the end of the sequence
    // and the second toggle.
    actionFrame(0.5f);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(CCActionInstantTest, RemoveSelfTakesTheNodeOutAndCleansItUpWhenAsked)
{
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    // Removal makes the parent give up its reference. The child is used with two parents and once
    // with none, so the test holds one of its own.
    child->retain();
    parent->addChild(child);
    // Five seconds is far longer than the one frame that follows. The move can't end by itself, so
    // whether it is still there tells whether the clean-up ran.
    actionManager()->addAction(CCMoveBy::create(5, ccp(1, 1)), child, false);
    actionManager()->addAction(CCRemoveSelf::create(), child, false);
    actionFrame(0.016f);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Created without an argument, the action cleans up as well, which takes the unfinished move
    // off the child.
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(child), 0u);

    // No parent: nothing happens.
    actionManager()->addAction(CCRemoveSelf::create(false), child, false);
    actionFrame(0.016f);
    EXPECT_EQ(child->getParent(), nullptr);

    CCNode* keeper = CCNode::create();
    keeper->addChild(child);
    actionManager()->addAction(CCMoveBy::create(5, ccp(1, 1)), child, false);
    actionManager()->addAction(CCRemoveSelf::create(false), child, false);
    actionFrame(0.016f);
    EXPECT_EQ(child->getParent(), nullptr);
    // With false the node leaves its parent but keeps its actions. The one counted is the move,
    // since the removal itself is already finished.
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(child), 1u);
    // The move would otherwise stay in the manager after the test has given up the child.
    actionManager()->removeAllActionsFromTarget(child);
    child->release();
}

TEST_F(CCActionInstantTest, ReversesAndCopies)
{
    // The factories and reverse return base or class pointers that say little, so typeid looks at
    // the object itself.
    EXPECT_EQ(typeid(*CCShow::create()->reverse()), typeid(CCHide));
    EXPECT_EQ(typeid(*CCHide::create()->reverse()), typeid(CCShow));
    EXPECT_EQ(typeid(*CCToggleVisibility::create()->reverse()), typeid(CCToggleVisibility));
    EXPECT_EQ(typeid(*CCRemoveSelf::create(false)->reverse()), typeid(CCRemoveSelf));

    CCPlace* place = CCPlace::create(ccp(7, 8));
    place->setTag(3);
    // A place has no opposite, so its reverse goes to the same position and keeps the tag.
    CCPlace* back = static_cast<CCPlace*>(place->reverse());
    EXPECT_EQ(back->getTag(), 3);
    CCNode* node = CCNode::create();
    fennec_test::runByHand(back, node, {0});
    EXPECT_EQ(node->getPosition().x, 7);
    EXPECT_EQ(node->getPosition().y, 8);

    CCNode* parent = CCNode::create();
    parent->addChild(node);
    // Run on the copy, so it is the copied action that must take the node from its parent.
    fennec_test::runByHand(static_cast<CCRemoveSelf*>(CCRemoveSelf::create(true)->copy()->autorelease()), node, {0});
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(CCActionInstantTest, CallFuncCallsItsMemberFunctionAndHoldsItsTarget)
{
    CallCounter* counter = new CallCounter();
    CCCallFunc* call = CCCallFunc::create(counter, callfunc_selector(CallCounter::call));
    // One reference comes from new and the second from the action, which keeps its target alive
    // for the call.
    EXPECT_EQ(counter->retainCount(), 2u);
    // The sequence and the pool hold the action only for a while, so the test keeps its own
    // reference until the end.
    call->retain();

    CCNode* node = CCNode::create();
    actionManager()->addAction(CCSequence::createWithTwoActions(CCMoveBy::create(1, ccp(10, 0)), call), node, false);
    // Uses up the first step, which counts as 0. The next two frames of 0.5 then bring the move to
    // exactly its 1 second.
    actionFrame(0);
    actionFrame(0.5f);
    EXPECT_EQ(counter->calls, 0);
    actionFrame(0.5f);
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(node->getPosition().x, 10);
    // A frame after the end shows that the finished sequence is gone and doesn't call again.
    actionFrame(0.5f);
    EXPECT_EQ(counter->calls, 1);

    CCCallFuncN* withNode = CCCallFuncN::create(counter, callfuncN_selector(CallCounter::callWithNode));
    // The copy is run in place of the original, so the recorded node proves that target and
    // selector were both carried over.
    CCCallFuncN* copy = static_cast<CCCallFuncN*>(withNode->copy()->autorelease());
    fennec_test::runByHand(copy, node, {0});
    ASSERT_EQ(counter->nodes.size(), 1u);
    EXPECT_EQ(counter->nodes[0], node);
    // The copy must also report the type of its own class, not that of the call action without a
    // node.
    EXPECT_EQ(copy->getClassTypeInfo(), ccClassTypeHash<CCCallFuncN>());

    call->release();
    // Gives up the reference from new; the actions made with the counter hold their own.
    counter->release();
}

TEST_F(CCActionInstantTest, ScriptCallFuncNRunsOnceWithTheMovedNodeOnTheFrameTheMoveEnds)
{
    NodeRecordingEngine* engine = new NodeRecordingEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    CCNode* node = CCNode::create();
    // The number is a script handler id, so the call goes to the script engine instead of a member
    // function.
    CCCallFuncN* call = CCCallFuncN::create(17);
    actionManager()->addAction(CCSequence::createWithTwoActions(CCMoveBy::create(1, ccp(10, 0)), call), node, false);
    actionFrame(0);
    actionFrame(0.6f);
    EXPECT_EQ(engine->count("executeCallFuncActionEvent"), 0u);
    // The time is now 1.2 seconds for a move of 1. The overshoot still ends the move and makes the
    // call in this same frame, and only once.
    actionFrame(0.6f);
    EXPECT_EQ(engine->count("executeCallFuncActionEvent"), 1u);
    ASSERT_EQ(engine->callTargets.size(), 1u);
    EXPECT_EQ(engine->callTargets[0], node);
    actionFrame(0.6f);
    EXPECT_EQ(engine->count("executeCallFuncActionEvent"), 1u);

    // Takes the engine off the shared manager, so that later tests don't call into it.
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
}

TEST_F(CCActionInstantTest, ScriptHandlersAreCopiedToFreshIdsAndReleasedByEachAction)
{
    fennec_test::ScopedRecordingEngine engine;
    // A pool of our own, so the factory's autorelease is over before the test ends.
    CCPoolManager::sharedPoolManager()->push();
    CCCallFunc* original = CCCallFunc::create(5);
    // Must come before the pop. The pool gives up the factory's reference there, and this one is
    // then the only one left, so the release at the end destroys the action.
    original->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(original->getScriptHandler(), 5);

    // The recording engine answers with this value, so it stands for the fresh id the copy is
    // given.
    engine->result = 9;
    CCCallFunc* copy = static_cast<CCCallFunc*>(original->copy());
    EXPECT_EQ(copy->getScriptHandler(), 9);
    ASSERT_EQ(engine->count("reallocateScriptHandler"), 1u);
    // The engine was asked to reallocate the original's id 5, and the copy took the answer, 9. The
    // two actions therefore never share an id.
    EXPECT_EQ(engine->calls.back().handler, 5);

    // The copy was not autoreleased, so this drops its only reference. Its end must give back 9
    // and leave 5 to the original.
    copy->release();
    ASSERT_EQ(engine->count("removeScriptHandler"), 1u);
    EXPECT_EQ(engine->calls.back().handler, 9);

    // The original still calls its function, with no node.
    fennec_test::runByHand(original, nullptr, {0});
    EXPECT_EQ(engine->count("executeCallFuncActionEvent"), 1u);
    original->release();
    EXPECT_EQ(engine->calls.back().name, "removeScriptHandler");
    EXPECT_EQ(engine->calls.back().handler, 5);
}
