// The Lua engine installed for real over a temporary game folder: scripts run through the
// engine with the generated bindings, and helpers read globals and capture the log.
#ifndef FENNEC_TESTS_LUA_LUAENGINEFIXTURE_H
#define FENNEC_TESTS_LUA_LUAENGINEFIXTURE_H

#include <string>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "platform/FileServiceFixture.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

namespace fennec_test {

class LuaEngineFixture : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        // The director pushes an autorelease pool of its own when it is made; made inside a
        // test, the test's pool would no longer be the one drained at its end.
        fennec::CCDirector::sharedDirector();
        FileServiceFixture::SetUp();
        fennec::CCScriptEngineManager::sharedManager()->setScriptEngine(fennec::CCLuaEngine::defaultEngine());
        engine = fennec::CCLuaEngine::defaultEngine();
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }

    void TearDown() override
    {
        // Objects the scripts left autoreleased die while the engine can still forget them.
        fennec::CCPoolManager::sharedPoolManager()->pop();
        fennec::CCPoolManager::sharedPoolManager()->push();
        fennec::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        FileServiceFixture::TearDown();
    }

    // Runs the code as the body of a function under pcall: "" when it ran through, else the
    // error text. A snippet that does not compile fails the test. The Lua stack must be left
    // empty either way.
    std::string runLua(const std::string& code)
    {
        const std::string wrapped = "local ok, err = pcall(function()\n" + code +
                                    "\nend)\n__testError = (not ok) and tostring(err) or nil";
        if (luaL_loadstring(L, wrapped.c_str()) != 0) {
            const std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            ADD_FAILURE() << "the Lua snippet does not compile: " << message;
            return message;
        }
        lua_pop(L, 1);
        engine->executeString(wrapped.c_str());
        EXPECT_EQ(lua_gettop(L), 0);
        lua_getglobal(L, "__testError");
        std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return error;
    }

    // Runs the code through the engine and returns what it logged.
    std::string logOf(const std::string& code)
    {
        ::testing::internal::CaptureStdout();
        engine->executeString(code.c_str());
        return ::testing::internal::GetCapturedStdout();
    }

    // tostring() of a Lua expression.
    std::string eval(const std::string& expression)
    {
        engine->executeString(("__evaluated = tostring(" + expression + ")").c_str());
        return globalString("__evaluated");
    }

    double globalNumber(const char* name)
    {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    std::string globalString(const char* name)
    {
        lua_getglobal(L, name);
        size_t length = 0;
        const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : nullptr;
        std::string value = text != nullptr ? std::string(text, length) : "<not a string>";
        lua_pop(L, 1);
        return value;
    }

    // The handler id of a Lua function held in a global.
    int handlerOf(const char* global)
    {
        lua_getglobal(L, global);
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }

    fennec::CCLuaEngine* engine = nullptr;
    fennec::CCLuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace fennec_test

#endif
