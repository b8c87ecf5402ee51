// Script functions of the event handler and of the table view it drives.
#include "external/luaproxy/LuaEventHandler.h"
#include "external/luaproxy/tolua/LuaProxyScriptSupport.h"
#include "external/luaproxy/ui/LuaTableView.h"

namespace fennec {
namespace luaproxy {
namespace {

using extension::CCScale9Sprite;

// Index 1 is what the script called the function on, so the function to bind is expected at 2. A
// handler is returned in either case.
int lua_LuaEventHandler_create(lua_State* L)
{
    // Tests nothing: anything but a function leaves the handler unbound.
    LuaEventHandler* handler = LuaEventHandler::create(L);
    if (lua_isfunction(L, 2))
        handler->handle(newHandler(L, 2));
    toluafix_pushusertype(L, handler, "LuaEventHandler");
    return 1;
}

// Unlike create, this tests its arguments strictly: the class table at 1, a function at 2 and
// nothing after it. The id is made only once they have passed, so a failed call registers nothing.
int lua_LuaEventHandler_createAppHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "LuaEventHandler", 0, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaEventHandler.createAppHandler", &err);
    toluafix_pushusertype(L, LuaEventHandler::createAppHandler(L, newHandler(L, 2)), "LuaEventHandler");
    return 1;
}

// The handler at 2 must be given, though nil passes its test; the size and the container may be
// left out altogether.
int lua_LuaTableView_createWithHandler(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "LuaTableView", 0, &err) || !tolua_isusertype(L, 2, "LuaEventHandler", 0, &err) ||
        !tolua_isusertype(L, 3, "CCSize", 1, &err) || !tolua_isusertype(L, 4, "CCNode", 1, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "LuaTableView.createWithHandler", &err);
    LuaEventHandler* handler = static_cast<LuaEventHandler*>(tolua_tousertype(L, 2, 0));
    const CCSize* size = static_cast<const CCSize*>(tolua_tousertype(L, 3, 0));
    CCNode* container = static_cast<CCNode*>(tolua_tousertype(L, 4, 0));
    // A missing size becomes CCSizeZero, and a missing container is passed on as NULL. The size is
    // read through its pointer only after that pointer has been tested.
    LuaTableView* view = LuaTableView::createWithHandler(handler, size ? *size : CCSizeZero, container);
    toluafix_pushusertype(L, view, "LuaTableView");
    return 1;
}

// The view a method is called on (scriptSelf); `name` is the "LuaTableView.function" of its
// argument errors.
LuaTableView* viewSelf(lua_State* L, const char* function, const char* name)
{
    return scriptSelf<LuaTableView>(L, "LuaTableView", function, name);
}

// The object is tested before the argument count, so a call on the wrong object reports that error
// first.
int lua_LuaTableView_reloadData(lua_State* L)
{
    LuaTableView* view = viewSelf(L, "reloadData", "LuaTableView.reloadData");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err))
        return argumentError(L, "LuaTableView.reloadData", &err);
    view->reloadData();
    // Index 1 still holds the view, so pushing it again returns the same script object and lets
    // calls be chained.
    lua_pushvalue(L, 1);
    return 1;
}

// The three scroll elements: a node or nine-slice sprite (nil removes it).
template <class T, void (LuaTableView::*Set)(T*)>
int setElement(lua_State* L, const char* type, const char* name, const char* function)
{
    // The setter is a template argument, so the three functions share these tests and differ only
    // in element type, setter and the names used in errors.
    LuaTableView* view = viewSelf(L, function, name);
    tolua_Error err;
    // The argument may be nil but not left out: the zero means no default. Nil converts to NULL,
    // which the setter receives as the request to remove the element.
    if (!tolua_isusertype(L, 2, type, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, name, &err);
    (view->*Set)(static_cast<T*>(tolua_tousertype(L, 2, 0)));
    lua_pushvalue(L, 1);
    return 1;
}

int lua_LuaTableView_setScrollNode(lua_State* L)
{
    // The full name is for argument errors and the bare one for an invalid self, in the reverse of
    // viewSelf's order.
    return setElement<CCNode, &LuaTableView::setScrollNode>(L, "CCNode", "LuaTableView.setScrollNode",
                                                            "setScrollNode");
}

int lua_LuaTableView_setScrollBar(lua_State* L)
{
    return setElement<CCScale9Sprite, &LuaTableView::setScrollBar>(L, "CCScale9Sprite", "LuaTableView.setScrollBar",
                                                                   "setScrollBar");
}

int lua_LuaTableView_setScrollTrack(lua_State* L)
{
    return setElement<CCScale9Sprite, &LuaTableView::setScrollTrack>(L, "CCScale9Sprite",
                                                                     "LuaTableView.setScrollTrack", "setScrollTrack");
}

int lua_LuaTableView_setScrollOffset(lua_State* L)
{
    LuaTableView* view = viewSelf(L, "setScrollOffset", "LuaTableView.setScrollOffset");
    tolua_Error err;
    if (!toluafix_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "LuaTableView.setScrollOffset", &err);
    // Lua numbers are doubles, so the offset is narrowed to float here. No range is applied at
    // this level.
    view->setScrollOffset(static_cast<float>(lua_tonumber(L, 2)));
    lua_pushvalue(L, 1);
    return 1;
}

} // namespace

void registerLuaEventHandler(lua_State* L)
{
    // The table's length is taken from the array type by the registerClass template, so a new
    // entry needs no count changed.
    static const Function kFunctions[] = {
        {"create", lua_LuaEventHandler_create, ScriptFunctionKind::ClassFunction},
        {"createAppHandler", lua_LuaEventHandler_createAppHandler, ScriptFunctionKind::ClassFunction},
    };
    // The CCLayer base lets scripts call the layer's and node's functions on a handler too.
    registerClass(L, "LuaEventHandler", "CCLayer", kFunctions);
}

void registerLuaTableView(lua_State* L)
{
    // Marking an entry as a method is what makes registerClass record it with the class name as
    // its object type. createWithHandler is called on the class, so it is marked differently.
    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    static const Function kFunctions[] = {
        {"createWithHandler", lua_LuaTableView_createWithHandler, ScriptFunctionKind::ClassFunction},
        {"reloadData", lua_LuaTableView_reloadData, method},
        {"setScrollNode", lua_LuaTableView_setScrollNode, method},
        {"setScrollBar", lua_LuaTableView_setScrollBar, method},
        {"setScrollTrack", lua_LuaTableView_setScrollTrack, method},
        {"setScrollOffset", lua_LuaTableView_setScrollOffset, method},
    };
    // Functions not listed here, such as those for plain table views, are looked up in the
    // CCTableView base.
    registerClass(L, "LuaTableView", "CCTableView", kFunctions);
}

} // namespace luaproxy
} // namespace fennec
