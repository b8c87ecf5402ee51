// A game run by the real player that talks to a WebSocket server the test starts and ends
// while its socket is still open: the socket closes with the closing handshake as the game
// ends, and its teardown brings up no second director.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"
#include "support/network/TestWebSocketServer.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

TEST(PlayerWebSocketTest, ASocketStillOpenWhenTheGameEndsClosesWith1000)
{
    fennec_test::TestWebSocketServer server;
    GameFolder game;
    game.write("scripts/main.lua", "local url = 'ws://127.0.0.1:" + std::to_string(server.port()) + "/'\n" + R"(
socket = WebSocket:create(url)
socket:registerScriptHandler(function()
    print("WS open")
    socket:sendTextMsg("hello")
end, kWebSocketScriptHandlerOpen)
socket:registerScriptHandler(function(message)
    print("WS message " .. message)
    -- The socket stays open, held by a global, when the game ends.
    CCDirector:sharedDirector():endToLua()
end, kWebSocketScriptHandlerMessage)
CCDirector:sharedDirector():runWithScene(CCScene:create())
)");
    const PlayerRun run = runGame(game, 1000000);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("WS message hello\n")) << run.output;
    EXPECT_EQ(server.lastCloseStatus(), 1000);
    const size_t ended = run.find("deallocing CCDirector");
    ASSERT_NE(ended, std::string::npos) << run.output;
    EXPECT_EQ(run.find("alloc CCDirector", ended), std::string::npos) << run.output;
}

} // namespace
