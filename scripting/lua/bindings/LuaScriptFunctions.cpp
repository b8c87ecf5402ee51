// The object check and the recorded registration of the hand-written script functions.
#include "scripting/lua/bindings/LuaScriptFunctions.h"

extern "C" {
#include <lauxlib.h>
}

#include "scripting/lua/fennec_support/tolua_fix.h"

const char kScriptFunctionRecords[] = "fennec.script_functions";

void* scriptSelf(lua_State* L, const char* className, const char* function, const char* argumentErrorName)
{
    tolua_Error err;
    if (!toluafix_isusertype(L, 1, className, 0, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", argumentErrorName != nullptr ? argumentErrorName : function);
        tolua_error(L, lua_tostring(L, -1), &err);
        return nullptr;
    }
    // nil passes the class check; a dead object's value is still of its class.
    void* self = tolua_tousertype(L, 1, nullptr);
    if (self == nullptr)
        luaL_error(L, "invalid 'self' in function '%s'", function);
    return self;
}

void recordScriptFunction(lua_State* L, const char* table, const char* name, lua_CFunction function,
                          const char* selfClass)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kScriptFunctionRecords);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kScriptFunctionRecords);
    }
    lua_createtable(L, 0, 4);
    if (table != nullptr) {
        lua_pushstring(L, table);
        lua_setfield(L, -2, "table");
    }
    lua_pushstring(L, name);
    lua_setfield(L, -2, "name");
    if (selfClass != nullptr) {
        lua_pushstring(L, selfClass);
        lua_setfield(L, -2, "self");
    }
    lua_pushcfunction(L, function);
    lua_setfield(L, -2, "func");
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

void addClassFunction(lua_State* L, const char* className, const char* name, lua_CFunction function,
                      ScriptFunctionKind kind)
{
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_pushcfunction(L, function);
        lua_rawset(L, -3);
        recordScriptFunction(L, className, name, function, kind == ScriptFunctionKind::Method ? className : nullptr);
    }
    lua_pop(L, 1);
}
