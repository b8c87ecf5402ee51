// Small helpers the host's own script modules share.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LUAMODULESUPPORT_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LUAMODULESUPPORT_H

#include <cmath>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fennec {

// A Lua number as an integer of type T: toward zero, clamped to T's range, NaN as 0. A plain
// cast of an out-of-range double is undefined behaviour.
template <typename T>
T clampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    const double lowest = static_cast<double>(std::numeric_limits<T>::min());
    const double highest = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= lowest)
        return std::numeric_limits<T>::min();
    if (value >= highest)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Registers a userdata type's metatable, which is its own __index, with its methods.
inline void registerUserdataType(lua_State* L, const char* typeName, const luaL_Reg* methods)
{
    luaL_newmetatable(L, typeName);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}

} // namespace fennec

#endif
