// A script engine for tests: records every call native code makes into the
// script side and can take failed misuse checks the way a running script does.
#ifndef FENNEC_TESTS_SUPPORT_RECORDINGSCRIPTENGINE_H
#define FENNEC_TESTS_SUPPORT_RECORDINGSCRIPTENGINE_H

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "script_support/CCScriptSupport.h"

namespace fennec_test {

// What a script error raised by a failed check looks like to the test: it
// unwinds out of the check, as the Lua engine's error does to its script call.
class ScriptAssertRaised : public std::runtime_error
{
public:
    explicit ScriptAssertRaised(const std::string& what) : std::runtime_error(what) {}
};

struct ScriptCall
{
    std::string name;          // the protocol operation, e.g. "executeNodeEvent"
    int handler = 0;           // handler id, node event or touch phase, by operation
    float dt = 0.0f;
    const void* object = nullptr;  // the node, object, layer, centre or source passed
    std::string text;          // event name, notification name, script text or assert message
};

class RecordingScriptEngine : public fennec::CCScriptEngineProtocol
{
public:
    enum AssertMode {
        kDeclineAsserts,            // answer false, as outside any script call
        kRaiseAsserts,              // throw ScriptAssertRaised, as inside a script call
        kAnswerTrueWithoutRaising,  // claim the check but return (the process must still stop)
    };

    std::vector<ScriptCall> calls;
    fennec::ScriptEngineKind kind = fennec::kScriptEngineLua;
    AssertMode assertMode = kDeclineAsserts;
    // Echo handleAssert to stderr so death tests can see that the engine came first.
    bool echoAssertsToStderr = false;
    int result = 0;
    bool* destroyed = nullptr;

    ~RecordingScriptEngine() override
    {
        if (destroyed)
            *destroyed = true;
    }

    size_t count(const std::string& name) const
    {
        return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                                  [&](const ScriptCall& c) { return c.name == name; }));
    }

    fennec::ScriptEngineKind getScriptType() override { return kind; }

    void removeScriptObjectByCCObject(fennec::CCObject* pObj) override { record("removeScriptObjectByCCObject", 0, 0, pObj); }
    void removeScriptHandler(int nHandler) override { record("removeScriptHandler", nHandler); }
    int reallocateScriptHandler(int nHandler) override { return record("reallocateScriptHandler", nHandler); }
    int executeString(const char* codes) override { return record("executeString", 0, 0, nullptr, codes); }
    int executeScriptFile(const char* filename) override { return record("executeScriptFile", 0, 0, nullptr, filename); }
    int executeGlobalFunction(const char* functionName, int numArgs) override
    {
        return record("executeGlobalFunction", numArgs, 0, nullptr, functionName);
    }
    int executeNodeEvent(fennec::CCNode* pNode, int nAction, float dt) override
    {
        return record("executeNodeEvent", nAction, dt, pNode);
    }
    int executeMenuItemEvent(fennec::CCMenuItem* pMenuItem) override { return record("executeMenuItemEvent", 0, 0, pMenuItem); }
    int executeNotificationEvent(fennec::CCNotificationCenter* pCentre, const char* pszName) override
    {
        return record("executeNotificationEvent", 0, 0, pCentre, pszName);
    }
    int executeCallFuncActionEvent(fennec::CCCallFunc* pAction, fennec::CCObject* pTarget) override
    {
        CC_UNUSED_PARAM(pTarget);
        return record("executeCallFuncActionEvent", 0, 0, pAction);
    }
    int executeSchedule(int nHandler, float dt, fennec::CCNode* pNode) override
    {
        return record("executeSchedule", nHandler, dt, pNode);
    }
    int executeNodeTouchesEvent(fennec::CCNode* pNode, int eventType, fennec::CCSet* pTouches) override
    {
        CC_UNUSED_PARAM(pTouches);
        return record("executeNodeTouchesEvent", eventType, 0, pNode);
    }
    int executeNodeTouchEvent(fennec::CCNode* pNode, int eventType, fennec::CCTouch* pTouch) override
    {
        CC_UNUSED_PARAM(pTouch);
        return record("executeNodeTouchEvent", eventType, 0, pNode);
    }
    int executeLayerKeypadEvent(fennec::CCLayer* pLayer, int eventType) override
    {
        return record("executeLayerKeypadEvent", eventType, 0, pLayer);
    }
    int executeAccelerometerEvent(fennec::CCLayer* pLayer, fennec::CCAcceleration* pValue) override
    {
        CC_UNUSED_PARAM(pValue);
        return record("executeAccelerometerEvent", 0, 0, pLayer);
    }
    int executeEvent(int nHandler, const char* pEventName, fennec::CCObject* pEventSource,
                     const char* pEventSourceClassName) override
    {
        CC_UNUSED_PARAM(pEventSourceClassName);
        return record("executeEvent", nHandler, 0, pEventSource, pEventName);
    }

    bool handleAssert(const char* strAssert) override
    {
        std::string message = strAssert ? strAssert : "unknown";
        record("handleAssert", 0, 0, nullptr, message.c_str());
        if (echoAssertsToStderr) {
            fprintf(stderr, "handleAssert: %s\n", message.c_str());
            fflush(stderr);
        }
        if (assertMode == kRaiseAsserts)
            throw ScriptAssertRaised("ASSERT FAILED ON LUA EXECUTE: " + message);
        return assertMode == kAnswerTrueWithoutRaising;
    }

private:
    int record(const char* name, int handler, float dt = 0.0f, const void* object = nullptr, const char* text = nullptr)
    {
        ScriptCall call;
        call.name = name;
        call.handler = handler;
        call.dt = dt;
        call.object = object;
        call.text = text ? text : "";
        calls.push_back(call);
        return result;
    }
};

// Installs a recording engine for one test and removes it afterwards; the
// manager owns and deletes it.
class ScopedRecordingEngine
{
public:
    ScopedRecordingEngine()
        : m_engine(new RecordingScriptEngine())
    {
        fennec::CCScriptEngineManager::sharedManager()->setScriptEngine(m_engine);
    }
    ~ScopedRecordingEngine() { fennec::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }

    ScopedRecordingEngine(const ScopedRecordingEngine&) = delete;
    ScopedRecordingEngine& operator=(const ScopedRecordingEngine&) = delete;

    RecordingScriptEngine* operator->() { return m_engine; }
    RecordingScriptEngine& get() { return *m_engine; }

private:
    RecordingScriptEngine* m_engine;
};

} // namespace fennec_test

#endif
