// Engine events reaching Lua handlers with their argument layouts; the Lua stack is empty
// after every event, also when a handler fails.
#include "CCScheduler.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "lua/LuaEngineFixture.h"
#include "menu_nodes/CCMenuItem.h"
#include "support/CCNotificationCenter.h"

// Fires engine events from C++ at Lua functions and compares what those functions received. SetUp
// defines a Lua recorder whose functions append their arguments as text to one global list; the
// C++ recorder turns such a function into a handler number, the engine is called with that number,
// and calls() fetches the text and empties the list. Return values are checked on the way, as the
// engine turns a handler's Lua result into an int and answers 0 when nothing ran. Objects reach
// Lua through the fixture's stack and are then stored as globals.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCLuaEngineTest : public LuaEngineFixture
{
protected:
    // Each handler appends what it received to the global `calls` as one string.
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // describe goes by select('#'), so nil arguments are counted and written too. Tables are
        // flattened to {a,b} and objects become their tolua type name. The text is the name, a
        // colon, a space and the arguments, so a call without arguments leaves "event: " with its
        // trailing space.
        engine->executeString("calls = {}\n"
                              "function describe(...)\n"
                              "  local parts = {}\n"
                              "  for i = 1, select('#', ...) do\n"
                              "    local v = select(i, ...)\n"
                              "    if type(v) == 'table' then v = '{' .. table.concat(v, ',') .. '}'\n"
                              "    elseif type(v) == 'userdata' then v = tolua.type(v) end\n"
                              "    parts[#parts + 1] = tostring(v)\n"
                              "  end\n"
                              "  return table.concat(parts, ' ')\n"
                              "end\n"
                              "function recorder(name, result)\n"
                              "  return function(...) calls[#calls + 1] = name .. ': ' .. describe(...) return result end\n"
                              "end");
    }

    // Reading empties the list, so each check covers only the events since the last one, and an
    // empty string means that no recorder ran.
    std::string calls()
    {
        engine->executeString("callsText = table.concat(calls, '; ') calls = {}");
        return globalString("callsText");
    }

    // The result is pasted into the chunk as Lua source: "true" is a boolean and "'3'" a string,
    // with its own quotes. The global is overwritten by the next call, so the handler number is
    // taken from it right away.
    int recorder(const char* name, const char* result = "nil")
    {
        engine->executeString((std::string("lastRecorder = recorder('") + name + "', " + result + ")").c_str());
        return handlerOf("lastRecorder");
    }
};

TEST_F(CCLuaEngineTest, NodeEventsReachTheHandlerThenTheListenersInIdOrder)
{
    CCNode* node = CCNode::create();
    stack->pushCCObject(node, "CCNode");
    lua_setglobal(L, "node");
    // One general handler is registered next to listeners for single events. The enter listeners
    // stay silent on exit and cleanup, and the frame listener hears only frames.
    engine->executeString("node:registerScriptHandler(recorder('handler'))\n"
                          "second = node:addScriptEventListener(ENTER_SCENE_EVENT, recorder('listener1'))\n"
                          "third = node:addScriptEventListener(ENTER_SCENE_EVENT, recorder('listener2'))\n"
                          "node:addScriptEventListener(ENTER_FRAME_EVENT, recorder('frame'))");
    // Ids grow by one per listener, which puts listener1 ahead of listener2 in the first row
    // below.
    EXPECT_EQ(globalNumber("third"), globalNumber("second") + 1);

    // Named events pass a word, while the frame event passes its time instead. The last two rows
    // use numbers that stand for no node event, so neither handler nor listeners run.
    const struct {
        int event;
        float dt;
        const char* expected;
    } cases[] = {
        {kCCNodeOnEnter, 0.0f, "handler: enter; listener1: enter; listener2: enter"},
        {kCCNodeOnExit, 0.0f, "handler: exit"},
        {kCCNodeOnEnterTransitionDidFinish, 0.0f, "handler: enterTransitionFinish"},
        {kCCNodeOnExitTransitionDidStart, 0.0f, "handler: exitTransitionStart"},
        {kCCNodeOnCleanup, 0.0f, "handler: cleanup"},
        {kCCNodeOnEnterFrame, 0.25f, "handler: 0.25; frame: 0.25"},
        {7, 0.0f, ""},
        {0, 0.0f, ""},
    };
    for (const auto& c : cases) {
        lua_pushinteger(L, 99);  // events start from an empty stack
        EXPECT_EQ(engine->executeNodeEvent(node, c.event, c.dt), 0);
        EXPECT_EQ(lua_gettop(L), 0) << c.event;
        EXPECT_EQ(calls(), c.expected) << c.event;
    }
    // The frame listener scheduled the node's update; the scheduler would outlive the engine.
    node->unscheduleUpdate();
    node->unregisterScriptHandler();
    node->removeAllScriptEventListeners();
}

TEST_F(CCLuaEngineTest, TouchesArriveAsPhaseAndCoordinates)
{
    // A Lua true comes back from the engine as 1.
    const int handler = recorder("touch", "true");
    EXPECT_EQ(engine->executeTouchEvent(handler, kScriptTouchBegan, 10.0f, 20.5f), 1);
    EXPECT_EQ(engine->executeTouchEvent(handler, kScriptTouchCancelled, 1.0f, 2.0f), 1);
    // An unknown phase and handler 0 both give 0 without calling Lua, so neither appears in the
    // log below.
    EXPECT_EQ(engine->executeTouchEvent(handler, 4, 1.0f, 2.0f), 0);
    EXPECT_EQ(engine->executeTouchEvent(0, kScriptTouchBegan, 1.0f, 2.0f), 0);
    // Several touches arrive as one flat table of x, y and id per touch: these two make six
    // numbers.
    const LuaTouchPoint touches[] = {{1.0f, 2.0f, 0}, {3.5f, 4.0f, 1}};
    EXPECT_EQ(engine->executeTouchesEvent(handler, kScriptTouchMoved, touches, 2), 1);
    EXPECT_EQ(calls(), "touch: began 10 20.5; touch: cancelled 1 2; touch: moved {1,2,0,3.5,4,1}");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaEngineTest, KeypadAccelerometerMenuAndCallFunctionArguments)
{
    const int handler = recorder("event", "1");
    EXPECT_EQ(engine->executeKeypadEvent(handler, 1), 1);
    EXPECT_EQ(engine->executeKeypadEvent(handler, 2), 1);
    // Keys 1 and 2 arrive as "back" and "menu"; 3 has no name and does not reach the handler.
    EXPECT_EQ(engine->executeKeypadEvent(handler, 3), 0);
    EXPECT_EQ(engine->executeAccelerometerEvent(handler, 0.5, -1.0, 0.25, 12.0), 1);
    CCNode* item = CCNode::create();
    item->setTag(4);
    CCMenuItem* menuItem = CCMenuItem::create();
    menuItem->setTag(4);
    EXPECT_EQ(engine->executeMenuItemEvent(handler, menuItem->getTag(), menuItem), 1);
    // The item's own event calls its tap handler, with its tag; none registered, nothing.
    EXPECT_EQ(engine->executeMenuItemEvent(menuItem), 0);
    // Changed from 4 to 5 so that the log tells the item's own event from the one sent with an
    // explicit handler.
    menuItem->setTag(5);
    // The item gets a handler number of its own for the same function, which leaves the test's
    // number free for the calls below.
    menuItem->registerScriptTapHandler(engine->reallocateScriptHandler(handler));
    EXPECT_EQ(engine->executeMenuItemEvent(menuItem), 1);
    EXPECT_EQ(engine->executeCallFuncActionEvent(handler, item), 1);
    // A null target calls the handler with no argument at all, not with nil: the last entry is
    // empty after its colon.
    EXPECT_EQ(engine->executeCallFuncActionEvent(handler, nullptr), 1);
    // Menu items are pushed as "CCMenuItem".
    EXPECT_EQ(calls(), "event: back; event: menu; event: 0.5 -1 0.25 12; event: 4 CCMenuItem; "
                       "event: 5 CCMenuItem; event: CCNode; event: ");
    EXPECT_EQ(lua_gettop(L), 0);
}

// The target reaches the handler as the script value the scripts already hold, seen at least
// as a node: a value first handed out as a plain object is given the node's class, and a value
// collected in between is made again.
TEST_F(CCLuaEngineTest, CallFunctionTargetIsTheScriptsOwnValueSeenAsANode)
{
    const int handler = recorder("target");
    // rawequal skips any metamethod, so only the very same Lua value passes, not a second wrapper
    // around the same node.
    engine->executeString("function sameAsHeld(target) same = rawequal(target, held) end");
    const int compare = handlerOf("sameAsHeld");
    CCNode* node = CCNode::create();
    // The array keeps the node alive and gives the script a way to receive it as a plain object,
    // through objectAtIndex.
    CCArray* holder = CCArray::createWithObject(node);
    stack->pushCCObject(holder, "CCArray");
    lua_setglobal(L, "holder");
    engine->executeString("held = holder:objectAtIndex(0)");
    EXPECT_EQ(calls(), "");

    // The type of the held value before each round. The first event turns it from CCObject into
    // CCNode, and the later rounds find it so.
    const char* const heldAs[] = {"CCObject", "CCNode", "CCNode"};
    for (const char* type : heldAs) {
        EXPECT_EQ(engine->executeString("asHeld = tolua.type(held)"), 0);
        EXPECT_EQ(globalString("asHeld"), type);
        engine->executeCallFuncActionEvent(handler, node);
        engine->executeCallFuncActionEvent(compare, node);
        EXPECT_EQ(calls(), "target: CCNode");
        // Turned into text because the result is read back with globalString; a boolean that was
        // never set would read "nil".
        EXPECT_EQ(engine->executeString("sameText = tostring(same)"), 0);
        EXPECT_EQ(globalString("sameText"), "true") << type;
        EXPECT_EQ(lua_gettop(L), 0);
    }

    // No script value left: a new one, which later calls hand out again.
    engine->executeString("held = nil collectgarbage() collectgarbage()");
    // The handler does not keep its target, so it is the keep function below that stores the value
    // in held. The comparison after it then shows that the next event hands out that same value.
    engine->executeCallFuncActionEvent(handler, node);
    engine->executeString("function keep(target) held = target end");
    engine->executeCallFuncActionEvent(handlerOf("keep"), node);
    engine->executeCallFuncActionEvent(compare, node);
    engine->executeString("sameText = tostring(same)");
    EXPECT_EQ(globalString("sameText"), "true");
    EXPECT_EQ(calls(), "target: CCNode");
    // A handler taken away meanwhile: nothing runs, nothing is left on the stack.
    engine->removeScriptHandler(handler);
    EXPECT_EQ(engine->executeCallFuncActionEvent(handler, node), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(lua_gettop(L), 0);
    // Drops the script's hold on the node and the array while the Lua state still exists.
    engine->executeString("held = nil holder = nil");
}

TEST_F(CCLuaEngineTest, GenericEventsAndArgumentArrays)
{
    // A string that reads as a number counts as that number: '3' comes back as 3.
    const int handler = recorder("generic", "'3'");
    EXPECT_EQ(engine->executeEvent(handler, "loaded"), 3);
    // The object arrives under the type name given with it; without one it is a plain CCObject, as
    // in the next call.
    EXPECT_EQ(engine->executeEvent(handler, "tapped", CCArray::create(), "CCArray"), 3);
    EXPECT_EQ(engine->executeEvent(handler, "other", CCArray::create()), 3);
    EXPECT_EQ(engine->executeEvent(0, "never"), 0);

    // Wrapped values are unpacked into Lua numbers, strings and booleans. The nested array is none
    // of these and is passed as an object, so it shows up as CCObject. The fractions are exact in
    // binary and print without rounding noise.
    CCArray* args = CCArray::create();
    args->addObject(CCInteger::create(2));
    args->addObject(CCString::create("a"));
    args->addObject(CCFloat::create(0.5f));
    args->addObject(CCDouble::create(0.25));
    args->addObject(CCBool::create(false));
    args->addObject(CCArray::create());
    EXPECT_EQ(engine->executeEventWithArgs(handler, args), 3);
    // Without an argument array the handler is not called, so the log has no entry for it.
    EXPECT_EQ(engine->executeEventWithArgs(handler, nullptr), 0);
    stack->clean();
    EXPECT_EQ(calls(), "generic: loaded; generic: tapped CCArray; generic: other CCObject; "
                       "generic: 2 a 0.5 0.25 false CCObject");
}

TEST_F(CCLuaEngineTest, TableViewEventsByKind)
{
    const int handler = recorder("view", "nil");
    engine->executeString("function sizes(view, index) return 40 + index, 10 end");
    const int sizes = handlerOf("sizes");
    // Plain arrays serve as view and cell, as the engine pushes them under the fixed names
    // CCTableView and CCTableViewCell whatever their class is.
    CCArray* view = CCArray::create();
    CCArray* cell = CCArray::create();
    int index = 2;

    EXPECT_EQ(engine->executeTableViewEvent(handler, kTableViewScroll, view, nullptr, nullptr), 0);
    EXPECT_EQ(engine->executeTableViewEvent(handler, kTableCellTouched, view, cell, nullptr), 0);
    // Neither an unknown kind nor handler 0 reaches Lua, so two of these four calls are logged.
    EXPECT_EQ(engine->executeTableViewEvent(handler, 9, view, nullptr, nullptr), 0);
    EXPECT_EQ(engine->executeTableViewEvent(0, kTableViewScroll, view, nullptr, nullptr), 0);
    EXPECT_EQ(calls(), "view: CCTableView; view: CCTableView CCTableViewCell");

    CCArray* results = CCArray::create();
    // The index is passed by address. For 2 the function returns 42 and 10, which land in the
    // results array as CCDouble objects, while the call itself answers 1.
    EXPECT_EQ(engine->executeTableViewEvent(sizes, kTableCellSizeForIndex, view, &index, results), 1);
    ASSERT_EQ(results->count(), 2u);
    // From the last result to the first: the height comes first.
    EXPECT_EQ(static_cast<CCDouble*>(results->objectAtIndex(0))->getValue(), 10.0);
    EXPECT_EQ(static_cast<CCDouble*>(results->objectAtIndex(1))->getValue(), 42.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaEngineTest, EachNotificationObserverRunsItsOwnHandlerOnce)
{
    // The centre is shared by the whole process. Purging it first removes observers left by other
    // tests, and purging it at the end drops these before their engine goes.
    CCNotificationCenter::purgeNotificationCenter();
    // Both observers listen for the same name with different targets. One post has to run each
    // handler once, not both handlers for each observer, and a name without observers runs
    // nothing.
    engine->executeString("local centre = CCNotificationCenter:sharedNotificationCenter()\n"
                          "first, second = CCNode:create(), CCNode:create()\n"
                          "centre:registerScriptObserver(first, recorder('first'), 'SCORE')\n"
                          "centre:registerScriptObserver(second, recorder('second'), 'SCORE')\n"
                          "centre:postNotification('SCORE')\n"
                          "centre:postNotification('NOBODY')");
    EXPECT_EQ(calls(), "first: SCORE; second: SCORE");
    EXPECT_EQ(lua_gettop(L), 0);
    CCNotificationCenter::purgeNotificationCenter();
}

TEST_F(CCLuaEngineTest, ScriptTimersReceiveTheirInterval)
{
    CCScheduler* scheduler = new CCScheduler();
    stack->pushCCObject(scheduler, "CCScheduler");
    lua_setglobal(L, "scheduler");
    // Interval 0 fires on every update once the clock runs, and false means the timer does not
    // start paused. The handler receives the time passed since its last call.
    engine->executeString("entry = scheduler:scheduleScriptFunc(recorder('tick'), 0, false)");
    // The timer's first pass only starts its clock.
    scheduler->update(0.5f);
    scheduler->update(0.25f);
    scheduler->update(0.125f);
    engine->executeString("scheduler:unscheduleScriptEntry(entry)");
    // Two more updates after unscheduling: a timer that was still alive would add entries to the
    // log.
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    EXPECT_EQ(calls(), "tick: 0.25; tick: 0.125");
    EXPECT_EQ(lua_gettop(L), 0);
    scheduler->release();
}

TEST_F(CCLuaEngineTest, AFailingHandlerIsReportedAndTheNextEventStillRuns)
{
    engine->executeString("function failing() error('handler broke') end");
    const int failing = handlerOf("failing");
    const int working = recorder("ok", "2");

    ::testing::internal::CaptureStdout();
    // The error stays inside the engine: the caller only sees 0, and the message goes to standard
    // output.
    EXPECT_EQ(engine->executeSchedule(failing, 0.1f), 0);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] "), std::string::npos);
    EXPECT_NE(log.find("handler broke"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);

    // Once a global function of this name exists, it receives the error message. The event still
    // answers 0.
    engine->executeString("function __G__TRACKBACK__(msg) reported = msg end");
    EXPECT_EQ(engine->executeSchedule(failing, 0.1f), 0);
    EXPECT_NE(globalString("reported").find("handler broke"), std::string::npos);
    // The working handler still returns its own result, so the two failures left nothing behind
    // that disturbs the next call.
    EXPECT_EQ(engine->executeSchedule(working, 0.1f), 2);
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace fennec_test
