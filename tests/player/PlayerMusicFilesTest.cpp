// Music files a game names, in the real player on the null device: float samples play, and a
// file that cannot play is named in one line while the script hears that nothing plays.
#include <gtest/gtest.h>

#include "FennecAudio/AudioFixture.h"
#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;

namespace {

TEST(PlayerMusicFilesTest, MusicThatCannotPlayIsNamedAndDoesNotCountAsPlaying)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local audio = SimpleAudioEngine:sharedEngine()
for _, name in ipairs({ "float.au", "surround.wav", "missing.ogg" }) do
    audio:playBackgroundMusic(name, true)
    print("CHECK " .. name .. " " .. tostring(audio:isBackgroundMusicPlaying()))
end
CCDirector:sharedDirector():runWithScene(CCScene:create())
)");
    game.write("res/.keep", "");
    fennec_test::makeTone(game.path() + "res/float.au", 22050, 2, 32, 0.5, "floating-point");
    fennec_test::makeTone(game.path() + "res/surround.wav", 22050, 6, 16, 0.5);
    const PlayerRun run = fennec_test::runPlayer(
        { "--headless", "--fixed-dt", "--frames", "3", "--writable", game.writable(), game.path() },
        { "ALSOFT_DRIVERS=null" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("CHECK float.au true\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK surround.wav false\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK missing.ogg false\n")) << run.output;
    const std::string surround = "Fennec: fennec: music file " + game.path() +
                                 "res/surround.wav is not loaded: 6 channels (a sound must have one or two)\n";
    EXPECT_TRUE(run.has(surround)) << run.output;
    EXPECT_TRUE(run.has("Fennec: fennec: music file missing.ogg is not loaded: no such file\n")) << run.output;
    // One line for each file that cannot play, none for the one that does.
    size_t lines = 0;
    for (size_t at = run.find("music file "); at != std::string::npos; at = run.find("music file ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << run.output;
}

} // namespace
