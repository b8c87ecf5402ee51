// Sound in the real player: a game plays music and effects on the null device, and the same
// game runs silently on a machine where no sound device opens.
#include <gtest/gtest.h>

#include "FennecAudio/AudioFixture.h"
#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;

namespace {

const char kSoundGame[] = R"(
local audio = SimpleAudioEngine:sharedEngine()
audio:playBackgroundMusic("theme.ogg", true)
local effect = audio:playEffect("blip.wav")
print("CHECK effect " .. (effect == 0xFEEDBAB and "muted" or effect == 0xFEEDFAC and "no-source" or "source"))
print("CHECK music " .. tostring(audio:isBackgroundMusicPlaying()))
print("CHECK missing " .. audio:playEffect("missing.wav"))
local scene = CCScene:create()
CCDirector:sharedDirector():runWithScene(scene)
)";

PlayerRun runSoundGame(const std::vector<std::string>& environment)
{
    GameFolder game;
    game.write("scripts/main.lua", kSoundGame);
    game.write("res/.keep", "");
    fennec_test::makeTone(game.path() + "res/theme.ogg", 22050, 2, 0, 1.0);
    fennec_test::makeTone(game.path() + "res/blip.wav", 22050, 1, 16, 0.1);
    return fennec_test::runPlayer({ "--headless", "--fixed-dt", "--frames", "5", "--writable", game.writable(),
                                    game.path() },
                                  environment);
}

TEST(PlayerAudioTest, GamePlaysMusicAndEffects)
{
    const PlayerRun run = runSoundGame({ "ALSOFT_DRIVERS=null" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("CHECK effect source\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK music true\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK missing 267312043\n")) << run.output;
}

TEST(PlayerAudioTest, WithoutASoundDeviceTheGameRunsSilently)
{
    const PlayerRun run = runSoundGame({ "ALSOFT_DRIVERS=no-such-backend" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("CHECK effect muted\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK music false\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK missing 267312043\n")) << run.output;
}

} // namespace
