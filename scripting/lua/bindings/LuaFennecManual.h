// Hand-written additions to the generated engine bindings.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUAFENNECMANUAL_H

#include "scripting/lua/bindings/LuaScriptFunctions.h"

int register_all_fennec_manual(lua_State* L);
// CCDrawNode:drawPolygon with its points as a table; CCLayerMultiplex:create with any layers.
int lua_CCDrawNode_drawPolygon(lua_State* L);
int lua_CCLayerMultiplex_create(lua_State* L);
// CCObject's release and autorelease, refused when the script owns no reference to give up.
void register_fennec_object_ownership(lua_State* L);

#endif
