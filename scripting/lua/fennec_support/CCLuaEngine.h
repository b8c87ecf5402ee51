// The engine's script engine: one Lua stack, every engine event turned into a call of the
// Lua function held under a handler id, with a fixed argument layout per event.
#ifndef FENNEC_SCRIPTING_LUA_CCLUAENGINE_H
#define FENNEC_SCRIPTING_LUA_CCLUAENGINE_H

#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaStack.h"

NS_FN_BEGIN

class CCArray;

// What scripts registered on a table view receive, by kind.
enum LuaTableViewEventKind
{
    kTableViewScroll = 0,
    kTableViewZoom,
    kTableCellTouched,
    kTableCellHighLight,
    kTableCellUnhighLight,
    kTableCellWillRecycle,
    kTableCellSizeForIndex,
    kTableCellSizeAtIndex,
    kNumberOfCellsInTableView,
};

// One touch as scripts see it: GL coordinates and the touch id.
struct LuaTouchPoint
{
    float x;
    float y;
    int id;
};

class CCLuaEngine : public CCScriptEngineProtocol
{
public:
    // More touches than the view has slots never arrive in one event.
    static const int kMaxTouchesInOneEvent = 16;

    static CCLuaEngine* defaultEngine();
    virtual ~CCLuaEngine();

    virtual ScriptEngineKind getScriptType() { return kScriptEngineLua; }
    virtual void removeScriptObjectByCCObject(CCObject* pObj);
    virtual void removeScriptHandler(int nHandler);
    // 0, never a negative id, when the handler names no function.
    virtual int reallocateScriptHandler(int nHandler);

    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName, int numArgs = 0);

    virtual int executeNodeEvent(CCNode* pNode, int nAction, float dt = 0.0f);
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem);
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName);
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = NULL);
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = NULL);
    virtual int executeNodeTouchesEvent(CCNode* pNode, int eventType, CCSet* pTouches);
    virtual int executeNodeTouchEvent(CCNode* pNode, int eventType, CCTouch* pTouch);
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType);
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue);
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = NULL,
                             const char* pEventSourceClassName = NULL);
    virtual bool handleAssert(const char* msg);

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int executeEventWithArgs(int nHandler, CCArray* pArgs);

    CCLuaStack* getLuaStack() { return m_stack; }

    // The argument layouts of the input events, given the handler the event's receiver holds.
    // A handler of 0 means none: nothing is called and the result is 0.
    int executeTouchEvent(int nHandler, int eventType, float x, float y);
    int executeTouchesEvent(int nHandler, int eventType, const LuaTouchPoint* touches, int count);
    int executeKeypadEvent(int nHandler, int eventType);
    int executeAccelerometerEvent(int nHandler, double x, double y, double z, double timestamp);
    int executeMenuItemEvent(int nHandler, int tag, CCObject* pMenuItem);
    int executeCallFuncActionEvent(int nHandler, CCObject* pTarget);
    // A table view's event by kind (LuaTableViewEventKind): the view, then the cell for the
    // cell events or the cell index (read from pValue, an int*) for the size events, whose
    // results go into pResultArray from the last to the first. The table view itself hands
    // its own handler for the kind.
    int executeTableViewEvent(int nHandler, int nEventType, CCObject* pTableView, void* pValue,
                              CCArray* pResultArray);

private:
    CCLuaEngine();
    bool init();

    // Calls the handler with the value on top of the stack as its one argument, then cuts the
    // stack back to that value.
    void callWithTopValue(int nHandler);
    // Runs the handler pushed by pushHandler and leaves the stack empty, as every event does.
    int finishHandlerCall(int base, int numArgs);

    CCLuaStack* m_stack;

    static CCLuaEngine* m_defaultEngine;
};

NS_FN_END

#endif
