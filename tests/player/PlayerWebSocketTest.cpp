// Games run by the real player that talk to WebSocket servers the test starts and ends while
// their sockets are still open: a socket closes with the closing handshake as the game ends,
// its teardown brings up no second director, the end waits for a handshake the server finishes
// late, and sockets dropped mid-game or left open at the end never hold a frame nor the end
// longer than one close time-out, however many there are.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform_linux/network/WebSocketTransport.h"
#include "player/PlayerProcess.h"
#include "support/SpeedComparison.h"
#include "support/network/ClosingTimes.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestWebSocketServer.h"

using fennec_test::ClosingTimes;
using fennec_test::closingTimes;
using fennec_test::GameFolder;
using fennec_test::millisecondsIn;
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
    const PlayerRun run = runGame(game, 1000000);
    const RawWebSocketPeer::Clock::time_point exited = RawWebSocketPeer::Clock::now();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.has("] ending\n")) << "the game never said it was ending\n" << run.output;
    // The collection returns before any handshake is over: each ends only at its time-out,
    // with a line its socket's thread logs as it hangs up.
    const size_t dropping = run.find("] dropping\n");
    const size_t dropped = run.find("] dropped\n");
    ASSERT_NE(dropping, std::string::npos) << run.output;
    ASSERT_NE(dropped, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(dropping, dropped - dropping).find("connection closing.."), std::string::npos)
        << run.output;
    for (const auto& peer : peers) {
        EXPECT_EQ(peer->closeStatus(), 1000);
        // The peer looks for the hang-up every 20 ms.
        for (int i = 0; i < 100 && !peer->clientHungUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(peer->clientHungUp());
    }
    // The handshakes of each group run together, all of its Closes out before the first
    // time-out ends one (ten one after another would put a hang-up between two Closes, and
    // hold the end 30 s), and the process ends as the last one does, not a time-out later.
    const std::vector<const RawWebSocketPeer*> droppedPeers = { peers[0].get(), peers[1].get(), peers[2].get(),
                                                                peers[3].get(), peers[4].get() };
    const std::vector<const RawWebSocketPeer*> keptPeers = { peers[5].get(), peers[6].get(), peers[7].get(),
                                                             peers[8].get(), peers[9].get() };
    const ClosingTimes droppedTimes = closingTimes(droppedPeers);
    const ClosingTimes keptTimes = closingTimes(keptPeers);
    EXPECT_TRUE(droppedTimes.closesAllBeforeTheFirstHangUp()) << "the sockets collected mid-game";
    EXPECT_TRUE(keptTimes.closesAllBeforeTheFirstHangUp()) << "the sockets still open at the end";
    EXPECT_LT(millisecondsIn(exited - std::max(droppedTimes.lastHangUp, keptTimes.lastHangUp)),
              millisecondsIn(fennec::platform::WebSocketTransport::kCloseTimeout));
}

} // namespace
