// The native half of the script bridges: native code that received a Lua function as a bridge
// id keeps it alive with a retain count, pushes it to call it, and releases it when done.
#ifndef FENNEC_SCRIPTING_LUA_CCLUABRIDGE_H
#define FENNEC_SCRIPTING_LUA_CCLUABRIDGE_H

extern "C" {
#include <lua.h>
}

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CCLuaStack;

class CCLuaBridge
{
public:
    // The default engine's stack.
    static CCLuaStack* getStack();
    // Pushes the function (with the id table below it) and returns -1; 0 when the id names
    // no function, with the stack unchanged.
    static int pushLuaFunctionById(int functionId);
    // The function at `functionIndex` (counted from the top, negative) gets a bridge id on its
    // first retain; every retain adds one to its count.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn);
    // The count left, or 0 once the function is forgotten.
    static int releaseLuaFunctionById(int functionId);

protected:
    static lua_State* s_luaState;
    static int s_newFunctionId;
};

NS_FN_END

#endif
