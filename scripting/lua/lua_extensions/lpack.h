// "lpack": string.pack and string.unpack, binary data by a format string.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LPACK_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LPACK_H

extern "C" {
#include <lua.h>
}

extern "C" {
// Adds pack and unpack to the string table; returns nothing.
int luaopen_pack(lua_State* L);
}

#endif
