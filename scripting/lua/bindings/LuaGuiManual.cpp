// The GUI controls for scripts. CCControl is registered under CCLayer, as scripts expect, but
// a control is no layer: the layer's own operations are refused with a script error instead of
// running on an object of another class.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include <algorithm>

extern "C" {
#include <lauxlib.h>
}

#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "platform/CCCommon.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "tolua++.h"

using fennec::extension::CCScrollView;
using fennec::extension::CCTableView;
using fennec::extension::CCTableViewCell;

int tolua_fennec_gui_open(lua_State* L);

namespace {

// Upvalue 1: the operation's name.
int refuseLayerOperation(lua_State* L)
{
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    scriptSelf(L, "CCControl", name);
    return luaL_error(L, "CCControl is not a layer: '%s' is a CCLayer operation", name);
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

const char kScrollView[] = "CCScrollView";
const char kTableView[] = "CCTableView";

// Scripts get their delegate through registerScriptHandler, never directly.
template <const char* className>
int setDelegate(lua_State* L)
{
    scriptSelf(L, className, "setDelegate");
    return 0;
}


fennec::CCLuaEngine* luaEngine()
{
    return dynamic_cast<fennec::CCLuaEngine*>(fennec::CCScriptEngineManager::sharedManager()->getScriptEngine());
}

// Calls the table's handler for a kind, when it has one; false without one.
bool callTable(CCTableView* table, int kind, void* value, fennec::CCArray* results)
{
    const int handler = table ? table->getScriptHandler(kind) : 0;
    fennec::CCLuaEngine* engine = luaEngine();
    if (!handler || !engine) {
        return false;
    }
    engine->executeTableViewEvent(handler, kind, table, value, results);
    return true;
}

// The table delegate and data source of script-made tables: each call goes to the function
// the script registered for its kind. Stateless, so one shared instance of each serves all
// tables and none can outlive the object that kept it alive.
class LuaTableViewDelegate : public fennec::CCObject, public fennec::extension::CCTableViewDelegate
{
public:
    void scrollViewDidScroll(CCScrollView* view) override
    {
        callTable(dynamic_cast<CCTableView*>(view), fennec::extension::kTableViewScroll, NULL, NULL);
    }
    void scrollViewDidZoom(CCScrollView* view) override
    {
        callTable(dynamic_cast<CCTableView*>(view), fennec::extension::kTableViewZoom, NULL, NULL);
    }
    void tableCellTouched(CCTableView* table, CCTableViewCell* cell) override
    {
        callTable(table, fennec::extension::kTableCellTouched, cell, NULL);
    }
    void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) override
    {
        callTable(table, fennec::extension::kTableCellHighLight, cell, NULL);
    }
    void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) override
    {
        callTable(table, fennec::extension::kTableCellUnhighLight, cell, NULL);
    }
    void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) override
    {
        callTable(table, fennec::extension::kTableCellWillRecycle, cell, NULL);
    }
};

class LuaTableViewDataSource : public fennec::CCObject, public fennec::extension::CCTableViewDataSource
{
    // A size handler that does not return a width and a height is the script's error when a
    // script call is under way. A layout of the frame's own (a touch, a scroll) has no script to
    // hand it to, so it logs, once per handler rather than once per cell, and the cell takes no room.
    static void refuseSizeResults(CCTableView* table)
    {
        static const char kCountError[] = "tableCellSizeForIndex Array count error";
        if (fennec::cc_assert_script_compatible(kCountError))
            return;
        static int s_loggedHandler = 0;
        const int handler = table->getScriptHandler(fennec::extension::kTableCellSizeForIndex);
        if (handler != s_loggedHandler)
            fennec::CCLog("fennec: CCTableView: %s (the size handler must return a width and a height)", kCountError);
        s_loggedHandler = handler;
    }

public:
    fennec::CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) override
    {
        int index = static_cast<int>(idx);
        fennec::CCArray* results = fennec::CCArray::create();
        if (!callTable(table, fennec::extension::kTableCellSizeForIndex, &index, results)) {
            return fennec::CCSizeZero;
        }
        if (results->count() != 2) {
            refuseSizeResults(table);
            return fennec::CCSizeZero;
        }
        // The results arrive last first.
        fennec::CCDouble* width = dynamic_cast<fennec::CCDouble*>(results->objectAtIndex(1));
        fennec::CCDouble* height = dynamic_cast<fennec::CCDouble*>(results->objectAtIndex(0));
        if (!width || !height) {
            return fennec::CCSizeZero;
        }
        return fennec::CCSizeMake(float(width->getValue()), float(height->getValue()));
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override
    {
        int index = static_cast<int>(idx);
        fennec::CCArray* results = fennec::CCArray::create();
        if (!callTable(table, fennec::extension::kTableCellSizeAtIndex, &index, results) || results->count() == 0) {
            return NULL;
        }
        return dynamic_cast<CCTableViewCell*>(results->objectAtIndex(0));
    }
    unsigned int numberOfCellsInTableView(CCTableView* table) override
    {
        fennec::CCArray* results = fennec::CCArray::create();
        if (!callTable(table, fennec::extension::kNumberOfCellsInTableView, NULL, results) || results->count() == 0) {
            return 0;
        }
        fennec::CCDouble* count = dynamic_cast<fennec::CCDouble*>(results->objectAtIndex(0));
        // Counts no unsigned 32-bit number holds saturate; the table refuses them anyway.
        return count && count->getValue() > 0 ? static_cast<unsigned int>(std::min(count->getValue(), 4294967295.0))
                                              : 0;
    }
};

LuaTableViewDelegate* sharedTableDelegate()
{
    static LuaTableViewDelegate shared;
    return &shared;
}

LuaTableViewDataSource* sharedTableDataSource()
{
    static LuaTableViewDataSource shared;
    return &shared;
}

int tableViewSetDataSource(lua_State* L)
{
    CCTableView* table = scriptSelf<CCTableView>(L, kTableView, "setDataSource");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'setDataSource'.", &err);
        return 0;
    }
    table->setDataSource(sharedTableDataSource());
    return 0;
}

int tableViewCreate(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCTableView", 0, &err) || tolua_isvaluenil(L, 2, &err) ||
        !tolua_isusertype(L, 2, "CCSize", 0, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    fennec::CCNode* container = NULL;
    if (!lua_isnoneornil(L, 3)) {
        if (!tolua_isusertype(L, 3, "CCNode", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
            tolua_error(L, "#ferror in function 'create'.", &err);
            return 0;
        }
        container = static_cast<fennec::CCNode*>(tolua_tousertype(L, 3, 0));
    }
    const fennec::CCSize size = *static_cast<fennec::CCSize*>(tolua_tousertype(L, 2, 0));
    CCTableView* table = CCTableView::create(sharedTableDataSource(), size, container);
    if (!table) {
        return 0;
    }
    table->reloadData();
    int id = static_cast<int>(table->m_uID);
    int* luaId = &table->m_nLuaID;
    toluafix_pushusertype_ccobject(L, id, luaId, table, "CCTableView");
    return 1;
}

// registerScriptHandler (view, function, kind): the first handler gives the view its
// script delegate; the function's new id replaces the one registered for that kind.
template <typename View>
int registerScriptHandler(lua_State* L, const char* className, void (*installDelegate)(View*))
{
    View* view = scriptSelf<View>(L, className, "registerScriptHandler");
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !toluafix_isnumber(L, 3, 0, &err) ||
        !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    const int kind = toluafix_tointeger<int>(L, 3, toluafix_int_type, "registerScriptHandler");
    if (!view->getDelegate()) {
        installDelegate(view);
    }
    const int handler = toluafix_ref_function(L, 2, 0);
    view->registerScriptHandler(handler, kind);
    return 0;
}

void installScrollDelegate(CCScrollView* view)
{
    static LuaScrollViewDelegate shared;
    view->setDelegate(&shared);
}

void installTableDelegate(CCTableView* table)
{
    table->setDelegate(sharedTableDelegate());
}

int scrollViewRegisterScriptHandler(lua_State* L)
{
    return registerScriptHandler<CCScrollView>(L, kScrollView, installScrollDelegate);
}

int tableViewRegisterScriptHandler(lua_State* L)
{
    return registerScriptHandler<CCTableView>(L, kTableView, installTableDelegate);
}

int tableViewCellNew(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCTableViewCell", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'new'.", &err);
        return 0;
    }
    CCTableViewCell* cell = CCTableViewCell::create();
    int id = static_cast<int>(cell->m_uID);
    int* luaId = &cell->m_nLuaID;
    toluafix_pushusertype_ccobject(L, id, luaId, cell, "CCTableViewCell");
    return 1;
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
            recordScriptFunction(L, "CCControl", name, refuseLayerOperation, "CCControl");
        }
    }
    lua_pop(L, 1);
    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    const ScriptFunctionKind classFunction = ScriptFunctionKind::ClassFunction;
    addClassFunction(L, kScrollView, "setDelegate", setDelegate<kScrollView>, method);
    addClassFunction(L, kScrollView, "registerScriptHandler", scrollViewRegisterScriptHandler, method);
    addClassFunction(L, kTableView, "setDelegate", setDelegate<kTableView>, method);
    addClassFunction(L, kTableView, "setDataSource", tableViewSetDataSource, method);
    addClassFunction(L, kTableView, "create", tableViewCreate, classFunction);
    addClassFunction(L, kTableView, "registerScriptHandler", tableViewRegisterScriptHandler, method);
    addClassFunction(L, "CCTableViewCell", "new", tableViewCellNew, classFunction);
    return 0;
}
