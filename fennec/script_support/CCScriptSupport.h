// The one door from native code to the script engine, the records in which native
// objects keep script handler ids, and the hook through which misuse checks reach scripts.
#ifndef FENNEC_SCRIPT_SUPPORT_CCSCRIPTSUPPORT_H
#define FENNEC_SCRIPT_SUPPORT_CCSCRIPTSUPPORT_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCTimer;
class CCLayer;
class CCMenuItem;
class CCNotificationCenter;
class CCCallFunc;
class CCAcceleration;
class CCNode;
class CCSet;
class CCTouch;

enum ScriptEngineKind
{
    kScriptEngineNone = 0,
    kScriptEngineLua,
    kScriptEngineJavaScript
};

enum ScriptTouchPhase
{
    kScriptTouchBegan = 0,
    kScriptTouchMoved,
    kScriptTouchEnded,
    kScriptTouchCancelled
};

// Keeps a script handler id for a native object; destroying the entry hands the id back.
class CCScriptHandlerEntry : public CCObject
{
public:
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry();

    int getHandler() { return m_nHandler; }
    int getEntryId() { return m_nEntryId; }

protected:
    CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;
};

// One script timer of the scheduler.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry
{
public:
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry();

    CCTimer* getTimer() { return m_pTimer; }
    bool isPaused() { return m_bPaused; }
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() { return m_bMarkedForDeletion; }

private:
    CCSchedulerScriptHandlerEntry(int nHandler);
    bool init(float fInterval, bool bPaused);

    CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

// A node's script touch handler with its delivery options.
class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry
{
public:
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);
    ~CCTouchScriptHandlerEntry();

    bool isMultiTouches() { return m_bIsMultiTouches; }
    int getPriority() { return m_nPriority; }
    bool getSwallowsTouches() { return m_bSwallowsTouches; }

private:
    CCTouchScriptHandlerEntry(int nHandler);
    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

class CCScriptEngineProtocol
{
public:
    virtual ~CCScriptEngineProtocol() {}

    virtual ScriptEngineKind getScriptType() { return kScriptEngineNone; }

    virtual void removeScriptObjectByCCObject(CCObject* pObj) = 0;
    virtual void removeScriptHandler(int nHandler) { CC_UNUSED_PARAM(nHandler); }
    // A new id bound to the same script function, or -1 when the id names none.
    virtual int reallocateScriptHandler(int nHandler) { CC_UNUSED_PARAM(nHandler); return -1; }

    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName, int numArgs = 0) = 0;

    virtual int executeNodeEvent(CCNode* pNode, int nAction, float dt = 0.0f) = 0;
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName) = 0;
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = NULL) = 0;
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = NULL) = 0;
    virtual int executeNodeTouchesEvent(CCNode* pNode, int eventType, CCSet* pTouches) = 0;
    virtual int executeNodeTouchEvent(CCNode* pNode, int eventType, CCTouch* pTouch) = 0;
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    // A NULL source type name means "CCObject".
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = NULL,
                             const char* pEventSourceClassName = NULL) = 0;

    // Offered every failed misuse check. An engine in the middle of a script call
    // turns it into a script error and does not return; otherwise false.
    virtual bool handleAssert(const char* strAssert) = 0;
};

// Owns the installed engine until it is removed or replaced, or the manager is purged.
class CCScriptEngineManager
{
public:
    ~CCScriptEngineManager();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    void removeScriptEngine();

    // Whether the director's end removes the engine, once the scenes have left and before the
    // programs, caches and GL view go, so that the collectors its scripts run as they end can
    // still make nodes. The player's game ends with its director; off, the engine stays for
    // the next director.
    bool engineEndsWithDirector() const { return m_bEngineEndsWithDirector; }
    void setEngineEndsWithDirector(bool bEnds) { m_bEngineEndsWithDirector = bEnds; }

    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();

private:
    CCScriptEngineManager() : m_pScriptEngine(NULL), m_bEngineEndsWithDirector(false) {}

    CCScriptEngineProtocol* m_pScriptEngine;
    bool m_bEngineEndsWithDirector;
};

// True when an installed engine takes the failed check's message.
bool cc_assert_script_compatible(const char* msg);

NS_FN_END

#endif
