// The GUI controls for scripts. CCControl is registered under CCLayer, as scripts expect, but
// a control is no layer: the layer's own operations are refused with a script error instead of
// running on an object of another class.
#include "scripting/lua/bindings/LuaFennecManual.h"

extern "C" {
#include <lauxlib.h>
}

int tolua_fennec_gui_open(lua_State* L);

namespace {

int refuseLayerOperation(lua_State* L)
{
    return luaL_error(L, "CCControl is not a layer: '%s' is a CCLayer operation",
                      lua_tostring(L, lua_upvalueindex(1)));
}

const char* const kLayerOnlyOperations[] = {
    "isAccelerometerEnabled",   "setAccelerometerEnabled",   "setAccelerometerInterval",
    "isKeypadEnabled",          "setKeypadEnabled",          "registerScriptKeypadHandler",
    "unregisterScriptKeypadHandler", "registerScriptAccelerateHandler", "unregisterScriptAccelerateHandler",
};

} // namespace

int register_fennec_gui(lua_State* L)
{
    tolua_fennec_gui_open(L);
    luaL_getmetatable(L, "CCControl");
    if (lua_istable(L, -1)) {
        for (const char* name : kLayerOnlyOperations) {
            lua_pushstring(L, name);
            lua_pushstring(L, name);
            lua_pushcclosure(L, refuseLayerOperation, 1);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    return 0;
}
