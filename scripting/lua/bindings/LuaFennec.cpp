// tolua_Fennec_open: the engine's script classes, one generated module per group, opened in
// the order in which their classes derive from each other.
#include "scripting/lua/bindings/LuaFennecManual.h"

int tolua_fennec_foundation_open(lua_State* L);
int tolua_fennec_platform_open(lua_State* L);
int tolua_fennec_nodes_open(lua_State* L);
int register_fennec_gui(lua_State* L);
int tolua_fennec_armature_open(lua_State* L);
int tolua_extensions_ccb_open(lua_State* L);

int tolua_Fennec_open(lua_State* L)
{
    tolua_fennec_foundation_open(L);
    tolua_fennec_platform_open(L);
    tolua_fennec_nodes_open(L);
    register_fennec_gui(L);
    tolua_fennec_armature_open(L);
    tolua_extensions_ccb_open(L);
    register_all_fennec_manual(L);
    return 1;
}
