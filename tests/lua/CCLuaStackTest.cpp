// The Lua stack through the installed engine: print, call results, error reporting, misuse
// checks turned into Lua errors, and handler results converted to boxed values.
#include <stdexcept>

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCString.h"
#include "lua/LuaEngineFixture.h"

// Runs chunks, global functions and stored handlers through the engine and checks the integer or
// boxed results, the captured log and the height of the Lua stack. The tests mix `engine`, `stack`
// and the raw state `L`, which work on the same Lua state, so a global set by one chunk is there
// for later calls. A failed call yields 0 and reports through the log, or through a script's own
// handler once one is defined. Many tests end by expecting an empty stack, because a value left
// behind would shift later calls.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCLuaStackTest : public LuaEngineFixture
{
};

TEST_F(CCLuaStackTest, PrintStampsTheLineAndSeparatesValuesWithTwoSpaces)
{
    // Numbers, strings and booleans print their value; tables and functions print only their type
    // name, and nil prints as "nil".
    const std::string log = logOf("print(1, nil, {}, 'x', true, print)");
    // "Fennec: [s.ffff] values": the stamp has four decimals and the values two spaces between.
    const std::string values = "] 1  nil  table  x  true  function\n";
    // Without this stop, the subtraction below would wrap around on a short log and substr would
    // throw.
    ASSERT_GT(log.size(), values.size());
    EXPECT_EQ(log.substr(log.size() - values.size()), values) << log;
    const size_t open = log.find('[');
    const size_t dot = log.find('.', open);
    ASSERT_NE(open, std::string::npos);
    // `values` starts at the closing bracket, so this counts the characters between the dot and
    // the bracket. In "Fennec: [0.0123] 1" the dot is at 10 and the bracket at 15: 15 - 10 - 1 =
    // 4.
    EXPECT_EQ(log.size() - values.size() - dot - 1, 4u) << log;
}

TEST_F(CCLuaStackTest, ACModuleFoundOnTheCPathCallsTheProgramsLuaApi)
{
    // The directory macro is a string literal joined to its neighbours at compile time. Replacing
    // package.cpath leaves this directory as the only place to search for C modules.
    EXPECT_EQ(runLua("package.cpath = '" FENNEC_TEST_LUA_CMODULE_DIR "/?.so'\n"
                     "local module = require 'fennec_test_cmodule'\n"
                     "assert(module.twice(21) == 42, 'twice(21) gave ' .. tostring(module.twice(21)))"),
              "");
}

TEST_F(CCLuaStackTest, ChunkResultsBecomeIntegers)
{
    // Numbers are cut toward zero (3.9 gives 3), numeric strings are converted, and booleans
    // become 1 or 0. Tables, nil and a chunk without a result all give 0, so 0 alone does not show
    // a failure.
    const struct {
        const char* code;
        int expected;
    } cases[] = {
        {"return true", 1}, {"return false", 0}, {"return {}", 0},  {"return nil", 0},
        {"return 42", 42},  {"return '7'", 7},   {"return 3.9", 3}, {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine->executeString(c.code), c.expected) << c.code;
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
    }
}

TEST_F(CCLuaStackTest, SyntaxErrorIsLoggedAndNothingRuns)
{
    std::string log;
    ::testing::internal::CaptureStdout();
    // Lua compiles the whole chunk before running it, so the valid first statement must not take
    // effect either.
    EXPECT_EQ(engine->executeString("ran = true; return 1 +"), 0);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] load \"\", error: syntax error during pre-compilation."), std::string::npos)
        << log;
    // After the failed load the run step finds no function on the stack and adds a line of its
    // own.
    EXPECT_NE(log.find("value at stack [-1] is not function"), std::string::npos) << log;
    EXPECT_EQ(globalString("ran"), "<not a string>");
}

TEST_F(CCLuaStackTest, RuntimeErrorGoesToTheTracebackHandlerWhenScriptsDefineIt)
{
    std::string log = logOf("error('first failure')");
    EXPECT_NE(log.find("[LUA ERROR] "), std::string::npos);
    EXPECT_NE(log.find("first failure"), std::string::npos);
    // An error value without text is logged by its type name.
    log = logOf("error({})");
    EXPECT_NE(log.find("[LUA ERROR] table"), std::string::npos) << log;

    // Once this global exists, it receives the message instead of the log.
    engine->executeString("function __G__TRACKBACK__(msg) reported = msg end");
    log = logOf("error('second failure')");
    EXPECT_EQ(log.find("[LUA ERROR]"), std::string::npos) << log;
    EXPECT_NE(globalString("reported").find("second failure"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaStackTest, MisuseCheckInsideAScriptCallIsALuaErrorThatPcallCatches)
{
    // The new array is empty, so both indexes are out of range. Inside the coroutine the error
    // must be raised on the coroutine's own state, so that resume returns false and the text. The
    // plain search flag matters because "()" has a meaning in Lua patterns. The last statement
    // shows that scripts still run afterwards.
    EXPECT_EQ(runLua("local ok, err = pcall(function() CCArray:create():objectAtIndex(3) end)\n"
                     "assert(not ok)\n"
                     "assert(err:find('ASSERT FAILED ON LUA EXECUTE: index out of range in objectAtIndex()', 1, true), err)\n"
                     "-- inside a coroutine the error belongs to the coroutine\n"
                     "local co = coroutine.create(function() return CCArray:create():objectAtIndex(0) end)\n"
                     "local resumed, cerr = coroutine.resume(co)\n"
                     "assert(not resumed and cerr:find('ASSERT FAILED ON LUA EXECUTE', 1, true), cerr)\n"
                     "afterwards = CCArray:create():count()"),
              "");
    EXPECT_EQ(globalNumber("afterwards"), 0);
}

TEST_F(CCLuaStackTest, NativeExceptionsBecomeLuaErrorsWithTheirText)
{
    // The lambda captures nothing, so it converts to a plain C function; its return type is
    // explicit because the body only throws.
    lua_register(L, "throwing", [](lua_State*) -> int { throw std::runtime_error("out of tiles"); });
    EXPECT_EQ(runLua("local ok, err = pcall(throwing)\n"
                     "assert(not ok and err:find('out of tiles', 1, true), err)"),
              "");
}

TEST_F(CCLuaStackTest, AssertOutsideAnyScriptCallIsNotTaken)
{
    // With no script call running there is nothing to raise a Lua error in, so the answer is
    // false.
    EXPECT_FALSE(engine->handleAssert("not from a script"));
}

TEST_F(CCLuaStackTest, ReturnArrayConvertsResultsFromTheLastToTheFirst)
{
    engine->executeString("function three() return 1, 'a', true end");
    CCArray* results = CCArray::create();
    // No arguments, three results. They are taken from the top of the stack, so 1, 'a', true is
    // stored as true, 'a', 1 and index 0 holds the last result.
    stack->executeFunctionReturnArray(handlerOf("three"), 0, 3, results);
    ASSERT_EQ(results->count(), 3u);
    // The type is checked before the static_cast below, which would not notice a wrong class.
    ASSERT_NE(dynamic_cast<CCBool*>(results->objectAtIndex(0)), nullptr);
    EXPECT_TRUE(static_cast<CCBool*>(results->objectAtIndex(0))->getValue());
    ASSERT_NE(dynamic_cast<CCString*>(results->objectAtIndex(1)), nullptr);
    EXPECT_STREQ(static_cast<CCString*>(results->objectAtIndex(1))->getCString(), "a");
    // Lua numbers are boxed as doubles, even whole ones.
    ASSERT_NE(dynamic_cast<CCDouble*>(results->objectAtIndex(2)), nullptr);
    EXPECT_EQ(static_cast<CCDouble*>(results->objectAtIndex(2))->getValue(), 1.0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaStackTest, StaleHandlerIsReportedAndYieldsZero)
{
    engine->executeString("function answer() return 5 end");
    const int handler = handlerOf("answer");
    EXPECT_EQ(engine->executeSchedule(handler, 0.1f), 5);
    engine->removeScriptHandler(handler);

    ::testing::internal::CaptureStdout();
    // 0 could also be a handler's real answer, so the log is what proves the stale id was noticed.
    EXPECT_EQ(engine->executeSchedule(handler, 0.1f), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] function refid '" + std::to_string(handler) +
                       "' does not reference a Lua function"),
              std::string::npos)
        << log;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaStackTest, ReallocatedHandlerIsASecondIdForTheSameFunction)
{
    engine->executeString("function answer() return 9 end");
    const int handler = handlerOf("answer");
    const int copy = engine->reallocateScriptHandler(handler);
    EXPECT_GT(copy, handler);
    // Each id holds the function by itself: removing the first must leave the copy callable.
    engine->removeScriptHandler(handler);
    EXPECT_EQ(engine->executeSchedule(copy, 0.0f), 9);

    // A dead id has no copy; 0 is "none", never a negative id.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine->reallocateScriptHandler(handler), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaStackTest, GlobalFunctionCallsAndNonFunctions)
{
    engine->executeString("function add(a, b) return a + b end notAFunction = 3");
    // Arguments are pushed in order before the call, and the call is told how many there are.
    stack->pushInt(2);
    stack->pushInt(3);
    EXPECT_EQ(engine->executeGlobalFunction("add", 2), 5);

    stack->pushInt(1);
    // Without a name nothing can be called, yet the pushed argument must still be removed; the
    // stack check at the end would find it.
    EXPECT_EQ(engine->executeGlobalFunction(nullptr, 1), 0);
    EXPECT_EQ(engine->executeString(nullptr), 0);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(engine->executeGlobalFunction("notAFunction"), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] name 'notAFunction' does not represent a Lua function"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CCLuaStackTest, ScriptValuesArePushedAsLuaValues)
{
    CCLuaValueDict inner;
    inner["b"] = CCLuaValue::stringValue("two");
    inner["a"] = CCLuaValue::intValue(1);
    CCLuaValueArray list;
    list.push_back(CCLuaValue::floatValue(0.5f));
    list.push_back(CCLuaValue::dictValue(inner));
    list.push_back(CCLuaValue::booleanValue(true));
    // The type name travels with the object, and tolua.type reports it in Lua.
    list.push_back(CCLuaValue::ccobjectValue(CCArray::create(), "CCArray"));
    // The cast makes the argument a null C string. It arrives as '' and not nil, so the list keeps
    // its length of 5.
    list.push_back(CCLuaValue::stringValue(static_cast<const char*>(nullptr)));

    // The list becomes a single table, which lua_setglobal pops; element 0 is pushed[1].
    stack->pushCCLuaValueArray(list);
    lua_setglobal(L, "pushed");
    EXPECT_EQ(runLua("assert(#pushed == 5)\n"
                     "assert(pushed[1] == 0.5 and pushed[2].a == 1 and pushed[2].b == 'two')\n"
                     "assert(pushed[3] == true and tolua.type(pushed[4]) == 'CCArray' and pushed[5] == '')"),
              "");
}

} // namespace
} // namespace fennec_test
