// A game's menu and text field driven end to end by the player's --events file: touches
// through the view, the dispatcher and the menu to the script's tap handler, and typed
// text through the keyboard stand-in to the field.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerMenuTest, TouchesActivateTheItemUnderTheFingerAndTypedTextFillsTheField)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
local behind = CCLayer:create()
behind:registerScriptTouchHandler(function(phase, x, y)
    print("BEHIND " .. phase)
    return true
end, false, 0, true)
behind:setTouchEnabled(true)
scene:addChild(behind)

local field = CCTextFieldTTF:textFieldWithPlaceHolder("your name", "Helvetica", 20)
field:setPosition(ccp(480, 500))
scene:addChild(field)

local function item(tag, x)
    local it = CCMenuItem:create()
    it:setContentSize(CCSizeMake(100, 100))
    it:setPosition(ccp(x, 0))
    it:setTag(tag)
    it:registerScriptTapHandler(function(t, sender)
        print(string.format("TAP %d %s %s", t, tolua.type(sender), tostring(sender == it)))
        if t == 1 then
            field:attachWithIME()
        end
        if t == 2 then
            print("FIELD [" .. field:getString() .. "] " .. field:getCharCount())
        end
    end)
    return it
end
local menu = CCMenu:create()
menu:addChild(item(1, -200))
menu:addChild(item(2, 200))
menu:setPosition(ccp(480, 320))
scene:addChild(menu)
CCDirector:sharedDirector():runWithScene(scene)
)");
    // Items span x 230..330 and 630..730, y 270..370 in design points.
    // While the keyboard is up a touch only closes it, so the line feed that ends the entry
    // comes before the next touches.
    game.write("events.txt", "3 touch down 1 280 320\n"
                             "4 touch move 1 480 320\n"  // slides off: nothing when lifted
                             "5 touch up 1 480 320\n"
                             "6 touch down 1 280 320\n"  // item 1 attaches the field
                             "7 touch up 1 281 321\n"
                             "8 text Ann\xc3\xa9\n"
                             "9 backspace\n"
                             "10 text \\n\n"
                             "11 touch down 1 50 50\n"  // outside every item: the layer behind
                             "12 touch up 1 50 50\n"
                             "13 touch down 1 680 320\n"
                             "14 touch up 1 680 320\n");
    const PlayerRun run = runGame(game, 17, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    const char* expected[] = { "TAP 1 CCMenuItem true\n", "BEHIND began\n", "BEHIND ended\n",
                               "TAP 2 CCMenuItem true\n", "FIELD [Ann] 3\n" };
    size_t from = 0;
    for (const char* line : expected) {
        const size_t at = run.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << run.output;
        from = at == std::string::npos ? from : at + 1;
    }
    // The slide off the item activated nothing: one tap of item 1 in all.
    const size_t first = run.find("TAP 1 ");
    EXPECT_EQ(run.find("TAP 1 ", first + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.find("BEHIND began"), run.output.rfind("BEHIND began")) << run.output;
}

} // namespace
