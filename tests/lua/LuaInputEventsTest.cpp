// Touches, keys and acceleration reaching the script handlers that nodes and layers hold,
// with the touch positions converted to GL coordinates by the director's view.
#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/CCAccelerometerDelegate.h"
#include "script_support/CCScriptSupport.h"
#include "cocoa/CCAutoreleasePool.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "support/FrameFixture.h"
#include "touch_dispatcher/CCTouch.h"

// Calls the Lua engine's event entry points directly, as a dispatcher would, and checks what the
// script handlers of a layer receive and what their results turn into. SetUp leaves three globals
// in Lua: the `calls` list, the `recorder` function that makes handlers writing to it, and a
// retained `layer`. A test registers recorders on the layer, sends events from C++ and compares
// the text that calls() drains from the list. The tests also check that the Lua stack is empty
// afterwards, since a value left behind by an event would pile up.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaInputEventsTest : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCScriptEngineManager::sharedManager()->setScriptEngine(CCLuaEngine::defaultEngine());
        engine = CCLuaEngine::defaultEngine();
        L = engine->getLuaStack()->getLuaState();
        // A recorder turns its arguments into one line, such as 'touch: began 1 2', with a table
        // written as its items in braces. It counts with select('#', ...), so a nil argument is
        // recorded too instead of ending the list. Its return value is the `result` it was made
        // with, or nil when none was given. The layer is retained so that it outlives the
        // autorelease pool.
        engine->executeString("calls = {}\n"
                              "function recorder(name, result)\n"
                              "  return function(...)\n"
                              "    local parts = {}\n"
                              "    for i = 1, select('#', ...) do\n"
                              "      local v = select(i, ...)\n"
                              "      parts[#parts + 1] = type(v) == 'table' and ('{' .. table.concat(v, ',') .. '}') or tostring(v)\n"
                              "    end\n"
                              "    calls[#calls + 1] = name .. ': ' .. table.concat(parts, ' ')\n"
                              "    return result\n"
                              "  end\n"
                              "end\n"
                              "layer = CCLayer:create()\n"
                              "layer:retain()");
    }

    void TearDown() override
    {
        // The script's share of the layer goes first, then the pool is drained while the engine is
        // still installed, so dying objects can still reach it. The push puts a pool back for the
        // code that follows.
        engine->executeString("layer:release() layer = nil");
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        HeadlessViewTest::TearDown();
    }

    CCLayer* layer()
    {
        lua_getglobal(L, "layer");
        // tolua_tousertype hands back an untyped pointer without checking its class, so the cast
        // holds only while the global is a CCLayer. The pointer outlives the pop because the
        // script retained the layer.
        CCLayer* result = static_cast<CCLayer*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return result;
    }

    std::string calls()
    {
        // Joins and empties the list in one step, so each call returns just the events since the
        // previous one, and "" when there were none.
        engine->executeString("callsText = table.concat(calls, '; ') calls = {}");
        lua_getglobal(L, "callsText");
        // The text is copied before the pop, after which Lua may collect its own string.
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    static std::string glText(CCTouch* touch)
    {
        const CCPoint p = touch->getLocation();
        char text[64];
        // %g drops trailing zeros as Lua's tostring does here, so both sides write 1.0 as "1" and
        // the texts can be compared directly.
        snprintf(text, sizeof(text), "%g %g", p.x, p.y);
        return text;
    }

    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// The handler's true comes back as 1. An event code that is no touch phase, here 9, gives 0 and
// leaves no record, and so does a touch sent after the handler is unregistered. The touch's id, 3,
// is not passed to a single-touch handler.
TEST_F(LuaInputEventsTest, SingleTouchesPassPhaseAndGLCoordinates)
{
    engine->executeString("layer:registerScriptTouchHandler(recorder('touch', true))");
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(engine->executeNodeTouchEvent(layer(), kScriptTouchBegan, touch), 1);
    EXPECT_EQ(engine->executeNodeTouchEvent(layer(), kScriptTouchEnded, touch), 1);
    EXPECT_EQ(engine->executeNodeTouchEvent(layer(), 9, touch), 0);
    EXPECT_EQ(calls(), "touch: began " + glText(touch) + "; touch: ended " + glText(touch));
    EXPECT_NE(glText(touch), "10 20");  // the view turns y upwards

    engine->executeString("layer:unregisterScriptTouchHandler()");
    EXPECT_EQ(engine->executeNodeTouchEvent(layer(), kScriptTouchBegan, touch), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(lua_gettop(L), 0);
    touch->release();
}

TEST_F(LuaInputEventsTest, TouchSetsArriveAsOneFlatTable)
{
    // The second argument, true, registers the handler for whole sets of touches.
    engine->executeString("layer:registerScriptTouchHandler(recorder('touches'), true)");
    CCTouch* first = new CCTouch();
    first->setTouchInfo(0, 10.0f, 20.0f);
    CCTouch* second = new CCTouch();
    second->setTouchInfo(1, 30.0f, 40.0f);
    CCSet* set = CCSet::create();
    set->addObject(first);
    set->addObject(second);

    std::string expected = "touches: began {";
    bool firstTouch = true;
    // The expected text is built by walking the same set, so the test does not depend on the order
    // in which the set keeps its touches. Each touch adds x, y and id with no nesting, so two
    // touches give six values in one table.
    for (CCSetIterator it = set->begin(); it != set->end(); ++it) {
        CCTouch* touch = static_cast<CCTouch*>(*it);
        const CCPoint p = touch->getLocation();
        char part[64];
        snprintf(part, sizeof(part), "%s%g,%g,%d", firstTouch ? "" : ",", p.x, p.y, touch->getID());
        expected += part;
        firstTouch = false;
    }
    expected += "}";

    EXPECT_EQ(engine->executeNodeTouchesEvent(layer(), kScriptTouchBegan, set), 0);
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(lua_gettop(L), 0);
    first->release();
    second->release();
}

TEST_F(LuaInputEventsTest, KeypadAndAccelerometerHandlersOfLayers)
{
    engine->executeString("layer:registerScriptKeypadHandler(recorder('key'))\n"
                          "layer:registerScriptAccelerateHandler(recorder('tilt'))");
    // These recorders return nil, so the result is 0 whether or not a handler ran; only the
    // recorded text tells the cases apart. Key code 3 is neither back nor menu and must leave no
    // entry.
    EXPECT_EQ(engine->executeLayerKeypadEvent(layer(), kTypeBackClicked), 0);
    EXPECT_EQ(engine->executeLayerKeypadEvent(layer(), kTypeMenuClicked), 0);
    EXPECT_EQ(engine->executeLayerKeypadEvent(layer(), 3), 0);
    CCAcceleration sample;
    sample.x = 0.5;
    sample.y = -0.25;
    sample.z = 1.0;
    sample.timestamp = 42.0;
    engine->executeAccelerometerEvent(layer(), &sample);
    EXPECT_EQ(calls(), "key: back; key: menu; tilt: 0.5 -0.25 1 42");

    engine->executeString("layer:unregisterScriptKeypadHandler()");
    EXPECT_EQ(engine->executeLayerKeypadEvent(layer(), kTypeBackClicked), 0);
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
} // namespace fennec_test
