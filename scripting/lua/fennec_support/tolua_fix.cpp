// Registry tables in the Lua registry: object reference ids to addresses and first type
// names, handler ids to functions.
#include "scripting/lua/fennec_support/tolua_fix.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "platform/CCCommon.h"

static int s_function_ref_id = 0;

ToluafixKnownClass toluafix_known_classes[kToluafixKnownClasses];
ptrdiff_t toluafix_metatable_offset = 0;
unsigned toluafix_generation = 1;

// The tables live in the registry under their names, and under the address of their entry
// here, which a lookup finds without hashing a long name. The value mapping (reference id to
// the script value, weak) lets an object already handed to scripts be pushed again without
// tolua++'s class-name lookups.
// The flat tables list every class's table of names (see toluafix_speed_up_lookups).
enum RegistryTable { kPtrMapping, kTypeMapping, kFunctionMapping, kValueMapping, kFlatTables, kRegistryTableCount };
static const char* const kRegistryTableNames[] = {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING,
                                                  TOLUA_REFID_FUNCTION_MAPPING, TOLUA_REFID_VALUE_MAPPING,
                                                  "toluafix_flat_tables"};
static char s_registryTableKeys[kRegistryTableCount];

static void findMetatableOffset(lua_State* L);

static void newRegistryTable(lua_State* L, RegistryTable table)
{
    lua_pushstring(L, kRegistryTableNames[table]);
    lua_newtable(L);
    lua_pushlightuserdata(L, &s_registryTableKeys[table]);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table.
static void pushRegistryTable(lua_State* L, RegistryTable table)
{
    lua_pushlightuserdata(L, &s_registryTableKeys[table]);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void toluafix_open(lua_State* L)
{
    ++toluafix_generation;
    findMetatableOffset(L);
    newRegistryTable(L, kPtrMapping);
    newRegistryTable(L, kTypeMapping);
    newRegistryTable(L, kFunctionMapping);
    newRegistryTable(L, kValueMapping);
    pushRegistryTable(L, kValueMapping);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

static bool isRecorded(lua_State* L, int refid)
{
    pushRegistryTable(L, kPtrMapping);
    lua_rawgeti(L, -1, refid);
    const bool recorded = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return recorded;
}

static int isUsertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err, bool anyName);
static bool knownClassCheck(const void* mt, const char* type, bool anyName);

ToluafixCheckedValue toluafix_checked_values[kToluafixCheckedValues];

static void forgetCheckedValue(int refid)
{
    ToluafixCheckedValue& checked = toluafix_checked_value_slot(refid);
    if (checked.refid == refid)
        checked.refid = 0;
}

bool toluafix_check_known_value(lua_State* L, int refid, void* block, const char* type, bool staticType)
{
    const void* mt = toluafix_userdata_metatable(L, -1);
    if (mt != nullptr) {
        tolua_Error err;
        if (knownClassCheck(mt, type, true) || isUsertype(L, lua_gettop(L), type, 0, &err, true)) {
            if (staticType)
                toluafix_checked_value_slot(refid) = ToluafixCheckedValue{refid, toluafix_generation, block, type};
            return true;
        }
    }
    lua_settop(L, -2);
    return false;
}

// Pushes the script value this state already holds for the object when it is of `type` (its
// class is `type` or derives from it), which is what tolua++ would push for it.
static bool pushKnownValue(lua_State* L, int refid, void* ptr, const char* type)
{
    pushRegistryTable(L, kValueMapping);
    const bool known = toluafix_push_known_value(L, -1, refid, ptr, type, false);
    lua_remove(L, known ? -2 : -1);
    return known;
}

static void rememberValue(lua_State* L, int refid)
{
    forgetCheckedValue(refid);
    if (lua_type(L, -1) != LUA_TUSERDATA)
        return;
    pushRegistryTable(L, kValueMapping);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
}

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type)
{
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    if (*p_refid != 0 && pushKnownValue(L, *p_refid, ptr, type))
        return 0;

    // An object first handed to an earlier Lua state (a restarted engine) carries its id but is
    // unknown here: record it, or its death could not neutralise this state's handle.
    if (*p_refid == 0 || !isRecorded(L, *p_refid)) {
        if (*p_refid == 0)
            *p_refid = uid;
        uid = *p_refid;

        pushRegistryTable(L, kPtrMapping);
        lua_pushinteger(L, uid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, kTypeMapping);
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
    // tolua++ gives a value pushed as a more derived class that class's metatable.
    toluafix_sync_peer_metatable(L, -1);
    rememberValue(L, *p_refid);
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

    pushRegistryTable(L, kPtrMapping);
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

    pushRegistryTable(L, kValueMapping);
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
    forgetCheckedValue(refid);

    pushRegistryTable(L, kTypeMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        fennec::CCLog("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p", refid, ptr);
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
        fennec::CCLog("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s", refid, ptr,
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
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, s_function_ref_id);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_function_ref_id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kFunctionMapping);
    lua_rawgeti(L, -1, refid);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kFunctionMapping);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_last_function_refid()
{
    return s_function_ref_id;
}

int toluafix_fail_check(tolua_Error* err, int lo, const char* type)
{
    err->index = lo;
    err->array = 0;
    err->type = type;
    return 0;
}

bool toluafix_converting = false;

// A script number as Lua writes it; NaN has no sign worth showing.
static void formatNumber(lua_Number n, char* text, size_t size)
{
    if (n != n)
        snprintf(text, size, "nan");
    else
        snprintf(text, size, LUA_NUMBER_FMT, n);
}

// What the type takes, as the errors below end: "'int' (-2147483648 to 2147483647) expected."
static void formatExpected(const ToluafixIntegerType& type, char* text, size_t size)
{
    snprintf(text, size, "'%s' (%lld to %lld) expected.", type.name, type.min, type.max);
}

int toluafix_integer_error(lua_State* L, int lo, const ToluafixIntegerType& type, const char* function)
{
    char value[64];
    char expected[160];
    formatNumber(lua_tonumber(L, lo), value, sizeof(value));
    formatExpected(type, expected, sizeof(expected));
    return luaL_error(L, "error in function '%s'.\n     argument #%d is %s; %s", function, lo, value, expected);
}

int toluafix_integer_variable_error(lua_State* L, int lo, const ToluafixIntegerType& type, const char* variable)
{
    char value[64];
    char expected[160];
    formatNumber(lua_tonumber(L, lo), value, sizeof(value));
    formatExpected(type, expected, sizeof(expected));
    return luaL_error(L, "invalid value in assignment to variable '%s'.\n     value is %s; %s", variable, value,
                      expected);
}

int toluafix_isnumber_converted(lua_State* L, int lo, tolua_Error* err)
{
    // lua_isnumber is true for text that lua_tonumber reads as a number.
    if (lua_type(L, lo) == LUA_TSTRING && lua_isnumber(L, lo))
        return 1;
    return toluafix_fail_check(err, lo, "number");
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    (void)type;
    (void)def;
    if (lua_gettop(L) >= abs(lo) && lua_isfunction(L, lo))
        return 1;
    return toluafix_fail_check(err, lo, "[not function]");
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

// Whether values with the metatable `mt` were found to pass the check for `type`; `anyName` for
// a caller whose type name may be a passing string, whose remembered answer also needs the same
// text.
static bool knownClassCheck(const void* mt, const char* type, bool anyName)
{
    return toluafix_known_class(mt, type) && (!anyName || strcmp(toluafix_known_class_slot(mt, type).name, type) == 0);
}

// toluafix_isusertype's work past the remembered answers.
static int isUsertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err, bool anyName)
{
    const void* mt = lua_type(L, lo) == LUA_TUSERDATA ? toluafix_userdata_metatable(L, lo) : nullptr;
    if (mt == nullptr)
        return tolua_isusertype(L, lo, type, def, err);
    if (knownClassCheck(mt, type, anyName))
        return 1;
    if (!tolua_isusertype(L, lo, type, def, err))
        return 0;
    ToluafixKnownClass& known = toluafix_known_class_slot(mt, type);
    const size_t length = strlen(type);
    if (length < sizeof(known.name)) {
        known.mt = mt;
        known.type = type;
        known.generation = toluafix_generation;
        memcpy(known.name, type, length + 1);
    } else {
        known.mt = nullptr;
    }
    return 1;
}

int toluafix_isusertype_checked(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    return isUsertype(L, lo, type, def, err, false);
}

int toluafix_isvalue_usertype_checked(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) != LUA_TUSERDATA && toluafix_isvaluenil(L, lo, err))
        return 0;
    return isUsertype(L, lo, type, def, err, false);
}

// LuaJIT keeps a full userdata's metatable in the header before its block. Where exactly is
// LuaJIT's own business, so it is found here by looking for the metatables of two userdata made
// for the purpose (and no metatable for a third); when no offset answers all three, the
// metatable is read through the API.
static void findMetatableOffset(lua_State* L)
{
    toluafix_metatable_offset = 0;
    const int top = lua_gettop(L);
    void* blocks[3];
    const void* metatables[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        blocks[i] = lua_newuserdata(L, sizeof(void*));
        if (i < 2) {
            lua_newtable(L);
            metatables[i] = lua_topointer(L, -1);
            lua_setmetatable(L, -2);
        }
    }
    // The header of a userdata (its metatable among its fields) takes at least four pointers.
    for (ptrdiff_t offset = -static_cast<ptrdiff_t>(sizeof(void*)); offset >= -4 * static_cast<ptrdiff_t>(sizeof(void*));
         offset -= static_cast<ptrdiff_t>(sizeof(void*))) {
        bool matches = true;
        for (int i = 0; i < 3 && matches; ++i) {
            const void* stored;
            memcpy(&stored, static_cast<const char*>(blocks[i]) + offset, sizeof(stored));
            matches = stored == metatables[i];
        }
        if (matches) {
            toluafix_metatable_offset = offset;
            break;
        }
    }
    lua_settop(L, top);
}

namespace {

// Method lookup. tolua++ keeps a class's functions and constants in its metatable, which
// scripts see as the class table (`CCNode`), and finds an inherited name by walking the chain
// of metatables at every call. Here every class metatable holds instead:
// - ".own": the names registered on the class itself, taken out of the metatable so that every
//   assignment to the class table, one that replaces a method too, reaches classAssign;
// - ".flat": every name an object of the class has, its class's own or inherited, copied in on
//   first use and forgotten when a class table changes. For a class without variables it is the
//   metatable's __index: the interpreter reads a method from it without calling anything, as it
//   reads a hand-written binding's method table.
// The class table gets a metatable of its own (reads from ".flat", assignments through
// classAssign, the calls and operators of the base's), whose metatable is the base class's
// metatable: tolua++'s own walks up the chain (operators, variable setters) still reach the bases.
// An object that needs itself to find a name goes through objectIndex: one of a class with
// variables, and one with fields of its own (a peer table). Such an object is given its class's
// peer metatable, a copy of the class metatable registered under the same class name, and goes
// back to the class metatable when it loses its peer.
const char kOwn[] = ".own";
const char kFlat[] = ".flat";
// In the metatable of a class with variables in its chain.
const char kVariables[] = ".variables";
// In a class metatable: its peer metatable, once made; in a peer metatable: its class metatable.
const char kPeerMetatable[] = ".peermt";
const char kClassMetatable[] = ".classmt";

// tolua++'s own events, which the class metatables held before.
lua_CFunction s_toluaIndexEvent = nullptr;
lua_CFunction s_toluaNewIndexEvent = nullptr;

// Names the class metatable keeps: tolua++'s bookkeeping (".get", ".collector", "tolua_ubox",
// ...) and the metamethods.
bool isInternalKey(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return true;
    const char* key = lua_tostring(L, index);
    return key[0] == '.' || (key[0] == '_' && key[1] == '_') || strncmp(key, "tolua_", 6) == 0;
}

// Pushes the table field `name` of the table at `index` (raw), or nothing and false.
bool pushRawField(lua_State* L, int index, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the metatable of the base class of the class metatable at `index` (absolute), or
// nothing and false for a root class.
bool pushBase(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    // The class table's metatable; its metatable is the base's class metatable.
    const bool hasBase = lua_getmetatable(L, -1) != 0;
    lua_remove(L, hasBase ? -2 : -1);
    if (!hasBase)
        return false;
    lua_pushstring(L, kOwn);
    lua_rawget(L, -2);
    const bool isClass = lua_istable(L, -1);
    lua_pop(L, isClass ? 1 : 2);
    return isClass;
}

// The __index of a ".flat" table (upvalue: its class metatable): the name from the nearest class
// of the chain that has it, remembered in the table.
int fillFlat(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    // stack: flat key class
    while (pushRawField(L, 3, kOwn)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 4);
        if (!lua_isnil(L, 5)) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 5);
            lua_rawset(L, 1);
            return 1;
        }
        lua_settop(L, 3);
        if (!pushBase(L, 3))
            break;
        lua_replace(L, 3);
    }
    lua_pushnil(L);
    return 1;
}

// obj[key] for an object with a peer or of a class with variables: the peer's field first, then
// the class chain in tolua++'s order (at each class its names, then its variables; then its
// base). Numeric keys (operator[]) are tolua++'s.
int objectIndex(lua_State* L)
{
    lua_settop(L, 2);
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        lua_getfenv(L, 1);
        if (lua_istable(L, 3) && !lua_rawequal(L, 3, LUA_REGISTRYINDEX)) {
            // The peer may have an __index of its own.
            lua_pushvalue(L, 2);
            lua_gettable(L, 3);
            if (!lua_isnil(L, -1))
                return 1;
        }
        lua_settop(L, 2);
    }
    if (lua_type(L, 2) == LUA_TNUMBER || !lua_getmetatable(L, 1)) {
        lua_settop(L, 2);
        lua_pushcfunction(L, s_toluaIndexEvent);
        lua_insert(L, 1);
        lua_call(L, 2, 1);
        return 1;
    }
    // stack: obj key mt
    lua_pushstring(L, kVariables);
    lua_rawget(L, 3);
    const bool variables = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!variables) {
        if (!pushRawField(L, 3, kFlat)) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushvalue(L, 2);
        lua_gettable(L, 4);
        return 1;
    }
    while (pushRawField(L, 3, kOwn)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 4);
        if (!lua_isnil(L, 5))
            return 1;
        lua_settop(L, 3);
        if (pushRawField(L, 3, ".get")) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 4);
            if (lua_iscfunction(L, 5)) {
                lua_pushvalue(L, 1);
                lua_call(L, 1, 1);
                return 1;
            }
            if (lua_istable(L, 5)) {
                // An array variable: tolua++ hands out its accessor.
                lua_settop(L, 2);
                lua_pushcfunction(L, s_toluaIndexEvent);
                lua_insert(L, 1);
                lua_call(L, 2, 1);
                return 1;
            }
        }
        lua_settop(L, 3);
        if (!pushBase(L, 3))
            break;
        lua_replace(L, 3);
    }
    lua_pushnil(L);
    return 1;
}

// Pushes the peer metatable of the class metatable at `mt` (absolute), making it the first time.
void pushPeerMetatable(lua_State* L, int mt)
{
    if (pushRawField(L, mt, kPeerMetatable))
        return;
    lua_newtable(L);
    const int peer = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, mt) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, peer);
    }
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, objectIndex);
    lua_rawset(L, peer);
    lua_pushstring(L, kClassMetatable);
    lua_pushvalue(L, mt);
    lua_rawset(L, peer);
    if (lua_getmetatable(L, mt))
        lua_setmetatable(L, peer);

    // The same class to tolua++: its name, and its bases and itself as what it derives from
    // (tolua++ keeps a value's metatable when it is pushed again as a class it derives from).
    lua_pushvalue(L, mt);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int name = lua_gettop(L);
    lua_pushvalue(L, peer);
    lua_pushvalue(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "tolua_super");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        const int supers = lua_gettop(L);
        lua_newtable(L);
        const int derives = lua_gettop(L);
        lua_pushvalue(L, mt);
        lua_rawget(L, supers);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, derives);
            }
        }
        lua_pop(L, 1);
        lua_pushvalue(L, name);
        lua_pushboolean(L, 1);
        lua_rawset(L, derives);
        lua_pushvalue(L, peer);
        lua_pushvalue(L, derives);
        lua_rawset(L, supers);
    }
    lua_settop(L, peer);

    lua_pushstring(L, kPeerMetatable);
    lua_pushvalue(L, peer);
    lua_rawset(L, mt);
}

// obj[key] = value for objects: tolua++'s (a variable's setter, or a field in the object's
// peer, which the event makes when the object has none), then the metatable that suits it.
int instanceAssign(lua_State* L)
{
    lua_settop(L, 3);
    lua_pushcfunction(L, s_toluaNewIndexEvent);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    toluafix_sync_peer_metatable(L, 1);
    return 0;
}

// Forgets `key` in every ".flat" table: after a class table changed, a class may find the name
// in another class of its chain, or no longer find it.
void forgetFlatName(lua_State* L, int key)
{
    pushRegistryTable(L, kFlatTables);
    const int tables = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, tables));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, tables, i);
        lua_pushvalue(L, key);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// ClassTable[key] = value: a static variable's setter, or a name of the class (a script may add,
// replace or remove one: every object of the class or of a derived class sees the change, unless
// a nearer class has the name).
int classAssign(lua_State* L)
{
    lua_settop(L, 3);
    if (pushRawField(L, 1, ".set")) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 4);
        if (lua_iscfunction(L, 5)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        lua_settop(L, 3);
    }
    if (isInternalKey(L, 2) || !pushRawField(L, 1, kOwn)) {
        lua_settop(L, 3);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, 1);
        // The peer metatable is a copy.
        if (pushRawField(L, 1, kPeerMetatable)) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_rawset(L, -3);
        }
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 4);
    forgetFlatName(L, 2);
    return 0;
}

// Whether the class metatable at `mt` (absolute) or a base has variables; walks tolua++'s chain
// of metatables, before any class is changed.
bool chainHasVariables(lua_State* L, int mt)
{
    const int top = lua_gettop(L);
    lua_pushvalue(L, mt);
    bool found = false;
    for (;;) {
        if (pushRawField(L, -1, ".get")) {
            lua_pushnil(L);
            found = lua_next(L, -2) != 0;
            if (found)
                break;
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
        lua_pushvalue(L, -1);
        lua_rawget(L, LUA_REGISTRYINDEX);
        const bool isClass = lua_isstring(L, -1) && strcmp(lua_tostring(L, -1), "tolua_commonclass") != 0;
        lua_pop(L, 1);
        if (!isClass)
            break;
    }
    lua_settop(L, top);
    return found;
}

// Gives the class metatable at `mt` (absolute) its ".own" and ".flat" tables, its class table's
// own metatable and the events above. `variables`: the class or a base has variables.
void setUpClass(lua_State* L, int mt, bool variables)
{
    const int top = lua_gettop(L);
    lua_newtable(L);
    const int own = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, mt) != 0) {
        if (!isInternalKey(L, -2)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, own);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pushnil(L);
    while (lua_next(L, own) != 0) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, mt);
    }

    lua_newtable(L);
    const int flat = lua_gettop(L);
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushvalue(L, mt);
    lua_pushcclosure(L, fillFlat, 1);
    lua_rawset(L, -3);
    lua_setmetatable(L, flat);
    pushRegistryTable(L, kFlatTables);
    lua_pushvalue(L, flat);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);

    // The class table's metatable: the base's metamethods (calls, comparisons), reads from
    // ".flat", assignments through classAssign; its metatable is the base.
    lua_newtable(L);
    const int classTableMeta = lua_gettop(L);
    if (lua_getmetatable(L, mt)) {
        const int base = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, base) != 0) {
            if (lua_type(L, -2) == LUA_TSTRING && strncmp(lua_tostring(L, -2), "__", 2) == 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, classTableMeta);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_setmetatable(L, classTableMeta);
    }
    lua_pushstring(L, "__index");
    lua_pushvalue(L, flat);
    lua_rawset(L, classTableMeta);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, classAssign);
    lua_rawset(L, classTableMeta);
    lua_setmetatable(L, mt);

    lua_pushstring(L, kOwn);
    lua_pushvalue(L, own);
    lua_rawset(L, mt);
    lua_pushstring(L, kFlat);
    lua_pushvalue(L, flat);
    lua_rawset(L, mt);
    lua_pushstring(L, "__index");
    if (variables) {
        lua_pushcfunction(L, objectIndex);
        lua_pushstring(L, kVariables);
        lua_pushboolean(L, 1);
        lua_rawset(L, mt);
    } else {
        lua_pushvalue(L, flat);
    }
    lua_rawset(L, mt);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, instanceAssign);
    lua_rawset(L, mt);
    lua_settop(L, top);
}

} // namespace

void toluafix_sync_peer_metatable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    if (!lua_getmetatable(L, index))
        return;
    const int mt = top + 1;
    lua_getfenv(L, index);
    const bool hasPeer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    if (pushRawField(L, mt, kClassMetatable)) {
        if (!hasPeer)
            lua_setmetatable(L, index);
    } else if (hasPeer && pushRawField(L, mt, kOwn)) {
        // A class with variables already looks at the peer.
        lua_pushstring(L, kVariables);
        lua_rawget(L, mt);
        if (!lua_toboolean(L, -1)) {
            pushPeerMetatable(L, mt);
            lua_setmetatable(L, index);
        }
    }
    lua_settop(L, top);
}

void toluafix_speed_up_lookups(lua_State* L)
{
    const int top = lua_gettop(L);
    luaL_getmetatable(L, "tolua_commonclass");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, "__index");
    s_toluaIndexEvent = lua_tocfunction(L, -1);
    lua_getfield(L, -2, "__newindex");
    s_toluaNewIndexEvent = lua_tocfunction(L, -1);
    lua_settop(L, top);
    if (s_toluaIndexEvent == nullptr || s_toluaNewIndexEvent == nullptr)
        return;
    newRegistryTable(L, kFlatTables);

    // A tolua++ class is registered both ways: registry[name] = metatable, registry[metatable] =
    // name. Every class is looked at before any is changed.
    lua_newtable(L);
    const int classes = lua_gettop(L);
    lua_newtable(L);
    const int withVariables = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1) &&
            strcmp(lua_tostring(L, -2), "tolua_commonclass") != 0) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                lua_pushvalue(L, -1);
                lua_rawseti(L, classes, ++count);
                lua_pushvalue(L, -1);
                lua_pushboolean(L, chainHasVariables(L, lua_gettop(L) - 1));
                lua_rawset(L, withVariables);
            }
        }
        lua_pop(L, 1);
    }
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, classes, i);
        lua_pushvalue(L, -1);
        lua_rawget(L, withVariables);
        const bool variables = lua_toboolean(L, -1);
        lua_pop(L, 1);
        setUpClass(L, lua_gettop(L), variables);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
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
        // The extensions' classes are bound under their plain names too.
        if (strncmp(name, "extension::", 11) == 0)
            name += 11;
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
        toluafix_sync_peer_metatable(L, -1);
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

// tolua.setpeer(value, table): tolua++'s own, then the metatable that suits a value with (or
// without) fields of its own.
static int tolua_markedsetpeer(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= count; ++i)
        lua_pushvalue(L, i);
    lua_call(L, count, 0);
    toluafix_sync_peer_metatable(L, 1);
    return 0;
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
    lua_getfield(L, -1, "setpeer");
    if (lua_isfunction(L, -1)) {
        lua_pushcclosure(L, tolua_markedsetpeer, 1);
        lua_setfield(L, -2, "setpeer");
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}
