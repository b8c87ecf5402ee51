// Table events through the installed Lua engine's stack.
#include "external/extra/ScriptListener.h"

#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

namespace fennec {
namespace extra {

// Looks up the current script engine on each call and runs a handler on its Lua stack, where an id
// of 0 means no listener.
void callScriptListener(int handler, const CCLuaValueDict& event)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (handler == 0 || engine == nullptr || engine->getScriptType() != kScriptEngineLua)
        return;
    CCLuaStack* stack = static_cast<CCLuaEngine*>(engine)->getLuaStack();
    // Cleared before and after, so the dictionary is the only value waiting and no result is left
    // behind.
    stack->clean();
    stack->pushCCLuaValueDict(event);
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

void releaseScriptListener(int handler)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // Needs no Lua check, unlike the call above, because the engine interface itself offers
    // removal.
    if (handler != 0 && engine != nullptr)
        engine->removeScriptHandler(handler);
}

} // namespace extra
} // namespace fennec
