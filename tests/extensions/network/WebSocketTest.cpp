// The WebSocket client against servers on 127.0.0.1 (and [::1]) started by each test, a
// libwebsockets one and a raw one that writes hostile bytes itself: the open/message/close/
// error events and how many a frame delivers, fragmentation of large sends, the closing
// handshake from either side and its hang-up, sockets dropped while closing, refused
// handshakes, protocol violations, the incoming size cap, the bounds on what waits in either
// direction (and a game that keeps up never meeting them), pings answered while messages
// wait, sends refused (not open, not UTF-8) and TLS.
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "platform_linux/network/WebSocketTransport.h"
#include "support/ScopedEnvironment.h"
#include "support/SpeedComparison.h"
#include "support/TemporaryDirectory.h"
#include "support/network/ClosingTimes.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestWebSocketServer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;
using Clock = std::chrono::steady_clock;

namespace fennec_test {
namespace {

class WebSocketTest : public WebSocketClientFixture
{
protected:
    std::unique_ptr<WebSocket> open(const std::string& url)
    {
        auto socket = std::make_unique<WebSocket>();
        EXPECT_TRUE(socket->init(delegate, url));
        EXPECT_TRUE(heard(1));
        EXPECT_EQ(delegate.names(), std::vector<std::string>{ "open" });
        EXPECT_EQ(socket->getReadyState(), WebSocket::kStateOpen);
        return socket;
    }

    std::string local(int port, const std::string& path = "/") { return "ws://127.0.0.1:" + std::to_string(port) + path; }
};

const auto serverFrame = RawWebSocketPeer::serverFrame;
const auto sendAll = RawWebSocketPeer::sendAll;

// How long a closing handshake waits for a server that does not answer.
const auto kCloseTimeout = fennec::platform::WebSocketTransport::kCloseTimeout;

// How many lines of the log hold the text.
size_t linesWith(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++n;
    return n;
}

// Only the header of a frame that announces a 64-bit length.
std::string longFrameHeader(unsigned char first, uint64_t length)
{
    std::string header(1, static_cast<char>(first));
    header += '\x7F';
    for (int shift = 56; shift >= 0; shift -= 8)
        header += static_cast<char>((length >> shift) & 0xFF);
    return header;
}

TEST_F(WebSocketTest, EchoesTextAndFragmentsLargeBinarySendsInOrder)
{
    TestWebSocketServer server;
    auto socket = std::make_unique<WebSocket>();
    ASSERT_TRUE(socket->init(delegate, local(server.port(), "/chat")));
    EXPECT_TRUE(delegate.events.empty()) << "open arrives in a frame, never inside init()";
    ASSERT_TRUE(heard(1));
    ASSERT_EQ(delegate.names(), std::vector<std::string>{ "open" });
    EXPECT_EQ(server.requestedProtocols(), std::vector<std::string>{ "default-protocol" });
    EXPECT_EQ(server.paths(), std::vector<std::string>{ "/chat" });

    socket->send(std::string("hello"));
    std::vector<unsigned char> big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    socket->send(big.data(), static_cast<unsigned int>(big.size()));
    socket->send(std::string("after"));
    ASSERT_TRUE(heard(4));

    EXPECT_EQ(delegate.events[1].payload, "hello");
    EXPECT_FALSE(delegate.events[1].binary);
    EXPECT_EQ(delegate.events[2].payload, std::string(big.begin(), big.end()));
    EXPECT_TRUE(delegate.events[2].binary);
    EXPECT_EQ(delegate.events[3].payload, "after");

    const std::vector<ReceivedFrame> frames = server.frames();
    ASSERT_EQ(frames.size(), 5u);
    struct Expected
    {
        size_t length;
        bool binary, continuation, final;
    } expected[] = {
        { 5, false, false, true },
        { 4096, true, false, false },
        { 4096, true, true, false },
        { 1808, true, true, true },
        { 5, false, false, true },
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].length, expected[i].length);
        EXPECT_EQ(frames[i].binary, expected[i].binary);
        EXPECT_EQ(frames[i].continuation, expected[i].continuation);
        EXPECT_EQ(frames[i].final, expected[i].final);
    }
}

TEST_F(WebSocketTest, EachFrameDeliversWhatWaitsWithinItsTimeBudget)
{
    // The messages, then a ping: once its pong is out, every message has been read and waits.
    const int sent = 300;
    for (const bool slowHandler : { false, true }) {
        SCOPED_TRACE(slowHandler ? "a handler of 1 ms" : "a quick handler");
        delegate.events.clear();
        delegate.onEachMessage = nullptr;
        RawWebSocketPeer::Script script;
        for (int i = 0; i < sent; ++i)
            script.afterAnswer += serverFrame(0x81, std::to_string(i));
        script.afterAnswer += serverFrame(0x89, "read");
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(within([&] { return peer.countFrames(0xA) == 1; }));
        if (slowHandler)
            delegate.onEachMessage = [](const WebSocket::Data&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
        int frames = 0;
        size_t fewest = SIZE_MAX, most = 0; // events a frame delivered
        // The shortest frame that left events waiting: it ended on the budget, so it took the
        // whole budget at least, however busy the machine (a busy machine only makes a frame
        // longer). A frame that stopped early would take no time at all.
        Clock::duration shortestCut = Clock::duration::max();
        while (delegate.events.size() < size_t(sent) + 1 && frames < 10 * sent) {
            const size_t before = delegate.events.size();
            const auto start = Clock::now();
            frame();
            const auto took = Clock::now() - start;
            ++frames;
            fewest = std::min(fewest, delegate.events.size() - before);
            most = std::max(most, delegate.events.size() - before);
            if (delegate.events.size() < size_t(sent) + 1)
                shortestCut = std::min(shortestCut, took);
        }
        ASSERT_EQ(delegate.events.size(), size_t(sent) + 1);
        for (int i = 0; i < sent; ++i)
            ASSERT_EQ(delegate.events[i + 1].payload, std::to_string(i));
        // Every frame delivers one event at least, however late it starts.
        EXPECT_GE(fewest, 1u);
        if (frames > 1) {
            EXPECT_GE(millisecondsIn(shortestCut), millisecondsIn(WebSocket::kDeliveryBudget))
                << "a frame that left events waiting ended before its budget (" << frames << " frames)";
        }
        if (slowHandler) {
            // A handler never takes less than its 1 ms: the budget ends a frame after four of
            // them at most (five events in the first frame, with the open).
            EXPECT_LE(most, 5u);
        }
    }
    delegate.onEachMessage = nullptr;
}

TEST_F(WebSocketTest, CloseReportsOnceAtOnceAndDropsWhatIsQueued)
{
    // Once the game has heard the open, the server sends a message, then a ping: when the pong
    // is out, the message waits for the game, and close() comes first.
    std::promise<void> opened;
    std::shared_future<void> heardOpen = opened.get_future().share();
    RawWebSocketPeer::Script script;
    script.onClose = RawWebSocketPeer::OnClose::Echo;
    script.afterOpen = [heardOpen](int fd, const std::atomic<bool>&) {
        if (heardOpen.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            sendAll(fd, serverFrame(0x81, "waiting") + serverFrame(0x89, "read"));
    };
    RawWebSocketPeer peer(script);
    auto socket = open(peer.url());
    opened.set_value();
    ASSERT_TRUE(within([&] { return peer.countFrames(0xA) == 1; }));
    socket->close();
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
    socket->close();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
    EXPECT_TRUE(framesUntil([&] { return peer.clientHungUp(); }));
    EXPECT_EQ(peer.closeStatus(), 1000);
}

TEST_F(WebSocketTest, ClosingFromThisSideCompletesTheHandshakeWith1000)
{
    // A socket closed by the script, and one still open when its owner goes (as at the
    // game's end): both send Close 1000 and end on the server's answer. Neither close() nor
    // the destruction waits: the handshake finishes on the socket's thread.
    for (const bool destroy : { false, true }) {
        SCOPED_TRACE(destroy ? "destroyed while open" : "close()");
        TestWebSocketServer server;
        delegate.events.clear();
        auto socket = open(local(server.port()));
        ::testing::internal::CaptureStdout();
        if (destroy) {
            socket.reset();
            EXPECT_TRUE(within([&] { return server.lastCloseStatus() == 1000; }));
        } else {
            socket->close();
            EXPECT_TRUE(framesUntil([&] { return server.lastCloseStatus() == 1000; }));
            socket.reset();
        }
        EXPECT_TRUE(within([&] { return server.openConnections() == 0; }));
        // The server may hang up before the socket's thread has read its Close: the line
        // comes once that thread is done.
        EXPECT_EQ(WebSocket::waitForClosingConnections(std::chrono::seconds(10)), 0);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Logged when the connection ended on the server's Close.
        EXPECT_NE(log.find("connection closing.."), std::string::npos) << log;
        EXPECT_TRUE(framesUntil([&] { return server.openConnections() == 0; }));
    }
}

TEST_F(WebSocketTest, ClosingHandshakeSendsExactlyOneCloseAndHangsUpAtOnce)
{
    // A close begun here ends on the server's answering Close, which is not answered again;
    // a close the server begins is answered once, with the server's status, and whatever
    // follows it is discarded; a violation is closed with its status. Each time this side
    // hangs up as soon as the Closes have crossed, whatever the server waits for.
    const struct
    {
        const char* name;
        std::string serverSends; // once the connection is open
        int status;
        std::vector<std::string> events;
    } cases[] = {
        { "close()", "", 1000, { "open", "close" } },
        { "server's Close", serverFrame(0x88, std::string("\x03\xE9", 2)), 1001, { "open", "close" } },
        { "a broken frame after the server's Close",
          serverFrame(0x88, std::string("\x03\xE8", 2)) + serverFrame(0x81, "\xC3\x28") + serverFrame(0xC1, ""), 1000,
          { "open", "close" } },
        { "a violation", serverFrame(0xC1, "hi"), 1002, { "open", "error", "close" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer peer(RawWebSocketPeer::answeringCloses(c.serverSends));
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(heard(1));
        if (c.serverSends.empty())
            socket.close();
        ASSERT_TRUE(framesUntil([&] { return peer.clientHungUp(); }));
        EXPECT_TRUE(heard(c.events.size()));
        EXPECT_EQ(delegate.names(), c.events);
        EXPECT_EQ(peer.countFrames(0x8), 1);
        EXPECT_EQ(peer.closeStatus(), c.status);
        // The server waits for the hang-up: a client that waited for the server's instead would
        // hang up only at its close time-out, 3 s on. Half of that is time enough for a busy
        // machine to hang up at once.
        ASSERT_NE(peer.closeExchangedAt(), Clock::time_point());
        EXPECT_LT(millisecondsIn(peer.hungUpAt() - peer.closeExchangedAt()), millisecondsIn(kCloseTimeout) / 2);
    }
}

TEST_F(WebSocketTest, DroppedSocketsNeverHoldTheFrameAndTheEndWaitsForThemTogether)
{
    // Five servers that never answer a Close: each socket's closing handshake can only end
    // with the close time-out.
    const int count = 5;
    std::vector<std::unique_ptr<RawWebSocketPeer>> peers;
    std::vector<std::unique_ptr<WebSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        RawWebSocketPeer::Script script;
        script.onClose = RawWebSocketPeer::OnClose::Ignore;
        peers.push_back(std::make_unique<RawWebSocketPeer>(script));
        sockets.push_back(std::make_unique<WebSocket>());
        ASSERT_TRUE(sockets.back()->init(delegate, peers.back()->url()));
    }
    ASSERT_TRUE(heard(count));
    // A socket that stays open is not the end's to wait for, nor to cut off.
    TestWebSocketServer server;
    WebSocket kept;
    ASSERT_TRUE(kept.init(delegate, local(server.port())));
    ASSERT_TRUE(heard(count + 1));

    // close() and the destructions return at once: the handshakes go on on their own threads.
    // Each ends only at its time-out, the socket's thread logging the end as it hangs up: none
    // has by the time they return.
    ::testing::internal::CaptureStdout();
    sockets[0]->close();
    EXPECT_EQ(delegate.events.back().what, "close");
    sockets.clear();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("connection closing.."), std::string::npos) << log;
    for (const auto& peer : peers)
        EXPECT_TRUE(within([&] { return peer->closeStatus() == 1000; }));

    // The end waits for all of them at once, and no longer: the handshakes run together, every
    // Close out before the first time-out ends one (five in turn would put a hang-up between
    // two Closes), and the wait returns as the last ends, not at its own limit of 30 s.
    EXPECT_EQ(WebSocket::waitForClosingConnections(std::chrono::seconds(30)), 0);
    const Clock::time_point returned = Clock::now();
    for (const auto& peer : peers)
        EXPECT_TRUE(within([&] { return peer->clientHungUp(); }, 1000));
    std::vector<const RawWebSocketPeer*> group;
    for (const auto& peer : peers)
        group.push_back(peer.get());
    const ClosingTimes times = closingTimes(group);
    EXPECT_TRUE(times.closesAllBeforeTheFirstHangUp());
    EXPECT_LT(millisecondsIn(returned - times.lastHangUp), millisecondsIn(kCloseTimeout));
    delegate.events.clear();
    kept.send(std::string("still open"));
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(delegate.events[0].payload, "still open");
}

TEST_F(WebSocketTest, ProtocolViolationsCloseWithTheirStatusAndNeverReachTheDelegate)
{
    const std::string hundredMegabytes = longFrameHeader(0x81, 100u * 1024 * 1024) + std::string(4096, 'a');
    const struct
    {
        const char* name;
        std::string bytes;
        int status;
        const char* violation;
        size_t cap;
    } cases[] = {
        { "RSV1 set", serverFrame(0xC1, "hi"), 1002, "a frame with reserved bits set (0x40)", 0 },
        { "reserved data opcode", serverFrame(0x83, ""), 1002, "a frame of the reserved opcode 0x3", 0 },
        { "reserved control opcode", serverFrame(0x8B, ""), 1002, "a frame of the reserved opcode 0xB", 0 },
        { "first frame a continuation", serverFrame(0x80, "hi"), 1002,
          "a continuation frame with no message to continue", 0 },
        { "new message inside a fragmented one", serverFrame(0x01, "h") + serverFrame(0x81, "i"), 1002,
          "a new message before the last one ended", 0 },
        { "5,000-byte ping", serverFrame(0x89, std::string(5000, 'p')), 1002,
          "a ping frame of 5000 bytes (control frames carry at most 125)", 0 },
        { "fragmented ping", serverFrame(0x09, ""), 1002, "a fragmented ping frame", 0 },
        { "length of 2^63", longFrameHeader(0x82, 1ull << 63), 1002,
          "a frame length with its most significant bit set", 0 },
        { "masked frame", std::string("\x81\x82\x01\x02\x03\x04", 6) + "\x69\x6b", 1002,
          "a masked frame (a server's frames are never masked)", 0 },
        { "Close of 1 byte", serverFrame(0x88, "\x03"), 1002, "a Close frame with a 1-byte payload", 0 },
        { "Close with status 1005", serverFrame(0x88, std::string("\x03\xED", 2)), 1002,
          "a Close frame with the status 1005, which may not be sent", 0 },
        { "Close reason not UTF-8", serverFrame(0x88, std::string("\x03\xE8\xC3\x28", 4)), 1007,
          "a Close reason that is not UTF-8", 0 },
        { "text not UTF-8", serverFrame(0x81, "\xC3\x28"), 1007, "a text message that is not UTF-8", 0 },
        { "text with a surrogate", serverFrame(0x81, "\xED\xA0\x80"), 1007, "a text message that is not UTF-8", 0 },
        { "text ending inside a character", serverFrame(0x01, "ok") + serverFrame(0x80, "\xE2\x82"), 1007,
          "a text message that is not UTF-8", 0 },
        { "100 MB text frame", hundredMegabytes, 1009, "a message larger than 16777216 bytes", 0 },
        { "fragments past the cap", serverFrame(0x02, std::string(600, 'x')) + serverFrame(0x80, std::string(600, 'y')),
          1009, "a message larger than 1000 bytes", 1000 },
    };
    const size_t saved = WebSocket::getMaxIncomingMessageSize();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        // A whole message first: the violation must not cost what came before it.
        script.afterAnswer = serverFrame(0x81, "before") + c.bytes;
        RawWebSocketPeer peer(script);
        if (c.cap != 0)
            WebSocket::setMaxIncomingMessageSize(c.cap);
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        WebSocket::setMaxIncomingMessageSize(saved);
        const bool ended = heard(4);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "message", "error", "close" }));
        EXPECT_EQ(delegate.events[1].payload, "before");
        EXPECT_EQ(delegate.events[2].payload, "1");
        EXPECT_EQ(delegate.events[2].reason, std::string("the server sent ") + c.violation);
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateClosed);
        EXPECT_EQ(peer.countFrames(0x8), 1);
        EXPECT_EQ(peer.closeStatus(), c.status);
        const std::string line = "WebSocket: 127.0.0.1:" + std::to_string(peer.port()) + " sent " + c.violation +
                                 "; closing with status " + std::to_string(c.status);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
}

TEST_F(WebSocketTest, AnAnswerThatDoesNotSwitchFailsTheConnection)
{
    const struct
    {
        const char* name;
        std::string answer;
        const char* reason;
    } cases[] = {
        { "not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
          "the server answered \"HTTP/1.1 404 Not Found\" instead of switching to WebSocket" },
        { "wrong accept value",
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
          "the server's Sec-WebSocket-Accept does not match the key sent" },
        { "protocol not offered",
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: {accept}\r\nSec-WebSocket-Protocol: chat\r\n\r\n",
          "the server chose the protocol \"chat\", which was not offered" },
        { "extension not offered",
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: {accept}\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
          "the server chose extensions that were not offered (permessage-deflate)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        script.answer = c.answer;
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        const bool ended = heard(2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_EQ(delegate.events[0].reason, c.reason);
        EXPECT_NE(log.find("WebSocket: the connection to 127.0.0.1:" + std::to_string(peer.port()) +
                           " failed: " + c.reason),
                  std::string::npos)
            << log;
    }
}

TEST_F(WebSocketTest, MessagesSentWithTheHandshakeAnswerAreKept)
{
    RawWebSocketPeer::Script script;
    script.afterAnswer = serverFrame(0x81, "first") + serverFrame(0x82, std::string("\0\1", 2));
    RawWebSocketPeer peer(script);
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "message", "message" }));
    EXPECT_EQ(delegate.events[1].payload, "first");
    EXPECT_EQ(delegate.events[2].payload, std::string("\0\1", 2));
    EXPECT_TRUE(delegate.events[2].binary);
    // The request the server saw: the path, the protocol and a version-13 upgrade.
    const std::string request = peer.request();
    EXPECT_EQ(request.compare(0, 16, "GET / HTTP/1.1\r\n"), 0) << request;
    EXPECT_NE(request.find("\r\nSec-WebSocket-Protocol: default-protocol\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos) << request;
}

TEST_F(WebSocketTest, PingsAreAnsweredWhileMessagesWaitForTheGame)
{
    // No frame runs: the messages wait, and the ping behind them is answered all the same. An
    // open socket waits for nothing but the server and the game, so a pong that waited for the
    // game would never come.
    const int sent = 5000;
    RawWebSocketPeer::Script script;
    for (int i = 0; i < sent; ++i)
        script.afterAnswer += serverFrame(0x81, std::to_string(i));
    script.afterAnswer += serverFrame(0x89, "alive?");
    RawWebSocketPeer peer(script);
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    ASSERT_TRUE(within([&] { return peer.countFrames(0xA) == 1; }));
    EXPECT_TRUE(delegate.events.empty());
    const RawWebSocketPeer::Frame pong = peer.frames().front();
    EXPECT_EQ(pong.payload, "alive?");

    ASSERT_TRUE(heard(sent + 1));
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(delegate.events[i + 1].payload, std::to_string(i));
}

TEST_F(WebSocketTest, AGameThatFallsBehindEndsWith1008)
{
    // The server sends past a bound while no frame runs: the messages within it are still
    // delivered, then the error that says why, then the close.
    const std::string bigPayload(WebSocket::getMaxIncomingMessageSize(), 'b');
    const struct
    {
        const char* name;
        size_t messages;
        const std::string* payload;
        size_t delivered;
        const char* reason;
    } cases[] = {
        { "too many messages", WebSocket::kMaxQueuedMessages + 1, nullptr, WebSocket::kMaxQueuedMessages,
          "the game fell behind: 65536 received messages wait for it" },
        { "too many bytes", WebSocket::kMaxQueuedBytes / bigPayload.size() + 1, &bigPayload,
          WebSocket::kMaxQueuedBytes / bigPayload.size(),
          "the game fell behind: received messages of more than 64 MiB wait for it" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        script.afterOpen = [&c](int fd, const std::atomic<bool>&) {
            std::string frames;
            for (size_t i = 0; i < c.messages; ++i) {
                frames += c.payload ? serverFrame(0x82, *c.payload) : serverFrame(0x81, "m");
                if (frames.size() > 65536 || i + 1 == c.messages) {
                    if (!sendAll(fd, frames))
                        return;
                    frames.clear();
                }
            }
        };
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        const bool closed = within([&] { return peer.closeStatus() != 0; }, 20000);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(closed);
        EXPECT_EQ(peer.closeStatus(), 1008);
        EXPECT_EQ(linesWith(log, "WebSocket: 127.0.0.1:" + std::to_string(peer.port()) + ": " + c.reason +
                                     "; closing with status 1008"),
                  1u)
            << log;
        ASSERT_TRUE(framesUntil([&] { return delegate.count("close") == 1; }, 20));
        ASSERT_EQ(delegate.events.size(), c.delivered + 3);
        EXPECT_EQ(delegate.count("message"), c.delivered);
        EXPECT_EQ(delegate.events[c.delivered + 1].what, "error");
        EXPECT_EQ(delegate.events[c.delivered + 1].reason, c.reason);
        EXPECT_EQ(delegate.events.back().what, "close");
    }
}

TEST_F(WebSocketTest, AGameThatKeepsUpIsNeverCutOff)
{
    // The server sends each batch once the game has heard the one before: far past either
    // bound in all, never more than a part of it waiting at once.
    const struct
    {
        const char* name;
        size_t batches;
        size_t perBatch;
        size_t size;
    } cases[] = {
        { "ten messages of 8 MiB", 10, 1, 8u * 1024u * 1024u },
        { "three batches of 30,000 messages", 3, 30000, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        delegate.keepPayloads = false;
        std::atomic<size_t> taken{ 0 };
        delegate.onEachMessage = [&taken](const WebSocket::Data&) { ++taken; };
        RawWebSocketPeer::Script script;
        script.afterOpen = [&c, &taken](int fd, const std::atomic<bool>& stopping) {
            const std::string message = serverFrame(0x82, std::string(c.size, 'k'));
            std::string batch;
            for (size_t i = 0; i < c.perBatch; ++i)
                batch += message;
            for (size_t sent = 0; sent < c.batches; ++sent) {
                while (taken < sent * c.perBatch && !stopping)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (stopping || !sendAll(fd, batch))
                    return;
            }
        };
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        const size_t all = c.batches * c.perBatch;
        framesUntil([&] { return delegate.events.size() >= all + 1 || delegate.count("error") > 0; }, 60);
        EXPECT_EQ(delegate.count("message"), all);
        EXPECT_EQ(delegate.count("error"), 0u) << (delegate.count("error") ? delegate.events.back().reason : "");
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateOpen);
        EXPECT_EQ(peer.closeStatus(), 0);
        delegate.onEachMessage = nullptr;
        delegate.keepPayloads = true;
    }
}

TEST_F(WebSocketTest, PongsToAServerThatDoesNotReadCoalesce)
{
    // A flood of pings from a server that reads nothing meanwhile: once the socket can take no
    // more, only the latest ping waits to be answered, however many come.
    const int pings = 200000;
    RawWebSocketPeer::Script script;
    script.receiveBuffer = 4096;
    script.afterOpen = [](int fd, const std::atomic<bool>&) {
        std::string frames;
        for (int i = 1; i <= pings; ++i) {
            std::string payload = std::to_string(i);
            payload.resize(125, '.');
            frames += serverFrame(0x89, payload);
            if (frames.size() > 65536 || i == pings) {
                if (!sendAll(fd, frames))
                    return;
                frames.clear();
            }
        }
    };
    RawWebSocketPeer peer(script);
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    std::string last = std::to_string(pings);
    last.resize(125, '.');
    ASSERT_TRUE(within([&] {
        const std::vector<RawWebSocketPeer::Frame> frames = peer.frames();
        return !frames.empty() && frames.back().payload == last;
    }, 30000));
    const int pongs = peer.countFrames(0xA);
    EXPECT_LT(pongs, pings / 2) << "every ping was answered: the pongs were queued without bound";
    EXPECT_EQ(peer.countFrames(0xA), static_cast<int>(peer.frames().size()));
    EXPECT_EQ(socket.getReadyState(), WebSocket::kStateOpen);
}

// A server that reads nothing, through a receive buffer that soon fills, until told to.
RawWebSocketPeer::Script readingOnlyOnceToldTo(const std::atomic<bool>& readNow)
{
    RawWebSocketPeer::Script script;
    script.receiveBuffer = 65536;
    script.afterOpen = [&readNow](int, const std::atomic<bool>& stopping) {
        while (!readNow && !stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    return script;
}

TEST_F(WebSocketTest, AServerThatDoesNotReadEndsTheConnectionPastTheSendBound)
{
    std::atomic<bool> readNow{ false };
    RawWebSocketPeer peer(readingOnlyOnceToldTo(readNow));
    auto socket = open(peer.url());
    const std::vector<unsigned char> megabyte(1024 * 1024, 0x5A);
    ::testing::internal::CaptureStdout();
    int sends = 0;
    while (delegate.count("error") == 0 && sends < 400) {
        socket->send(megabyte.data(), static_cast<unsigned int>(megabyte.size()));
        ++sends;
        frame();
    }
    EXPECT_TRUE(heard(2));
    EXPECT_GT(sends, 64);
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosing);
    // Sends on the closing socket are dropped, with one line for all of them.
    for (int i = 0; i < 3; ++i)
        socket->send(std::string("later"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string reason = "the server does not read: the game's messages of more than 64 MiB wait for it";
    ASSERT_EQ(delegate.names(), (std::vector<std::string>{ "open", "error" }));
    EXPECT_EQ(delegate.events[1].reason, reason);
    const std::string name = "127.0.0.1:" + std::to_string(peer.port());
    EXPECT_EQ(linesWith(log, "WebSocket: " + name + ": " + reason + "; closing with status 1008"), 1u) << log;
    EXPECT_EQ(linesWith(log, "WebSocket: a message to " + name + " is dropped: the socket is closing"), 1u) << log;

    // Once the server reads, it finds the Close after what the socket had written.
    readNow = true;
    EXPECT_TRUE(framesUntil([&] { return delegate.count("close") == 1; }));
    EXPECT_EQ(peer.closeStatus(), 1008);
    EXPECT_EQ(peer.countFrames(0x1), 0);
}

TEST_F(WebSocketTest, AGameThatClosesAsItsSendsOverflowStillEndsWith1008)
{
    // The close() comes the moment the overflowing send has made the socket closing, before
    // the socket's thread has acted on it: the server still reads why, and the game hears the
    // error before the close.
    std::atomic<bool> readNow{ false };
    RawWebSocketPeer peer(readingOnlyOnceToldTo(readNow));
    auto socket = open(peer.url());
    const std::vector<unsigned char> megabyte(1024 * 1024, 0x5A);
    for (int sends = 0; socket->getReadyState() == WebSocket::kStateOpen && sends < 400; ++sends)
        socket->send(megabyte.data(), static_cast<unsigned int>(megabyte.size()));
    ASSERT_EQ(socket->getReadyState(), WebSocket::kStateClosing);
    socket->close();
    readNow = true;
    EXPECT_TRUE(framesUntil([&] { return delegate.count("close") == 1 && peer.closeStatus() != 0; }));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "error", "close" }));
    EXPECT_EQ(peer.closeStatus(), 1008);
}

TEST_F(WebSocketTest, SendsWhileNotOpenAreDroppedWithOneLine)
{
    // The peer answers the handshake only once the early sends are made, so the socket is
    // surely still connecting when they come.
    std::promise<void> earlySent;
    std::shared_future<void> answer = earlySent.get_future().share();
    RawWebSocketPeer::Script script;
    script.onClose = RawWebSocketPeer::OnClose::Echo;
    script.beforeAnswer = [answer] { answer.wait_for(std::chrono::seconds(10)); };
    RawWebSocketPeer peer(script);
    const std::string name = "127.0.0.1:" + std::to_string(peer.port());
    WebSocket socket;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    for (int i = 0; i < 3; ++i)
        socket.send(std::string("early"));
    earlySent.set_value();
    ASSERT_TRUE(heard(1));
    socket.send(std::string("open"));
    socket.close();
    for (int i = 0; i < 3; ++i)
        socket.send(std::string("late"));
    ASSERT_TRUE(framesUntil([&] { return peer.clientHungUp(); }));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(linesWith(log, "WebSocket: a message to " + name + " is dropped: the socket is connecting"), 1u)
        << log;
    EXPECT_EQ(linesWith(log, "WebSocket: a message to " + name + " is dropped: the socket is closed"), 1u) << log;
    EXPECT_EQ(linesWith(log, " is dropped: "), 2u) << log;
    ASSERT_EQ(peer.frames().size(), 2u);
    EXPECT_EQ(peer.frames()[0].payload, "open");
    EXPECT_EQ(peer.frames()[1].opcode, 0x8);
}

TEST_F(WebSocketTest, ATextThatIsNotUtf8IsNotSent)
{
    const struct
    {
        const char* name;
        std::string text;
        size_t wrongByte;
    } cases[] = {
        { "Latin-1", "caf\xE9", 4 },
        { "a lone surrogate", "a\xED\xA0\x80", 2 },
        { "an overlong slash", "\xC0\xAF", 1 },
        { "cut short", "ok\xE2\x82", 3 },
    };
    RawWebSocketPeer peer(RawWebSocketPeer::Script{});
    auto socket = open(peer.url());
    ::testing::internal::CaptureStdout();
    for (const auto& c : cases)
        socket->send(c.text);
    socket->send(std::string("caf\xC3\xA9"));
    const bool sent = within([&] { return !peer.frames().empty(); });
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sent);
    // Sent in order: the valid text arriving first means none of the others went out.
    EXPECT_EQ(peer.frames().front().payload, "caf\xC3\xA9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesWith(log, "WebSocket: a text message to 127.0.0.1:" + std::to_string(peer.port()) +
                                     " is not sent: it is not UTF-8 (byte " + std::to_string(c.wrongByte) + " of " +
                                     std::to_string(c.text.size()) + " is wrong)"),
                  1u)
            << log;
    }
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateOpen);
}

TEST_F(WebSocketTest, AServerThatHangsUpWithoutACloseIsHeardAsAnError)
{
    RawWebSocketPeer::Script script;
    script.afterOpen = [](int fd, const std::atomic<bool>&) { shutdown(fd, SHUT_RDWR); };
    RawWebSocketPeer peer(script);
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "error", "close" }));
    EXPECT_EQ(delegate.events[1].reason,
              "the connection ended without the closing handshake: the server closed the connection without a Close");
    EXPECT_EQ(socket.getReadyState(), WebSocket::kStateClosed);
}

TEST_F(WebSocketTest, ReachesAServerAtAnIpv6Literal)
{
    RawWebSocketPeer::Script script;
    script.address = "::1";
    std::unique_ptr<RawWebSocketPeer> peer;
    try {
        peer = std::make_unique<RawWebSocketPeer>(script);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback address (::1) to listen on";
    }
    ASSERT_EQ(peer->url(), "ws://[::1]:" + std::to_string(peer->port()) + "/");
    auto socket = open(peer->url());
    EXPECT_EQ(socket->getHost(), "::1");
    socket->send(std::string("over IPv6"));
    ASSERT_TRUE(within([&] { return !peer->frames().empty(); }));
    EXPECT_EQ(peer->frames().front().payload, "over IPv6");
    EXPECT_NE(peer->request().find("\r\nHost: [::1]:" + std::to_string(peer->port()) + "\r\n"), std::string::npos)
        << peer->request();
}

TEST_F(WebSocketTest, KeepsUpWithABusyServer)
{
    // 1,500 messages a second for two seconds, to a game that runs a frame every 1/60 s (25
    // messages a frame): every message comes, in order, in one of the next frames after it was
    // sent, and no backlog builds. Each message carries the game's frame when it was sent, and
    // its lag is counted in frames: a busy machine that holds the game's thread holds its
    // frames too. How soon in milliseconds is a figure of bench/network.
    const int rate = 1500;
    const int sent = 3000;
    std::atomic<int> gameFrame{ 0 };
    RawWebSocketPeer::Script script;
    script.afterOpen = [&gameFrame](int fd, const std::atomic<bool>& stopping) {
        const auto start = Clock::now();
        int next = 0;
        while (next < sent && !stopping) {
            const auto due = start + std::chrono::microseconds(1000000LL * next / rate);
            std::this_thread::sleep_until(due);
            if (!sendAll(fd, serverFrame(0x81, std::to_string(next) + " " + std::to_string(gameFrame))))
                return;
            ++next;
        }
    };
    RawWebSocketPeer peer(script);
    std::vector<int> lags; // in frames
    lags.reserve(sent);
    delegate.onEachMessage = [this, &lags](const WebSocket::Data& data) {
        const std::string text(data.bytes, data.len);
        lags.push_back(delegate.frame - std::stoi(text.substr(text.find(' ') + 1)));
    };
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    // A frame, then a pause of a frame's length: a game held up by a busy machine does not run
    // frames back to back to catch up, which would count the time it was held as lag.
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (delegate.count("message") < size_t(sent) && Clock::now() < limit) {
        frame();
        gameFrame = delegate.frame;
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
    }
    delegate.onEachMessage = nullptr;
    ASSERT_EQ(delegate.count("message"), size_t(sent));
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(delegate.events[i + 1].payload.substr(0, delegate.events[i + 1].payload.find(' ')), std::to_string(i));
    // Sent after frame k, a message is heard in frame k + 1, or k + 2 when it came as k + 1 had
    // begun; the worst leaves room for a socket thread held up for a few frames. A game that
    // fell behind would lag hundreds of frames by the end.
    std::sort(lags.begin(), lags.end());
    EXPECT_LE(lags[lags.size() / 2], 2);
    EXPECT_LE(lags.back(), 10);
}

TEST_F(WebSocketTest, PeerCloseEndsTheConnection)
{
    TestWebSocketServer server;
    auto socket = open(local(server.port()));
    socket->send(std::string("close"));
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
    socket->send(std::string("late")); // closed: dropped
    socket.reset();
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
}

TEST_F(WebSocketTest, CloseWhileConnectingIsClean)
{
    TestWebSocketServer server;
    for (int i = 0; i < 5; ++i) {
        delegate.events.clear();
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, local(server.port())));
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 5));
        socket.close();
        EXPECT_EQ(delegate.names(), std::vector<std::string>{ "close" });
        for (int f = 0; f < 5; ++f)
            frame();
        EXPECT_EQ(delegate.names(), std::vector<std::string>{ "close" });
    }
}

TEST_F(WebSocketTest, AnIncomingMessageAboveTheCapClosesWith1009)
{
    TestWebSocketServer server;
    const size_t saved = WebSocket::getMaxIncomingMessageSize();
    WebSocket::setMaxIncomingMessageSize(1000);
    auto socket = open(local(server.port()));
    WebSocket::setMaxIncomingMessageSize(saved);
    socket->send(std::string("big:1000"));
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(delegate.events[1].payload.size(), 1000u);
    socket->send(std::string("big:5000"));
    ASSERT_TRUE(heard(4));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "message", "error", "close" }));
    EXPECT_TRUE(framesUntil([&] { return server.lastCloseStatus() == 1009; }));
}

TEST_F(WebSocketTest, SecureConnectionsVerifyTheServer)
{
    {
        const auto identity = TestCertificateAuthority::shared().issueForLocalHost();
        TestWebSocketServer server(identity.get());
        auto socket = open("wss://localhost:" + std::to_string(server.port()) + "/");
        socket->send(std::string("hello"));
        ASSERT_TRUE(heard(2));
        EXPECT_EQ(delegate.events[1].payload, "hello");
    }
    const std::unique_ptr<TlsIdentity> untrusted[] = {
        makeSelfSignedLocalHostIdentity(),
        TestCertificateAuthority::shared().issueForHost("elsewhere.example"),
    };
    for (const auto& identity : untrusted) {
        delegate.events.clear();
        TestWebSocketServer server(identity.get());
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, "wss://localhost:" + std::to_string(server.port()) + "/"));
        const bool ended = heard(2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_NE(log.find("failed: the certificate of localhost is not trusted: "), std::string::npos) << log;
    }
}

TEST_F(WebSocketTest, APrivateAuthorityIsTrustedWhenTheEnvironmentNamesIt)
{
    // Not the authority the test binary trusts by itself: only the environment vouches for it,
    // as it does for HTTP requests.
    const TestCertificateAuthority authority("Fennec Private CA");
    const std::unique_ptr<TlsIdentity> identity = authority.issueForLocalHost();
    TemporaryDirectory folder;
    const std::string pem = folder.path() + "private-ca.pem";
    authority.writePemFile(pem);
    TestWebSocketServer server(identity.get());
    const std::string url = "wss://127.0.0.1:" + std::to_string(server.port()) + "/";
    ScopedEnvironment noFile("SSL_CERT_FILE"), noFolder("SSL_CERT_DIR");
    {
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, url));
        ASSERT_TRUE(heard(2));
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
    }
    delegate.events.clear();
    ScopedEnvironment trusted("SSL_CERT_FILE", pem);
    auto socket = open(url);
    socket->send(std::string("hello"));
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(delegate.events[1].payload, "hello");
}

} // namespace
} // namespace fennec_test
