// Sound in the real player: a game plays music and effects on the null device, the same
// game runs silently on a machine where no sound device opens, and sounds refused while the
// game had no file descriptor free, or libsndfile could not be loaded, play once that passed.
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

// A game whose sounds are refused for a while for a reason that is not theirs: `round`
// plays each sound named while `takeAway` holds, then again after `giveBack`, and says both.
const char kRefusedForAWhile[] = R"(
local audio = SimpleAudioEngine:sharedEngine()
-- The sound device is open before: OpenAL is loaded with it.
audio:setEffectsVolume(1)
local function plays(name)
    if name:find("music") then
        audio:playBackgroundMusic(name, true)
        return audio:isBackgroundMusicPlaying()
    end
    return audio:playEffect(name) ~= 0xFEEDBAB
end
local function round(names, takeAway, giveBack)
    takeAway()
    local before = {}
    for i, name in ipairs(names) do
        before[i] = plays(name)
    end
    giveBack()
    for i, name in ipairs(names) do
        print("CHECK " .. name .. " refused " .. tostring(not before[i]) .. ", then plays " .. tostring(plays(name)))
    end
end
)";

// Every descriptor the game may open taken: first before any sound file of the run (before
// libsndfile is loaded, with the first file that opens), then with libsndfile loaded; the
// file cannot be opened either time. The second round has no music: loading it would let go
// of the first round's, and of its descriptor.
const char kNoDescriptorFree[] = R"(
local taken
local function takeEveryDescriptor()
    taken = {}
    for file in function() return io.open("/dev/null") end do
        taken[#taken + 1] = file
    end
end
local function giveThemBack()
    for _, file in ipairs(taken) do
        file:close()
    end
end
round({ "first.wav", "first-music.wav" }, takeEveryDescriptor, giveThemBack)
round({ "second.wav" }, takeEveryDescriptor, giveThemBack)
)";

// A broken libsndfile.so.1 found first on the library path, until the game deletes it.
const char kBrokenLibraryFirst[] = R"(
round({ "first.wav", "first-music.wav" }, function() end, function() assert(os.remove(brokenLibrary)) end)
)";

TEST(PlayerAudioTest, SoundRefusedForAReasonNotItsOwnPlaysOnceThatHasPassed)
{
    GameFolder game;
    const std::string brokenLibrary = game.scratch() + "lib/libsndfile.so.1";
    const struct {
        const char* why;
        std::string script;
        std::vector<std::string> names;
        std::vector<std::string> environment;
        // A soft limit of a few hundred descriptors, which the game takes in a moment.
        bool fewDescriptors;
        // The reason each sound's line gives, and whether the library's load fails.
        const char* reason;
        bool libraryFails;
    } rows[] = {
        { "no descriptor free", kNoDescriptorFree, { "first.wav", "first-music.wav", "second.wav" }, {}, true,
          "it cannot be read (Too many open files)", false },
        { "libsndfile not loadable", "local brokenLibrary = '" + brokenLibrary + "'\n" + kBrokenLibraryFirst,
          { "first.wav", "first-music.wav" }, { "LD_LIBRARY_PATH=" + game.scratch() + "lib" }, false,
          "libsndfile cannot be loaded", true },
    };
    game.write("res/.keep", "");
    for (const char* name : { "first.wav", "first-music.wav", "second.wav" }) {
        fennec_test::makeTone(game.path() + "res/" + name, 22050, 1, 16, 1.0);
    }
    for (const auto& row : rows) {
        game.write("scripts/main.lua",
                   kRefusedForAWhile + row.script + "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
        game.write("../lib/libsndfile.so.1", "not a library");
        std::vector<std::string> command = { FENNEC_PLAYER_PATH, "--headless", "--fixed-dt", "--frames", "3",
                                             "--writable", game.writable(), game.path() };
        if (row.fewDescriptors) {
            command.insert(command.begin(), { "/bin/sh", "-c", "ulimit -S -n 256 && exec \"$0\" \"$@\"" });
        }
        std::vector<std::string> environment = row.environment;
        environment.push_back("ALSOFT_DRIVERS=null");
        const PlayerRun run = fennec_test::runProgram(command, environment);
        ASSERT_EQ(run.status, 0) << row.why << "\n" << run.output;
        for (const std::string& name : row.names) {
            EXPECT_TRUE(run.has("CHECK " + name + " refused true, then plays true\n")) << row.why << "\n" << run.output;
            EXPECT_TRUE(run.has("res/" + name + " is not loaded: " + row.reason + "\n")) << row.why << "\n" << run.output;
        }
        // The library's load, tried again at each sound until it loaded, is said once.
        const std::string loadFailure = "Fennec: fennec: sound files: cannot load libsndfile.so.1: ";
        EXPECT_EQ(run.has(loadFailure), row.libraryFails) << row.why << "\n" << run.output;
        EXPECT_EQ(run.find(loadFailure, run.find(loadFailure) + 1), std::string::npos) << row.why << "\n" << run.output;
    }
}

} // namespace
