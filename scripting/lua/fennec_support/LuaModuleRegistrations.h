// Script modules of subsystems that register themselves with the Lua stack at creation.
// Each registers nothing until its subsystem's classes exist; the Lua stack calls them all.
#ifndef FENNEC_SCRIPTING_LUA_LUAMODULEREGISTRATIONS_H
#define FENNEC_SCRIPTING_LUA_LUAMODULEREGISTRATIONS_H

extern "C" {
#include <lua.h>
}

// Physics world classes.
int luaopen_CCPhysicsWorld_luabinding(lua_State* L);
// The application's own module: file and node globals, platform and GL constants, the
// cursor text field, the call-func interval and the camera eye action.
int luaopen_LuaProxy(lua_State* L);
// Crypto, native dialogs, HTTP requests and reachability.
int luaopen_fennec_extra_luabinding(lua_State* L);
// The WebSocket client class and its constants.
int tolua_web_socket_open(lua_State* L);
// Script functions added by hand to the scroll and table views.
int register_all_fennec_extension_manual(lua_State* L);

#endif
