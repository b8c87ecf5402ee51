// CCLuaObjcBridge.callStaticMethod(className, methodName, args): scripts call a class method
// the host registered in the NativeClassRegistry, with one dictionary of named arguments.
#ifndef FENNEC_SCRIPTING_LUA_CCLUAOBJCBRIDGE_H
#define FENNEC_SCRIPTING_LUA_CCLUAOBJCBRIDGE_H

#include "scripting/lua/fennec_support/CCLuaBridge.h"
#include "scripting/lua/fennec_support/NativeClassRegistry.h"

NS_FN_BEGIN

// Second result of callStaticMethod when the first is false.
enum
{
    kObjcCallBadArguments = -1,
    kObjcCallNoClass = -2,
    kObjcCallNoMethod = -3,
    kObjcCallException = -4,
    kObjcCallNoSignature = -5,
};

class CCLuaObjcBridge : public CCLuaBridge
{
public:
    // Sets the global table "CCLuaObjcBridge" and makes L the bridge's state.
    static void luaopen_luaoc(lua_State* L);

protected:
    static int callObjcStaticMethod(lua_State* L);
    static void pushValue(lua_State* L, const NativeValue& value);
};

NS_FN_END

#endif
