// The shared argument tests and registration of the application's own script functions.
#include "external/luaproxy/tolua/LuaProxyScriptSupport.h"

namespace fennec {
namespace luaproxy {

// The "#f" prefix makes tolua++ add the expected and actual types from err. The call raises a Lua
// error, so the return value only lets callers write it as their own return.
int argumentError(lua_State* L, const char* name, tolua_Error* err)
{
    const std::string message = std::string("#ferror in function '") + name + "'.";
    tolua_error(L, message.c_str(), err);
    return 0;
}

int failCheck(tolua_Error* err, int lo, const char* type)
{
    err->index = lo;
    err->array = 0;
    err->type = type;
    return 0;
}

int isStringOrNil(lua_State* L, int lo, tolua_Error* err)
{
    // The raw type is compared, so a boolean or a table fails.
    if (lua_isnoneornil(L, lo) || lua_type(L, lo) == LUA_TSTRING || lua_type(L, lo) == LUA_TNUMBER)
        return 1;
    return failCheck(err, lo, "string");
}

int isValue(lua_State* L, int lo, const char* type, tolua_Error* err)
{
    // Nil is ruled out first because the user-type test would let it pass.
    if (!lua_isnil(L, lo) && tolua_isusertype(L, lo, type, 0, err))
        return 1;
    return failCheck(err, lo, type);
}

const char* stringOrNull(lua_State* L, int lo)
{
    // lua_tostring turns a number into a string in place on the stack, and the pointer is valid
    // only while that value stays there.
    return lua_isnoneornil(L, lo) ? NULL : lua_tostring(L, lo);
}

int newHandler(lua_State* L, int lo)
{
    return toluafix_ref_function(L, lo, 0);
}

void registerClass(lua_State* L, const char* name, const char* base, const Function* functions, size_t count)
{
    tolua_cclass(L, name, name, base, NULL);
    // Functions registered up to the matching end call land in this class's table.
    tolua_beginmodule(L, name);
    for (size_t i = 0; i < count; ++i) {
        tolua_function(L, functions[i].name, functions[i].function);
        // The class name goes along as the last argument only for methods; class functions pass
        // NULL.
        recordScriptFunction(L, name, functions[i].name, functions[i].function,
                             functions[i].kind == ScriptFunctionKind::Method ? name : NULL);
    }
    tolua_endmodule(L);
}

} // namespace luaproxy
} // namespace fennec
