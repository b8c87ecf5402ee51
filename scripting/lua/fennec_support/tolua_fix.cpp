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

// Answers toluafix_isusertype gave: objects with the metatable `mt` pass the check for `type`.
// An entry holds for the Lua states opened in its generation; a new state may reuse the
// metatable addresses of a closed one.
// The name is kept as well: a caller's type name need not outlive the call, and another name
// may later sit at the same address.
struct KnownClassCheck
{
    const void* mt;
    const char* type;
    unsigned generation;
    char name[48];
};
static KnownClassCheck s_knownClassChecks[1024];
unsigned toluafix_generation = 1;

// The tables live in the registry under their names, and under the address of their entry
// here, which a lookup finds without hashing a long name. The value mapping (reference id to
// the script value, weak) lets an object already handed to scripts be pushed again without
// tolua++'s class-name lookups.
// The peer marks (weak keys) hold true for every script value that was given fields of its own
// (a peer table): the method lookup skips the peer for every other value.
enum RegistryTable { kPtrMapping, kTypeMapping, kFunctionMapping, kValueMapping, kPeerMarks, kRegistryTableCount };
static const char* const kRegistryTableNames[] = {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING,
                                                  TOLUA_REFID_FUNCTION_MAPPING, TOLUA_REFID_VALUE_MAPPING,
                                                  "toluafix_peer_marks"};
static char s_registryTableKeys[kRegistryTableCount];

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
    newRegistryTable(L, kPtrMapping);
    newRegistryTable(L, kTypeMapping);
    newRegistryTable(L, kFunctionMapping);
    newRegistryTable(L, kValueMapping);
    newRegistryTable(L, kPeerMarks);
    const RegistryTable weak[] = {kValueMapping, kPeerMarks};
    const char* const modes[] = {"v", "k"};
    for (int i = 0; i < 2; ++i) {
        pushRegistryTable(L, weak[i]);
        lua_newtable(L);
        lua_pushstring(L, modes[i]);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
}

// Marks the user value at `index` when it has a peer table.
static void markPeer(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return;
    lua_getfenv(L, index);
    const bool hasPeer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX) && !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!hasPeer)
        return;
    pushRegistryTable(L, kPeerMarks);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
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
    if (lua_getmetatable(L, -1)) {
        const void* mt = lua_topointer(L, -1);
        lua_settop(L, -2);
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

static KnownClassCheck& knownClassSlot(const void* mt, const char* type)
{
    const size_t slot = ((reinterpret_cast<uintptr_t>(mt) >> 4) ^ (reinterpret_cast<uintptr_t>(type) >> 3)) %
                        (sizeof(s_knownClassChecks) / sizeof(s_knownClassChecks[0]));
    return s_knownClassChecks[slot];
}

// Whether values with the metatable `mt` were found to pass the check for `type`.
static bool knownClassCheck(const void* mt, const char* type, bool anyName)
{
    const KnownClassCheck& known = knownClassSlot(mt, type);
    return known.mt == mt && known.type == type && known.generation == toluafix_generation &&
           (!anyName || strcmp(known.name, type) == 0);
}

// toluafix_isusertype's work; `anyName` for a caller whose type name may be a passing string,
// whose remembered answer also needs the same text.
static int isUsertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err, bool anyName)
{
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
        return tolua_isusertype(L, lo, type, def, err);
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    if (knownClassCheck(mt, type, anyName))
        return 1;
    if (!tolua_isusertype(L, lo, type, def, err))
        return 0;
    KnownClassCheck& known = knownClassSlot(mt, type);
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

// Whether the user value at `lo` has a metatable remembered to pass the check for `type`.
static inline bool knownUserValue(lua_State* L, int lo, const char* type)
{
    if (!lua_getmetatable(L, lo))
        return false;
    const void* mt = lua_topointer(L, -1);
    lua_settop(L, -2);
    const KnownClassCheck& known = knownClassSlot(mt, type);
    return known.mt == mt && known.type == type && known.generation == toluafix_generation;
}

// Every bound call checks its self this way, and most arguments of a class: a remembered answer
// takes no further call.
int toluafix_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA && knownUserValue(L, lo, type))
        return 1;
    return isUsertype(L, lo, type, def, err, false);
}

int toluafix_isvalue_usertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA) {
        if (knownUserValue(L, lo, type))
            return 1;
    } else if (toluafix_isvaluenil(L, lo, err)) {
        return 0;
    }
    return isUsertype(L, lo, type, def, err, false);
}

namespace {

// Upvalues of the lookup closures: tolua++'s own event function, the name of the class tables'
// variable getters, and a table whose [1] maps a metatable to {name = class the name was found
// in} and whose [2] lists the classes' method caches (see kClassLookup).
enum { kToluaEvent = 1, kGetters = 2, kFoundIn = 3 };

// tolua++'s event function does the whole job for the stack's first two values.
int toluaIndex(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(kToluaEvent));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// A value the class chain gave for a name (at the top of the stack) and the class table it
// came from, where an object of the class without a field of that name finds it again.
int classValue(lua_State* L, int found)
{
    lua_pushvalue(L, found);
    return 2;
}

// obj[key] for an engine object; tables (class tables) and numeric keys (operator[]) are left
// to tolua++.
int fastIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_isnumber(L, 2))
        return toluaIndex(L);
    // The object's own fields (its peer table) come first.
    lua_getfenv(L, 1);
    if (!lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
    }
    lua_settop(L, 2);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // stack: obj key mt
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    if (!lua_isnil(L, 4))
        return classValue(L, 3);
    lua_settop(L, 3);

    lua_rawgeti(L, lua_upvalueindex(kFoundIn), 1);
    lua_pushvalue(L, 3);
    lua_rawget(L, 4);
    if (!lua_istable(L, 5)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, 3);
        lua_pushvalue(L, 5);
        lua_rawset(L, 4);
    }
    // stack: obj key mt foundIn foundIn[mt]
    lua_pushvalue(L, 2);
    lua_rawget(L, 5);
    if (lua_istable(L, 6)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 6);
        if (!lua_isnil(L, 7))
            return classValue(L, 6);
    }
    lua_settop(L, 5);

    // tolua++'s order: at each class, its methods, then its variables; then its base.
    lua_pushvalue(L, 3);
    for (;;) {
        // stack: obj key mt foundIn foundIn[mt] class
        lua_pushvalue(L, lua_upvalueindex(kGetters));
        lua_rawget(L, 6);
        if (lua_istable(L, 7)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 7);
            if (lua_iscfunction(L, 8) || lua_istable(L, 8))
                return toluaIndex(L);
        }
        lua_settop(L, 6);
        if (!lua_getmetatable(L, 6))
            break;
        lua_replace(L, 6);
        lua_pushvalue(L, 2);
        lua_rawget(L, 6);
        if (!lua_isnil(L, 7)) {
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 6);
            lua_rawset(L, 5);
            return classValue(L, 6);
        }
        lua_settop(L, 6);
    }
    lua_pushnil(L);
    return 1;
}

// Forgets every class in which a name was found and empties every class's method cache.
void forgetClassLookups(lua_State* L)
{
    lua_newtable(L);
    lua_rawseti(L, lua_upvalueindex(kFoundIn), 1);
    lua_rawgeti(L, lua_upvalueindex(kFoundIn), 2);
    const int caches = lua_gettop(L);
    const int count = static_cast<int>(lua_objlen(L, caches));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, caches, i);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Assignments to objects go to tolua++. One to a class table sets a static variable through
// its setter or stores the name in that table; it may give the class a name its derived
// classes found in a base, so every remembered class is forgotten. (tolua++'s own event hands
// a class table's assignment up the chain of metatables, which ends back at the same event
// and overflows the stack: a script could not add a method to an engine class.)
int fastNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    if (lua_type(L, 1) != LUA_TTABLE) {
        // The event may give the object its peer table.
        lua_pushvalue(L, lua_upvalueindex(kToluaEvent));
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0);
        markPeer(L, 1);
        return 0;
    }
    forgetClassLookups(L);
    lua_pushstring(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Builds a class's __index: a Lua function, which the interpreter calls for less than a C
// function. It remembers, per name, the class table the chain found the name in, and reads
// the name there again when the object never had fields of its own (no peer mark), so a
// class table's changed entry is seen at once; everything else goes to fastIndex, whose
// answers from the class chain fill the cache.
const char kClassLookup[] = R"(
local lookup, peers, caches = ...
local rawget = rawget
return function()
    local cache = {}
    caches[#caches + 1] = cache
    return function(o, k)
        local class = cache[k]
        if class ~= nil and not peers[o] then
            local v = rawget(class, k)
            if v ~= nil then
                return v
            end
        end
        local found, foundIn = lookup(o, k)
        if foundIn ~= nil then
            cache[k] = foundIn
        end
        return found
    end
end
)";

// Replaces the metatable's event `name` (a C function of tolua++'s): __index by a Lua lookup
// made by `makeIndex` (at the top of the stack) over `fast`, __newindex by `fast` itself.
void replaceEvent(lua_State* L, int mt, const char* name, lua_CFunction fast, int foundIn, int makeIndex)
{
    lua_pushstring(L, name);
    lua_rawget(L, mt);
    if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == fast) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, ".get");
    lua_pushvalue(L, foundIn);
    lua_pushcclosure(L, fast, 3);
    if (makeIndex != 0) {
        // makeIndex(lookup, peer marks, caches)() is the class's own __index.
        lua_pushvalue(L, makeIndex);
        lua_insert(L, -2);
        pushRegistryTable(L, kPeerMarks);
        lua_rawgeti(L, foundIn, 2);
        lua_call(L, 3, 1);
        lua_call(L, 0, 1);
    }
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, mt);
}

} // namespace

void toluafix_speed_up_lookups(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_rawseti(L, -2, 1);
    lua_newtable(L);
    lua_rawseti(L, -2, 2);
    const int foundIn = lua_gettop(L);
    int makeIndex = 0;
    if (luaL_loadbuffer(L, kClassLookup, sizeof(kClassLookup) - 1, "=class lookup") == 0)
        makeIndex = lua_gettop(L);
    else
        lua_settop(L, foundIn);
    // A tolua++ class is registered both ways: registry[name] = metatable, registry[metatable] = name.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const bool isClass = lua_type(L, -1) == LUA_TSTRING && lua_rawequal(L, -1, -3);
            lua_pop(L, 1);
            if (isClass) {
                const int mt = lua_gettop(L);
                replaceEvent(L, mt, "__index", fastIndex, foundIn, makeIndex);
                replaceEvent(L, mt, "__newindex", fastNewIndex, foundIn, 0);
            }
        }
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

// tolua.setpeer(value, table): tolua++'s own, the value then marked as one with fields of its own.
static int tolua_markedsetpeer(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= count; ++i)
        lua_pushvalue(L, i);
    lua_call(L, count, 0);
    markPeer(L, 1);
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
