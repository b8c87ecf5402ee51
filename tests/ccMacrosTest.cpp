// The misuse check: repository-relative source names and the path through the script engine.
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ccMacros.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using namespace fennec_test;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The length alone marks where the name ends, so the copy never depends on a terminator, and
// comparing std::string values compares characters rather than pointers.
std::string text(CCSourceText source)
{
    return std::string(source.text, source.length);
}

// Evaluated by the compiler: the name costs nothing when a check fails.
static_assert(ccSourceTextOf("/build/fennec/cocoa/CCObject.cpp").length == 21, "source name at compile time");

// Must stay exactly three lines above the CCAssert in failWith, because the expected script
// message below is built from this number. Inserting or removing a line in between breaks that
// test.
const int kFailWithCheckLine = __LINE__ + 3;
void failWith(const char* message)
{
    // The condition is false on every call, and its spelling matters: the tests look for the
    // literal text 1 + 1 == 3, so respacing it changes the reported message.
    CCAssert(1 + 1 == 3, message);
}

// Puts the check inside a static member function, so the reported name has to keep its class
// qualifier, as in Refuser::refuse. The line constant must sit directly above the function.
struct Refuser
{
    static const int kCheckLine = __LINE__ + 1;
    static void refuse(int* target) { CCAssert(target != nullptr, ""); }
};

} // namespace

TEST(ccMacrosTest, SourceTextIsRepositoryRelativeWithoutExtension)
{
    // The rows probe how the start and end of the name are found. A root folder counts only as a
    // whole path component, so myfennec does not match and just the file name remains. The dot in
    // generated.v1 belongs to a folder and must not be taken for an extension.
    struct Row { const char* path; const char* expected; };
    const Row rows[] = {
        {"/home/dev/src/fennec/cocoa/CCObject.cpp", "fennec/cocoa/CCObject"},
        // A checkout inside a folder named like the engine folder keeps the inner path.
        {"/home/dev/fennec/fennec/support/data_support/ccCArray.cpp", "fennec/support/data_support/ccCArray"},
        {"/home/dev/fennec/platform_linux/gl/HeadlessSurface.cpp", "platform_linux/gl/HeadlessSurface"},
        {"/w/extensions/GUI/CCScrollView/CCScrollView.cpp", "extensions/GUI/CCScrollView/CCScrollView"},
        {"/w/scripting/lua/fennec_support/CCLuaEngine.cpp", "scripting/lua/fennec_support/CCLuaEngine"},
        {"fennec/ccMacros.h", "fennec/ccMacros"},
        {"/w/myfennec/cocoa/CCArray.cpp", "CCArray"},
        {"/elsewhere/generated.v1/Thing", "Thing"},
        {"Bare.cpp", "Bare"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(text(ccSourceTextOf(row.path)), row.expected) << row.path;
}

TEST(ccMacrosTest, WithoutAnEngineTheMessageIsLoggedAndTheProcessStops)
{
    // EXPECT_DEATH runs the block in a child process and matches only its stderr, so stdout has to
    // be redirected there first or the logged line would not be seen.
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            failWith("boom");
        },
        AllOf(HasSubstr("Fennec: Assert failed: boom\n"), HasSubstr("tests/ccMacrosTest:"),
              HasSubstr("Assertion `1 + 1 == 3' failed."), HasSubstr("failWith"), Not(HasSubstr(".cpp"))));
}

TEST(ccMacrosTest, EngineSourceNamesAreRepositoryRelative)
{
    // Copying a plain CCObject trips a check inside the engine's own source, which shows that
    // names are shortened there too. An absolute path would contain /fennec/cocoa with its leading
    // slash.
    CCObject object;
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            object.copy();
        },
        AllOf(HasSubstr("fennec/cocoa/CCObject:"), Not(HasSubstr("/fennec/cocoa")), Not(HasSubstr("CCObject.cpp"))));
}

TEST(ccMacrosTest, AnEmptyMessageLogsNothingButStillStops)
{
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            failWith("");
        },
        AllOf(Not(HasSubstr("Assert failed")), HasSubstr("Assertion `1 + 1 == 3' failed.")));
}

TEST(ccMacrosTest, TheEngineIsOfferedTheMessageBeforeItIsLogged)
{
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            RecordingScriptEngine* engine = new RecordingScriptEngine();
            engine->echoAssertsToStderr = true;
            CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
            failWith("boom");
        },
        ::testing::Truly([](const std::string& output) {
            size_t offered = output.find("handleAssert: boom\n");
            size_t logged = output.find("Fennec: Assert failed: boom\n");
            // Both npos tests are needed: npos is the largest size_t, so a missing log line would
            // otherwise satisfy offered < logged.
            return offered != std::string::npos && logged != std::string::npos && offered < logged;
        }));
}

TEST(ccMacrosTest, AnEngineInsideAScriptCallTurnsTheCheckIntoAScriptError)
{
    ScopedRecordingEngine engine;
    engine->assertMode = RecordingScriptEngine::kRaiseAsserts;

    ::testing::internal::CaptureStdout();
    // Stays false only if the exception leaves failWith. Should the check return normally, the
    // flag turns true and the test fails even though no catch block ran.
    bool reachedAfterCheck = false;
    try {
        failWith("boom");
        reachedAfterCheck = true;
    } catch (const ScriptAssertRaised& error) {
        EXPECT_STREQ(error.what(), "ASSERT FAILED ON LUA EXECUTE: boom");
    }
    // Read after the try block so that the capture also ends when the check throws. The text must
    // be empty: a check raised as a script error is not logged as well.
    std::string logged = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE(reachedAfterCheck);
    EXPECT_EQ(logged, "");
    // ASSERT rather than EXPECT, because the next line indexes calls[0] and must not run on an
    // empty list.
    ASSERT_EQ(engine->count("handleAssert"), 1u);
    EXPECT_EQ(engine->calls[0].text, "boom");
}

// Offered to a script, a check without a message names the function (without namespaces,
// return type or parameters), the failed condition and where it is.
TEST(ccMacrosTest, AnEmptyMessageReachesTheScriptAsTheFunctionAndTheFailedCheck)
{
    ScopedRecordingEngine engine;
    engine->assertMode = RecordingScriptEngine::kRaiseAsserts;
    const struct {
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*fail)();
        std::string expected;
    } rows[] = {
        {[] { failWith(""); },
         "failWith: check '1 + 1 == 3' failed at tests/ccMacrosTest:" + std::to_string(kFailWithCheckLine)},
        {[] { Refuser::refuse(nullptr); },
         "Refuser::refuse: check 'target != nullptr' failed at tests/ccMacrosTest:" +
             std::to_string(Refuser::kCheckLine)},
    };
    for (const auto& row : rows) {
        // Starts empty for each row, so a check that raises nothing fails the comparison instead
        // of passing on the previous row's text.
        std::string raised;
        try {
            row.fail();
        } catch (const ScriptAssertRaised& error) {
            raised = error.what();
        }
        EXPECT_EQ(raised, "ASSERT FAILED ON LUA EXECUTE: " + row.expected);
    }
}

// Answering true suppresses the log line but does not excuse the failed condition: when control
// comes back from the engine, the assertion still ends the process.
TEST(ccMacrosTest, AnEngineThatClaimsTheCheckWithoutUnwindingStillStopsTheProcess)
{
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            RecordingScriptEngine* engine = new RecordingScriptEngine();
            engine->assertMode = RecordingScriptEngine::kAnswerTrueWithoutRaising;
            CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
            failWith("boom");
        },
        AllOf(Not(HasSubstr("Assert failed")), HasSubstr("Assertion `1 + 1 == 3' failed.")));
}
