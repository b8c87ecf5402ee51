// Actions built by scripts run on the engine's action manager, and call-function actions call
// back into their script functions with the target node.
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "lua/LuaEngineFixture.h"
#include "support/FrameFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

class LuaActionBindingsTest : public LuaEngineFixture
{
protected:
    void step(float dt) { CCDirector::sharedDirector()->getActionManager()->update(dt); }
};

TEST_F(LuaActionBindingsTest, SequencesMoveNodesAndCallBack)
{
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
    step(0.0f);
    step(0.5f);
    step(0.6f);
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
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(runLua("node:runAction(copied)\n"
                     "node:resumeSchedulerAndActions()"),
              "");
    step(0.0f);
    step(0.1f);
    EXPECT_EQ(runLua("assert(count == 1, count)\n"
                     "node:release() copied:release()"),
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
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        HeadlessViewTest::TearDown();
    }

    double global(const char* name)
    {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaActionFramesTest, ASequenceRunsItsScriptFunctionOnceOnTheFrameTheMoveEnds)
{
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
    int firstFrameAtEnd = 0;
    for (int frame = 1; frame <= 14; ++frame) {
        frames.tick(0.125);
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
