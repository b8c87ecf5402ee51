// A script table view driven by the real player: touches from the --events file reach the
// one handler function as cell events, and the back and menu keys reach a proxy's keypad
// handler.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerLuaTableViewTest, TapsDragsAndReleasesOutsideTheCellsAndKeys)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local handler = LuaEventHandler:create(function(event, view, cell, touch)
    if event == "numberOfCells" then return 3 end
    if event == "cellSize" then return CCSize(200, 40) end
    if event == "cellAtIndex" then
        local made = touch or CCTableViewCell:new()
        return made
    end
    if event == "scroll" or event == "cellHighlight" then return end
    local index = cell and cell:getIdx() or -1
    print(string.format("EVENT %s %d %s", event, index, tostring(touch ~= nil)))
end)
local view = LuaTableView:createWithHandler(handler, CCSize(200, 200))
view:setPosition(ccp(100, 100))
scene:addChild(view)

local proxy = LuaProxy:create()
proxy:handleKeypad(function(key) print("KEY " .. key) end)
scene:addChild(proxy)
CCDirector:sharedDirector():runWithScene(scene)
)");
    // The three cells of 40 sit at the top of the 200-high view at (100, 100): cell 0 spans
    // y 180..220, cell 1 220..260, cell 2 260..300.
    game.write("events.txt", "3 touch down 1 200 200\n"
                             "4 touch up 1 200 200\n"
                             "6 touch down 1 200 240\n"
                             "7 touch move 1 200 250\n"
                             "8 touch move 1 200 262\n"
                             "9 touch up 1 200 262\n"
                             "11 touch down 1 200 290\n"
                             "12 touch move 1 200 330\n"
                             "13 touch up 1 200 340\n"
                             "15 key back\n"
                             "16 key menu\n");
    const PlayerRun run = runGame(game, 40, {"--events", game.path() + "events.txt"});
    ASSERT_EQ(run.status, 0) << run.output;
    const char* expected[] = {"EVENT cellTouchBegan 0 true\n", "EVENT cellTouched 0 true\n",
                              "EVENT cellUnhighlight 0 false\n", "EVENT cellTouchBegan 1 true\n",
                              "EVENT cellTouchEnded 1 true\n", "Fennec: LuaTableView.touchEnded cell is null ", ",340.000000\n",
                              "KEY 1\n", "KEY 2\n"};
    size_t from = 0;
    for (const char* line : expected) {
        const size_t at = run.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << run.output;
        from = at == std::string::npos ? from : at + 1;
    }
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
}

} // namespace
