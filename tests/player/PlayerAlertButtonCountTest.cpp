// The events file presses any button an alert has, past the first thousand, in the real player.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;

namespace {

TEST(PlayerAlertButtonCountTest, AnAlertLinePressesAButtonPastTheFirstThousand)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
CCDirector:sharedDirector():runWithScene(CCScene:create())
CCNative:createAlert('Pick one', '', 'None')
for i = 2, 1500 do CCNative:addAlertButton('Button number ' .. i) end
CCNative:showAlert(function(event) print("CLICKED " .. event.buttonIndex) end)
)");
    game.write("events.txt", "3 alert 1234\n");
    const PlayerRun run = fennec_test::runGame(game, 5, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("CLICKED 1234\n")) << run.output;
}

} // namespace
