// Games run by the real player that talk to WebSocket servers the test starts and ends while
// their sockets are still open: a socket closes with the closing handshake as the game ends,
// its teardown brings up no second director, the end waits for a handshake the server finishes
// late, and sockets dropped mid-game or left open at the end never hold a frame nor the end
// longer than one close time-out, however many there are.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player/PlayerProcess.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestWebSocketServer.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::RawWebSocketPeer;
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

TEST(PlayerWebSocketTest, TheEndWaitsForTheHandshakeOfASocketClosedAsItFails)
{
    // The server sends a frame with a reserved bit and answers the client's Close (1002) only
    // 0.8 s later; the game closes its socket in the error handler and ends at once. The
    // process's end waits for the answer (within its 3 s), as for any socket the game closed.
    RawWebSocketPeer peer(RawWebSocketPeer::answeringCloses(RawWebSocketPeer::serverFrame(0xC1, "reserved bit"),
                                                            std::chrono::milliseconds(800)));
    GameFolder game;
    game.write("scripts/main.lua", "local url = '" + peer.url() + "'\n" + R"(
socket = WebSocket:create(url)
socket:registerScriptHandler(function(kind, reason)
    print("WS error " .. reason)
    socket:close()
    CCDirector:sharedDirector():endToLua()
end, kWebSocketScriptHandlerError)
CCDirector:sharedDirector():runWithScene(CCScene:create())
)");
    const PlayerRun run = runGame(game, 1000000);
    const auto exited = std::chrono::steady_clock::now();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("WS error the server sent a frame with reserved bits set (0x40)\n")) << run.output;
    EXPECT_EQ(peer.closeStatus(), 1002);
    // The client was still there for the answer, and ended the connection on it.
    ASSERT_NE(peer.closeExchangedAt(), std::chrono::steady_clock::time_point()) << run.output;
    EXPECT_LT(peer.closeExchangedAt(), exited);
    EXPECT_TRUE(run.has("connection closing..")) << run.output;
}

TEST(PlayerWebSocketTest, SocketsDroppedOrLeftOpenNeverHoldTheGame)
{
    // Ten servers that never answer a Close: five sockets are collected mid-game, five are
    // still open when the game ends. Each closing handshake can only end with its time-out.
    std::vector<std::unique_ptr<RawWebSocketPeer>> peers;
    std::string urls = "local urls = {";
    for (int i = 0; i < 10; ++i) {
        RawWebSocketPeer::Script script;
        script.onClose = RawWebSocketPeer::OnClose::Ignore;
        peers.push_back(std::make_unique<RawWebSocketPeer>(script));
        urls += "'" + peers.back()->url() + "', ";
    }
    GameFolder game;
    game.write("scripts/main.lua", urls + "}\n" + R"(
local opened = 0
dropped, kept = {}, {}
for i, url in ipairs(urls) do
    local socket = WebSocket:create(url)
    socket:registerScriptHandler(function() opened = opened + 1 end, kWebSocketScriptHandlerOpen)
    table.insert(i <= 5 and dropped or kept, socket)
end
local director = CCDirector:sharedDirector()
local step = 0
director:getScheduler():scheduleScriptFunc(function()
    if step == 0 and opened == #urls then
        step = 1
        print("dropping")
        dropped = nil
        collectgarbage()
        collectgarbage()
        print("dropped")
    elseif step == 1 then
        step = 2
        print("ending")
        director:endToLua()
    end
end, 0, false)
director:runWithScene(CCScene:create())
)");
    using Clock = std::chrono::steady_clock;
    Clock::time_point endingSeen;
    const PlayerRun run = fennec_test::runPlayer(
        { "--headless", "--fixed-dt", "--frames", "1000000", "--writable", game.writable(), game.path() }, {},
        [&endingSeen](pid_t, const std::string& output) {
            if (endingSeen == Clock::time_point() && output.find("] ending\n") != std::string::npos)
                endingSeen = Clock::now();
        });
    const Clock::time_point exited = Clock::now();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(endingSeen, Clock::time_point()) << "the game never said it was ending\n" << run.output;
    // The collection returns before any handshake is over: each ends only at its time-out,
    // with a line its socket's thread logs as it hangs up.
    const size_t dropping = run.find("] dropping\n");
    const size_t dropped = run.find("] dropped\n");
    ASSERT_NE(dropping, std::string::npos) << run.output;
    ASSERT_NE(dropped, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(dropping, dropped - dropping).find("connection closing.."), std::string::npos)
        << run.output;
    // One close time-out (3 s) for all, where ten one after another would take 30 s.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(exited - endingSeen).count(), 9000) << run.output;
    for (const auto& peer : peers) {
        EXPECT_EQ(peer->closeStatus(), 1000);
        // The peer looks for the hang-up every 20 ms.
        for (int i = 0; i < 100 && !peer->clientHungUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(peer->clientHungUp());
    }
}

} // namespace
