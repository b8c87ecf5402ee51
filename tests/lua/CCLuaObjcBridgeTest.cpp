// CCLuaObjcBridge.callStaticMethod against classes the test registers, and the bridge ids
// native code keeps for the Lua functions it receives.
#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"
#include "scripting/lua/fennec_support/CCLuaObjcBridge.h"

using fennec::CCLuaBridge;
using fennec::NativeClassRegistry;
using fennec::NativeException;
using fennec::NativeValue;

namespace {

// Calls registered native methods through CCLuaObjcBridge.callStaticMethod and checks both
// directions: what the method received and the pair of values Lua got back. SetUp fills a registry
// that all users of sharedRegistry() share, and TearDown empties it, which also clears classes a
// test adds itself. The method behind "record:" copies its argument into `received`, so C++ can
// inspect it once the script has returned. Function ids are kept in tables of the Lua registry, so
// the id tests read them from Lua and release them from C++.
class CCLuaObjcBridgeTest : public fennec_test::LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        NativeClassRegistry* registry = NativeClassRegistry::sharedRegistry();
        // The colon in the selector is what a call with a table looks for: "record" plus a table
        // finds "record:". The lambda holds `this`, so it must be gone from the registry before
        // the fixture dies.
        registry->addMethod("GameCenter", "record:", "v", [this](const NativeValue& arguments) {
            received = arguments;
            return NativeValue();
        });
        // No colon, so this is found only when the third argument is not a table.
        registry->addMethod("GameCenter", "noArguments", "i", [](const NativeValue&) { return NativeValue::integer(7); });
        // The return type is written out because a lambda that only throws would be deduced to
        // return void.
        registry->addMethod("GameCenter", "broken", "v", [](const NativeValue&) -> NativeValue {
            throw NativeException("disk on fire");
        });
        // A class without methods, so a lookup can get past the class check and fail on the method
        // name.
        registry->addClass("EmptyClass");
    }

    void TearDown() override
    {
        // The shared registry outlives this fixture, while one registered lambda points into it;
        // leaving the classes would also leak them into the next test.
        NativeClassRegistry::sharedRegistry()->removeAllClasses();
        LuaEngineFixture::TearDown();
    }

    // The helpers go into the same chunk as the code, so `check` and `joined` are there for each
    // script. The tests take an empty string as success.
    std::string run(const std::string& code) { return runLua(std::string(fennec_test::kLuaCheckHelpers) + code); }

    // The latest argument given to "record:", overwritten on each call.
    NativeValue received;
};

TEST_F(CCLuaObjcBridgeTest, FailuresComeBackAsErrorCodes)
{
    // Failures return false and a code: -1 for a wrong argument count or type, -2 for the class,
    // -3 for an empty method name, -5 for a selector that is not registered. The third argument
    // must be passed even when it is nil. The number 12 gets -2 rather than -1, because Lua
    // accepts numbers where strings are expected. With {} the lookup is for "noArguments:", and
    // with "x" it is for plain "record"; neither exists.
    EXPECT_EQ(run(R"lua(
        local call = CCLuaObjcBridge.callStaticMethod
        local rows = {
            {"two arguments", function() return call("GameCenter", "noArguments") end, "false|-1"},
            {"four arguments", function() return call("GameCenter", "noArguments", nil, 1) end, "false|-1"},
            {"class not a string", function() return call({}, "noArguments", nil) end, "false|-1"},
            {"method not a string", function() return call("GameCenter", true, nil) end, "false|-1"},
            {"unknown class", function() return call("Nowhere", "noArguments", nil) end, "false|-2"},
            {"number as class name", function() return call(12, "noArguments", nil) end, "false|-2"},
            {"empty method name", function() return call("GameCenter", "", nil) end, "false|-3"},
            {"empty method name, table", function() return call("EmptyClass", "", {}) end, "false|-3"},
            {"no such method", function() return call("GameCenter", "missing", nil) end, "false|-5"},
            {"table adds the colon", function() return call("GameCenter", "noArguments", {}) end, "false|-5"},
            {"no colon without table", function() return call("GameCenter", "record", "x") end, "false|-5"},
            {"ok", function() return call("GameCenter", "noArguments", nil) end, "true|7"},
        }
        for _, row in ipairs(rows) do
            check(row[1], joined(row[2]()), row[3])
        end
    )lua"), "");
    // The throwing method runs twice, once for the log and once for the code -4, which shows that
    // the native exception ends as a result and not as a Lua error.
    const std::string log = logOf("CCLuaObjcBridge.callStaticMethod('GameCenter', 'broken', nil)");
    EXPECT_NE(log.find("EXCEPTION THROW: disk on fire"), std::string::npos) << log;
    EXPECT_EQ(run("local ok, code = CCLuaObjcBridge.callStaticMethod('GameCenter', 'broken', nil) check('thrown', joined(ok, code), 'false|-4')"), "");
}

TEST_F(CCLuaObjcBridgeTest, TableArgumentsArriveAsOneDictionary)
{
    // Six entries go in. The empty table is dropped, the number key 5 becomes the string "5", and
    // a method with encoding "v" answers true and nil.
    EXPECT_EQ(run(R"lua(
        callback = function(x) return x end
        local ok, result = CCLuaObjcBridge.callStaticMethod("GameCenter", "record",
            {flag = true, third = 1 / 3, name = "fennec", callback = callback, skipped = {}, [5] = "five"})
        check("result", joined(ok, result), "true|nil")
    )lua"), "");
    ASSERT_EQ(received.kind(), NativeValue::kDictionary);
    EXPECT_EQ(received.entries().size(), 5u);
    const NativeValue* flag = received.find("flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->kind(), NativeValue::kNumber);
    // A boolean travels as a number, so only the encoding 'c' tells true from a plain 1.
    EXPECT_EQ(flag->encoding(), 'c');
    EXPECT_EQ(flag->numberValue(), 1.0);
    const NativeValue* third = received.find("third");
    ASSERT_NE(third, nullptr);
    // Numbers pass through single precision: 1/3 arrives as about 0.33333334, so comparing with
    // the double 1.0 / 3.0 would fail.
    EXPECT_EQ(third->numberValue(), static_cast<double>(1.0f / 3.0f));
    ASSERT_NE(received.find("name"), nullptr);
    EXPECT_EQ(received.find("name")->kind(), NativeValue::kString);
    EXPECT_EQ(received.find("name")->text(), "fennec");
    ASSERT_NE(received.find("5"), nullptr);
    EXPECT_EQ(received.find("5")->text(), "five");
    EXPECT_EQ(received.find("skipped"), nullptr);
    const NativeValue* callback = received.find("callback");
    ASSERT_NE(callback, nullptr);
    // A function arrives as an integer id, not as a callable value.
    EXPECT_EQ(callback->encoding(), 'i');

    // Native code calls the function back by its id.
    const int functionId = static_cast<int>(callback->numberValue());
    const int top = lua_gettop(L);
    // -1 is the stack index of the pushed function, and 0 means that nothing was pushed. The test
    // stops here on failure, since lua_pcall needs the function below its argument.
    ASSERT_EQ(CCLuaBridge::pushLuaFunctionById(functionId), -1);
    lua_pushinteger(L, 11);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 11);
    lua_settop(L, top);
    // An unknown id must leave the stack as it was, so a caller that gets 0 has nothing to pop.
    EXPECT_EQ(CCLuaBridge::pushLuaFunctionById(functionId + 100), 0);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(CCLuaObjcBridgeTest, OneFunctionKeepsOneIdWithARetainCount)
{
    // The registry holds two tables: function to id, and id to retain count. Passing the same
    // function again reuses the id and raises the count from 1 to 2. `callback` and `callbackId`
    // are globals because later chunks and the C++ code read them.
    EXPECT_EQ(run(R"lua(
        callback = function() end
        local retains = debug.getregistry()
        CCLuaObjcBridge.callStaticMethod("GameCenter", "record", {f = callback})
        local id = retains.lua_bridge_function_id[callback]
        check("first", retains.lua_bridge_function_id_retain[id], 1)
        CCLuaObjcBridge.callStaticMethod("GameCenter", "record", {f = callback})
        check("same id", retains.lua_bridge_function_id[callback], id)
        check("second", retains.lua_bridge_function_id_retain[id], 2)
        callbackId = id
    )lua"), "");
    const int id = static_cast<int>(globalNumber("callbackId"));
    // Two retains need two releases: the count goes from 2 to 1, then to 0. A third release also
    // returns 0, so only the log separates "released" from "not found".
    const struct
    {
        int expected;
        std::string log;
    } releases[] = {
        {1, "function id " + std::to_string(id) + " retain count = 1"},
        {0, "function id " + std::to_string(id) + " released"},
        {0, "function id " + std::to_string(id) + " not found"},
    };
    for (const auto& row : releases) {
        ::testing::internal::CaptureStdout();
        const int left = CCLuaBridge::releaseLuaFunctionById(id);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(left, row.expected) << row.log;
        EXPECT_NE(log.find("CCLuaBridge::releaseLuaFunctionById() - " + row.log), std::string::npos) << log;
    }
    // The last release must also remove the entry from function to id; otherwise the function
    // would still lead to a dead id.
    EXPECT_EQ(run("check('forgotten', debug.getregistry().lua_bridge_function_id[callback], nil)"), "");
    EXPECT_EQ(CCLuaBridge::pushLuaFunctionById(id), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaObjcBridgeTest, ReleaseBeforeAnyRetainNamesTheMissingTable)
{
    ::testing::internal::CaptureStdout();
    // This needs a Lua state in which no function has yet been passed to the bridge, since the
    // tables appear only with the first one.
    EXPECT_EQ(CCLuaBridge::releaseLuaFunctionById(1), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_FUNCTION not exists"),
              std::string::npos)
        << log;
}

TEST_F(CCLuaObjcBridgeTest, ResultsConvertByReturnEncoding)
{
    NativeClassRegistry* registry = NativeClassRegistry::sharedRegistry();
    // The declared encoding decides the conversion, not the value alone: "nothing" returns 1 but
    // is declared "v", so Lua sees nil.
    const struct
    {
        const char* selector;
        const char* encoding;
        NativeValue value;
    } methods[] = {
        {"nothing", "v", NativeValue::integer(1)},
        {"yes", "c", NativeValue::boolean(true)},
        {"answer", "i", NativeValue::integer(42)},
        {"ratio", "f", NativeValue::number(0.1, 'f')},
        {"doubleObject", "@", NativeValue::number(1.0 / 3.0, 'd')},
        {"boolObject", "@", NativeValue::boolean(false)},
        {"intObject", "@", NativeValue::integer(-3)},
        {"text", "@", NativeValue::string("hi")},
        {"null", "@", NativeValue()},
        {"list", "@", NativeValue::array({NativeValue::integer(1), NativeValue::string("b")})},
        {"other", "@", NativeValue::object("<GameCenter: 0x1>")},
        {"nested", "@",
         NativeValue::dictionary({{NativeValue::string("player"),
                                   NativeValue::dictionary({{NativeValue::string("name"), NativeValue::string("ann")},
                                                            {NativeValue::integer(2), NativeValue::integer(9)}})}})},
        {"longDouble", "d", NativeValue::number(2.5, 'd')},
    };
    for (const auto& method : methods) {
        // The lambda captures its own copy, so it does not depend on the loop's row.
        const NativeValue value = method.value;
        registry->addMethod("Results", method.selector, method.encoding, [value](const NativeValue&) { return value; });
    }
    // `single` rounds a number to a float and back; string.unpack returns the next position first,
    // hence select(2). Even the 'd' number inside an object comes back in single precision. An
    // array becomes the text "(1, b)", while a dictionary becomes a table, at each level, with the
    // integer key 2 turned into "2".
    EXPECT_EQ(run(R"lua(
        require "lpack"
        local function call(name) return CCLuaObjcBridge.callStaticMethod("Results", name, nil) end
        local function single(x) return select(2, string.unpack(string.pack("f", x), "f")) end
        local rows = {
            {"nothing", "true|nil"},
            {"yes", "true|true"},
            {"answer", "true|42"},
            {"ratio", "true|" .. tostring(single(0.1))},
            {"doubleObject", "true|" .. tostring(single(1 / 3))},
            {"boolObject", "true|false"},
            {"intObject", "true|-3"},
            {"text", "true|hi"},
            {"null", "true|nil"},
            {"list", "true|(1, b)"},
            {"other", "true|<GameCenter: 0x1>"},
        }
        for _, row in ipairs(rows) do
            check(row[1], joined(call(row[1])), row[2])
        end
        local ok, nested = call("nested")
        check("nested", joined(ok, nested.player.name, nested.player["2"]), "true|ann|9")
    )lua"), "");
    // An unsupported return encoding is logged but is no failure code: the method did run, so Lua
    // still gets true, with nil as the value.
    const std::string log = logOf("CCLuaObjcBridge.callStaticMethod('Results', 'longDouble', nil)");
    EXPECT_NE(log.find("not support return type = d"), std::string::npos) << log;
    EXPECT_EQ(run("local ok, value = CCLuaObjcBridge.callStaticMethod('Results', 'longDouble', nil) check('unsupported', joined(ok, value), 'true|nil')"), "");
}

} // namespace
