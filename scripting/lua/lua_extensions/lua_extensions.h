// The extra libraries scripts load with `require`: each is only placed in package.preload
// when the Lua state is set up, and opens on its first require.
#ifndef FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LUA_EXTENSIONS_H
#define FENNEC_SCRIPTING_LUA_LUA_EXTENSIONS_LUA_EXTENSIONS_H

#include <cstddef>

extern "C" {
#include <lua.h>
}

namespace fennec {

// A Lua module kept in the program as a precompiled chunk.
struct LuaEmbeddedChunk
{
    const char* name;
    const unsigned char* bytes;
    size_t size;
};

// LuaSocket's Lua modules, generated at build time; ends with an entry whose name is null.
extern const LuaEmbeddedChunk kLuaSocketChunks[];

} // namespace fennec

extern "C" {
// Fills package.preload with the native openers, then LuaSocket's Lua modules.
int luaopen_lua_extensions(lua_State* L);
}

#endif
