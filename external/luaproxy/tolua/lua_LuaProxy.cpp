// Script functions of the scene-file owner proxy.
#include <vector>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "external/luaproxy/LuaEventHandler.h"
#include "external/luaproxy/LuaProxy.h"
#include "external/luaproxy/tolua/LuaProxyScriptSupport.h"
#include "menu_nodes/CCMenuItem.h"
#include "script_support/CCScriptSupport.h"

namespace fennec {
namespace luaproxy {
namespace {

using extension::CCControl;

// Touch up inside, what a button means by a tap.
const extension::CCControlEvent kDefaultControlEvents = 1 << 5;

bool isProxy(lua_State* L, tolua_Error* err)
{
    return tolua_isusertype(L, 1, "LuaProxy", 0, err) != 0;
}

int returnSelf(lua_State* L)
{
    lua_pushvalue(L, 1);
    return 1;
}

int lua_LuaProxy_create(lua_State* L)
{
    LuaProxy* proxy = LuaProxy::create();
    if (proxy)
        proxy->initProxy(L);
    toluafix_pushusertype(L, proxy, "LuaProxy");
    return 1;
}

int lua_LuaProxy_releaseMembers(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "LuaProxy.releaseMembers", &err);
    receiver<LuaProxy>(L, "releaseMembers")->releaseMembers();
    return returnSelf(L);
}

int lua_LuaProxy_getMemberName(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "CCObject", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.getMemberName", &err);
    LuaProxy* proxy = static_cast<LuaProxy*>(tolua_tousertype(L, 1, 0));
    CCObject* object = static_cast<CCObject*>(tolua_tousertype(L, 2, 0));
    const std::string name = proxy ? proxy->getMemberName(object) : std::string();
    lua_pushstring(L, name.c_str());
    return 1;
}

int lua_LuaProxy_getMemberVariables(lua_State* L)
{
    LuaProxy* proxy = receiver<LuaProxy>(L, "getMemberVariables");
    toluafix_pushusertype(L, proxy->getMemberVariables(), "CCDictionary");
    return 1;
}

int lua_LuaProxy_getNode(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.getNode", &err);
    toluafix_pushusertype(L, receiver<LuaProxy>(L, "getNode")->getNode(stringOrNull(L, 2)), "CCNode");
    return 1;
}

// Registered under two names; both report the older one.
int lua_LuaProxy_handleControlEvent(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "CCControl", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !toluafix_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "LuaProxy.handleButtonEvent", &err);
    LuaProxy* proxy = receiver<LuaProxy>(L, "handleButtonEvent");
    CCControl* control = static_cast<CCControl*>(tolua_tousertype(L, 2, 0));
    const lua_Number bits = lua_tonumber(L, 4);
    // Event bits are nine flags; anything else is not a set of them.
    const extension::CCControlEvent events =
        bits >= 1 && bits < 512 ? static_cast<extension::CCControlEvent>(bits) : kDefaultControlEvents;
    if (control)
        proxy->handleEvent(control, newHandler(L, 3), false, events);
    return returnSelf(L);
}

int lua_LuaProxy_handleKeypad(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.handleKeypad", &err);
    receiver<LuaProxy>(L, "handleKeypad")->handleKeypad(newHandler(L, 2));
    return returnSelf(L);
}

int lua_LuaProxy_handleMenuEvent(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "CCObject", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.handleMenuEvent", &err);
    receiver<LuaProxy>(L, "handleMenuEvent");
    // Only a menu item takes the function: no id is made for anything else.
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(static_cast<CCObject*>(tolua_tousertype(L, 2, 0))))
        item->registerScriptTapHandler(newHandler(L, 3));
    return returnSelf(L);
}

int lua_LuaProxy_handleAnimationComplate(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "CCBAnimationManager", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.handleAnimationComplate", &err);
    LuaProxy* proxy = receiver<LuaProxy>(L, "handleAnimationComplate");
    // Without a manager nothing would ever call the function: no id is made.
    if (auto* manager = static_cast<extension::CCBAnimationManager*>(tolua_tousertype(L, 2, 0)))
        proxy->handleEvent(manager, newHandler(L, 3));
    return returnSelf(L);
}

int lua_LuaProxy_readCCBFromFile(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.readCCBFromFile", &err);
    toluafix_pushusertype(L, receiver<LuaProxy>(L, "readCCBFromFile")->readCCBFromFile(stringOrNull(L, 2)), "CCNode");
    return 1;
}

int lua_LuaProxy_handleSelector(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.handleSelector", &err);
    receiver<LuaProxy>(L, "handleSelector")->handleSelector(newHandler(L, 2));
    return returnSelf(L);
}

int lua_LuaProxy_removeHandler(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "LuaEventHandler", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.removeHandler", &err);
    receiver<LuaProxy>(L, "removeHandler")->removeHandler(static_cast<LuaEventHandler*>(tolua_tousertype(L, 2, 0)));
    return returnSelf(L);
}

// The ids of the listed handlers that call the function at lo.
std::vector<int> listedHandlersOf(lua_State* L, LuaProxy* proxy, int lo)
{
    std::vector<int> ids;
    CCArray* handlers = proxy->getHandlers();
    for (unsigned int i = 0; i < handlers->count(); ++i) {
        const int id = static_cast<LuaEventHandler*>(handlers->objectAtIndex(i))->getHandler();
        toluafix_get_function_by_refid(L, id);
        if (lua_rawequal(L, -1, lo))
            ids.push_back(id);
        lua_pop(L, 1);
    }
    return ids;
}

// Every handler made for the function goes: each registration made a handler of its own.
template <LuaEventHandler* (LuaProxy::*Remove)(int)>
int removeByFunction(lua_State* L, const char* name, const char* function)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, name, &err);
    LuaProxy* proxy = receiver<LuaProxy>(L, function);
    for (int handler : listedHandlersOf(L, proxy, 2))
        (proxy->*Remove)(handler);
    return returnSelf(L);
}

int lua_LuaProxy_removeFunction(lua_State* L)
{
    return removeByFunction<&LuaProxy::removeFunction>(L, "LuaProxy.removeFunction", "removeFunction");
}

int lua_LuaProxy_removeKeypadHandler(lua_State* L)
{
    return removeByFunction<&LuaProxy::removeKeypadHandler>(L, "LuaProxy.removeKeypadHandler",
                                                             "removeKeypadHandler");
}

int lua_LuaProxy_getSelectorHandler(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "LuaProxy.getSelectorHandler", &err);
    toluafix_pushusertype(L, receiver<LuaProxy>(L, "getSelectorHandler")->getSelectorHandler(), "LuaEventHandler");
    return 1;
}

int lua_LuaProxy_setSelectorHandler(lua_State* L)
{
    tolua_Error err;
    if (!isProxy(L, &err) || !tolua_isusertype(L, 2, "LuaEventHandler", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.setSelectorHandler", &err);
    receiver<LuaProxy>(L, "setSelectorHandler")
        ->setSelectorHandler(static_cast<LuaEventHandler*>(tolua_tousertype(L, 2, 0)));
    return returnSelf(L);
}

int lua_LuaProxy_deliverChildren(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCNode", 0, &err) || !tolua_isusertype(L, 3, "CCNode", 0, &err) ||
        !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.deliverChildren", &err);
    LuaProxy::deliverChildren(static_cast<CCNode*>(tolua_tousertype(L, 2, 0)),
                              static_cast<CCNode*>(tolua_tousertype(L, 3, 0)));
    return 0;
}

} // namespace

void registerLuaProxy(lua_State* L)
{
    static const Function kFunctions[] = {
        {"create", lua_LuaProxy_create},
        {"releaseMembers", lua_LuaProxy_releaseMembers},
        {"getMemberName", lua_LuaProxy_getMemberName},
        {"getMemberVariables", lua_LuaProxy_getMemberVariables},
        {"getNode", lua_LuaProxy_getNode},
        {"handleButtonEvent", lua_LuaProxy_handleControlEvent},
        {"handleControlEvent", lua_LuaProxy_handleControlEvent},
        {"handleKeypad", lua_LuaProxy_handleKeypad},
        {"handleMenuEvent", lua_LuaProxy_handleMenuEvent},
        {"handleAnimationComplate", lua_LuaProxy_handleAnimationComplate},
        {"handleSelector", lua_LuaProxy_handleSelector},
        {"removeHandler", lua_LuaProxy_removeHandler},
        {"removeFunction", lua_LuaProxy_removeFunction},
        {"removeKeypadHandler", lua_LuaProxy_removeKeypadHandler},
        {"getSelectorHandler", lua_LuaProxy_getSelectorHandler},
        {"setSelectorHandler", lua_LuaProxy_setSelectorHandler},
        {"deliverChildren", lua_LuaProxy_deliverChildren},
        {"readCCBFromFile", lua_LuaProxy_readCCBFromFile},
    };
    registerClass(L, "LuaProxy", "CCLayer", kFunctions);
}

} // namespace luaproxy
} // namespace fennec
