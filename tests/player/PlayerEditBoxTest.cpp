// The edit box end to end: the player's scripted taps, typed text, editing keys and pastes
// reach the box's field through the view, the maximum length and the mask hold for pasted
// text, and ten megabytes pasted in one event leave the following frames running.
#include <string>

#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerEditBoxTest, EditingKeysAndPastesThroughTheEventsFile)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
-- A control takes touches on its background: the boxes get a small grey one.
local grey = CCRenderTexture:create(30, 30)
grey:beginWithClear(0.2, 0.2, 0.2, 1)
grey:endToLua()
local function background()
    return CCScale9Sprite:createWithSpriteFrame(
        CCSpriteFrame:createWithTexture(grey:getSprite():getTexture(), CCRectMake(0, 0, 30, 30)))
end
local box = CCEditBox:create(CCSize(400, 50), background())
box:setPosition(ccp(480, 320))
scene:addChild(box)
local secret = CCEditBox:create(CCSize(400, 50), background())
secret:setPosition(ccp(480, 160))
secret:setInputFlag(kEditBoxInputFlagPassword)
secret:setMaxLength(6)
scene:addChild(secret)
local changes = 0
box:registerScriptEditBoxHandler(function(event)
    if event == "changed" then changes = changes + 1 end
end)
local reports = { [10] = "EDITED", [20] = "SECRET", [30] = "HUGE", [40] = "AFTER" }
local frame = 0
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    local tag = reports[frame]
    if tag then
        local text = box:getText()
        print(string.format("%s box=[%s] bytes=%d changes=%d secret=[%s]", tag,
            #text <= 40 and text or text:sub(1, 8) .. "..." .. text:sub(-8), #text, changes, secret:getText()))
        changes = 0
    end
end, 0, false)
CCDirector:sharedDirector():runWithScene(scene)
)");
    std::string events = "2 touch down 1 480 320\n"
                         "3 touch up 1 480 320\n"
                         "4 text hello world\n"
                         "5 key home\n";
    for (int i = 0; i < 5; ++i)
        events += "5 key right shift\n";
    events += "6 key copy\n"
              "6 key end\n"
              "7 key paste\n"  // hello worldhello
              "7 key left shift\n"
              "7 key left shift\n"
              "7 key delete\n"  // hello worldhel
              "8 key home\n"
              "8 key right\n"
              "8 key delete\n"  // hllo worldhel
              "9 key selectall\n"
              "9 paste new\\nline\\n\n"
              // A touch off the open box only closes it; the next tap opens the other.
              "11 touch down 1 480 160\n"
              "12 touch up 1 480 160\n"
              "13 touch down 1 480 160\n"
              "14 touch up 1 480 160\n"
              "15 paste abcdefgh\n"       // eight characters: refused
              "16 paste \xC3\xA9\xC3\xA9\xC3\xA9\n"   // three characters, six bytes
              "17 paste \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n"  // seven in all: refused
              "17 paste \xE2\x82\xAC\xE2\x82\xAC\n"      // five in all
              "17 key selectall\n"
              "17 key copy\n"  // a password is never copied
              "21 touch down 1 480 320\n"
              "22 touch up 1 480 320\n"
              "23 touch down 1 480 320\n"
              "24 touch up 1 480 320\n"
              "25 key end\n"
              "25 paste ";
    std::string huge;
    while (huge.size() < (10u << 20))
        huge += "0123456789abcdef";
    events += huge + "\n"
                     "33 text !\n"
                     "34 key home\n"
                     "34 paste >\n";
    game.write("events.txt", events);

    const PlayerRun run = runGame(game, 42, {"--events", game.path() + "events.txt"});
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);
    const std::string bytes = std::to_string(9 + huge.size());
    const std::string expected[] = {
        "EDITED box=[new line ] bytes=9 changes=5 secret=[]\n",
        "SECRET box=[new line ] bytes=9 changes=0 secret=[\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC]\n",
        "HUGE box=[new line...89abcdef] bytes=" + bytes + " changes=1 secret=[",
        "AFTER box=[>new lin...9abcdef!] bytes=" + std::to_string(9 + huge.size() + 2) + " changes=2 secret=[",
    };
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = run.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << run.output.substr(0, 4000);
        from = at == std::string::npos ? from : at + 1;
    }
}

} // namespace
