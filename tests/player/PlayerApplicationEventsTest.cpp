// Application events through the player's --events file: focus, background and foreground
// reach the director, the audio facade and the game's notification observers.
#include <gtest/gtest.h>

#include "FennecAudio/AudioFixture.h"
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
local audio = SimpleAudioEngine:sharedEngine()
audio:playBackgroundMusic("theme.ogg", true)
local function state()
    return string.format("interval=%.6f paused=%s frames=%d updates=%d",
        director:getAnimationInterval(), tostring(director:isPaused()), director:getTotalFrames(), updates)
end
local function music()
    return "music=" .. tostring(audio:isBackgroundMusicPlaying())
end
center:registerScriptObserver(scene, function()
    print("CHECK background " .. state())
    print("CHECK background " .. music())
end, "APP_ENTER_BACKGROUND")
center:registerScriptObserver(scene, function()
    print("CHECK foreground " .. state() .. string.format(" dt=%.6f", director:getDeltaTime()))
    print("CHECK foreground " .. music())
    watchNextUpdate = true
end, "APP_ENTER_FOREGROUND")
center:registerScriptObserver(scene, function()
    print("CHECK resign " .. music())
end, "UIApplicationWillResignActiveNotification")
center:registerScriptObserver(scene, function()
    print("CHECK active " .. music())
end, "UIApplicationDidBecomeActiveNotification")
scene:scheduleUpdateWithPriorityLua(function(dt)
    updates = updates + 1
    if watchNextUpdate then
        print(string.format("CHECK first update after foreground dt=%.6f", dt))
        watchNextUpdate = false
    end
end, 0)
director:runWithScene(scene)
)";

// The observer game with its music, made by sox.
void writeObserverGame(const GameFolder& game)
{
    game.write("scripts/main.lua", kObserverGame);
    game.write("res/.keep", "");
    fennec_test::makeTone(game.path() + "res/theme.ogg", 22050, 2, 0, 2.0);
}

TEST(PlayerApplicationEventsTest, BackgroundAndForegroundPauseAndResumeEverything)
{
    GameFolder game;
    writeObserverGame(game);
    // Nine frames in the background: 0.15 s, under the 0.2 s cap, so a clock that was not
    // reset would show in the first update's delta.
    game.write("events.txt", "10 background\n19 foreground\n");
    const PlayerRun run = runGame(game, 30, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;

    // The music was paused before the observers heard of the background, and playing again
    // before they heard of the foreground.
    EXPECT_TRUE(run.has("CHECK background music=false\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK foreground music=true\n")) << run.output;

    // Frames 1 to 9 were drawn; the scene's updates run from its second frame on.
    EXPECT_TRUE(run.has("CHECK background interval=0.250000 paused=true frames=9 updates=8\n")) << run.output;
    // Nothing was drawn in the background.
    EXPECT_TRUE(run.has("CHECK foreground interval=0.016667 paused=false frames=9 updates=8 dt=0.000000\n"))
        << run.output;
    EXPECT_TRUE(run.has("CHECK first update after foreground dt=0.016667\n")) << run.output;
}

TEST(PlayerApplicationEventsTest, LosingFocusPausesButKeepsDrawing)
{
    GameFolder game;
    writeObserverGame(game);
    game.write("events.txt", "3 resign\n6 active\n8 background\n9 foreground\n");
    const PlayerRun run = runGame(game, 12, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    // Frames 3 to 5 were drawn paused: no updates ran in them.
    EXPECT_TRUE(run.has("CHECK background interval=0.250000 paused=true frames=7 updates=3\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK foreground interval=0.016667 paused=false frames=7 updates=3 dt=0.000000\n"))
        << run.output;
    // Focus alone leaves the audio alone; the background pauses it.
    EXPECT_TRUE(run.has("CHECK resign music=true\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK active music=true\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK background music=false\n")) << run.output;
    EXPECT_TRUE(run.has("CHECK foreground music=true\n")) << run.output;
}

} // namespace
