// Application events through the player's --events file: focus, background and foreground
// reach the director, the audio facade and the game's notification observers.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

const char kObserverGame[] = R"(
local director = CCDirector:sharedDirector()
local scene = CCScene:create()
local center = CCNotificationCenter:sharedNotificationCenter()
local updates = 0
local watchNextUpdate = false
local function state()
    return string.format("interval=%.6f paused=%s frames=%d updates=%d",
        director:getAnimationInterval(), tostring(director:isPaused()), director:getTotalFrames(), updates)
end
center:registerScriptObserver(scene, function()
    print("CHECK background " .. state())
end, "APP_ENTER_BACKGROUND")
center:registerScriptObserver(scene, function()
    print("CHECK foreground " .. state() .. string.format(" dt=%.6f", director:getDeltaTime()))
    watchNextUpdate = true
end, "APP_ENTER_FOREGROUND")
scene:scheduleUpdateWithPriorityLua(function(dt)
    updates = updates + 1
    if watchNextUpdate then
        print(string.format("CHECK first update after foreground dt=%.6f", dt))
        watchNextUpdate = false
    end
end, 0)
director:runWithScene(scene)
)";

TEST(PlayerApplicationEventsTest, BackgroundAndForegroundPauseAndResumeEverything)
{
    GameFolder game;
    game.write("scripts/main.lua", kObserverGame);
    // Nine frames in the background: 0.15 s, under the 0.2 s cap, so a clock that was not
    // reset would show in the first update's delta.
    game.write("events.txt", "10 background\n19 foreground\n");
    const PlayerRun run = runGame(game, 30, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;

    const size_t pauseMusic = run.find("Fennec: fennec: audio (silent): pauseBackgroundMusic\n");
    const size_t pauseEffects = run.find("Fennec: fennec: audio (silent): pauseAllEffects\n");
    const size_t background = run.find("CHECK background ");
    const size_t resumeMusic = run.find("Fennec: fennec: audio (silent): resumeBackgroundMusic\n");
    const size_t resumeEffects = run.find("Fennec: fennec: audio (silent): resumeAllEffects\n");
    const size_t foreground = run.find("CHECK foreground ");
    ASSERT_NE(background, std::string::npos) << run.output;
    ASSERT_NE(foreground, std::string::npos) << run.output;
    EXPECT_LT(pauseMusic, pauseEffects);
    EXPECT_LT(pauseEffects, background);
    EXPECT_LT(background, resumeMusic);
    EXPECT_LT(resumeMusic, resumeEffects);
    EXPECT_LT(resumeEffects, foreground);

    // Frames 1 to 9 were drawn; the scene's updates run from its second frame on.
    EXPECT_TRUE(run.has("CHECK background interval=0.250000 paused=true frames=9 updates=8\n")) << run.output;
    // Nothing was drawn in the background.
    EXPECT_TRUE(run.has("CHECK foreground interval=0.016667 paused=false frames=9 updates=8 dt=0.000000\n"))
        << run.output;
    EXPECT_TRUE(run.has("CHECK first update after foreground dt=0.016667\n")) << run.output;
    // The audio engine ends with the application object.
    EXPECT_NE(run.find("Fennec: fennec: audio (silent): end\n", foreground), std::string::npos) << run.output;
}

TEST(PlayerApplicationEventsTest, LosingFocusPausesButKeepsDrawing)
{
    GameFolder game;
    game.write("scripts/main.lua", kObserverGame);
    game.write("events.txt", "3 resign\n6 active\n8 background\n9 foreground\n");
    const PlayerRun run = runGame(game, 12, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    // Frames 3 to 5 were drawn paused: no updates ran in them.
    EXPECT_TRUE(run.has("CHECK background interval=0.250000 paused=true frames=7 updates=3\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK foreground interval=0.016667 paused=false frames=7 updates=3 dt=0.000000\n"))
        << run.output;
    // Focus alone leaves the audio alone: only the background paused it.
    const size_t pause = run.find("audio (silent): pauseBackgroundMusic");
    EXPECT_EQ(run.find("audio (silent): pauseBackgroundMusic", pause + 1), std::string::npos) << run.output;
}

} // namespace
