// Mistakes a game developer makes in scripts, run by the real player: each one becomes a Lua
// error or a log line and the game keeps running to its last frame.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;
using fennec_test::runPlayer;

namespace {

const char kRunScene[] = "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";

struct Mistake
{
    const char* name;
    std::string mainScript;
    std::vector<std::string> expectedOutput;
};

// An update of the running scene that runs the body once, at its second frame.
std::string onceInAnUpdate(const std::string& body)
{
    return "local scene = CCScene:create()\n"
           "local frames = 0\n"
           "scene:scheduleUpdateWithPriorityLua(function()\n"
           "  frames = frames + 1\n"
           "  if frames ~= 2 then return end\n" +
           body +
           "\nend, 0)\n"
           "CCDirector:sharedDirector():runWithScene(scene)\n";
}

// A test's name made of a case's description: its words joined, each with a capital.
std::string caseName(const std::string& description)
{
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}

// Test names and listings show a case by its description.
void PrintTo(const Mistake& mistake, std::ostream* out)
{
    *out << mistake.name;
}

// One player start per case, so that a parallel test run spreads them.
std::vector<Mistake> mistakes()
{
    return {
        {"an observer that posts its own notification",
         "local center = CCNotificationCenter:sharedNotificationCenter()\n"
         "local target = CCNode:create()\n"
         "target:retain()\n"
         "local depth = 0\n"
         "center:registerScriptObserver(target, function()\n"
         "  depth = depth + 1\n"
         "  center:postNotification('again')\n"
         "end, 'again')\n"
         "center:postNotification('again')\n"
         "print('CHECK outer post done at depth ' .. depth)\n"
         "center:unregisterScriptObserver(target, 'again')\n"
         "target:release()\n" +
             std::string(kRunScene),
         {"notifications posted from their own observers nest too deeply", "CHECK outer post done at depth 100\n"}},
        {"exit and cleanup handlers that remove the children being removed",
         onceInAnUpdate("local parent = CCNode:create()\n"
                        "scene:addChild(parent)\n"
                        "local child = CCNode:create()\n"
                        "child:retain()\n"
                        "parent:addChild(child)\n"
                        "local exits, cleanups = 0, 0\n"
                        "child:registerScriptHandler(function(event)\n"
                        "  if event == 'exit' then exits = exits + 1 parent:removeAllChildrenWithCleanup(true) end\n"
                        "  if event == 'cleanup' then cleanups = cleanups + 1 child:removeFromParentAndCleanup(true) end\n"
                        "end)\n"
                        "scene:removeChild(parent, true)\n"
                        "print(string.format('CHECK exits=%d cleanups=%d children=%d orphan=%s', exits, cleanups,\n"
                        "  parent:getChildrenCount(), tostring(child:getParent() == nil)))\n"
                        "child:release()"),
         {"CHECK exits=1 cleanups=1 children=0 orphan=true\n"}},
        {"running out of memory at start-up",
         "local huge = string.rep('x', 0x7fffff01)\n" + std::string(kRunScene),
         {"[LUA ERROR] not enough memory\n"}},
        {"running out of memory in an update",
         onceInAnUpdate("local huge = string.rep('x', 0x7fffff01)"),
         {"[LUA ERROR] not enough memory\n"}},
        {"a syntax error in main.lua",
         "local score = = 1\n",
         {"error: syntax error during pre-compilation. ", "scripts/main.lua\"]:1: unexpected symbol near '='\n"}},
    };
}

class PlayerScriptMistakeTest : public ::testing::TestWithParam<Mistake>
{
};

TEST_P(PlayerScriptMistakeTest, IsReportedAndTheGameRunsToItsLastFrame)
{
    const Mistake& mistake = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", mistake.mainScript);
    const PlayerRun run = runGame(game, 4, {"--screenshot", game.scratch() + "shot.png"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 4 written to")) << run.output;
    for (const std::string& expected : mistake.expectedOutput) {
        EXPECT_TRUE(run.has(expected)) << expected << "\n" << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, PlayerScriptMistakeTest, ::testing::ValuesIn(mistakes()),
                         [](const ::testing::TestParamInfo<Mistake>& info) { return caseName(info.param.name); });

// `while true do end` never ends a frame. Interpreted (jit.off()), the first signal stops the
// script with a Lua error and ends the run normally; the second, for a script that catches the
// first or for a loop compiled to machine code that the first never reaches, ends the process.
struct EndlessLoop
{
    const char* name;
    std::string mainScript;
    int signal;
    int signalsToSend;
};

void PrintTo(const EndlessLoop& loop, std::ostream* out)
{
    *out << loop.name;
}

std::vector<EndlessLoop> endlessLoops()
{
    return {
        {"at start-up", "jit.off()\nprint('CHECK looping')\nwhile true do end\n", SIGINT, 1},
        {"in an update", onceInAnUpdate("jit.off()\nprint('CHECK looping')\nlocal n = 0\nwhile true do n = n + 1 end"),
         SIGTERM, 1},
        {"catching the interruption",
         "jit.off()\nprint('CHECK looping')\nwhile true do pcall(function() while true do end end) end\n", SIGINT, 2},
        {"compiled", "print('CHECK looping')\nwhile true do end\n", SIGINT, 2},
    };
}

class PlayerEndlessLoopTest : public ::testing::TestWithParam<EndlessLoop>
{
};

TEST_P(PlayerEndlessLoopTest, SignalsInterruptAScriptThatNeverEnds)
{
    const EndlessLoop& loop = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", loop.mainScript);
    int sent = 0;
    int polls = 0;
    const PlayerRun run = runPlayer(
        {"--headless", "--fixed-dt", "--writable", game.writable(), game.path()}, {},
        [&](pid_t pid, const std::string& output) {
            if (output.find("CHECK looping") == std::string::npos || sent >= loop.signalsToSend) {
                return;
            }
            // The second signal follows half a second (50 polls) after the first.
            if (sent == 0 || ++polls == 50) {
                kill(pid, loop.signal);
                ++sent;
            }
        },
        20);
    EXPECT_EQ(sent, loop.signalsToSend);
    if (loop.signalsToSend == 1) {
        EXPECT_TRUE(run.has("interrupted")) << run.output;
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.has("signal " + std::to_string(loop.signal) + ": ending the director")) << run.output;
        EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
    } else {
        EXPECT_EQ(run.signal, loop.signal) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, PlayerEndlessLoopTest, ::testing::ValuesIn(endlessLoops()),
                         [](const ::testing::TestParamInfo<EndlessLoop>& info) { return caseName(info.param.name); });

TEST(PlayerScriptMistakesTest, AnEventCoordinateBeyondTheFloatRangeIsRefusedWithItsLine)
{
    GameFolder game;
    game.write("scripts/main.lua", kRunScene);
    game.write("events.txt", "1 touch down 1 10 10\n2 touch move 1 1e39 10\n");
    const PlayerRun run = runGame(game, 3, {"--events", game.path() + "events.txt"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(run.has("events.txt:2: touch coordinates must lie within the float range")) << run.output;
}

} // namespace
