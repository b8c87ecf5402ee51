// "lsqlite3": SQLite databases for scripts, with the interface scripts written for the
// common lsqlite3 module expect.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LSQLITE3_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LSQLITE3_H

extern "C" {
#include <lua.h>
}

extern "C" {
// Returns the module table.
int luaopen_lsqlite3(lua_State* L);
}

#endif
