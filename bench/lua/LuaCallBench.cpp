// Cost of crossing the script border, each beside the raw LuaJIT C API doing the same work in
// the same run:
// - bound method calls from a Lua loop against a plain lua_CFunction method on a full userdata
//   (luaL_checkudata and luaL_checknumber, the method found through an __index table);
// - native-to-Lua handler calls the way the scheduler, the touch dispatcher, node events and
//   call-func actions make them, against lua_rawgeti + lua_pcall of the same Lua function.
// Every benchmark reports ns per call; the table at the end gives each one's ratio to its
// baseline.
#include <benchmark/benchmark.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "support/InstructionCount.h"
#include "support/RatioReporter.h"

#include <string>

USING_NS_FN;

namespace {

const int kCallsPerLoop = 10000;
const char kRawNodeType[] = "BenchRawNode";

CCLuaEngine* installedEngine()
{
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    if (manager->getScriptEngine() == nullptr)
        manager->setScriptEngine(CCLuaEngine::defaultEngine());
    return CCLuaEngine::defaultEngine();
}

lua_State* luaState()
{
    return installedEngine()->getLuaStack()->getLuaState();
}

// The baseline methods: what a hand-written binding with the stock auxiliary library does.
CCNode* rawSelf(lua_State* L)
{
    return *static_cast<CCNode**>(luaL_checkudata(L, 1, kRawNodeType));
}

int rawSetPosition(lua_State* L)
{
    CCNode* node = rawSelf(L);
    node->setPosition(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    return 0;
}

int rawGetPosition(lua_State* L)
{
    float x = 0, y = 0;
    rawSelf(L)->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int rawSetRotation(lua_State* L)
{
    CCNode* node = rawSelf(L);
    node->setRotation(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

int rawSetTag(lua_State* L)
{
    CCNode* node = rawSelf(L);
    node->setTag(static_cast<int>(luaL_checkinteger(L, 2)));
    return 0;
}

int rawIsVisible(lua_State* L)
{
    lua_pushboolean(L, rawSelf(L)->isVisible());
    return 1;
}

// Publishes `benchRaw`, a full userdata holding `node` whose metatable's __index is a table
// of the raw methods.
void installRawNode(lua_State* L, CCNode* node)
{
    if (luaL_newmetatable(L, kRawNodeType)) {
        lua_newtable(L);
        const luaL_Reg methods[] = {{"setPosition", rawSetPosition},
                                    {"getPosition", rawGetPosition},
                                    {"setRotation", rawSetRotation},
                                    {"isVisible", rawIsVisible},
                                    {"setTag", rawSetTag},
                                    {nullptr, nullptr}};
        for (const luaL_Reg* m = methods; m->name != nullptr; ++m) {
            lua_pushcfunction(L, m->func);
            lua_setfield(L, -2, m->name);
        }
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
    *static_cast<CCNode**>(lua_newuserdata(L, sizeof(CCNode*))) = node;
    luaL_getmetatable(L, kRawNodeType);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "benchRaw");
}

// The objects the loops call: `benchNode` (a CCNode), `benchScene` (a CCScene, whose
// methods come from its base class), `benchRaw` and `benchPoint`, kept for the whole run.
void installObjects()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    CCLuaEngine* engine = installedEngine();
    engine->executeString("benchNode = CCNode:create() benchNode:retain()\n"
                          "benchScene = CCScene:create() benchScene:retain()\n"
                          "benchPoint = ccp(3, 4)\n");
    lua_State* L = luaState();
    lua_getglobal(L, "benchNode");
    CCNode* node = static_cast<CCNode*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    installRawNode(L, node);
    CCPoolManager::sharedPoolManager()->pop();
}

// Runs `for i = 1, n do <body> end` with `o` bound to `object` (a global, or a global followed
// by more local declarations); one call per turn.
void runLoop(benchmark::State& state, const char* name, const char* object, const char* body)
{
    installObjects();
    CCLuaEngine* engine = installedEngine();
    const std::string source = std::string("function benchLoop(n) local o = ") + object +
                               " local p = benchPoint for i = 1, n do " + body + " end end";
    engine->executeString(source.c_str());
    fennec_bench::startCountingInstructions();
    for (auto _ : state) {
        engine->getLuaStack()->pushInt(kCallsPerLoop);
        engine->executeGlobalFunction("benchLoop", 1);
    }
    fennec_bench::stopCountingInstructions(name, state.iterations() * kCallsPerLoop);
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations() * kCallsPerLoop),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#define METHOD_BENCH(name, object, body)                                                                     \
    void name(benchmark::State& state) { runLoop(state, #name, object, body); }                                     \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)

METHOD_BENCH(Raw_SetPosition, "benchRaw", "o:setPosition(i, i)");
METHOD_BENCH(Bound_SetPosition, "benchNode", "o:setPosition(i, i)");
// The method looked up once: what the wrapper alone costs.
METHOD_BENCH(Bound_SetPositionNoLookup, "benchNode local f = benchNode.setPosition", "f(o, i, i)");
METHOD_BENCH(Bound_DerivedSetPosition, "benchScene", "o:setPosition(i, i)");
METHOD_BENCH(Bound_SetPositionPoint, "benchNode", "o:setPosition(p)");
METHOD_BENCH(Raw_GetPosition, "benchRaw", "o:getPosition()");
METHOD_BENCH(Bound_GetPosition, "benchNode", "o:getPosition()");
METHOD_BENCH(Raw_SetRotation, "benchRaw", "o:setRotation(i)");
METHOD_BENCH(Bound_SetRotation, "benchNode", "o:setRotation(i)");
METHOD_BENCH(Raw_IsVisible, "benchRaw", "o:isVisible()");
// An integer argument: the bound call also tests that the number fits an int.
METHOD_BENCH(Raw_SetTag, "benchRaw", "o:setTag(i)");
METHOD_BENCH(Bound_SetTag, "benchNode", "o:setTag(i)");
METHOD_BENCH(Bound_IsVisible, "benchNode", "o:isVisible()");

// The handlers count their calls, so every call does the same small work.
int referencedHandler(lua_State* L, const char* source)
{
    installObjects();
    installedEngine()->executeString(source);
    lua_getglobal(L, "benchHandlerFunction");
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void setNsPerCall(benchmark::State& state, const char* name)
{
    fennec_bench::stopCountingInstructions(name, state.iterations());
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const char kOneArgumentHandler[] = "benchTicks = 0 function benchHandlerFunction(v) benchTicks = benchTicks + 1 end";
const char kTouchHandler[] = "benchTicks = 0 function benchHandlerFunction(e, x, y) benchTicks = benchTicks + 1 end";

// The raw call: lua_rawgeti of the referenced function, `pushArguments` pushes its `count`
// arguments, lua_pcall.
template <class PushArguments>
void rawHandlerCalls(benchmark::State& state, const char* name, const char* source, int count,
                     PushArguments pushArguments)
{
    lua_State* L = luaState();
    const int ref = referencedHandler(L, source);
    fennec_bench::startCountingInstructions();
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        pushArguments(L);
        if (lua_pcall(L, count, 0, 0) != 0)
            lua_pop(L, 1);
    }
    setNsPerCall(state, name);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void Raw_HandlerCall(benchmark::State& state)
{
    rawHandlerCalls(state, __func__, kOneArgumentHandler, 1, [](lua_State* L) { lua_pushnumber(L, 1.0 / 60.0); });
}
BENCHMARK(Raw_HandlerCall);

void Raw_TouchHandlerCall(benchmark::State& state)
{
    rawHandlerCalls(state, __func__, kTouchHandler, 3, [](lua_State* L) {
        lua_pushstring(L, "began");
        lua_pushnumber(L, 10);
        lua_pushnumber(L, 20);
    });
}
BENCHMARK(Raw_TouchHandlerCall);

// The same one-argument call given what a node event hands over, the event name.
void Raw_NodeEventHandlerCall(benchmark::State& state)
{
    rawHandlerCalls(state, __func__, kOneArgumentHandler, 1, [](lua_State* L) { lua_pushstring(L, "enter"); });
}
BENCHMARK(Raw_NodeEventHandlerCall);

// The same call given what a call-func action hands over, a script value kept in the registry.
void Raw_ObjectHandlerCall(benchmark::State& state)
{
    lua_State* L = luaState();
    installObjects();
    lua_getglobal(L, "benchNode");
    const int object = luaL_ref(L, LUA_REGISTRYINDEX);
    rawHandlerCalls(state, __func__, kOneArgumentHandler, 1,
                    [object](lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, object); });
    luaL_unref(L, LUA_REGISTRYINDEX, object);
}
BENCHMARK(Raw_ObjectHandlerCall);

// A handler id as the engine keeps one, for the function the source defines.
int engineHandler(const char* source)
{
    lua_State* L = luaState();
    installObjects();
    installedEngine()->executeString(source);
    lua_getglobal(L, "benchHandlerFunction");
    const int handler = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return handler;
}

// One schedule handler call with dt, as the scheduler's script timers make it.
void Engine_ScheduleHandlerCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    const int handler = engineHandler(kOneArgumentHandler);
    fennec_bench::startCountingInstructions();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->executeSchedule(handler, 1.0f / 60.0f, nullptr));
    setNsPerCall(state, __func__);
    toluafix_remove_function_by_refid(luaState(), handler);
}
BENCHMARK(Engine_ScheduleHandlerCall);

void Engine_TouchHandlerCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    const int handler = engineHandler(kTouchHandler);
    fennec_bench::startCountingInstructions();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->executeTouchEvent(handler, kScriptTouchBegan, 10, 20));
    setNsPerCall(state, __func__);
    toluafix_remove_function_by_refid(luaState(), handler);
}
BENCHMARK(Engine_TouchHandlerCall);

// A node's event handler told "enter": the event name is its one argument.
void Engine_NodeEventCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    const int handler = engineHandler(kOneArgumentHandler);
    CCNode* node = new CCNode();
    node->init();
    node->registerScriptHandler(handler);
    fennec_bench::startCountingInstructions();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->executeNodeEvent(node, kCCNodeOnEnter));
    setNsPerCall(state, __func__);
    node->unregisterScriptHandler();
    node->release();
}
BENCHMARK(Engine_NodeEventCall);

// A call-func action's handler given its target node.
void Engine_CallFuncCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    const int handler = engineHandler(kOneArgumentHandler);
    installObjects();
    lua_State* L = luaState();
    lua_getglobal(L, "benchNode");
    CCNode* node = static_cast<CCNode*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    fennec_bench::startCountingInstructions();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->executeCallFuncActionEvent(handler, node));
    setNsPerCall(state, __func__);
    toluafix_remove_function_by_refid(L, handler);
}
BENCHMARK(Engine_CallFuncCall);

} // namespace

int main(int argc, char** argv)
{
    // The rate counters hold seconds per call.
    fennec_bench::RatioReporter reporter("ns_per_call", 1e9);
    reporter.ratioTo("Bound_SetPosition", "Raw_SetPosition");
    reporter.ratioTo("Bound_SetPositionNoLookup", "Raw_SetPosition");
    reporter.ratioTo("Bound_DerivedSetPosition", "Raw_SetPosition");
    reporter.ratioTo("Bound_SetPositionPoint", "Raw_SetPosition");
    reporter.ratioTo("Bound_GetPosition", "Raw_GetPosition");
    reporter.ratioTo("Bound_SetRotation", "Raw_SetRotation");
    reporter.ratioTo("Bound_IsVisible", "Raw_IsVisible");
    reporter.ratioTo("Bound_SetTag", "Raw_SetTag");
    reporter.ratioTo("Engine_ScheduleHandlerCall", "Raw_HandlerCall");
    reporter.ratioTo("Engine_TouchHandlerCall", "Raw_TouchHandlerCall");
    reporter.ratioTo("Engine_NodeEventCall", "Raw_HandlerCall");
    reporter.ratioTo("Engine_NodeEventCall", "Raw_NodeEventHandlerCall");
    reporter.ratioTo("Engine_CallFuncCall", "Raw_HandlerCall");
    reporter.ratioTo("Engine_CallFuncCall", "Raw_ObjectHandlerCall");
    return fennec_bench::runWithRatios(argc, argv, reporter);
}
