// Runs a reader inside a script call, as a game's script calls it: a misuse check the file's
// bytes reach becomes a script error that unwinds the reader (the real script engine does the
// same), and the target counts it as a refusal, not a finding. The engine installed here does
// nothing else; objects the unwound reader had autoreleased go with the run's pool.
#ifndef FENNEC_FUZZ_SCRIPTCALL_H
#define FENNEC_FUZZ_SCRIPTCALL_H

#include <functional>
#include <initializer_list>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "script_support/CCScriptSupport.h"

namespace fennec {
namespace fuzz {

class ScriptCallEngine : public CCScriptEngineProtocol
{
public:
    // Installs the engine as the shared one (once) and returns it.
    static ScriptCallEngine* install()
    {
        static ScriptCallEngine* engine = nullptr;
        if (engine == nullptr) {
            engine = new ScriptCallEngine();
            CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        }
        return engine;
    }

    // False when the call ended in a script error (a misuse check or a Lua error).
    bool call(const std::function<void()>& reader)
    {
        m_reader = &reader;
        lua_pushcfunction(m_state, runReader);
        lua_pushlightuserdata(m_state, this);
        ++m_depth;
        const bool ok = lua_pcall(m_state, 1, 0, 0) == 0;
        --m_depth;
        lua_settop(m_state, 0);
        return ok;
    }

    bool handleAssert(const char* message) override
    {
        if (m_depth == 0)
            return false;
        lua_pushfstring(m_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
        lua_error(m_state);
        return true;
    }

    void removeScriptObjectByCCObject(CCObject*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*, int) override { return 0; }
    int executeNodeEvent(CCNode*, int, float) override { return 0; }
    int executeMenuItemEvent(CCMenuItem*) override { return 0; }
    int executeNotificationEvent(CCNotificationCenter*, const char*) override { return 0; }
    int executeCallFuncActionEvent(CCCallFunc*, CCObject*) override { return 0; }
    int executeSchedule(int, float, CCNode*) override { return 0; }
    int executeNodeTouchesEvent(CCNode*, int, CCSet*) override { return 0; }
    int executeNodeTouchEvent(CCNode*, int, CCTouch*) override { return 0; }
    int executeLayerKeypadEvent(CCLayer*, int) override { return 0; }
    int executeAccelerometerEvent(CCLayer*, CCAcceleration*) override { return 0; }
    int executeEvent(int, const char*, CCObject*, const char*) override { return 0; }

private:
    ScriptCallEngine() : m_state(luaL_newstate()) {}

    static int runReader(lua_State* L)
    {
        auto* self = static_cast<ScriptCallEngine*>(lua_touserdata(L, 1));
        (*self->m_reader)();
        return 0;
    }

    lua_State* m_state;
    const std::function<void()>* m_reader = nullptr;
    int m_depth = 0;
};

// Set-up of a target whose reader opens files by name: the pool, the in-memory file source
// and the script engine the reader is called through.
inline void initialiseNamedFileReader()
{
    initialiseEngine();
    useMemoryFiles();
    ScriptCallEngine::install();
}

// One run of such a reader: the input under each name given, the reader inside a script
// call, then the run's pool drained. False when the input is over the limit.
inline bool readNamedFile(const uint8_t* data, size_t size, size_t limit, std::initializer_list<const char*> names,
                          const std::function<void()>& reader)
{
    if (tooLarge(size, limit))
        return false;
    for (const char* name : names)
        setMemoryFile(name, data, size);
    ScriptCallEngine::install()->call(reader);
    endRun();
    return true;
}

} // namespace fuzz
} // namespace fennec

#endif
