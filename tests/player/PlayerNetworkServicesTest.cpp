// A game run by the real player that fetches text over HTTP from a server the test starts,
// and whose alert is answered from the --events file.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"
#include "support/network/TestHttpServer.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerNetworkServicesTest, GameFetchesOverHttpAndHearsTheChosenAlertButton)
{
    fennec_test::TestHttpServer server([](const fennec_test::RecordedRequest&) {
        fennec_test::TestResponse response;
        response.body = "news of the day";
        return response;
    });
    GameFolder game;
    game.write("res/news-url.txt", server.url("/news"));
    game.write("scripts/main.lua", R"(
local url = io.open(CCFileUtils:sharedFileUtils():fullPathForFilename("news-url.txt")):read("*a")
CCNetwork:createHTTPRequest(function(event)
    print("NEWS " .. event.name .. " " .. event.request:getResponseString())
    newsDone = true
end, url)
CCNative:createAlert("Quit?", "Leave the game?", "Stay")
CCNative:addAlertButton("Quit")
CCNative:showAlert(function(event)
    print("ALERT " .. event.action .. " " .. event.buttonIndex)
    alertDone = true
end)
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
    if newsDone and alertDone then CCDirector:sharedDirector():endToLua() end
end, 0, false)
CCDirector:sharedDirector():runWithScene(CCScene:create())
)");
    game.write("events.txt", "4 alert 9\n5 alert 2\n");
    // Fixed frames run as fast as they can; the game ends itself once the news arrived.
    const PlayerRun run = runGame(game, 1000000, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("NEWS completed news of the day\n")) << run.output;
    EXPECT_TRUE(run.has("ALERT clicked 2\n")) << run.output;
    EXPECT_TRUE(run.has("fennec: events: the alert at frame 4 has no button 9; the line is dropped")) << run.output;
}

} // namespace
