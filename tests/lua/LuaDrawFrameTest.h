// A headless frame test with the Lua engine installed: scripts build the scene, the test
// ticks frames and probes pixels.
#ifndef FENNEC_TESTS_LUA_LUADRAWFRAMETEST_H
#define FENNEC_TESTS_LUA_LUADRAWFRAMETEST_H

#include <string>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "draw_nodes/DrawTestSupport.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

namespace fennec_test {

class LuaDrawFrameTest : public DrawFrameTest
{
protected:
    void SetUp() override
    {
        DrawFrameTest::SetUp();
        fennec::CCScriptEngineManager::sharedManager()->setScriptEngine(fennec::CCLuaEngine::defaultEngine());
        engine = fennec::CCLuaEngine::defaultEngine();
        L = engine->getLuaStack()->getLuaState();
    }

    void TearDown() override
    {
        fennec::CCPoolManager::sharedPoolManager()->pop();
        fennec::CCPoolManager::sharedPoolManager()->push();
        fennec::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        DrawFrameTest::TearDown();
    }

    // "" when the code ran through, else the error text.
    std::string runLua(const std::string& code)
    {
        const std::string wrapped = "local ok, err = pcall(function()\n" + code +
                                    "\nend)\n__testError = (not ok) and tostring(err) or nil";
        engine->executeString(wrapped.c_str());
        lua_getglobal(L, "__testError");
        std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        EXPECT_EQ(lua_gettop(L), 0);
        return error;
    }

    fennec::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

} // namespace fennec_test

#endif
