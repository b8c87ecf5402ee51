// Registry tables in the Lua registry: object reference ids to addresses and first type
// names, handler ids to functions.
#include "scripting/lua/fennec_support/tolua_fix.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

static int s_function_ref_id = 0;

static void newRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table of that name.
static void pushRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void toluafix_open(lua_State* L)
{
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
}

static bool isRecorded(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_rawgeti(L, -1, refid);
    const bool recorded = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return recorded;
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type)
{
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }

    // An object first handed to an earlier Lua state (a restarted engine) carries its id but is
    // unknown here: record it, or its death could not neutralise this state's handle.
    if (*p_refid == 0 || !isRecorded(L, *p_refid)) {
        if (*p_refid == 0)
            *p_refid = uid;
        uid = *p_refid;

        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, uid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, uid);
        lua_pushstring(L, type);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    // tolua++ raises an error for a type it does not know, and native callers run outside
    // any protected call: an engine event naming a class not yet bound would end the process.
    luaL_getmetatable(L, type);
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    tolua_pushusertype(L, ptr, known ? type : "CCObject");
    return 0;
}

// Pushes the weak table in which tolua++ keeps the one script value per address: the class
// metatable's own, or the registry's shared one.
static void pushUboxTable(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (lua_isnil(L, -1) || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;

    const int top = lua_gettop(L);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    const char* type = lua_tostring(L, -1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4);
    // stack: type_mapping, type name

    pushUboxTable(L, type);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    // stack: type_mapping, type name, ubox, value
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }

    // Fields the scripts stored on the object live in its environment (the peer table).
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);

    void** block = static_cast<void**>(lua_touserdata(L, -1));
    if (block == nullptr) {
        printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
               type);
        lua_settop(L, top);
        return -1;
    }
    *block = nullptr;

    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -4);

    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int def)
{
    (void)def;
    if (!lua_isfunction(L, lo))
        return 0;

    if (lo < 0 && lo > LUA_REGISTRYINDEX)
        lo = lua_gettop(L) + lo + 1;
    ++s_function_ref_id;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_last_function_refid()
{
    return s_function_ref_id;
}

static int failCheck(tolua_Error* err, int lo, const char* type)
{
    err->index = lo;
    err->array = 0;
    err->type = type;
    return 0;
}

// True when the argument is absent and may be: `def` says the parameter has a default.
static bool leftOut(lua_State* L, int lo, int def)
{
    return def && lua_gettop(L) < abs(lo);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    (void)type;
    (void)def;
    if (lua_gettop(L) >= abs(lo) && lua_isfunction(L, lo))
        return 1;
    return failCheck(err, lo, "[not function]");
}

int toluafix_totable(lua_State* L, int lo, int def)
{
    (void)L;
    (void)def;
    return lo;
}

int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    (void)type;
    return tolua_istable(L, lo, def, err);
}

int toluafix_isstring_strict(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (leftOut(L, lo, def) || lua_type(L, lo) == LUA_TSTRING)
        return 1;
    return failCheck(err, lo, "string");
}

int toluafix_isnumber_strict(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (leftOut(L, lo, def) || lua_type(L, lo) == LUA_TNUMBER)
        return 1;
    return failCheck(err, lo, "number");
}

int toluafix_isboolean_strict(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (leftOut(L, lo, def) || lua_type(L, lo) == LUA_TBOOLEAN || (def && lua_isnil(L, lo)))
        return 1;
    return failCheck(err, lo, "boolean");
}

// tolua.isnull(value): true for nil and for a handle whose object has died.
static int tolua_isnull(lua_State* L)
{
    if (lua_isnil(L, 1) || lua_isnone(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    void** block = lua_type(L, 1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    lua_pushboolean(L, block != nullptr && *block == nullptr);
    return 1;
}

// Whether the class with this run-time type derives from (or is) the engine class named
// className, walking the compiler's own record of the class's bases.
static bool classDerivesFrom(const std::type_info& type, const char* className)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (demangled != nullptr) {
        const char* name = demangled;
        if (strncmp(name, "fennec::", 8) == 0)
            name += 8;
        const bool same = strcmp(name, className) == 0;
        free(demangled);
        if (same)
            return true;
    }
    if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return classDerivesFrom(*single->__base_type, className);
    if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned int i = 0; i < multiple->__base_count; ++i) {
            if (classDerivesFrom(*multiple->__base_info[i].__base_type, className))
                return true;
        }
    }
    return false;
}

// tolua.cast(value, className): the object seen as that class, or nil when it is no such
// object. The stock cast believes the script, so a wrong class name would make the next
// method call read the object as something it is not.
static int tolua_checkedcast(lua_State* L)
{
    void* ptr = tolua_tousertype(L, 1, nullptr);
    const char* className = lua_tostring(L, 2);
    if (ptr == nullptr || className == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCObject", 0, &err)) {
        tolua_pushusertype(L, ptr, className);
        return 1;
    }
    fennec::CCObject* object = static_cast<fennec::CCObject*>(ptr);
    if (!classDerivesFrom(typeid(*object), className)) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uID), &object->m_nLuaID, ptr, className);
    return 1;
}

void toluafix_open_tolua_module(lua_State* L)
{
    lua_getglobal(L, "tolua");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, tolua_isnull);
    lua_setfield(L, -2, "isnull");
    lua_pushcfunction(L, tolua_checkedcast);
    lua_setfield(L, -2, "cast");
    lua_pop(L, 1);
}
