// The script event handler.
#include "external/luaproxy/LuaEventHandler.h"

extern "C" {
#include <lua.h>
}

#include <tolua++.h>

#include "scripting/lua/fennec_support/CCLuaStack.h"
#include "touch_dispatcher/CCTouch.h"

// Turns native callbacks into calls of one script function. Each callback returns early when no
// handler is bound, otherwise pushes its arguments in order and runs the function through
// LuaHandlerCalls, whose pushes and results all use the engine's Lua stack. The handle overloads
// bind the function and unhandle gives it back, which the destructor also does. Table callbacks
// that need an answer convert the script's result and fall back to a default when it is unusable.
NS_FN_BEGIN

using extension::CCScrollView;
using extension::CCTableView;
using extension::CCTableViewCell;

LuaEventHandler* LuaEventHandler::app = NULL;

namespace {

// Results are read from this state and not from m_pLuaState, because the push and run helpers work
// on the engine's stack.
lua_State* engineState()
{
    return LuaHandlerCalls::luaStack()->getLuaState();
}

// The user value on top of the stack when it is of the type (nil is not), else NULL; the
// value is removed either way.
void* popUserValue(const char* type)
{
    lua_State* L = engineState();
    void* value = NULL;
    tolua_Error err;
    // tolua_isusertype accepts nil for a user type, so nil has to be ruled out first.
    if (!lua_isnil(L, -1) && tolua_isusertype(L, -1, type, 0, &err))
        value = tolua_tousertype(L, -1, 0);
    lua_pop(L, 1);
    return value;
}

} // namespace

LuaEventHandler* LuaEventHandler::create(lua_State* L)
{
    LuaEventHandler* handler = new LuaEventHandler();
    if (!handler->init()) {
        delete handler;
        return NULL;
    }
    handler->m_pLuaState = L ? L : engineState();
    handler->autorelease();
    return handler;
}

LuaEventHandler* LuaEventHandler::createAppHandler(lua_State* L, int handler)
{
    if (app == NULL) {
        // Never autoreleased: the reference from new is what keeps the application handler alive.
        app = new LuaEventHandler();
        app->init();
    }
    app->unhandle();
    app->m_pLuaState = L ? L : engineState();
    return app->handle(handler);
}

LuaEventHandler::LuaEventHandler()
: m_pLuaState(NULL)
, m_pHandlerState(NULL)
, m_nHandler(0)
, m_bMultiTouches(false)
, m_nPriority(0)
, m_bSwallowTouches(false)
, m_pAnimationManager(NULL)
{
}

LuaEventHandler::~LuaEventHandler()
{
    unhandle();
}

LuaEventHandler* LuaEventHandler::handle(int handler, bool multiTouches, int priority, bool swallowTouches)
{
    // Binding the id already held must not give it back first and keep a dead one.
    if (handler != m_nHandler)
        unhandle();
    m_nHandler = handler;
    // Remembered so that unhandle can tell whether the id still belongs to the engine's current
    // state.
    m_pHandlerState = engineState();
    m_bMultiTouches = multiTouches;
    m_nPriority = priority;
    m_bSwallowTouches = swallowTouches;
    return this;
}

LuaEventHandler* LuaEventHandler::handle(extension::CCBAnimationManager* manager, int handler)
{
    // With 0 or less the function bound earlier stays in place and only the manager changes.
    if (handler > 0)
        handle(handler);
    m_pAnimationManager = manager;
    if (manager)
        manager->setDelegate(this);
    return this;
}

void LuaEventHandler::unhandle()
{
    if (m_nHandler > 0) {
        // An id of a state that has since been closed may name another function in the
        // engine's new state: only the state it came from may forget it.
        CCLuaStack* stack = luaStack();
        if (stack->getLuaState() == m_pHandlerState)
            stack->removeScriptHandler(m_nHandler);
    }
    // Cleared even when the id was not removed, so later callbacks return early and a second
    // unhandle does nothing.
    m_nHandler = 0;
}

LuaEventHandler* LuaEventHandler::setTypename(const char* name)
{
    m_typeName = name ? name : "";
    return this;
}

// Passes 1 for the back key, where keyMenuClicked passes 2; that number is all the function gets
// to tell them apart.
void LuaEventHandler::keyBackClicked()
{
    if (m_nHandler == 0)
        return;
    pushInt(1);
    // Without readResult, a nonzero return means the result is still on the stack and must be
    // popped here. After 0 there is nothing to pop.
    if (runLuaFunction(m_nHandler, 1, false) != 0)
        lua_pop(engineState(), 1);
}

void LuaEventHandler::keyMenuClicked()
{
    if (m_nHandler == 0)
        return;
    pushInt(2);
    if (runLuaFunction(m_nHandler, 1, false) != 0)
        lua_pop(engineState(), 1);
}

void LuaEventHandler::completedAnimationSequenceNamed(const char* name)
{
    if (m_nHandler == 0)
        return;
    if (m_pAnimationManager)
        pushCCObject(m_pAnimationManager, "CCBAnimationManager");
    else
        pushNil();
    pushString(name ? name : "");
    pushCCObject(this, "LuaEventHandler");
    // runFunctionHandler leaves no result for the caller here, unlike runLuaFunction with the same
    // flag.
    runFunctionHandler(m_nHandler, 3, false);
}

CCSize LuaEventHandler::tableCellSizeForIndex(CCTableView* table, unsigned int idx)
{
    if (m_nHandler == 0)
        return CCSizeZero;
    pushString("cellSize");
    pushCCObject(table, "CCTableView");
    // The table asks with all bits set for "any cell": the script sees -1.
    pushInt(static_cast<int>(idx));
    if (runLuaFunction(m_nHandler, 3, false) == 0)
        return CCSizeZero;
    // A nil or a value of another type gives NULL, and the table then gets a zero size.
    const CCSize* size = static_cast<const CCSize*>(popUserValue("CCSize"));
    return size ? *size : CCSizeZero;
}

CCSize LuaEventHandler::cellSizeForTable(CCTableView* table)
{
    return tableCellSizeForIndex(table, ~0u);
}

CCTableViewCell* LuaEventHandler::tableCellAtIndex(CCTableView* table, unsigned int idx)
{
    // Taken from the table before the handler check, so that a recycled cell can still be returned
    // when no function is bound or the call fails.
    CCTableViewCell* reusable = table->dequeueCell();
    if (m_nHandler == 0)
        return reusable;
    pushString("cellAtIndex");
    pushCCObject(table, "CCTableView");
    pushInt(static_cast<int>(idx));
    // The count must match what was pushed: 3 without a recycled cell, 4 with one. The script sees
    // the missing fourth argument as nil.
    int count = 3;
    if (reusable) {
        pushCCObject(reusable, "CCTableViewCell");
        ++count;
    }
    if (runLuaFunction(m_nHandler, count, false) == 0)
        return reusable;
    lua_State* L = engineState();
    // An explicit nil means no cell, even if one was recycled. A value of the wrong type instead
    // falls through to the recycled cell below.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return NULL;
    }
    CCTableViewCell* cell = static_cast<CCTableViewCell*>(popUserValue("CCTableViewCell"));
    return cell ? cell : reusable;
}

unsigned int LuaEventHandler::numberOfCellsInTableView(CCTableView* table)
{
    if (m_nHandler == 0)
        return 0;
    pushString("numberOfCells");
    pushCCObject(table, "CCTableView");
    // The result is read as an int: "12" counts as 12, -3 ends as 0 and a failed call gives 0. A
    // result that is neither a number nor a boolean, nil included, counts as 1.
    const int count = runLuaFunction(m_nHandler, 2, true);
    // A negative count would wrap round to billions of cells.
    return count > 0 ? static_cast<unsigned int>(count) : 0u;
}

// A missing cell or touch is pushed as nil, so the function gets four arguments for every event
// and can tell by the nil that there was no touch.
void LuaEventHandler::cellEvent(const char* name, CCTableView* table, CCTableViewCell* cell, CCTouch* touch)
{
    if (m_nHandler == 0)
        return;
    pushString(name);
    pushCCObject(table, "CCTableView");
    if (cell)
        pushCCObject(cell, "CCTableViewCell");
    else
        pushNil();
    if (touch)
        pushCCObject(touch, "CCTouch");
    else
        pushNil();
    // Asking for the result makes runLuaFunction pop it, so nothing is left on the stack although
    // the value is ignored.
    runLuaFunction(m_nHandler, 4, true);
}

void LuaEventHandler::tableCellTouched(CCTableView* table, CCTableViewCell* cell)
{
    cellEvent("cellTouched", table, cell, NULL);
}

void LuaEventHandler::tableCellTouched(CCTableView* table, CCTableViewCell* cell, CCTouch* touch)
{
    cellEvent("cellTouched", table, cell, touch);
}

void LuaEventHandler::tableCellTouchBegan(CCTableView* table, CCTableViewCell* cell, CCTouch* touch)
{
    cellEvent("cellTouchBegan", table, cell, touch);
}

void LuaEventHandler::tableCellTouchEnded(CCTableView* table, CCTableViewCell* cell, CCTouch* touch)
{
    cellEvent("cellTouchEnded", table, cell, touch);
}

void LuaEventHandler::tableCellHighlight(CCTableView* table, CCTableViewCell* cell)
{
    cellEvent("cellHighlight", table, cell, NULL);
}

void LuaEventHandler::tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell)
{
    cellEvent("cellUnhighlight", table, cell, NULL);
}

void LuaEventHandler::tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell)
{
    cellEvent("cellWillRecycle", table, cell, NULL);
}

void LuaEventHandler::scrollEvent(const char* name, CCScrollView* view)
{
    if (m_nHandler == 0)
        return;
    pushString(name);
    pushCCObject(view, "CCScrollView");
    runLuaFunction(m_nHandler, 2, true);
}

void LuaEventHandler::scrollViewDidScroll(CCScrollView* view)
{
    scrollEvent("scroll", view);
}

void LuaEventHandler::scrollViewDidZoom(CCScrollView* view)
{
    scrollEvent("zoom", view);
}

void LuaEventHandler::pushSender(CCObject* sender, const char* fallbackType)
{
    // A name set through setTypename wins over the fallback for both control and menu senders.
    if (sender)
        pushCCObject(sender, m_typeName.empty() ? fallbackType : m_typeName.c_str());
    else
        pushNil();
}

void LuaEventHandler::controlAction(CCObject* sender, extension::CCControlEvent event)
{
    if (m_nHandler == 0)
        return;
    pushSender(sender, "CCControl");
    // The event goes over as its bit value and not as a bit position, so bit 2 arrives as 4.
    pushInt(static_cast<int>(event));
    runFunctionHandler(m_nHandler, 2, false);
}

void LuaEventHandler::action(CCObject* sender)
{
    if (m_nHandler == 0)
        return;
    pushSender(sender, "CCObject");
    runFunctionHandler(m_nHandler, 1, false);
}

NS_FN_END
