// The call-func interval and the handler calls under it, through the real Lua engine: the
// progress a script function sees frame by frame, errors that do not stop the action, and
// handler ids that are released with the action.
#include <string>

#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "external/luaproxy/LuaCallFuncInterval.h"
#include "external/luaproxy/LuaHandlerCalls.h"
#include "lua/LuaEngineFixture.h"

// Actions are advanced by hand with chosen time steps, and each script function leaves what it saw
// in Lua globals that the C++ side reads back and compares. The first three tests build node and
// action in script and tick them through the shared action manager. The last two work with handler
// ids, the integers that stand for Lua functions: one follows an id through create, copy and
// release, the other pushes arguments and runs the function directly. The Lua stack is shared by
// all these calls, so tests check that it ends empty.
USING_NS_FN;

namespace fennec_test {
namespace {

// Adds a manual clock and a look into the function registry to the engine fixture, which supplies
// the Lua state L and the script stack.
class LuaCallFuncIntervalTest : public LuaEngineFixture
{
protected:
    // Ticks whatever the shared manager holds, but a paused target is passed over. The nodes here
    // never enter a running scene, so the scripts call resumeSchedulerAndActions before the first
    // step.
    void step(float dt) { CCDirector::sharedDirector()->getActionManager()->update(dt); }

    bool handlerIsRegistered(int handler)
    {
        // Pushes one value whether or not the id is known, so the pop below is needed in both
        // cases to keep the stack level.
        toluafix_get_function_by_refid(L, handler);
        const bool registered = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return registered;
    }
};

// The word start comes from starting the action, before any time has passed; the numbers come from
// the ticks after it.
TEST_F(LuaCallFuncIntervalTest, TheFunctionSeesStartThenTheProgressWithTheNode)
{
    // A successful chunk gives an empty string and a failed one its error text, so a broken assert
    // inside the script shows up here. The node is retained because it must outlive this chunk,
    // and the last chunk of the test releases it.
    EXPECT_EQ(runLua("calls = {}\n"
                     "node = CCNode:create() node:retain()\n"
                     "local function record(value, target)\n"
                     "    assert(rawequal(target, node) and tolua.type(target) == 'CCNode')\n"
                     "    calls[#calls + 1] = tostring(value)\n"
                     "end\n"
                     "local action = LuaCallFuncInterval:create(1, record)\n"
                     "assert(tolua.type(action) == 'LuaCallFuncInterval')\n"
                     "node:runAction(action)\n"
                     "node:resumeSchedulerAndActions()"),
              "");
    // The first tick of an interval action counts as time 0. The next four quarters give 0.25,
    // 0.5, 0.75 and 1, and the sixth tick finds the action finished and adds no call. Quarters are
    // exact in binary, so the printed text is exact too.
    for (float dt : {0.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f})
        step(dt);
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "start 0 0.25 0.5 0.75 1");
    EXPECT_EQ(runLua("assert(node:numberOfRunningActions() == 0) node:release()"), "");
}

// The sequence lasts 1 second, split at 0.5 between the delay and the call.
TEST_F(LuaCallFuncIntervalTest, InASequenceStartComesWhenTheSequenceReachesIt)
{
    EXPECT_EQ(runLua("calls = {}\n"
                     "node = CCNode:create() node:retain()\n"
                     "local inner = LuaCallFuncInterval:create(0.5, function(v) calls[#calls + 1] = tostring(v) end)\n"
                     "node:runAction(CCSequence:createWithTwoActions(CCDelayTime:create(0.5), inner))\n"
                     "node:resumeSchedulerAndActions()"),
              "");
    step(0);
    step(0.25f);
    EXPECT_EQ(eval("#calls"), "0");
    // Elapsed time is now 0.75, which is 0.25 into the inner action of 0.5 seconds, so it is
    // started and updated with 0.5 in the same tick. No call with 0 appears, because the sequence
    // updates its parts directly.
    step(0.5f);
    step(0.25f);
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "start 0.5 1");
    EXPECT_EQ(runLua("node:release()"), "");
}

// Two kinds of failure are provoked: a plain Lua error at progress 0 and a failed engine check at
// 0.5.
TEST_F(LuaCallFuncIntervalTest, AnErrorInTheFunctionIsLoggedAndTheActionGoesOn)
{
    EXPECT_EQ(runLua("calls = 0\n"
                     "node = CCNode:create() node:retain()\n"
                     "node:runAction(LuaCallFuncInterval:create(1, function(v)\n"
                     "    calls = calls + 1\n"
                     "    if v == 0 then error('broken step') end\n"
                     "    if v == 0.5 then CCNode:create():addChild(nil) end\n"
                     "end))\n"
                     "node:resumeSchedulerAndActions()"),
              "");
    ::testing::internal::CaptureStdout();
    step(0);
    step(0.5f);
    step(0.5f);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("broken step"), std::string::npos) << log;
    // A misuse check inside the function is a script error there, not the end of the process.
    EXPECT_NE(log.find("ASSERT FAILED ON LUA EXECUTE: Argument must be non-nil"), std::string::npos) << log;
    // Start, 0, 0.5 and 1 make four calls; the counter is raised before either failure, so the
    // failing calls count as well.
    EXPECT_EQ(globalNumber("calls"), 4);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(runLua("node:release()"), "");
}

// Each action owns its id, so a copy must register the function again; a shared id would die with
// whichever action went first.
TEST_F(LuaCallFuncIntervalTest, TheHandlerIdGoesWithTheActionAndACopyHasItsOwn)
{
    EXPECT_EQ(runLua("count = 0 function counter() count = count + 1 end"), "");
    const int handler = handlerOf("counter");
    ASSERT_GT(handler, 0);
    LuaCallFuncInterval* action = LuaCallFuncInterval::create(1, handler);
    // The pool holds the reference from create, and this adds a second. Both must go before the
    // action is destroyed, while copy hands its caller a reference of its own.
    action->retain();
    LuaCallFuncInterval* copy = static_cast<LuaCallFuncInterval*>(action->copy());
    EXPECT_NE(copy->getHandler(), handler);
    EXPECT_TRUE(handlerIsRegistered(copy->getHandler()));

    action->release();
    // Draining the pool drops the last reference to the original. A new pool is pushed at once for
    // the objects autoreleased later in the test.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_FALSE(handlerIsRegistered(handler));

    // The copy still calls the function, and lets go of its own id in turn.
    CCNode* node = CCNode::create();
    // Starting makes the first call and the update the second, hence the count of 2.
    copy->startWithTarget(node);
    copy->update(0.5f);
    EXPECT_EQ(globalNumber("count"), 2);
    // The id is read before the release, since the copy is gone afterwards.
    const int copied = copy->getHandler();
    copy->release();
    EXPECT_FALSE(handlerIsRegistered(copied));

    // Without a function the action runs its time and calls nothing.
    LuaCallFuncInterval* silent = LuaCallFuncInterval::create(0.5f, 0);
    silent->startWithTarget(node);
    silent->step(0);
    silent->step(0.5f);
    EXPECT_TRUE(silent->isDone());
    EXPECT_EQ(globalNumber("count"), 2);
}

TEST_F(LuaCallFuncIntervalTest, RunLuaFunctionReadsOrLeavesTheResult)
{
    // Numbers lose their fraction, numeric text is converted, false gives 0, and other values, nil
    // included, give 1. A function that raises an error gives 0.
    const struct {
        const char* body;
        int expected;
    } rows[] = {
        {"return 3.7", 3}, {"return -2", -2}, {"return true", 1}, {"return false", 0},
        {"return '3'", 3}, {"return 'x'", 1}, {"return nil", 1}, {"error('no')", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(runLua(std::string("function probe(a, b) ") + row.body + " end"), "");
        const int handler = handlerOf("probe");
        // Arguments go on the stack in the order the function declares them, and the count passed
        // to runLuaFunction must match the pushes.
        LuaHandlerCalls::pushInt(1);
        LuaHandlerCalls::pushString("two");
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LuaHandlerCalls::runLuaFunction(handler, 2, true), row.expected) << row.body;
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), 0) << row.body;
        // Each row defines a new probe under a new id, so the old one is dropped here.
        stack->removeScriptHandler(handler);
    }

    // Without reading, the result stays on top for the caller.
    EXPECT_EQ(runLua("function pair(a, b) return a .. b end"), "");
    const int pair = handlerOf("pair");
    LuaHandlerCalls::pushString("a");
    LuaHandlerCalls::pushFloat(0.5f);
    // The return value only tells that the call succeeded; the script's own result must be popped
    // by the caller.
    EXPECT_EQ(LuaHandlerCalls::runLuaFunction(pair, 2, false), 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "a0.5");
    lua_pop(L, 1);

    // A gone function is logged; its arguments are removed.
    stack->removeScriptHandler(pair);
    LuaHandlerCalls::pushNil();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LuaHandlerCalls::runLuaFunction(pair, 1, false), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] function refid '" + std::to_string(pair) + "' does not reference a Lua function"),
              std::string::npos)
        << log;
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace fennec_test
