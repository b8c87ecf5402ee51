/* A Lua C module built as system packages build theirs: it links no Lua library and takes the
   C API from the program that loads it. */
#include <lauxlib.h>
#include <lua.h>

static int twice(lua_State* L)
{
    lua_pushnumber(L, 2 * luaL_checknumber(L, 1));
    return 1;
}

int luaopen_fennec_test_cmodule(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, twice);
    lua_setfield(L, -2, "twice");
    return 1;
}
