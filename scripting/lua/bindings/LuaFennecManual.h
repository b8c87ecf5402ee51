// Hand-written additions to the generated engine bindings.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H

extern "C" {
#include <lua.h>
}

int register_all_fennec_manual(lua_State* L);
// The hand-written functions of the drawing classes (draw node, multiplex layer).
int register_drawing_manual(lua_State* L);

#endif
