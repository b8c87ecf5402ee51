// Hand-written additions to the generated engine bindings.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H

extern "C" {
#include <lua.h>
}

int register_all_fennec_manual(lua_State* L);
// CCObject's release and autorelease, refused when the script owns no reference to give up.
void register_fennec_object_ownership(lua_State* L);

#endif
