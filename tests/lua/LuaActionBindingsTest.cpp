// Actions built by scripts run on the engine's action manager, and call-function actions call
// back into their script functions with the target node.
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "lua/LuaEngineFixture.h"
#include "support/FrameFixture.h"

// Runs script-built actions in two ways and checks what reaches the nodes and the script
// functions. The first fixture feeds time straight to the action manager with no scene running, so
// its nodes have to be resumed by hand; the second lets the director run whole frames with a
// scene. Snippets keep nodes, actions and results in Lua globals, which later snippets or the C++
// side read back. runLua answers with the error text, so an empty string means that the snippet
// and its asserts passed.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaActionBindingsTest : public LuaEngineFixture
{
protected:
    // Bypasses the scheduler and the director's clock: dt goes to the actions alone, so a test
    // decides exactly how much time they see.
    void step(float dt) { CCDirector::sharedDirector()->getActionManager()->update(dt); }
};

TEST_F(LuaActionBindingsTest, SequencesMoveNodesAndCallBack)
{
    // The node is outside a running scene, so its actions start paused until
    // resumeSchedulerAndActions lets the steps below reach them. A sequence counts as one running
    // action whatever it holds, hence 2. The pcall has to pass CCMoveTo as self by hand, and gives
    // 5 where a point belongs.
    EXPECT_EQ(runLua("node = CCNode:create()\n"
                     "node:retain()\n"
                     "node:setTag(12)\n"
                     "local actions = CCArray:create()\n"
                     "actions:addObject(CCMoveTo:create(1, ccp(100, 50)))\n"
                     "actions:addObject(CCCallFuncN:create(function(target) calledWith = target:getTag() end))\n"
                     "actions:addObject(CCCallFunc:create(function(...) plainArgs = select('#', ...) end))\n"
                     "node:runAction(CCSequence:create(actions))\n"
                     "node:runAction(CCRepeatForever:create(CCEaseIn:create(CCRotateBy:create(1, 90), 2)))\n"
                     "assert(node:numberOfRunningActions() == 2)\n"
                     "node:resumeSchedulerAndActions() -- not in a running scene\n"
                     "local ok, err = pcall(CCMoveTo.create, CCMoveTo, 1, 5)\n"
                     "assert(not ok and err:find(\"error in function 'create'\", 1, true), err)"),
              "");
    // An interval action spends its first step on starting its clock at 0. The next two add up to
    // 0.5 + 0.6 = 1.1 s, past the 1 s move, so the sequence gets to both call functions.
    step(0.0f);
    step(0.5f);
    step(0.6f);
    // The move stops at its target in spite of the extra 0.1 s. The repeating rotation never ends
    // by itself, so it is stopped before the release that balances the retain.
    EXPECT_EQ(runLua("local x, y = node:getPosition()\n"
                     "assert(x == 100 and y == 50, x .. ',' .. y)\n"
                     "assert(calledWith == 12, tostring(calledWith))\n"
                     "assert(plainArgs == 0, tostring(plainArgs))\n"
                     "node:stopAllActions()\n"
                     "node:release()"),
              "");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaActionBindingsTest, ACopiedCallFunctionOwnsItsOwnHandler)
{
    // The caller owns what copy() returns: autorelease hands that reference to the pool, and
    // retain adds one that outlives it. The original has no such extra reference.
    EXPECT_EQ(runLua("count = 0\n"
                     "local original = CCCallFunc:create(function() count = count + 1 end)\n"
                     "copied = tolua.cast(original:copy(), 'CCCallFunc')\n"
                     "copied:autorelease()\n"
                     "copied:retain()\n"
                     "node = CCNode:create()\n"
                     "node:retain()"),
              "");
    // The original dies with the pool; the copy still reaches the script function.
    CCPoolManager::sharedPoolManager()->pop();
    // Later calls autorelease objects too, so a fresh pool has to replace the popped one.
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(runLua("node:runAction(copied)\n"
                     "node:resumeSchedulerAndActions()"),
              "");
    // Two steps, so that a count of 1 shows both that the function ran and that it did not run
    // again.
    step(0.0f);
    step(0.1f);
    EXPECT_EQ(runLua("assert(count == 1, count)\n"
                     "node:release() copied:release()"),
              "");
}

// A nil where an action or a node is needed, and a step of an action that runs on no node, are
// script errors that name the function and the missing part, before anything is made or run.
TEST_F(LuaActionBindingsTest, NilPartsAndClocksWithoutANodeAreRefusedByName)
{
    const struct {
        const char* call;
        const char* refusal;
    } cases[] = {
        {"CCSequence:createWithTwoActions(nil, nil)", "CCSequence::createWithTwoActions: the first action must not be nil"},
        {"CCSequence:createWithTwoActions(move, nil)",
         "CCSequence::createWithTwoActions: the second action must not be nil"},
        {"CCSpawn:createWithTwoActions(move, nil)", "CCSpawn::createWithTwoActions: the second action must not be nil"},
        {"CCRepeatForever:create(nil)", "CCRepeatForever::create: the action to repeat must not be nil"},
        {"CCRepeat:create(nil, 2)", "CCRepeat::create: the action to repeat must not be nil"},
        {"CCEaseIn:create(nil, 2)", "CCEaseIn::create: the inner action must not be nil"},
        {"CCEaseBounceOut:create(nil)", "CCEaseBounceOut::create: the inner action must not be nil"},
        {"CCSpeed:create(nil, 2)", "CCSpeed::create: the inner action must not be nil"},
        {"CCFollow:create(nil)", "CCFollow::create: the followed node must not be nil"},
        {"CCReverseTime:create(nil)", "CCReverseTime::create: the action to reverse must not be nil"},
        {"CCTargetedAction:create(nil, move)", "CCTargetedAction::create: the target must not be nil"},
        {"CCTargetedAction:create(node, nil)", "CCTargetedAction::create: the action must not be nil"},
        {"CCLinkPosition:create(nil)", "CCLinkPosition::create: the followed node must not be nil"},
        {"node:runAction(nil)", "Argument must be non-nil"},
        {"manager:addAction(move, nil, false)", "CCActionManager::addAction: the target must not be nil"},
        {"manager:removeActionByTag(1, nil)", "CCActionManager::removeActionByTag: the target must not be nil"},
        {"CCFadeIn:create(1):update(0.5)", "CCAction::update: the action runs on no node; run it with runAction first"},
        {"CCShow:create():update(1)", "CCAction::update: the action runs on no node; run it with runAction first"},
        {"CCFollow:create(node):step(0.5)", "CCAction::step: the action runs on no node; run it with runAction first"},
    };
    // The cases use these globals, so a failure here has to end the test: with node nil, for
    // instance, a call would fail on indexing nil and not with the refusal under test. The retains
    // keep node and move alive through the whole table.
    ASSERT_EQ(runLua("node = CCNode:create() node:retain()\n"
                     "move = CCMoveBy:create(1, ccp(10, 0)) move:retain()\n"
                     "manager = CCDirector:sharedDirector():getActionManager()"),
              "");
    for (const auto& c : cases) {
        // Compares the whole message, prefix included, so extra or missing text fails as well.
        EXPECT_EQ(runLua(c.call), std::string("ASSERT FAILED ON LUA EXECUTE: ") + c.refusal) << c.call;
    }
    // An action that runs on a node still takes its clock from a script.
    EXPECT_EQ(runLua("node:runAction(move)\n"
                     "move:update(0.5)\n"
                     "assert(node:getPositionX() == 5, node:getPositionX())\n"
                     "node:stopAllActions() node:release() move:release()"),
              "");
}

// Scripts driving a running scene through the director's real frames.
class LuaActionFramesTest : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCScriptEngineManager::sharedManager()->setScriptEngine(CCLuaEngine::defaultEngine());
        engine = CCLuaEngine::defaultEngine();
        L = engine->getLuaStack()->getLuaState();
    }

    void TearDown() override
    {
        // The pool is drained while the script engine is still set, because call-function actions
        // that die here give their handlers back through it.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        HeadlessViewTest::TearDown();
    }

    double global(const char* name)
    {
        // A global that is missing or not a number reads as 0. The pop keeps the stack level,
        // which the lua_gettop checks depend on.
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    // Both are borrowed: the shared engine owns the state, and neither pointer is of use after
    // TearDown removes the engine.
    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaActionFramesTest, ASequenceRunsItsScriptFunctionOnceOnTheFrameTheMoveEnds)
{
    // The scene keeps the node alive, so no retain is needed. The action is added before the scene
    // has been entered and waits until then.
    engine->executeString("calls = 0\n"
                          "local scene = CCScene:create()\n"
                          "node = CCNode:create()\n"
                          "scene:addChild(node)\n"
                          "CCDirector:sharedDirector():runWithScene(scene)\n"
                          "node:runAction(CCSequence:createWithTwoActions(CCMoveBy:create(1, ccp(10, 0)),\n"
                          "    CCCallFunc:create(function()\n"
                          "        calls = calls + 1\n"
                          "        xAtCall = node:getPositionX()\n"
                          "    end)))");
    ASSERT_EQ(lua_gettop(L), 0);
    // Frame 1 enters the scene, frame 2 is the move's first step (at 0), and eight steps of
    // 1/8 s later, on frame 10, the move reaches its end.
    int firstFrameWithCall = 0;
    // 0 stands for not seen yet, which cannot be mistaken for a frame because the loop counts from
    // 1.
    int firstFrameAtEnd = 0;
    // Four frames more than the move needs, so that a second call of the function would show up in
    // calls.
    for (int frame = 1; frame <= 14; ++frame) {
        // 0.125 is exact in binary, so eight steps make 1 s without a rounding error that could
        // push the end to frame 11.
        frames.tick(0.125);
        // global() reads only Lua globals, so the position is copied into one after each frame.
        engine->executeString("x = node:getPositionX()");
        if (firstFrameWithCall == 0 && global("calls") > 0) {
            firstFrameWithCall = frame;
        }
        if (firstFrameAtEnd == 0 && global("x") >= 10.0) {
            firstFrameAtEnd = frame;
        }
    }
    EXPECT_EQ(global("calls"), 1.0);
    EXPECT_EQ(firstFrameAtEnd, 10);
    EXPECT_EQ(firstFrameWithCall, 10);
    EXPECT_EQ(global("xAtCall"), 10.0) << "the call comes after the move's last update";
    EXPECT_EQ(global("x"), 10.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace fennec_test
