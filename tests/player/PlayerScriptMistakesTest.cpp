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

// Runs games that contain a mistake, never return, or are slow to exit, and judges the player by
// its exit status and log. Three parameterised suites share one pattern: a table row holds the
// script and what to expect, the test writes the script into a fresh folder, starts the player and
// searches its output. Helpers build the repeated parts of the scripts, and caseName turns each
// row's description into a test name. In the two signal suites the scripts print marker lines, and
// the test sends a signal only once it has seen the marker, so the signal arrives at a known
// stage.
const char kRunScene[] = "CCDirector:sharedDirector():runWithScene(CCScene:create())\n";

struct Mistake
{
    // Also the source of the test's name, so two rows of one table must still differ once caseName
    // has dropped their punctuation.
    const char* name;
    std::string mainScript;
    // Texts that must each occur somewhere in the output; their order is not checked.
    std::vector<std::string> expectedOutput;
};

// An update of the running scene that runs the body once, at its second frame.
std::string onceInAnUpdate(const std::string& body)
{
    // The counter is 1 at the first frame, which returns early, 2 at the second, which runs the
    // body, and higher afterwards, which returns again. It is raised before the body runs, so a
    // body that fails with an error is not tried again at the next frame. The body can use the
    // local scene, and needs no newline at its end.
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
    // GoogleTest accepts only letters, digits and underscores in these names, so other characters
    // are dropped and start a new word: "a syntax error in main.lua" becomes
    // ASyntaxErrorInMainLua.
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        // The cast matters because the character functions are undefined for negative values,
        // which a plain char can hold.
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
    // The flip, animation and grid rows each try their action in two ways. Run directly, it is
    // refused with a Lua error, which pcall catches and the script prints. Inside a sequence, the
    // mistake becomes a log line and the action is ignored or gets a new grid. The start-up rows
    // for memory and syntax fail before any scene is run, yet the player must still reach its last
    // frame.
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
        {"flipping a node that is not a sprite",
         onceInAnUpdate("local node = CCNode:create()\n"
                        "scene:addChild(node)\n"
                        "for _, flip in ipairs({CCFlipX:create(true), CCFlipY:create(true)}) do\n"
                        "  local ok, err = pcall(function() node:runAction(flip) end)\n"
                        "  print('CHECK refused=' .. tostring(not ok) .. ' ' .. tostring(err))\n"
                        "end\n"
                        "node:runAction(CCSequence:createWithTwoActions(CCFlipY:create(true), "
                        "CCDelayTime:create(1)))"),
         {"CHECK refused=true ASSERT FAILED ON LUA EXECUTE: CCFlipX: the target must be a sprite\n",
          "CHECK refused=true ASSERT FAILED ON LUA EXECUTE: CCFlipY: the target must be a sprite\n",
          "fennec: CCFlipY: the target must be a sprite; the flip is ignored\n"}},
        {"animating a node that is not a sprite",
         onceInAnUpdate("local node = CCNode:create()\n"
                        "scene:addChild(node)\n"
                        "local frames = CCArray:create()\n"
                        "frames:addObject(CCSpriteFrame:createWithTexture(CCRenderTexture:create(2, 2):getSprite():getTexture(), CCRectMake(0, 0, 1, 1)))\n"
                        "local animation = CCAnimation:createWithSpriteFrames(frames, 0.1)\n"
                        "local ok, err = pcall(function() node:runAction(CCAnimate:create(animation)) end)\n"
                        "print('CHECK refused=' .. tostring(not ok) .. ' ' .. tostring(err))\n"
                        "node:runAction(CCSequence:createWithTwoActions(CCAnimate:create(animation), "
                        "CCDelayTime:create(1)))"),
         {"CHECK refused=true ASSERT FAILED ON LUA EXECUTE: CCAnimate: the target must be a sprite\n",
          "fennec: CCAnimate: the target must be a sprite; the animation is ignored\n"}},
        {"reusing a grid for an effect of another size",
         onceInAnUpdate("local node = CCNode:create()\n"
                        "scene:addChild(node)\n"
                        "node:runAction(CCWaves3D:create(1, CCSizeMake(2, 2), 1, 10))\n"
                        "node:runAction(CCReuseGrid:create(1))\n"
                        "local ok, err = pcall(function()\n"
                        "  node:runAction(CCWaves3D:create(1, CCSizeMake(3, 2), 1, 10))\n"
                        "end)\n"
                        "print('CHECK refused=' .. tostring(not ok) .. ' ' .. tostring(err))\n"
                        "node:runAction(CCSequence:createWithTwoActions(CCReuseGrid:create(1), "
                        "CCWaves3D:create(1, CCSizeMake(4, 4), 1, 10)))"),
         {"CHECK refused=true ASSERT FAILED ON LUA EXECUTE: CCGridAction: the grid to reuse is 2 x 2, the action's "
          "3 x 2; reuse a grid only with an action of its size\n",
          "fennec: CCGridAction: the grid to reuse is 2 x 2, the action's 4 x 4; reuse a grid only with an action "
          "of its size (a new grid is made)\n"}},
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
    // Bodies made by onceInAnUpdate run at frame 2, so four frames leave two more in which the
    // game must survive the mistake. The screenshot is taken for its log line, which shows that
    // the last frame was reached.
    const PlayerRun run = runGame(game, 4, {"--screenshot", game.scratch() + "shot.png"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 4 written to")) << run.output;
    for (const std::string& expected : mistake.expectedOutput) {
        EXPECT_TRUE(run.has(expected)) << expected << "\n" << run.output;
    }
}

// Each row becomes a test of its own, named through caseName instead of by its index.
INSTANTIATE_TEST_SUITE_P(Mistakes, PlayerScriptMistakeTest, ::testing::ValuesIn(mistakes()),
                         [](const ::testing::TestParamInfo<Mistake>& info) { return caseName(info.param.name); });

// `while true do end` never ends a frame. Interpreted (jit.off()), one signal stops the script
// with a Lua error and the director ends between frames. A script that catches that error, or a
// loop compiled to machine code that the interruption never reaches, is ended by the watchdog a
// second later, with the normal exit status.
struct EndlessLoop
{
    const char* name;
    // Must print "CHECK looping", because the test sends no signal until that text appears.
    std::string mainScript;
    int signal;
    // True where the script itself cannot be stopped and the process is ended from outside it;
    // false where the Lua error ends the loop and the director shuts down normally.
    bool endedByWatchdog;
};

void PrintTo(const EndlessLoop& loop, std::ostream* out)
{
    *out << loop.name;
}

std::vector<EndlessLoop> endlessLoops()
{
    // The loop says it is looping only after a million turns, long after it was compiled: told
    // before, a signal could reach it still interpreted, where the interruption does end it.
    const std::string compiledLoop =
        "local n = 0\nwhile true do n = n + 1 if n == 1000000 then print('CHECK looping') end end\n";
    // The first two rows turn the compiler off, so the interruption reaches the loop. In the
    // third, the inner pcall swallows the error and the outer loop simply starts another round.
    // The last two leave the compiler on. Both signals are used with and without the watchdog.
    return {
        {"at start-up", "jit.off()\nprint('CHECK looping')\nwhile true do end\n", SIGINT, false},
        {"in an update", onceInAnUpdate("jit.off()\nprint('CHECK looping')\nlocal n = 0\nwhile true do n = n + 1 end"),
         SIGTERM, false},
        {"catching the interruption",
         "jit.off()\nprint('CHECK looping')\nwhile true do pcall(function() while true do end end) end\n", SIGINT, true},
        {"compiled", compiledLoop, SIGTERM, true},
        {"compiled in an update", onceInAnUpdate(compiledLoop), SIGINT, true},
    };
}

class PlayerEndlessLoopTest : public ::testing::TestWithParam<EndlessLoop>
{
};

TEST_P(PlayerEndlessLoopTest, OneSignalEndsAScriptThatNeverEnds)
{
    const EndlessLoop& loop = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", loop.mainScript);
    int sent = 0;
    // No --frames is given, so only the signal can end the game. If it does not, the 20 second
    // limit kills the player and leaves status -1.
    const PlayerRun run = runPlayer(
        {"--headless", "--fixed-dt", "--writable", game.writable(), game.path()}, {},
        [&](pid_t pid, const std::string& output) {
            // The marker stays in the output at every later poll, so the counter is what limits
            // this to one signal.
            if (output.find("CHECK looping") != std::string::npos && sent == 0) {
                kill(pid, loop.signal);
                ++sent;
            }
        },
        20);
    EXPECT_EQ(sent, 1);
    // Zero here means that the player exited by itself instead of dying of the signal. A timeout
    // leaves zero too, and is caught by the status check that follows.
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    if (loop.endedByWatchdog) {
        EXPECT_TRUE(run.has("the game did not stop within 1000 ms of the signal; ending the process")) << run.output;
    } else {
        // These lines follow the orderly end: the script's loop is interrupted, the director is
        // told to end, and it is then destroyed. The watchdog's message must not appear.
        EXPECT_TRUE(run.has("interrupted")) << run.output;
        EXPECT_TRUE(run.has("signal " + std::to_string(loop.signal) + ": ending the director")) << run.output;
        EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
        EXPECT_FALSE(run.has("did not stop")) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, PlayerEndlessLoopTest, ::testing::ValuesIn(endlessLoops()),
                         [](const ::testing::TestParamInfo<EndlessLoop>& info) { return caseName(info.param.name); });

// A game whose scene does `seconds` of work (by the wall clock) when it exits, as the director's
// end after a signal makes it.
std::string exitWorkOf(double seconds)
{
    // std::to_string writes 2.0 as "2.000000", which Lua reads as a number. The handler waits in a
    // busy loop and not over frames, so the exit event does not return until the time is up.
    return "local socket = require('socket')\n"
           "local scene = CCScene:create()\n"
           "scene:registerScriptHandler(function(event)\n"
           "    if event ~= 'exit' then return end\n"
           "    print('CHECK exit work started')\n"
           "    local start = socket.gettime()\n"
           "    while socket.gettime() - start < " + std::to_string(seconds) + " do end\n"
           "    print('CHECK exit work done')\n"
           "end)\n"
           "CCDirector:sharedDirector():runWithScene(scene)\n"
           "print('CHECK running')\n";
}

// Once the frame loop has taken the signal, the game's exit work gets ten seconds, not the
// one second a script that never returns gets; a second signal during that work ends the
// process at once. Either way the status is 0, as for every end a signal asked for.
struct StopBySignal
{
    const char* name;
    // In seconds. It must stay below the test's 40 second limit, so that work that wrongly runs to
    // its end is still reported as such.
    double exitWork;
    int signals;
    // Whether the exit work is expected to reach its last line before the process ends.
    bool workDone;
};

void PrintTo(const StopBySignal& stop, std::ostream* out)
{
    *out << stop.name;
}

class PlayerStopSignalTest : public ::testing::TestWithParam<StopBySignal>
{
};

TEST_P(PlayerStopSignalTest, TheGameEndsWithStatusZero)
{
    const StopBySignal& stop = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", exitWorkOf(stop.exitWork));
    int sent = 0;
    const PlayerRun run = runPlayer(
        {"--headless", "--writable", game.writable(), game.path()}, {},
        [&](pid_t pid, const std::string& output) {
            // The count of signals sent also serves as the stage reached. The first goes out when
            // the game reports that it is running; the second, in the row that wants two, waits
            // for the exit work to start, so that it lands during that work.
            if (sent == 0 && output.find("CHECK running") != std::string::npos) {
                kill(pid, SIGTERM);
                ++sent;
            } else if (sent == 1 && sent < stop.signals && output.find("CHECK exit work started") != std::string::npos) {
                kill(pid, SIGTERM);
                ++sent;
            }
        },
        40);
    EXPECT_EQ(sent, stop.signals);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("signal 15: ending the director")) << run.output;
    EXPECT_TRUE(run.has("CHECK exit work started")) << run.output;
    // Compared with the row and not just required: work that finishes despite a second signal is
    // as wrong as work cut short after one.
    EXPECT_EQ(run.has("CHECK exit work done"), stop.workDone) << run.output;
    EXPECT_FALSE(run.has("did not stop")) << run.output;
    EXPECT_EQ(run.has("a second signal: ending the process now"), stop.signals == 2) << run.output;
}

// Two seconds is longer than the one second allowed to a script that never returns, and well
// within ten, so the first row shows the longer allowance. Thirty seconds exceeds both, and since
// "did not stop" must be absent, the second row shows that the signal ended the work and not a
// time limit.
INSTANTIATE_TEST_SUITE_P(Stops, PlayerStopSignalTest,
                         ::testing::Values(StopBySignal{"two seconds of exit work", 2.0, 1, true},
                                           StopBySignal{"a second signal during the exit work", 30.0, 2, false}),
                         [](const ::testing::TestParamInfo<StopBySignal>& info) { return caseName(info.param.name); });

TEST(PlayerScriptMistakesTest, AnEventCoordinateBeyondTheFloatRangeIsRefusedWithItsLine)
{
    GameFolder game;
    game.write("scripts/main.lua", kRunScene);
    // 1e39 fits a double but lies beyond the largest float, about 3.4e38. The first line is valid,
    // so the ":2" expected in the message shows that the offending line is the one named.
    game.write("events.txt", "1 touch down 1 10 10\n2 touch move 1 1e39 10\n");
    const PlayerRun run = runGame(game, 3, {"--events", game.path() + "events.txt"});
    // Status 2 sets a refused events file apart from the mistakes in scripts above, after which
    // the player still exits with 0.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(run.has("events.txt:2: touch coordinates must lie within the float range")) << run.output;
}

} // namespace
