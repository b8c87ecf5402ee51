// The player's log as a whole: every message, whoever writes it (the platform layer, the engine,
// the player, a script), starts its line with "Fennec: ".
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FennecAudio/AudioFixture.h"
#include "player/PlayerProcess.h"
#include "tilemap_parallax_nodes/TmxFixtures.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runPlayer;

namespace {

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The lines without the prefix that do not continue a message of several lines. Those are the
// GL facts dumped at start (a message that is "\n<dict>...</dict>") and a script error's
// traceback ("stack traceback:" and its indented lines after the "[LUA ERROR]" line).
std::vector<std::string> strayLines(const std::string& output)
{
    std::vector<std::string> stray;
    std::istringstream lines(output);
    std::string line;
    std::string previous;
    bool inFacts = false;
    bool inTraceback = false;
    while (std::getline(lines, line)) {
        if (startsWith(line, "Fennec: ")) {
            inFacts = false;
            inTraceback = false;
        } else if (inFacts || (previous == "Fennec: " && line == "<dict>")) {
            inFacts = line != "</dict>";
        } else if ((inTraceback && startsWith(line, "\t")) ||
                   (startsWith(previous, "Fennec: [LUA ERROR] ") && line == "stack traceback:")) {
            inTraceback = true;
        } else {
            stray.push_back(line);
        }
        previous = line;
    }
    return stray;
}

TEST(PlayerLogTest, EveryMessageStartsItsLineWithThePrefix)
{
    GameFolder game;
    game.write("res/deep.wav", fennec_test::waveBytes(1, 24, 22050, 300));
    game.write("res/csv.tmx",
               fennec_test::tmxMap("orthogonal", 1, 1, 32, 32,
                                   fennec_test::tmxTileset(1, "tiles.png", 32, 32) +
                                       " <layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data>"
                                       "</layer>\n"));
    game.write("scripts/main.lua", R"(
print("a line from the script")
SimpleAudioEngine:sharedEngine():playEffect("deep.wav")
local ok, err = pcall(function() CCTMXTiledMap:create("csv.tmx") end)
print("the map is refused: " .. tostring(err))
local scene = CCScene:create()
scene:registerScriptHandler(function(event)
    if event == "enter" then
        local nothing = nil
        nothing.field = 1
    end
end)
CCDirector:sharedDirector():runWithScene(scene)
)");
    game.write("events.txt", "2 alert 1\n");
    // No display: the player says it runs headless, and the platform layer logs its surface.
    const PlayerRun run = runPlayer({ "--fixed-dt", "--frames", "4", "--writable", game.writable(), "--events",
                                      game.path() + "events.txt", "--screenshot", game.scratch() + "shot.png",
                                      game.path() },
                                    { "ALSOFT_DRIVERS=null", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=" });
    ASSERT_EQ(run.status, 0) << run.output;
    // Each kind of line is there.
    for (const std::string& expected : {
             std::string("Fennec: fennec: no display for a window; running headless\n"),
             std::string("Fennec: fennec: surface size: 960x640\n"),
             std::string("<dict>\n"),
             std::string("] a line from the script\n"),
             "Fennec: fennec: sound file " + game.path() + "res/deep.wav is not loaded: 24-bit samples",
             std::string("] the map is refused: "),
             std::string("Only base64 and/or gzip/zlib maps are supported"),
             std::string("Fennec: [LUA ERROR] "),
             std::string("\nstack traceback:\n"),
             std::string("Fennec: fennec: events: no alert shows at frame 2"),
             std::string("Fennec: fennec: screenshot of frame 4 written to "),
             std::string("Fennec: fennec: deallocing <CCES2Renderer"),
         }) {
        EXPECT_TRUE(run.has(expected)) << expected << "\n" << run.output;
    }
    EXPECT_EQ(strayLines(run.output), std::vector<std::string>()) << run.output;
}

} // namespace
