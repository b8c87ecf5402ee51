// CCLuaStackSnapshot: a picture of the Lua heap (every table, function, userdata and thread
// reachable from the registry, with who holds it under which key), for finding leaks.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_SNAPSHOT_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_SNAPSHOT_H

extern "C" {
#include <lua.h>
}

extern "C" {
// Sets the global CCLuaStackSnapshot; must be called on the main thread of the state.
int luaopen_snapshot(lua_State* L);
}

#endif
