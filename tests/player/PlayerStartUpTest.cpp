// The player end to end: start-up as the phone does it, through the real binary, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "player/PlayerProcess.h"
#include "support/xxtea.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;
using fennec_test::runPlayer;

namespace {

// Each case fills a game folder with a small Lua script, starts the player on it and judges the
// run by its exit status and its captured output, where scripts report through CHECK lines.
// runGame takes a frame count and extra arguments, while runPlayer takes the whole command line,
// environment settings and a callback that can signal the running process. The expected status is
// 0 for a run that reaches its end, even after a Lua error, 1 when OpenGL or the screenshot fails,
// and 2 when the arguments or the game folder are wrong.
const char kDashes[] = "------------------------------------------------";

// Prints what start-up left for the scripts; the path is written to a file as well so that
// a path with a line break in it can be compared byte for byte.
const char kStartUpProbe[] = R"(
local files = CCFileUtils:sharedFileUtils()
print("CHECK startup-file=" .. tostring(__LUA_STARTUP_FILE__))
print("CHECK package-path=" .. package.path .. "|")
print("CHECK downloaded=" .. files:fullPathForFilename("both.txt"))
print("CHECK shipped=" .. files:fullPathForFilename("shipped.txt"))
local out = io.open(files:getWritablePath() .. "startup-file.txt", "wb")
out:write(__LUA_STARTUP_FILE__)
out:close()
CCDirector:sharedDirector():runWithScene(CCScene:create())
)";

// Puts both.txt in the shipped and the downloaded resources but shipped.txt only in the first, so
// the probe's two lookups show both the precedence of the downloaded folder and the fallback to
// the shipped one.
void writeStartUpGame(const GameFolder& game)
{
    game.write("scripts/main.lua", kStartUpProbe);
    game.write("res/both.txt", "shipped");
    game.write("res/shipped.txt", "shipped");
    // An ofstream creates no directories, so without this step the next line would write nothing
    // and report no error.
    std::filesystem::create_directories(game.writable() + "tmpdir/res");
    std::ofstream(game.writable() + "tmpdir/res/both.txt") << "downloaded";
}

TEST(PlayerStartUpTest, LogsSearchPathsAndRunsTheMainScriptInOrder)
{
    GameFolder game;
    writeStartUpGame(game);
    const PlayerRun run = runGame(game, 3);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string main = game.path() + "scripts/main.lua";
    const size_t searchPath = run.find("Fennec: add search path: " + game.writable() + "tmpdir/res/\n");
    const size_t firstDashes = run.find(std::string("Fennec: ") + kDashes + "\n");
    const size_t load = run.find("Fennec: LOAD LUA FILE: " + main + "\n");
    // The search starts one character after the first dashes, or it would find the same line
    // again.
    const size_t secondDashes = run.find(std::string("Fennec: ") + kDashes + "\n", firstDashes + 1);
    const size_t script = run.find("CHECK startup-file=");
    // A text that is not found gives npos, the largest size_t, which would pass on the right of
    // EXPECT_LT. The order checks therefore count only with these asserts and with the later check
    // that the startup-file line is there.
    ASSERT_NE(searchPath, std::string::npos) << run.output;
    ASSERT_NE(load, std::string::npos) << run.output;
    EXPECT_LT(searchPath, firstDashes);
    EXPECT_LT(firstDashes, load);
    EXPECT_LT(load, secondDashes);
    EXPECT_LT(secondDashes, script);

    EXPECT_TRUE(run.has("CHECK startup-file=" + main + "\n")) << run.output;
    // The script's directory, then its parent, at the end of the module path.
    EXPECT_TRUE(run.has(";" + game.path() + "scripts/?.lua;" + game.path().substr(0, game.path().size() - 1) +
                        "/?.lua|\n"))
        << run.output;
    // The writable directory's "tmpdir/res/" comes before "res/", which is searched too.
    EXPECT_TRUE(run.has("CHECK downloaded=" + game.writable() + "tmpdir/res/both.txt\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK shipped=" + game.path() + "res/shipped.txt\n")) << run.output;
    EXPECT_FALSE(run.has("[LUA ERROR]")) << run.output;
}

TEST(PlayerStartUpTest, AFolderPathWithQuotesBackslashesAndLineBreaksIsTakenExactly)
{
    // The name mixes what would break a path pasted into Lua source: a double quote, a single
    // quote, the ]] that closes a long string, and a backslash before a quote. It also holds a
    // real line break followed by a backslash and the letter n, which must not be turned into one
    // another.
    GameFolder game("we\"ird ]] \\\" name'\n\\n ..");
    writeStartUpGame(game);
    const PlayerRun run = runGame(game, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    // Reads the file the probe wrote in binary mode, so the comparison does not depend on how the
    // log shows the line break.
    EXPECT_EQ(game.read("writable/startup-file.txt"), game.path() + "scripts/main.lua") << run.output;
    EXPECT_TRUE(run.has("CHECK shipped=" + game.path() + "res/shipped.txt\n")) << run.output;
    EXPECT_FALSE(run.has("[LUA ERROR]")) << run.output;
}

TEST(PlayerStartUpTest, TheDefaultWritableDirectoryIsPerGameUnderXdgDataHome)
{
    GameFolder game("my-game");
    game.write("scripts/main.lua", "print('CHECK writable=' .. CCFileUtils:sharedFileUtils():getWritablePath())");
    // No --writable is given, so the player has to choose the directory itself. XDG_DATA_HOME
    // points into the scratch folder, which keeps the run out of the user's own data directory.
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "1", game.path() },
                                    { "XDG_DATA_HOME=" + game.scratch() + "data" });
    ASSERT_EQ(run.status, 0) << run.output;
    // The last part is the name of the game folder, which is what keeps two games apart under one
    // data home.
    const std::string expected = game.scratch() + "data/fennec/my-game/";
    EXPECT_TRUE(run.has("Fennec: add search path: " + expected + "tmpdir/res/\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK writable=" + expected + "\n")) << run.output;
}

TEST(PlayerStartUpTest, ALuaErrorAtStartUpIsLoggedWithItsTraceback)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local function buildScene()
    error("the scene cannot be built")
end
buildScene()
)");
    const PlayerRun run = runGame(game, 4, { "--screenshot", game.scratch() + "shot.png" });
    // The error ends the script but not the player: the run still reaches frame 4, writes its
    // screenshot and exits with 0, although no scene was ever started.
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t error = run.find("Fennec: [LUA ERROR] ");
    ASSERT_NE(error, std::string::npos) << run.output;
    EXPECT_LT(error, run.find("the scene cannot be built")) << run.output;
    EXPECT_LT(error, run.find("stack traceback:")) << run.output;
    EXPECT_LT(error, run.find("buildScene")) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 4 written to")) << run.output;
}

TEST(PlayerStartUpTest, AGameKeepsItsOwnTracebackFunction)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
function __G__TRACKBACK__(message)
    print("GAME HANDLER: " .. tostring(message))
end
local scene = CCScene:create()
scene:scheduleUpdateWithPriorityLua(function(dt) error("broken update") end, 0)
CCDirector:sharedDirector():runWithScene(scene)
)");
    // The error is raised in a scheduled update, after main.lua has returned, so the handler must
    // still be the script's own when frames run. The player's own handler would log [LUA ERROR],
    // which is why that text must be absent.
    const PlayerRun run = runGame(game, 3);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("GAME HANDLER: ")) << run.output;
    EXPECT_TRUE(run.has("broken update")) << run.output;
    EXPECT_FALSE(run.has("[LUA ERROR]")) << run.output;
}

TEST(PlayerStartUpTest, CommandLineMistakesExitWithStatusTwo)
{
    GameFolder game;
    game.write("scripts/main.lua", "");
    game.write("bad-events.txt", "1 background\n2 fly away\n");
    // Apart from the missing folder, each row names a valid game, so the option under test is the
    // only mistake. In bad-events.txt the first line is accepted and the second is not, which is
    // why the message says 2, counting from one. The same file serves as a texture key file
    // because its text is not a number.
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } rows[] = {
        { { "--headless", "--no-such-option", game.path() }, "--no-such-option" },
        { { "--headless", game.path() + "missing" }, "missing" },
        { { "--headless", "--size", "big", game.path() }, "WxH" },
        { { "--headless", "--frames", "x", game.path() }, "--frames" },
        { { "--headless", "--events", game.path() + "bad-events.txt", game.path() },
          "bad-events.txt:2: unknown event 'fly'" },
        { { "--headless", "--texture-key-file", game.path() + "bad-events.txt", game.path() },
          "is not a 32-bit unsigned number" },
    };
    for (const auto& row : rows) {
        const PlayerRun run = runPlayer(row.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(run.has(row.expected)) << run.output;
        // The mistake has to be found before any script is loaded, so a bad command line never
        // starts the game.
        EXPECT_FALSE(run.has("LOAD LUA FILE")) << run.output;
    }
    // Asking for help is no mistake, so it exits with 0 rather than 2.
    const PlayerRun help = runPlayer({ "--help" });
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_TRUE(help.has("--events")) << help.output;
}

TEST(PlayerStartUpTest, AFolderWithoutAGameIsNamedInOneLine)
{
    GameFolder game;
    game.write("res/picture.txt", "not a game");
    game.write("file", "");
    // Drops the trailing slash of path(), so that the rows below can add their own and the
    // messages can be compared exactly.
    const std::string folder = game.path().substr(0, game.path().size() - 1);
    // A regular file gets the same message as a missing folder. The last row shows that the path
    // is normalised before it is reported: folder/res/.. comes out as folder.
    const struct {
        std::string argument;
        std::string expected;
    } rows[] = {
        { folder + "/missing", "fennec-player: no game folder at " + folder + "/missing\n" },
        { folder + "/file", "fennec-player: no game folder at " + folder + "/file\n" },
        { folder, "fennec-player: no game script at " + folder + "/scripts/main.lua\n" },
        { folder + "/res/..", "fennec-player: no game script at " + folder + "/scripts/main.lua\n" },
    };
    for (const auto& row : rows) {
        const PlayerRun run = runPlayer({ "--headless", "--frames", "1", row.argument });
        EXPECT_EQ(run.status, 2) << run.output;
        // That line first; nothing else from the player (the silent audio facade still says it ended).
        EXPECT_EQ(run.find(row.expected), 0u) << run.output;
        // The expected line itself begins with this name at offset 0, so a search from offset 1
        // finds any second message.
        EXPECT_EQ(run.output.find("fennec-player", 1), std::string::npos) << run.output;
        EXPECT_FALSE(run.has("LOAD LUA FILE")) << run.output;
    }
}

TEST(PlayerStartUpTest, EncipheredScriptsRunWithTheKeyFromTheKeyFile)
{
    // Thirteen bytes are fewer than the 16 of an XXTEA key, so the player must extend a short key
    // just as xxtea_encrypt does.
    const std::string key = "thirteen-byte";
    const std::string source = "print('CHECK plain text ' .. (2 + 3))";
    xxtea_long length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(source.data()),
                                                  static_cast<xxtea_long>(source.size()),
                                                  reinterpret_cast<const unsigned char*>(key.data()),
                                                  static_cast<xxtea_long>(key.size()), &length);
    ASSERT_NE(cipher, nullptr);
    GameFolder game;
    // The length is passed explicitly because cipher bytes may include zeros, which would end a C
    // string early. The prefix stands outside the enciphered part.
    game.write("scripts/main.lua", "XXTEA" + std::string(reinterpret_cast<char*>(cipher), length));
    // xxtea_encrypt hands its buffer to the caller; the string above has already copied it.
    free(cipher);
    // The line break is not part of the key used above, so the player has to leave it out when it
    // reads the file.
    game.write("script.key", key + "\n");

    const PlayerRun run = runGame(game, 1, { "--script-key-file", game.path() + "script.key" });
    ASSERT_EQ(run.status, 0) << run.output;
    // The source text holds only (2 + 3), so the 5 proves that the script was run and not merely
    // deciphered or echoed.
    EXPECT_TRUE(run.has("CHECK plain text 5")) << run.output;

    // Without the key the enciphered bytes are no Lua.
    const PlayerRun keyless = runGame(game, 1);
    ASSERT_EQ(keyless.status, 0) << keyless.output;
    EXPECT_FALSE(keyless.has("CHECK plain text")) << keyless.output;
    EXPECT_TRUE(keyless.has("[LUA ERROR]")) << keyless.output;
}

TEST(PlayerStartUpTest, ALaunchWithoutGLExitsWithStatusOne)
{
    GameFolder game;
    game.write("scripts/main.lua", "print('MAIN RAN')");
    // Nothing creates the no-drivers folder, so Mesa finds no driver there and the player cannot
    // get a surface.
    const PlayerRun run = runPlayer({ "--headless", "--fixed-dt", "--frames", "2", "--writable", game.writable(),
                                      game.path() },
                                    { "LIBGL_DRIVERS_PATH=" + game.scratch() + "no-drivers" });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.has("the platform offers no OpenGL ES 2.0 surface")) << run.output;
    // The surface is needed before the main script, so a failed launch runs none of the game's
    // code.
    EXPECT_FALSE(run.has("MAIN RAN")) << run.output;
}

TEST(PlayerStartUpTest, AnUnwritableScreenshotIsAFailure)
{
    GameFolder game;
    game.write("scripts/main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())");
    // The parent folders are never created, so the file cannot be opened for writing.
    const PlayerRun run = runGame(game, 2, { "--screenshot", game.scratch() + "no/such/folder/shot.png" });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.has("screenshot: cannot write")) << run.output;
    // The failed screenshot changes the exit status but does not cut the shutdown short: the
    // director is still released.
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

// Left to itself, SDL reached its off-screen driver (a window nobody sees) without a word, and
// the Wayland library warned about a runtime directory on the way.
TEST(PlayerStartUpTest, WithoutADisplayTheWindowFallsBackToHeadless)
{
    GameFolder game;
    game.write("scripts/main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())");
    const std::vector<std::string> noDisplay = { "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" };
    // The fallback must be the same whether the driver is left open or x11 is asked for by name.
    for (const char* driver : { "SDL_VIDEODRIVER=", "SDL_VIDEODRIVER=x11" }) {
        SCOPED_TRACE(driver);
        std::vector<std::string> environment = noDisplay;
        environment.push_back(driver);
        // --headless is left out on purpose, as the player has to make that choice itself.
        const PlayerRun run = runPlayer({ "--fixed-dt", "--frames", "2", "--writable", game.writable(), game.path() },
                                        environment);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string line = "Fennec: fennec: no display for a window; running headless\n";
        EXPECT_TRUE(run.has(line)) << run.output;
        // The first and the last match are at the same place, so the line is logged exactly once.
        EXPECT_EQ(run.find(line), run.output.rfind(line)) << run.output;
        EXPECT_FALSE(run.has("XDG_RUNTIME_DIR")) << run.output;
    }
}

TEST(PlayerStartUpTest, WindowedRunsWhenADisplayExists)
{
    GameFolder game;
    game.write("scripts/main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())");
    // SDL's offscreen driver makes windows without a screen, so the windowed path can be tested on
    // a machine with no display. Named explicitly it is accepted, and the player must not fall
    // back to headless.
    const PlayerRun run = runPlayer({ "--fixed-dt", "--frames", "3", "--writable", game.writable(), "--screenshot",
                                      game.scratch() + "shot.png", game.path() },
                                    { "SDL_VIDEODRIVER=offscreen" });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.has("running headless")) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 3 written to")) << run.output;
}

TEST(PlayerStartUpTest, RealTimeRunsEndAfterTheirFramesAtTheDisplayRate)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local director = CCDirector:sharedDirector()
local scene = CCScene:create()
local elapsed = 0
scene:scheduleUpdateWithPriorityLua(function(dt) elapsed = elapsed + dt end, 0)
scene:registerScriptHandler(function(event)
    if event == "exit" then print(string.format("CHECK elapsed %.3f", elapsed)) end
end)
director:runWithScene(scene)
)");
    const auto start = std::chrono::steady_clock::now();
    // --fixed-dt is left out, so the frames follow the real clock.
    const PlayerRun run = runPlayer({ "--headless", "--frames", "12", "--writable", game.writable(), game.path() });
    // Measured around the whole process, including its start and end, so it is an upper bound for
    // the time the scene can have seen.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.status, 0) << run.output;
    // Twelve frames paced at 60 a second take about 0.2 s; the scene saw eleven updates.
    EXPECT_GE(seconds, 0.15);
    const size_t at = run.find("CHECK elapsed ");
    ASSERT_NE(at, std::string::npos) << run.output;
    // 14 is the length of "CHECK elapsed ", so atof starts at the first digit and stops at the
    // line break. The assert above matters because adding 14 to npos would wrap round to unrelated
    // text.
    const double elapsed = std::atof(run.output.c_str() + at + 14);
    // Eleven updates at 60 a second add up to about 0.183 s; the lower limit leaves room for
    // uneven timing.
    EXPECT_GT(elapsed, 0.12) << run.output;
    // The updates saw real time: never more than the run took, however slow the machine.
    EXPECT_LT(elapsed, seconds) << run.output;
}

TEST(PlayerStartUpTest, SigtermEndsTheDirectorAndExitsCleanly)
{
    GameFolder game;
    game.write("scripts/main.lua", "CCDirector:sharedDirector():runWithScene(CCScene:create())");
    bool sent = false;
    // Without --frames the run has no end of its own, so the signal is what stops it.
    const PlayerRun run = runPlayer({ "--headless", "--writable", game.writable(), game.path() }, {},
                                    [&sent](pid_t pid, const std::string& output) {
                                        // Waits until the player reports loading the script, so
                                        // the signal arrives during a started run. The flag keeps
                                        // it to one signal, since the text stays in the output on
                                        // later calls.
                                        if (!sent && output.find("LOAD LUA FILE") != std::string::npos) {
                                            kill(pid, SIGTERM);
                                            sent = true;
                                        }
                                    });
    EXPECT_TRUE(sent);
    // Status 0 means the player handled SIGTERM, number 15 on Linux, and left through its normal
    // exit; the last check shows that the director was released on the way.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("signal 15: ending the director")) << run.output;
    EXPECT_TRUE(run.has("deallocing CCDirector")) << run.output;
}

} // namespace
