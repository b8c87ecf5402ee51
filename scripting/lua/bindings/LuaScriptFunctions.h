// What every hand-written script function shares: the one check of the object a method is
// called on, the end of a value a script deletes, and the registration that installs a
// function and records it, so that the whole hand-written surface of a running state can be
// listed.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUASCRIPTFUNCTIONS_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUASCRIPTFUNCTIONS_H

#include <type_traits>

#include "scripting/lua/fennec_support/tolua_fix.h"

// The object of a method (argument 1), checked before any other argument: a live object of
// `className` (a literal: its answers are remembered by address) or of a class derived from it.
// Anything else is a script error, raised here without returning: for a value of another class
// the argument error "error in function 'NAME'." with tolua++'s account of the mismatch, NAME
// being `argumentErrorName` when given (the proxy module's "Class.function"); for nil, or an
// object that has died (its script value then holds NULL), "invalid 'self' in function
// '`function`'". A method that went on with a NULL object would call through it.
void* scriptSelf(lua_State* L, const char* className, const char* function, const char* argumentErrorName = nullptr);

template <class T>
T* scriptSelf(lua_State* L, const char* className, const char* function, const char* argumentErrorName = nullptr)
{
    return static_cast<T*>(scriptSelf(L, className, function, argumentErrorName));
}

// As scriptSelf, for the functions whose contract is to do nothing on an object that has died
// (a socket's): NULL is returned for it instead of the error. nil is still an invalid 'self'.
void* scriptSelfOrDead(lua_State* L, const char* className, const char* function,
                       const char* argumentErrorName = nullptr);

// Forgets what tolua++ keeps of the script value at argument 1, whose object `object` the
// script is deleting: its entry in the collector list, which would free or release the object a
// second time when Lua collects the value, and, when the object is `freed` now, the value's hold
// on it: the value holds NULL (a later call on it is an invalid-self error) and the value cache
// no longer hands it out for the address.
void forgetDeletedValue(lua_State* L, void* object, bool freed);

// "delete" of a script-owned value: a plain value is freed; an engine object gives up the
// script's reference, and its value goes NULL only when the object dies.
template <class T>
void scriptDelete(lua_State* L, T* self)
{
    forgetDeletedValue(L, const_cast<void*>(static_cast<const void*>(self)),
                       !std::is_base_of<fennec::CCObject, T>::value);
    toluafix_delete(self);
}

// What argument 1 of a hand-written function in a class table is.
enum class ScriptFunctionKind
{
    // An object of that class, which the function checks with scriptSelf first.
    Method,
    // The class table itself, or nothing the function calls through (creators, utilities).
    ClassFunction,
};

// Adds (or replaces) a function of a bound class, in the class metatable where tolua++ looks
// methods up, and records it; nothing happens when the class is not registered.
void addClassFunction(lua_State* L, const char* className, const char* name, lua_CFunction function,
                      ScriptFunctionKind kind);

// Records a hand-written function that a module's own tolua++ registration installed: in the
// class table `table` (nullptr: a global function), taking as argument 1 an object of
// `selfClass` that it checks with scriptSelf (nullptr: none), or with scriptSelfOrDead when
// `deadObjectIgnored`.
void recordScriptFunction(lua_State* L, const char* table, const char* name, lua_CFunction function,
                          const char* selfClass, bool deadObjectIgnored = false);

// The registry field with the records: an array of tables {table = class name or nil, name =
// function name, self = class of argument 1 or nil, func = the C function, ignoresDead = true
// for the functions checked with scriptSelfOrDead}.
extern const char kScriptFunctionRecords[];

#endif
