// Cost of crossing the script border: a bound method called from Lua, and a native-to-Lua
// handler call the way the scheduler makes one every frame. Both report ns per call.
#include <benchmark/benchmark.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

USING_NS_FN;

namespace {

CCLuaEngine* installedEngine()
{
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    if (manager->getScriptEngine() == nullptr)
        manager->setScriptEngine(CCLuaEngine::defaultEngine());
    return CCLuaEngine::defaultEngine();
}

// Runs `node:setPosition(i, i)` in a Lua loop; each iteration is one wrapper call.
void BoundMethodCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    engine->executeString("benchNode = CCNode:create() benchNode:retain()\n"
                          "function benchLoop(n) local node = benchNode\n"
                          "  for i = 1, n do node:setPosition(i, i) end end");
    const int calls = 10000;
    for (auto _ : state) {
        engine->getLuaStack()->pushInt(calls);
        engine->executeGlobalFunction("benchLoop", 1);
    }
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(state.iterations() * calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine->executeString("benchNode:release() benchNode = nil");
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BoundMethodCall)->Unit(benchmark::kMicrosecond);

// One schedule handler call with dt, as the scheduler's script timers make it.
void ScheduleHandlerCall(benchmark::State& state)
{
    CCLuaEngine* engine = installedEngine();
    engine->executeString("benchTicks = 0\n"
                          "benchHandler = CCNode:create()\n"
                          "benchHandler:registerScriptHandler(function(dt) benchTicks = benchTicks + 1 end)\n"
                          "benchHandler:retain()");
    CCNode* node = nullptr;
    {
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "benchHandler");
        node = static_cast<CCNode*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
    }
    const int handler = node->getScriptHandler();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->executeSchedule(handler, 1.0f / 60.0f, nullptr));
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine->executeString("benchHandler:release() benchHandler = nil");
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(ScheduleHandlerCall);

} // namespace

BENCHMARK_MAIN();
