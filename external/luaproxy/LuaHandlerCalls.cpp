// Native-to-script calls of the application's own script classes.
#include "external/luaproxy/LuaHandlerCalls.h"

extern "C" {
#include <lua.h>
}

#include "CCDirector.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/CCLuaStack.h"

NS_FN_BEGIN

CCLuaEngine* LuaHandlerCalls::engine()
{
    return CCLuaEngine::defaultEngine();
}

CCLuaStack* LuaHandlerCalls::luaStack()
{
    return engine()->getLuaStack();
}

CCDirector* LuaHandlerCalls::sharedDirector()
{
    return CCDirector::sharedDirector();
}

void LuaHandlerCalls::pushString(const char* text)
{
    luaStack()->pushString(text);
}

void LuaHandlerCalls::pushInt(int value)
{
    luaStack()->pushInt(value);
}

void LuaHandlerCalls::pushFloat(float value)
{
    luaStack()->pushFloat(value);
}

void LuaHandlerCalls::pushNil()
{
    luaStack()->pushNil();
}

void LuaHandlerCalls::pushCCObject(CCObject* object, const char* typeName)
{
    luaStack()->pushCCObject(object, typeName);
}

bool LuaHandlerCalls::pushLuaFunction(int handler)
{
    return luaStack()->pushFunctionByHandler(handler);
}

namespace {

// Puts the function under its numArgs arguments; without one, the arguments go too.
bool placeFunction(lua_State* L, int handler, int numArgs)
{
    if (!LuaHandlerCalls::pushLuaFunction(handler)) {
        lua_pop(L, numArgs);
        return false;
    }
    if (numArgs > 0)
        lua_insert(L, -(numArgs + 1));
    return true;
}

} // namespace

int LuaHandlerCalls::runLuaFunction(int handler, int numArgs, bool readResult)
{
    CCLuaStack* stack = luaStack();
    lua_State* L = stack->getLuaState();
    if (!placeFunction(L, handler, numArgs))
        return 0;
    if (!stack->executeFunctionKeepingResult(numArgs))
        return 0;
    if (!readResult)
        return 1;

    int result = 1;
    // Lua's own conversion: a numeric string counts as its number.
    if (lua_isnumber(L, -1))
        result = static_cast<int>(lua_tointeger(L, -1));
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? 1 : 0;
    lua_pop(L, 1);
    return result;
}

int LuaHandlerCalls::runFunctionHandler(int handler, int numArgs, bool readResult)
{
    if (readResult)
        return runLuaFunction(handler, numArgs, true);
    // The stack's own handler call, except that a missing function takes its arguments
    // with it instead of leaving them behind on every event.
    CCLuaStack* stack = luaStack();
    if (placeFunction(stack->getLuaState(), handler, numArgs))
        stack->executeFunction(numArgs);
    return 0;
}

NS_FN_END
