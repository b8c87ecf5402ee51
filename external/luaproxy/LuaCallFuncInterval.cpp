// The call-func interval action.
#include "external/luaproxy/LuaCallFuncInterval.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "external/luaproxy/LuaHandlerCalls.h"
#include "scripting/lua/fennec_support/CCLuaStack.h"
#include "script_support/CCScriptSupport.h"

// Runs a script function over the life of an interval action. startWithTarget and update each push
// their own first argument, and callWithTarget adds the node and makes the call, so the function
// always gets two arguments. Each action holds its own handler id, from create or copyWithZone
// until the destructor.
NS_FN_BEGIN

LuaCallFuncInterval* LuaCallFuncInterval::create(float duration, int handler)
{
    LuaCallFuncInterval* action = new LuaCallFuncInterval();
    action->m_nHandler = handler;
    action->autorelease();
    // When the init fails, the pool still destroys the action, and the destructor gives the
    // handler back.
    return action->initWithDuration(duration) ? action : NULL;
}

LuaCallFuncInterval::LuaCallFuncInterval()
: m_nHandler(0)
{
}

LuaCallFuncInterval::~LuaCallFuncInterval()
{
    if (m_nHandler != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_nHandler);
    }
}

CCObject* LuaCallFuncInterval::copyWithZone(CCZone* pZone)
{
    ActionCopy<LuaCallFuncInterval> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration);
    if (m_nHandler != 0) {
        // Sharing one id would let the first action destroyed take the function from the other. A
        // failed reallocation, such as -1, becomes 0, and the copy calls nothing.
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            copy->m_nHandler = std::max(engine->reallocateScriptHandler(m_nHandler), 0);
    }
    return copy.get();
}

void LuaCallFuncInterval::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    if (m_nHandler == 0)
        return;
    LuaHandlerCalls::pushString("start");
    callWithTarget();
}

void LuaCallFuncInterval::update(float time)
{
    // Checked before pushing, since an argument without a call would stay on the Lua stack.
    if (m_nHandler == 0)
        return;
    LuaHandlerCalls::pushFloat(time);
    callWithTarget();
}

void LuaCallFuncInterval::callWithTarget()
{
    if (m_pTarget)
        LuaHandlerCalls::pushCCObject(m_pTarget, "CCNode");
    else
        LuaHandlerCalls::pushNil();
    // The result is not used; a failed call leaves nothing to remove.
    if (LuaHandlerCalls::runLuaFunction(m_nHandler, 2, false) != 0)
        lua_pop(LuaHandlerCalls::luaStack()->getLuaState(), 1);
}

NS_FN_END
