// The conventions the application's own script functions share: every argument is tested
// before anything is done (nil passes the user-type and string tests), a failed test raises
// the argument error naming the function, and operations on an object return that object.
// A method tests its object first, with scriptSelf (LuaScriptFunctions.h): its argument error
// names "Class.function" like the others, its invalid-self error the bare function.
#ifndef FENNEC_EXTERNAL_LUAPROXY_TOLUA_LUAPROXYSCRIPTSUPPORT_H
#define FENNEC_EXTERNAL_LUAPROXY_TOLUA_LUAPROXYSCRIPTSUPPORT_H

#include <cstddef>
#include <string>

#include "scripting/lua/bindings/LuaScriptFunctions.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

namespace fennec {
namespace luaproxy {

// Raises "error in function '<name>'." with tolua++'s account of the mismatch.
int argumentError(lua_State* L, const char* name, tolua_Error* err);
// Records a mismatch tolua++ has no test for; always 0.
int failCheck(tolua_Error* err, int lo, const char* type);
// Text (a number reads as its text), nil or nothing.
int isStringOrNil(lua_State* L, int lo, tolua_Error* err);
// A value type (colour, size) is copied from its user value: nil has nothing to copy.
int isValue(lua_State* L, int lo, const char* type, tolua_Error* err);
const char* stringOrNull(lua_State* L, int lo);
// The argument as a handler id of a new registration of the function.
int newHandler(lua_State* L, int lo);

// Values that Lua owns and frees, as the generated bindings return them.
template <class T>
void pushValue(lua_State* L, const T& value, const char* type)
{
    tolua_pushusertype(L, new T(value), type);
    tolua_register_gc(L, lua_gettop(L));
}

struct Function
{
    const char* name;
    lua_CFunction function;
    ScriptFunctionKind kind;
};

// A class of the global table with its functions, each recorded; an empty base for a class of
// its own.
void registerClass(lua_State* L, const char* name, const char* base, const Function* functions, size_t count);

template <size_t N>
void registerClass(lua_State* L, const char* name, const char* base, const Function (&functions)[N])
{
    registerClass(L, name, base, functions, N);
}

// The classes of the scene-file owner, the event handler, the table view and the UI
// utilities, registered where the module's order puts them.
void registerLuaProxy(lua_State* L);
void registerLuaEventHandler(lua_State* L);
void registerLuaTableView(lua_State* L);
void registerUIUtil(lua_State* L);

} // namespace luaproxy
} // namespace fennec

#endif
