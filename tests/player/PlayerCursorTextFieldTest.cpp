// The cursor text field end to end: the player's scripted touches and typed text reach it
// through the view, the scene and the keyboard stand-in, and the script sees the result.
#include <string>

#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerCursorTextFieldTest, TapsAndTypingThroughThePlayer)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local field = CursorTextField:createWithPlaceHolder("your name", "Helvetica", 24)
field:setPosition(ccp(480, 320))
scene:addChild(field)
local cursor = tolua.cast(field:getChildren():objectAtIndex(0), "CCSprite")
local frame = 0
local function report(tag)
    print(string.format("%s [%s] cursor=%s", tag, field:getString(), tostring(cursor:isVisible())))
end
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 6 then
        report("DEFAULT")
        field:setDesignedSize(CCSizeMake(200, 40))
    elseif frame == 11 then
        report("DRAG")
    elseif frame == 47 then
        report("TYPED")
        field:setString(string.rep("y", 25))
    elseif frame == 50 then
        report("PASTE")
    elseif frame == 53 then
        report("CLOSED")
    end
end, 0, false)
CCDirector:sharedDirector():runWithScene(scene)
)");
    // The field spans about 370..590 x 305..335 in design points; the default tap area is
    // its anchor point alone.
    std::string events = "3 touch down 1 485 322\n"
                         "4 touch up 1 485 322\n"
                         "5 text abc\n"
                         "8 touch down 1 470 320\n"
                         "9 touch up 1 495 320\n"  // a drag of 25 points
                         "10 text x\n"
                         "12 touch down 1 485 322\n"
                         "13 touch up 1 490 318\n";
    for (int i = 0; i < 31; ++i)
        events += std::to_string(14 + i) + " text " + std::string(1, char('a' + i % 26)) + "\n";
    events += "49 text 0123456789\n"
              "52 text \\n\n";
    game.write("events.txt", events);

    const PlayerRun run = runGame(game, 55, {"--events", game.path() + "events.txt"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string typed = "abcdefghijklmnopqrstuvwxyzabcd";
    const std::string expected[] = {
        "DEFAULT [] cursor=false\n",
        "DRAG [] cursor=false\n",
        "TYPED [" + typed + "] cursor=true\n",
        "PASTE [" + std::string(25, 'y') + "] cursor=true\n",
        "CLOSED [" + std::string(25, 'y') + "] cursor=false\n",
    };
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = run.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << run.output;
        from = at == std::string::npos ? from : at + 1;
    }
}

} // namespace
