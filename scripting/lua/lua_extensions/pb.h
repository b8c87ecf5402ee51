// "pb": the protocol-buffer wire format for scripts (varints, zig-zag, fixed-width numbers)
// and a bounded byte buffer.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_PB_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_PB_H

extern "C" {
#include <lua.h>
}

extern "C" {
// Returns the module table and sets it as the global "pb".
int luaopen_pb(lua_State* L);
}

#endif
