// The preload table of the extra script libraries. Nothing is opened here: a module costs
// nothing until a script first requires it.
#include "scripting/lua/lua_extensions/lua_extensions.h"

extern "C" {
#include <lauxlib.h>
}

#include "platform/CCCommon.h"
#include "scripting/lua/lua_extensions/lpack.h"
#include "scripting/lua/lua_extensions/lsqlite3.h"
#include "scripting/lua/lua_extensions/pb.h"

// The openers of the libraries linked from their own archives; their headers are written
// against the reference Lua headers, which must not meet LuaJIT's.
extern "C" {
int luaopen_cjson_safe(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace {

const luaL_Reg luax_exts[] = {
    {"cjson", luaopen_cjson_safe},
    {"zlib", luaopen_zlib},
    {"lpack", luaopen_pack},
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"lfs", luaopen_lfs},
    {"lsqlite3", luaopen_lsqlite3},
    {"pb", luaopen_pb},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_lua_extensions(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* lib = luax_exts; lib->func != nullptr; ++lib) {
        lua_pushcfunction(L, lib->func);
        lua_setfield(L, -2, lib->name);
    }
    lua_pop(L, 2);

    // The chunk itself is the preload entry: require runs it and it returns the module.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const fennec::LuaEmbeddedChunk* chunk = fennec::kLuaSocketChunks; chunk->name != nullptr; ++chunk) {
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(chunk->bytes), chunk->size, chunk->name) != 0) {
            fennec::CCLog("[LUA ERROR] load \"%s\", error: %s", chunk->name, lua_tostring(L, -1));
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, chunk->name);
    }
    lua_pop(L, 2);
    return 0;
}
