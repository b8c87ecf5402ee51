// Scripted input from the --events file reaching a game's handlers, through the player.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

// A scene whose layer prints every touch it receives, in design points.
const char kTouchPrintingScene[] = R"(
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)
layer:registerScriptTouchHandler(function(phase, x, y)
    print(string.format("TOUCH %s %.1f %.1f", phase, x, y))
    return true
end, false, 0, true)
layer:setTouchEnabled(true)
CCDirector:sharedDirector():runWithScene(scene)
)";

TEST(PlayerInputTest, ScriptedTouchesReachTheGamesTouchHandler)
{
    GameFolder game;
    game.write("scripts/main.lua", kTouchPrintingScene);
    // Design points have their origin at the bottom left; "px" points of the view at the top
    // left: (480, 140) px of a 960x640 frame is (480, 500) in design points.
    game.write("events.txt", "3 touch down 7 100 200\n"
                             "4 touch move 7 150.5 250\n"
                             "5 touch up 7 150.5 250\n"
                             "6 touch down 2 480 140 px\n"
                             "7 touch cancel 2 480 140 px\n");
    const PlayerRun run = runGame(game, 10, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    const char* expected[] = {
        "TOUCH began 100.0 200.0\n", "TOUCH moved 150.5 250.0\n",   "TOUCH ended 150.5 250.0\n",
        "TOUCH began 480.0 500.0\n", "TOUCH cancelled 480.0 500.0\n",
    };
    size_t from = 0;
    for (const char* line : expected) {
        const size_t at = run.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << run.output;
        from = at == std::string::npos ? from : at;
    }
}

// With content scale 2 and a "show all" design resolution the view's pixels are neither the
// design points nor the view's points, and the viewport starts off the frame's corner: a
// scripted touch must still reach the game at the design point it names.
TEST(PlayerInputTest, ScriptedTouchesKeepTheirDesignPointsUnderScaleAndLetterboxing)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
CCEGLView:sharedOpenGLView():setDesignResolutionSize(640, 480, kResolutionShowAll)
local origin = CCEGLView:sharedOpenGLView():getViewPortRect().origin
print(string.format("VIEWPORT %.1f %.1f", origin.x, origin.y))
)" + std::string(kTouchPrintingScene));
    game.write("events.txt", "3 touch down 1 100 200\n"
                             "4 touch up 1 600.5 50\n");
    const PlayerRun run = runGame(game, 6, { "--scale", "2", "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.has("VIEWPORT 0.0 0.0")) << run.output;
    EXPECT_TRUE(run.has("TOUCH began 100.0 200.0\n")) << run.output;
    EXPECT_TRUE(run.has("TOUCH ended 600.5 50.0\n")) << run.output;
}

TEST(PlayerInputTest, ScriptedKeysAndAccelerometerSamplesReachTheLayer)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)
layer:registerScriptKeypadHandler(function(key)
    print("KEY " .. tostring(key))
end)
layer:setKeypadEnabled(true)
layer:registerScriptAccelerateHandler(function(x, y, z, timestamp)
    print(string.format("ACCEL %.2f %.2f %.2f", x, y, z))
end)
layer:setAccelerometerEnabled(true)
CCDirector:sharedDirector():runWithScene(scene)
)");
    game.write("events.txt", "3 key back\n4 key menu\n5 accel 0.25 -0.5 -1\n");
    const PlayerRun run = runGame(game, 8, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t back = run.find("KEY back\n");
    const size_t menu = run.find("KEY menu\n");
    const size_t accel = run.find("ACCEL ");
    ASSERT_NE(back, std::string::npos) << run.output;
    ASSERT_NE(menu, std::string::npos) << run.output;
    ASSERT_NE(accel, std::string::npos) << run.output;
    EXPECT_LT(back, menu);
    EXPECT_LT(menu, accel);
    EXPECT_TRUE(run.has("ACCEL 0.25 -0.50 -1.00\n")) << run.output;
}

// Two fingers put down in one frame reach a multi-touch handler as one set of two touches
// (numbered by the view from 0), and moving them apart in later frames scripts a pinch.
TEST(PlayerInputTest, TouchLinesOfOneFrameArriveAsOneTouchSet)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)
layer:registerScriptTouchHandler(function(phase, touches)
    local parts = {}
    for i = 1, #touches, 3 do
        parts[#parts + 1] = string.format("%d@%.0f,%.0f", touches[i + 2], touches[i], touches[i + 1])
    end
    table.sort(parts)
    if #touches == 6 then
        local dx, dy = touches[1] - touches[4], touches[2] - touches[5]
        parts[#parts + 1] = string.format("apart %.0f", math.sqrt(dx * dx + dy * dy))
    end
    print("SET " .. phase .. " " .. table.concat(parts, " "))
end, true)
layer:setTouchEnabled(true)
CCDirector:sharedDirector():runWithScene(scene)
)");
    game.write("events.txt", "3 touch down 1 400 300\n3 touch down 2 500 300\n"
                             "4 touch move 1 350 300\n4 touch move 2 550 300\n"
                             "5 touch up 1 350 300\n5 touch up 2 550 300\n");
    const PlayerRun run = runGame(game, 8, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    const char* expected[] = {
        "SET began 0@400,300 1@500,300 apart 100\n",
        "SET moved 0@350,300 1@550,300 apart 200\n",
        "SET ended 0@350,300 1@550,300 apart 200\n",
    };
    size_t from = 0;
    for (const char* line : expected) {
        const size_t at = run.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << run.output;
        from = at;
    }
    EXPECT_EQ(run.find("SET began", run.find("SET began") + 1), std::string::npos) << run.output;
}

} // namespace
