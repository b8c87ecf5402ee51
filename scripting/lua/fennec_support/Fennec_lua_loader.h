// The package loader through which require finds module files with the engine's file service.
#ifndef FENNEC_SCRIPTING_LUA_FENNEC_LUA_LOADER_H
#define FENNEC_SCRIPTING_LUA_FENNEC_LUA_LOADER_H

extern "C" {
#include <lua.h>
}

#include <string>

int fennec_lua_loader(lua_State* L);

namespace fennec {

// "a.b.c" → "a/b/c.lua"; a name holding ".lua" is cut at its last occurrence first.
std::string luaModuleFileName(const std::string& moduleName);

} // namespace fennec

#endif
