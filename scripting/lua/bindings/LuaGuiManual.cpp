// The GUI controls for scripts. CCControl is registered under CCLayer, as scripts expect, but
// a control is no layer: the layer's own operations are refused with a script error instead of
// running on an object of another class.
#include "scripting/lua/bindings/LuaFennecManual.h"

extern "C" {
#include <lauxlib.h>
}

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "tolua++.h"

using fennec::extension::CCScrollView;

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

// Answers a scroll view's delegate calls with the script functions registered on the view.
// It has no state, so one shared instance serves every view: a view does not keep its
// delegate alive, and a delegate held only by the user object would dangle once a script
// replaced that object.
class LuaScrollViewDelegate : public fennec::CCObject, public fennec::extension::CCScrollViewDelegate
{
public:
    void scrollViewDidScroll(CCScrollView* view) override { call(view, fennec::extension::kScrollViewScroll); }
    void scrollViewDidZoom(CCScrollView* view) override { call(view, fennec::extension::kScrollViewZoom); }

private:
    static void call(CCScrollView* view, int kind)
    {
        const int handler = view ? view->getScriptHandler(kind) : 0;
        fennec::CCScriptEngineProtocol* engine = fennec::CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (handler && engine) {
            engine->executeEvent(handler, "");
        }
    }
};

// Scripts get their delegate through registerScriptHandler, never directly.
int scrollViewSetDelegate(lua_State* L)
{
    (void)L;
    return 0;
}

int scrollViewRegisterScriptHandler(lua_State* L)
{
    tolua_Error err;
    if (lua_isnil(L, 1)) {
        tolua_error(L, "invalid 'self' in function 'registerScriptHandler'", NULL);
        return 0;
    }
    if (!tolua_isusertype(L, 1, "CCScrollView", 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    CCScrollView* view = static_cast<CCScrollView*>(tolua_tousertype(L, 1, 0));
    if (!view) {
        tolua_error(L, "invalid 'self' in function 'registerScriptHandler'", NULL);
        return 0;
    }
    if (!view->getDelegate()) {
        static LuaScrollViewDelegate shared;
        view->setDelegate(&shared);
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    view->registerScriptHandler(handler, static_cast<int>(tolua_tonumber(L, 3, 0)));
    return 0;
}

void setClassFunction(lua_State* L, const char* className, const char* name, lua_CFunction function)
{
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_pushcfunction(L, function);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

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
    setClassFunction(L, "CCScrollView", "setDelegate", scrollViewSetDelegate);
    setClassFunction(L, "CCScrollView", "registerScriptHandler", scrollViewRegisterScriptHandler);
    return 0;
}
