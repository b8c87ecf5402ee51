// The registry between engine objects and script values: reference ids for objects handed
// to Lua, handler ids for Lua functions kept by native code, and the argument checks of the
// generated and hand-written bindings.
#ifndef FENNEC_SCRIPTING_LUA_TOLUA_FIX_H
#define FENNEC_SCRIPTING_LUA_TOLUA_FIX_H

#include <tolua++.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "cocoa/CCObject.h"

// The checks and reads every bound call makes. A file of generated wrappers calls them
// thousands of times, past the size where the compiler stops inlining on its own, and each
// one left out of line is a call more at the script border.
#define TOLUAFIX_INLINE inline __attribute__((always_inline))

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_REFID_VALUE_MAPPING "toluafix_refid_value_mapping"

// A Lua function parameter in the binding declarations; the wrapper receives a handler id.
typedef int LUA_FUNCTION;
// A Lua table parameter; the wrapper receives its stack index.
typedef int LUA_TABLE;

void toluafix_open(lua_State* L);
// Completes the tolua module the bindings opened: tolua.isnull, and a tolua.cast that
// answers nil for a class the object does not derive from.
void toluafix_open_tolua_module(lua_State* L);

// Pushes the object (nil for a NULL object or id pointer, then -1) and records it under its
// unique id the first time it reaches scripts. The object is not retained.
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, void* ptr, const char* type);
// Script values that passed the class check for a static type name, by reference id. An engine
// object's value gets or changes its metatable only in the full push (the bindings hand out no
// object as a class outside the engine object tree), which also puts it in the value table and
// forgets the id's entry here: a value at the same address under the same id is the one checked,
// with the same metatable. The generation (one per state opened) keeps a closed state's
// addresses out.
struct ToluafixCheckedValue
{
    int refid;
    unsigned generation;
    const void* block;
    const char* type;
};
const unsigned kToluafixCheckedValues = 256;
extern ToluafixCheckedValue toluafix_checked_values[kToluafixCheckedValues];
extern unsigned toluafix_generation;

inline ToluafixCheckedValue& toluafix_checked_value_slot(int refid)
{
    return toluafix_checked_values[static_cast<unsigned>(refid) % kToluafixCheckedValues];
}

// The class check of toluafix_push_known_value for the value on top, when no remembered one
// holds: true when it passes; otherwise the value is popped.
bool toluafix_check_known_value(lua_State* L, int refid, void* block, const char* type, bool staticType);

// The quick case of the above, for callers that keep the value mapping table (registry field
// TOLUA_REFID_VALUE_MAPPING) at `values` (an index valid before anything is pushed): pushes the
// script value already handed out for the object with id `refid` at `ptr` when it is of `type`
// or of a class derived from it, which is what the full push would give. False, with nothing
// pushed, otherwise. `staticType` when `type` has static storage: the answer is then remembered
// for this value.
inline bool toluafix_push_known_value(lua_State* L, int values, int refid, void* ptr, const char* type,
                                      bool staticType)
{
    lua_rawgeti(L, values, refid);
    // Only full user values enter the table; a dead handle holds NULL.
    void** block = static_cast<void**>(lua_touserdata(L, -1));
    if (block == nullptr || *block != ptr) {
        lua_settop(L, -2);
        return false;
    }
    const ToluafixCheckedValue& checked = toluafix_checked_value_slot(refid);
    if (staticType && checked.refid == refid && checked.block == block && checked.type == type &&
        checked.generation == toluafix_generation)
        return true;
    return toluafix_check_known_value(L, refid, block, type, staticType);
}

// Forgets the object and turns every script value still holding it into a dead handle.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

// A new handler id for the function at `lo`, or 0 when the value there is not a function.
int toluafix_ref_function(lua_State* L, int lo, int def);
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// The last handler id issued; the next one is this plus one.
int toluafix_last_function_refid();

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluafix_totable(lua_State* L, int lo, int def);
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Records a failed argument check for tolua_error; 0.
int toluafix_fail_check(tolua_Error* err, int lo, const char* type);

// The checks below answer a passing call inline (every bound call makes several) and leave
// the failure's record to the functions above and to tolua++'s own.

// True when the argument is absent and may be: `def` says the parameter has a default.
TOLUAFIX_INLINE bool toluafix_left_out(lua_State* L, int lo, int def)
{
    return def && lua_gettop(L) < abs(lo);
}

// Argument checks that accept only the named Lua type. Overloads are first matched with these
// alone, so a call whose arguments fit one overload exactly never reaches another by a
// conversion. `def` allows the argument to be left out (booleans: also nil). The string-or-nil
// form is for a text parameter where NULL means "none" to the engine.
TOLUAFIX_INLINE int toluafix_isstring_exact(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TSTRING)
        return 1;
    return toluafix_fail_check(err, lo, "string");
}

TOLUAFIX_INLINE int toluafix_isstringornil_exact(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TSTRING || lua_type(L, lo) == LUA_TNIL)
        return 1;
    return toluafix_fail_check(err, lo, "string");
}

TOLUAFIX_INLINE int toluafix_isnumber_exact(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TNUMBER)
        return 1;
    return toluafix_fail_check(err, lo, "number");
}

TOLUAFIX_INLINE int toluafix_isboolean_exact(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TBOOLEAN || (def && lua_isnil(L, lo)))
        return 1;
    return toluafix_fail_check(err, lo, "boolean");
}

// The checks every wrapper applies, with the conversions scripts are used to: a number where
// text is asked (read as lua_tostring writes it), text that reads as a number where a number
// is asked, and nil or nothing where a boolean is asked (false). The exact type is tested
// first, so a call that needs no conversion pays nothing for them.
int toluafix_isnumber_converted(lua_State* L, int lo, tolua_Error* err);

TOLUAFIX_INLINE int toluafix_isstring(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TSTRING || lua_type(L, lo) == LUA_TNUMBER)
        return 1;
    return toluafix_fail_check(err, lo, "string");
}

TOLUAFIX_INLINE int toluafix_isstringornil(lua_State* L, int lo, int def, tolua_Error* err)
{
    return lua_type(L, lo) == LUA_TNIL || toluafix_isstring(L, lo, def, err);
}

TOLUAFIX_INLINE int toluafix_isnumber(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (toluafix_left_out(L, lo, def) || lua_type(L, lo) == LUA_TNUMBER)
        return 1;
    return toluafix_isnumber_converted(L, lo, err);
}

TOLUAFIX_INLINE int toluafix_isboolean(lua_State* L, int lo, int def, tolua_Error* err)
{
    (void)def;
    // LUA_TNONE, LUA_TNIL, LUA_TBOOLEAN.
    if (lua_type(L, lo) <= LUA_TBOOLEAN)
        return 1;
    return toluafix_fail_check(err, lo, "boolean");
}

// Integer parameters. A script number reaches an integer parameter truncated toward zero, as C
// converts it (3.7 gives 3, -3.7 gives -3). A number whose truncation the parameter's type cannot
// hold, where C's conversion is undefined, is an argument error naming the function and the
// argument: NaN, an infinity, a number out of range, and a negative number for an unsigned type
// (rather than a wrap to a large value the script did not mean).
struct ToluafixIntegerType
{
    const char* name;
    long long min;
    long long max;
};

template <class T>
constexpr ToluafixIntegerType toluafix_integer_type(const char* name)
{
    static_assert(std::is_integral<T>::value && (std::is_signed<T>::value || sizeof(T) < sizeof(long long)),
                  "an integer type whose values a long long holds");
    return ToluafixIntegerType{name, static_cast<long long>(std::numeric_limits<T>::min()),
                               static_cast<long long>(std::numeric_limits<T>::max())};
}

// Whether the enumeration's underlying type is fixed (E{underlying value} is then well formed).
template <class E, class = void>
struct ToluafixFixedEnum : std::false_type
{
};
template <class E>
struct ToluafixFixedEnum<E, std::void_t<decltype(E{std::declval<std::underlying_type_t<E>>()})>> : std::true_type
{
};

// The values of an enumeration: those of its underlying type when that is fixed; otherwise, as
// C++ defines them, those of the smallest bit-field that holds every enumerator (`values`, all of
// them: the binding declarations name them).
template <class E, E... values>
constexpr ToluafixIntegerType toluafix_enum_type(const char* name)
{
    if constexpr (ToluafixFixedEnum<E>::value) {
        const ToluafixIntegerType underlying = toluafix_integer_type<std::underlying_type_t<E>>(name);
        return underlying;
    } else {
        static_assert(sizeof...(values) > 0, "an enumeration without a fixed underlying type needs its enumerators");
        const long long all[] = {static_cast<long long>(values)...};
        long long lowest = all[0];
        long long highest = all[0];
        for (long long value : all) {
            lowest = value < lowest ? value : lowest;
            highest = value > highest ? value : highest;
        }
        const long long magnitude = lowest < 0 && -(lowest + 1) > highest ? -(lowest + 1) : highest;
        long long top = 0;
        while (top < magnitude)
            top = top * 2 + 1;
        return ToluafixIntegerType{name, lowest < 0 ? -top - 1 : 0, top};
    }
}

// The type hand-written wrappers read most.
inline constexpr ToluafixIntegerType toluafix_int_type = toluafix_integer_type<int>("int");

// Whether `n`, truncated toward zero, is a value of the type (false for NaN).
TOLUAFIX_INLINE bool toluafix_integer_fits(lua_Number n, const ToluafixIntegerType& type)
{
    return n > static_cast<lua_Number>(type.min) - 1 && n < static_cast<lua_Number>(type.max) + 1;
}

// Raise the argument error of the function, or of an assignment to the variable, for the value.
int toluafix_integer_error(lua_State* L, int lo, const ToluafixIntegerType& type, const char* function);
int toluafix_integer_variable_error(lua_State* L, int lo, const ToluafixIntegerType& type, const char* variable);

template <class T>
TOLUAFIX_INLINE T toluafix_integer_value(lua_Number n)
{
    if constexpr (std::is_enum<T>::value)
        return static_cast<T>(static_cast<long long>(n));
    else
        return static_cast<T>(n);
}

// The integer argument at `lo` (0 when absent), which passed its number check.
template <class T>
TOLUAFIX_INLINE T toluafix_tointeger(lua_State* L, int lo, const ToluafixIntegerType& type, const char* function)
{
    const lua_Number n = lua_tonumber(L, lo);
    if (toluafix_integer_fits(n, type))
        return toluafix_integer_value<T>(n);
    toluafix_integer_error(L, lo, type, function);
    return T();
}

// The same with the parameter's default for an absent argument.
template <class T, class D>
TOLUAFIX_INLINE T toluafix_tointeger(lua_State* L, int lo, D def, const ToluafixIntegerType& type, const char* function)
{
    if (lua_gettop(L) < lo)
        return static_cast<T>(def);
    return toluafix_tointeger<T>(L, lo, type, function);
}

// The value assigned to an integer variable (argument 2 of its setter).
template <class T>
TOLUAFIX_INLINE T toluafix_tointeger_variable(lua_State* L, const ToluafixIntegerType& type, const char* variable)
{
    const lua_Number n = lua_tonumber(L, 2);
    if (toluafix_integer_fits(n, type))
        return toluafix_integer_value<T>(n);
    toluafix_integer_variable_error(L, 2, type, variable);
    return T();
}

// Set while an overloaded function's overloads are tried a second time, with the conversions
// above, after none of them matched exactly; cleared before the chosen overload runs.
extern bool toluafix_converting;

// tolua_isnoobj and tolua_isvaluenil.
TOLUAFIX_INLINE int toluafix_isnoobj(lua_State* L, int lo, tolua_Error* err)
{
    return lua_gettop(L) < abs(lo) ? 1 : tolua_isnoobj(L, lo, err);
}

TOLUAFIX_INLINE int toluafix_isvaluenil(lua_State* L, int lo, tolua_Error* err)
{
    return lua_type(L, lo) > LUA_TNIL ? 0 : tolua_isvaluenil(L, lo, err);
}

// tolua_tousertype with a NULL default for an argument past its class check: a user value's
// object, NULL for nil or an absent argument; tolua++ reads anything else (a table instance).
TOLUAFIX_INLINE void* toluafix_tousertype(lua_State* L, int lo)
{
    void* block = lua_touserdata(L, lo);
    if (block != nullptr)
        return *static_cast<void**>(block);
    return lua_type(L, lo) > LUA_TNIL ? tolua_tousertype(L, lo, nullptr) : nullptr;
}

// Answers the class checks gave: objects with the metatable `mt` pass the check for `type`. An
// entry holds for the Lua states opened in its generation; a new state may reuse the metatable
// addresses of a closed one. The name is kept as well: a caller's type name need not outlive the
// call, and another name may later sit at the same address.
struct ToluafixKnownClass
{
    const void* mt;
    const char* type;
    unsigned generation;
    char name[48];
};
const unsigned kToluafixKnownClasses = 1024;
extern ToluafixKnownClass toluafix_known_classes[kToluafixKnownClasses];

TOLUAFIX_INLINE ToluafixKnownClass& toluafix_known_class_slot(const void* mt, const char* type)
{
    const uintptr_t slot = (reinterpret_cast<uintptr_t>(mt) >> 4) ^ (reinterpret_cast<uintptr_t>(type) >> 3);
    return toluafix_known_classes[slot % kToluafixKnownClasses];
}

TOLUAFIX_INLINE bool toluafix_known_class(const void* mt, const char* type)
{
    const ToluafixKnownClass& known = toluafix_known_class_slot(mt, type);
    return known.mt == mt && known.type == type && known.generation == toluafix_generation;
}

// Where a full userdata's metatable lies from the start of its block (found when a state is
// opened), or 0: the metatable is then read through the API.
extern ptrdiff_t toluafix_metatable_offset;

// The metatable of the full userdata at `lo` whose block is `block` (nullptr for none).
TOLUAFIX_INLINE const void* toluafix_block_metatable(lua_State* L, int lo, const void* block)
{
    if (toluafix_metatable_offset != 0) {
        const void* mt;
        memcpy(&mt, static_cast<const char*>(block) + toluafix_metatable_offset, sizeof(mt));
        return mt;
    }
    if (!lua_getmetatable(L, lo))
        return nullptr;
    const void* mt = lua_topointer(L, -1);
    lua_settop(L, -2);
    return mt;
}

// The metatable of the full userdata at `lo` (nullptr for none).
TOLUAFIX_INLINE const void* toluafix_userdata_metatable(lua_State* L, int lo)
{
    return toluafix_block_metatable(L, lo, toluafix_metatable_offset != 0 ? lua_touserdata(L, lo) : nullptr);
}

// tolua_isusertype that remembers its answers: a user value whose class was once found to be
// `type`, or to derive from it, passes without the walk through the registry. `type` must have
// static storage (the generated wrappers' literals); every other case is tolua_isusertype's.
// Every bound call checks its self this way, and most arguments of a class.
int toluafix_isusertype_checked(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

TOLUAFIX_INLINE int toluafix_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA && toluafix_known_class(toluafix_userdata_metatable(L, lo), type))
        return 1;
    return toluafix_isusertype_checked(L, lo, type, def, err);
}

// A value argument's check: no nil (tolua_isvaluenil) and of the class (toluafix_isusertype).
int toluafix_isvalue_usertype_checked(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

TOLUAFIX_INLINE int toluafix_isvalue_usertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, lo) == LUA_TUSERDATA && toluafix_known_class(toluafix_userdata_metatable(L, lo), type))
        return 1;
    return toluafix_isvalue_usertype_checked(L, lo, type, def, err);
}

// The object of a user value that passed its class check (nil gives NULL).
TOLUAFIX_INLINE void* toluafix_toself(lua_State* L)
{
    void* block = lua_touserdata(L, 1);
    return block != nullptr ? *static_cast<void**>(block) : nullptr;
}

// toluafix_isusertype for `self` (argument 1) that also hands its user value's block to
// `block` (NULL for any other value), so that the wrapper reads its object from there
// (toluafix_selfof) instead of asking for the block again.
TOLUAFIX_INLINE int toluafix_isself(lua_State* L, void** block, const char* type, int def, tolua_Error* err)
{
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        *block = lua_touserdata(L, 1);
        if (toluafix_known_class(toluafix_block_metatable(L, 1, *block), type))
            return 1;
    } else {
        *block = nullptr;
    }
    return toluafix_isusertype_checked(L, 1, type, def, err);
}

// The object of the block toluafix_isself handed over, as toluafix_toself reads it.
TOLUAFIX_INLINE void* toluafix_selfof(void* block)
{
    return block != nullptr ? *static_cast<void**>(block) : nullptr;
}

// Gives every class registered so far a table of all its names, its own and inherited, from
// which an object's method is read as from a plain method table. The search is tolua++'s (the
// object's own fields first, then the class and its bases, variables through their getters),
// and a class table changed by a script (a name added, replaced or removed) shows the change to
// every object of the class and of the classes derived from it. Call it once all classes are
// registered.
void toluafix_speed_up_lookups(lua_State* L);

// Gives the user value at `index` the metatable that suits it after its peer (its table of
// fields of its own) was set or dropped: objects with a peer look there first.
void toluafix_sync_peer_metatable(lua_State* L, int index);

// The generated wrappers push every pointer result through this: engine objects go through
// the registry, value types straight to tolua++.
template <class T>
inline void toluafix_pushusertype(lua_State* L, T* ptr, const char* type)
{
    if constexpr (std::is_base_of<fennec::CCObject, T>::value) {
        fennec::CCObject* object = const_cast<typename std::remove_const<T>::type*>(ptr);
        if (object == nullptr) {
            lua_pushnil(L);
            return;
        }
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uID), &object->m_nLuaID,
                                       const_cast<void*>(static_cast<const void*>(ptr)), type);
    } else {
        tolua_pushusertype(L, const_cast<void*>(static_cast<const void*>(ptr)), type);
    }
}

// Collector and "delete" of script-owned values: engine objects are reference counted, so the
// script's share is released (a node the script made and then added to a parent stays in the
// tree); plain values are deleted.
template <class T>
inline void toluafix_delete(T* ptr)
{
    if constexpr (std::is_base_of<fennec::CCObject, T>::value) {
        if (ptr != nullptr)
            const_cast<typename std::remove_const<T>::type*>(ptr)->release();
    } else {
        delete ptr;
    }
}

#endif
