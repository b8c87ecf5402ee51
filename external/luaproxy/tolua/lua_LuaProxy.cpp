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

// The proxy a method is called on (scriptSelf); `name` is the "LuaProxy.function" of its
// argument errors.
LuaProxy* proxySelf(lua_State* L, const char* function, const char* name)
{
    return scriptSelf<LuaProxy>(L, "LuaProxy", function, name);
}

// Used by the operations that have no result of their own, so that a script can chain them. It
// relies on index 1 still holding the proxy.
int returnSelf(lua_State* L)
{
    lua_pushvalue(L, 1);
    return 1;
}

// Tests no arguments. The Lua state is stored at once because addHandler and handleSelector create
// their handlers with it.
int lua_LuaProxy_create(lua_State* L)
{
    LuaProxy* proxy = LuaProxy::create();
    if (proxy)
        proxy->initProxy(L);
    toluafix_pushusertype(L, proxy, "LuaProxy");
    return 1;
}

// Drops the named members and the listed handlers together, and detaches those handlers from
// controls and keypad. The proxy can be used again afterwards.
int lua_LuaProxy_releaseMembers(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "releaseMembers", "LuaProxy.releaseMembers");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err))
        return argumentError(L, "LuaProxy.releaseMembers", &err);
    proxy->releaseMembers();
    return returnSelf(L);
}

int lua_LuaProxy_getMemberName(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "getMemberName", "LuaProxy.getMemberName");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCObject", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.getMemberName", &err);
    CCObject* object = static_cast<CCObject*>(tolua_tousertype(L, 2, 0));
    // The string is kept in a local so that its text is alive while lua_pushstring copies it. A
    // nil object gives an empty string, as does one that is not stored.
    const std::string name = proxy->getMemberName(object);
    lua_pushstring(L, name.c_str());
    return 1;
}

// Tests no argument after the proxy.
int lua_LuaProxy_getMemberVariables(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "getMemberVariables", "LuaProxy.getMemberVariables");
    // This is the proxy's own dictionary and not a copy, so later assignments and releaseMembers
    // show through it.
    toluafix_pushusertype(L, proxy->getMemberVariables(), "CCDictionary");
    return 1;
}

int lua_LuaProxy_getNode(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "getNode", "LuaProxy.getNode");
    tolua_Error err;
    if (!isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.getNode", &err);
    // Nil and an empty name both end in getNode's early return, the same result as for an unknown
    // name.
    toluafix_pushusertype(L, proxy->getNode(stringOrNull(L, 2)), "CCNode");
    return 1;
}

// The names are arrays with static storage because a string literal cannot be a template argument.
// Each one gives its own instance of the function below.
const char kHandleButtonEvent[] = "handleButtonEvent";
const char kHandleControlEvent[] = "handleControlEvent";

// Registered under two names; the argument errors of both report the older one.
template <const char* function>
int lua_LuaProxy_handleControlEvent(lua_State* L)
{
    // The template's name is used for the invalid-self error, so that one does tell the two
    // registrations apart.
    LuaProxy* proxy = proxySelf(L, function, "LuaProxy.handleButtonEvent");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCControl", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !toluafix_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "LuaProxy.handleButtonEvent", &err);
    CCControl* control = static_cast<CCControl*>(tolua_tousertype(L, 2, 0));
    // The range is checked on the number before the cast, since converting an out-of-range double
    // to an integer is undefined. So 32 stays 32, 33.7 becomes 33, 511 is the largest set, and 0,
    // -1 or 512 fall back to the default of 32.
    const lua_Number bits = lua_tonumber(L, 4);
    // Event bits are nine flags; anything else is not a set of them.
    const extension::CCControlEvent events =
        bits >= 1 && bits < 512 ? static_cast<extension::CCControlEvent>(bits) : kDefaultControlEvents;
    // A nil control passes the tests but has nothing to attach to, so no id is made. Otherwise
    // each call makes a new id, and with it a new listed handler.
    if (control)
        proxy->handleEvent(control, newHandler(L, 3), false, events);
    return returnSelf(L);
}

int lua_LuaProxy_handleKeypad(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "handleKeypad", "LuaProxy.handleKeypad");
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.handleKeypad", &err);
    // The proxy lists the handler and puts it on the keypad; it stays there until it is removed by
    // function or by object, or until releaseMembers.
    proxy->handleKeypad(newHandler(L, 2));
    return returnSelf(L);
}

int lua_LuaProxy_handleMenuEvent(lua_State* L)
{
    // Called only for its test of the object: the proxy takes no further part, since the function
    // is registered on the menu item itself. It is not on the handler list, so removeFunction does
    // not reach it.
    proxySelf(L, "handleMenuEvent", "LuaProxy.handleMenuEvent");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCObject", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.handleMenuEvent", &err);
    // Only a menu item takes the function: no id is made for anything else.
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(static_cast<CCObject*>(tolua_tousertype(L, 2, 0))))
        item->registerScriptTapHandler(newHandler(L, 3));
    return returnSelf(L);
}

// The handler made here is listed like those for keys and controls, so removeFunction finds it by
// its function.
int lua_LuaProxy_handleAnimationComplate(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "handleAnimationComplate", "LuaProxy.handleAnimationComplate");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCBAnimationManager", 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.handleAnimationComplate", &err);
    // Without a manager nothing would ever call the function: no id is made.
    if (auto* manager = static_cast<extension::CCBAnimationManager*>(tolua_tousertype(L, 2, 0)))
        proxy->handleEvent(manager, newHandler(L, 3));
    return returnSelf(L);
}

int lua_LuaProxy_readCCBFromFile(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "readCCBFromFile", "LuaProxy.readCCBFromFile");
    tolua_Error err;
    if (!isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.readCCBFromFile", &err);
    // The proxy is the file's owner during the read, so the named nodes are available through
    // getNode once this returns.
    toluafix_pushusertype(L, proxy->readCCBFromFile(stringOrNull(L, 2)), "CCNode");
    return 1;
}

int lua_LuaProxy_handleSelector(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "handleSelector", "LuaProxy.handleSelector");
    tolua_Error err;
    // The test wants a function, so nil does not clear the selector handler here; passing nil to
    // setSelectorHandler does.
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.handleSelector", &err);
    // The id is new, so this replaces any earlier selector handler instead of adding a second one.
    proxy->handleSelector(newHandler(L, 2));
    return returnSelf(L);
}

int lua_LuaProxy_removeHandler(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "removeHandler", "LuaProxy.removeHandler");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "LuaEventHandler", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.removeHandler", &err);
    // Nil, or a handler this proxy does not list, changes nothing; the proxy is still returned.
    proxy->removeHandler(static_cast<LuaEventHandler*>(tolua_tousertype(L, 2, 0)));
    return returnSelf(L);
}

// The ids of the listed handlers that call the function at lo.
std::vector<int> listedHandlersOf(lua_State* L, LuaProxy* proxy, int lo)
{
    // The list stores ids and the script passes a function, so each id is turned back into its
    // function and compared with the argument.
    std::vector<int> ids;
    CCArray* handlers = proxy->getHandlers();
    for (unsigned int i = 0; i < handlers->count(); ++i) {
        const int id = static_cast<LuaEventHandler*>(handlers->objectAtIndex(i))->getHandler();
        toluafix_get_function_by_refid(L, id);
        // Raw equality compares identity: two closures made from the same source text are
        // different functions. The argument's index must be counted from the bottom, as the
        // function just pushed would shift an index counted from the top.
        if (lua_rawequal(L, -1, lo))
            ids.push_back(id);
        // Pops the looked-up function on every pass, matched or not, so the stack does not grow
        // with the list.
        lua_pop(L, 1);
    }
    return ids;
}

// Every handler made for the function goes: each registration made a handler of its own.
template <LuaEventHandler* (LuaProxy::*Remove)(int)>
int removeByFunction(lua_State* L, const char* name, const char* function)
{
    LuaProxy* proxy = proxySelf(L, function, name);
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, name, &err);
    // The ids are collected before anything is removed, because each removal shortens the list
    // being searched. With ids 4, 7 and 9 listed, and 4 and 9 made for the same function, the loop
    // removes 4 and 9 and leaves 7. No match removes nothing and raises no error.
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
    // LuaProxy::removeKeypadHandler forwards to removeFunction, so control and timeline handlers
    // made for the same function go as well.
    return removeByFunction<&LuaProxy::removeKeypadHandler>(L, "LuaProxy.removeKeypadHandler",
                                                             "removeKeypadHandler");
}

int lua_LuaProxy_getSelectorHandler(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "getSelectorHandler", "LuaProxy.getSelectorHandler");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err))
        return argumentError(L, "LuaProxy.getSelectorHandler", &err);
    // Returns the handler set by handleSelector or setSelectorHandler, which need not be on the
    // handler list.
    toluafix_pushusertype(L, proxy->getSelectorHandler(), "LuaEventHandler");
    return 1;
}

int lua_LuaProxy_setSelectorHandler(lua_State* L)
{
    LuaProxy* proxy = proxySelf(L, "setSelectorHandler", "LuaProxy.setSelectorHandler");
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "LuaEventHandler", 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaProxy.setSelectorHandler", &err);
    // Nil arrives as NULL and clears the handler. The proxy takes its own reference to a new one,
    // and does not add it to the list.
    proxy
        ->setSelectorHandler(static_cast<LuaEventHandler*>(tolua_tousertype(L, 2, 0)));
    return returnSelf(L);
}

// Needs no proxy, so index 1 is not tested and the nodes are read from 2 and 3. That means a
// script calls it with a colon, like the class's other functions. Nil for either node moves
// nothing.
int lua_LuaProxy_deliverChildren(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "CCNode", 0, &err) || !tolua_isusertype(L, 3, "CCNode", 0, &err) ||
        !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaProxy.deliverChildren", &err);
    LuaProxy::deliverChildren(static_cast<CCNode*>(tolua_tousertype(L, 2, 0)),
                              static_cast<CCNode*>(tolua_tousertype(L, 3, 0)));
    // There is no proxy to hand back, so nothing is returned and the call cannot be chained.
    return 0;
}

} // namespace

void registerLuaProxy(lua_State* L)
{
    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    const ScriptFunctionKind classFunction = ScriptFunctionKind::ClassFunction;
    // Both button and control event names lead to the same template, each with its own name array
    // as key and argument. An entry's kind must agree with whether its function tests a self:
    // create and deliverChildren do not, and are the two class functions.
    static const Function kFunctions[] = {
        {"create", lua_LuaProxy_create, classFunction},
        {"releaseMembers", lua_LuaProxy_releaseMembers, method},
        {"getMemberName", lua_LuaProxy_getMemberName, method},
        {"getMemberVariables", lua_LuaProxy_getMemberVariables, method},
        {"getNode", lua_LuaProxy_getNode, method},
        {kHandleButtonEvent, lua_LuaProxy_handleControlEvent<kHandleButtonEvent>, method},
        {kHandleControlEvent, lua_LuaProxy_handleControlEvent<kHandleControlEvent>, method},
        {"handleKeypad", lua_LuaProxy_handleKeypad, method},
        {"handleMenuEvent", lua_LuaProxy_handleMenuEvent, method},
        {"handleAnimationComplate", lua_LuaProxy_handleAnimationComplate, method},
        {"handleSelector", lua_LuaProxy_handleSelector, method},
        {"removeHandler", lua_LuaProxy_removeHandler, method},
        {"removeFunction", lua_LuaProxy_removeFunction, method},
        {"removeKeypadHandler", lua_LuaProxy_removeKeypadHandler, method},
        {"getSelectorHandler", lua_LuaProxy_getSelectorHandler, method},
        {"setSelectorHandler", lua_LuaProxy_setSelectorHandler, method},
        {"deliverChildren", lua_LuaProxy_deliverChildren, classFunction},
        {"readCCBFromFile", lua_LuaProxy_readCCBFromFile, method},
    };
    // With CCLayer as the base, a script can use the proxy as an ordinary layer as well.
    registerClass(L, "LuaProxy", "CCLayer", kFunctions);
}

} // namespace luaproxy
} // namespace fennec
