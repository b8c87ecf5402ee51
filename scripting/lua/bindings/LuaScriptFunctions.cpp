// The object check and the recorded registration of the hand-written script functions.
#include "scripting/lua/bindings/LuaScriptFunctions.h"

extern "C" {
#include <lauxlib.h>
}

#include "scripting/lua/fennec_support/tolua_fix.h"

const char kScriptFunctionRecords[] = "fennec.script_functions";

namespace {

// The object at argument 1, NULL for nil or a dead object; an argument error, which does not
// return, for a value of another class.
void* objectOfClass(lua_State* L, const char* className, const char* function, const char* argumentErrorName)
{
    tolua_Error err;
    if (!toluafix_isusertype(L, 1, className, 0, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", argumentErrorName != nullptr ? argumentErrorName : function);
        tolua_error(L, lua_tostring(L, -1), &err);
        return nullptr;
    }
    // nil passes the class check; a dead object's value is still of its class.
    return tolua_tousertype(L, 1, nullptr);
}

} // namespace

void* scriptSelf(lua_State* L, const char* className, const char* function, const char* argumentErrorName)
{
    void* self = objectOfClass(L, className, function, argumentErrorName);
    if (self == nullptr)
        luaL_error(L, "invalid 'self' in function '%s'", function);
    return self;
}

void* scriptSelfOrDead(lua_State* L, const char* className, const char* function, const char* argumentErrorName)
{
    void* self = objectOfClass(L, className, function, argumentErrorName);
    if (self == nullptr && lua_isnoneornil(L, 1))
        luaL_error(L, "invalid 'self' in function '%s'", function);
    return self;
}

namespace {

// Drops the address from the table on top (a key of tolua++'s tables: the object's address as
// a light user value), which is popped; anything else on top is popped too.
void forgetAddress(lua_State* L, void* object)
{
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace

void forgetDeletedValue(lua_State* L, void* object, bool freed)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    forgetAddress(L, object);
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    if (!freed || block == nullptr)
        return;
    *block = nullptr;
    // The value cache of the value's class, or the common one.
    if (lua_getmetatable(L, 1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    }
    forgetAddress(L, object);
}

void recordScriptFunction(lua_State* L, const char* table, const char* name, lua_CFunction function,
                          const char* selfClass, bool deadObjectIgnored)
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
    if (deadObjectIgnored) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, "ignoresDead");
    }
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
