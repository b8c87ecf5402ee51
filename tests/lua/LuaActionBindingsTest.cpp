// Actions built by scripts run on the engine's action manager, and call-function actions call
// back into their script functions with the target node.
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "lua/LuaEngineFixture.h"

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

} // namespace
} // namespace fennec_test
