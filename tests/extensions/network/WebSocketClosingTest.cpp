// Every way a WebSocket connection ends, against raw servers on 127.0.0.1 started by each
// test: who closes, from which handler, what the game hears and in what order (the close
// once, last, read as closed), what the server reads, what the process's end waits for, and
// that the end is logged before the server sees the hang-up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "support/network/ClosedPort.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;
using Clock = std::chrono::steady_clock;

namespace fennec_test {
namespace {

using WebSocketClosingTest = WebSocketClientFixture;

const auto serverFrame = RawWebSocketPeer::serverFrame;

std::string hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        text += kDigits[static_cast<unsigned char>(c) >> 4];
        text += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

// What the game heard: messages with their text, the close with the ready state its
// handler read.
std::vector<std::string> heardByTheGame(const std::vector<HeardEvent>& events)
{
    std::vector<std::string> shown;
    for (const HeardEvent& event : events) {
        if (event.what == "message")
            shown.push_back("message " + event.payload);
        else if (event.what == "close")
            shown.push_back("close, state " + std::to_string(event.state));
        else
            shown.push_back(event.what);
    }
    return shown;
}

// What the server read from the client, a Close with its payload in hex.
std::vector<std::string> readByTheServer(const RawWebSocketPeer& peer)
{
    std::vector<std::string> shown;
    for (const RawWebSocketPeer::Frame& frame : peer.frames()) {
        if (frame.opcode == 0x8)
            shown.push_back("Close " + hex(frame.payload));
        else
            shown.push_back("opcode " + std::to_string(frame.opcode) + " " + frame.payload);
    }
    return shown;
}

TEST_F(WebSocketClosingTest, EveryWayAConnectionEndsIsHeardOnceWithTheCloseLast)
{
    enum class Closer
    {
        Nobody,
        InOpen,    // close() in the open handler
        InMessage, // close() in the handler of the first message
        InError,
        InClose,
        FromAFrame, // close() between frames once open, as a timer would
        LetGoInMessage, // the socket destroyed in the handler of the first message
    };
    const std::string message1 = serverFrame(0x81, "m1");
    const std::string message2 = serverFrame(0x81, "m2");
    const std::string message3 = serverFrame(0x81, "m3");
    const std::string close1000 = serverFrame(0x88, std::string("\x03\xE8", 2));
    const std::string close1001 = serverFrame(0x88, std::string("\x03\xE9", 2));
    const std::string violation = serverFrame(0xC1, "reserved bit");
    // The server's own Close (1001), not an answer, once the client's has come (left unread for
    // the peer to record): it follows the game's close() however slowly the handler runs.
    const auto closeOnceTheClientHas = [close1001](int fd, const std::atomic<bool>& stopping) {
        char byte = 0;
        for (;;) {
            if (stopping)
                return;
            pollfd waiting = { fd, POLLIN, 0 };
            if (poll(&waiting, 1, 20) > 0 && recv(fd, &byte, 1, MSG_PEEK) > 0)
                break;
        }
        RawWebSocketPeer::sendAll(fd, close1001);
    };
    const auto hangUp = [](int fd, const std::atomic<bool>&) { shutdown(fd, SHUT_RDWR); };
    const struct
    {
        const char* name;
        Closer closer;
        std::string serverSends; // with its answer to the opening handshake
        std::function<void(int, const std::atomic<bool>&)> thenServer;
        // Frames run only once the client has answered the server's Close: the connection
        // has ended on the socket's thread before the game's handlers run.
        bool endedBeforeTheHandlers;
        RawWebSocketPeer::OnClose serverOnClose;
        std::string url; // a server's of this table when empty
        std::vector<std::string> heard;
        std::vector<std::string> serverReads;
    } cases[] = {
        { "close() in the open handler", Closer::InOpen, "", nullptr, false, RawWebSocketPeer::OnClose::Echo, "",
          { "open", "close, state 3" }, { "Close 03E8" } },
        { "close() from a frame", Closer::FromAFrame, "", nullptr, false, RawWebSocketPeer::OnClose::Echo, "",
          { "open", "close, state 3" }, { "Close 03E8" } },
        { "close() in a message handler, two more messages waiting", Closer::InMessage, message1 + message2 + message3,
          nullptr, false, RawWebSocketPeer::OnClose::Echo, "", { "open", "message m1", "close, state 3" },
          { "Close 03E8" } },
        { "the socket let go in a message handler, a message waiting", Closer::LetGoInMessage, message1 + message2,
          nullptr, false, RawWebSocketPeer::OnClose::Echo, "", { "open", "message m1" }, { "Close 03E8" } },
        { "the server's Close before the last message", Closer::InMessage, message1 + close1001 + message2, nullptr,
          true, RawWebSocketPeer::OnClose::Echo, "", { "open", "message m1", "close, state 3" }, { "Close 03E9" } },
        { "the server's Close with the last message, close() in its handler", Closer::InMessage,
          message1 + message2 + close1001, nullptr, true, RawWebSocketPeer::OnClose::Echo, "",
          { "open", "message m1", "close, state 3" }, { "Close 03E9" } },
        { "the server's own Close after the one close() sends in the last message's handler",
          Closer::InMessage, message1, closeOnceTheClientHas, false, RawWebSocketPeer::OnClose::Echo, "",
          { "open", "message m1", "close, state 3" }, { "Close 03E8" } },
        { "close() in the close handler of the server's Close", Closer::InClose, close1001, nullptr, false,
          RawWebSocketPeer::OnClose::Echo, "", { "open", "close, state 3" }, { "Close 03E9" } },
        { "the server's Close without a status", Closer::Nobody, serverFrame(0x88, ""), nullptr, false,
          RawWebSocketPeer::OnClose::Echo, "", { "open", "close, state 3" }, { "Close " } },
        { "a server that never answers the Close", Closer::FromAFrame, "", nullptr, false,
          RawWebSocketPeer::OnClose::Ignore, "", { "open", "close, state 3" }, { "Close 03E8" } },
        { "a protocol violation", Closer::Nobody, violation, nullptr, false, RawWebSocketPeer::OnClose::Echo, "",
          { "open", "error", "close, state 3" }, { "Close 03EA" } },
        { "close() in the error handler of a protocol violation", Closer::InError, violation, nullptr, false,
          RawWebSocketPeer::OnClose::Echo, "", { "open", "error", "close, state 3" }, { "Close 03EA" } },
        { "close() in the error handler of a server that hung up", Closer::InError, "", hangUp, false,
          RawWebSocketPeer::OnClose::Echo, "", { "open", "error", "close, state 3" }, {} },
        { "close() in the error handler of a refused connection", Closer::InError, "", nullptr, false,
          RawWebSocketPeer::OnClose::Echo, "ws://127.0.0.1:" + std::to_string(closedPort()) + "/",
          { "error", "close, state 3" }, {} },
        { "a port past 65535", Closer::Nobody, "", nullptr, false, RawWebSocketPeer::OnClose::Echo,
          "ws://127.0.0.1:99999/", { "error", "close, state 3" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        std::unique_ptr<RawWebSocketPeer> peer;
        if (c.url.empty()) {
            RawWebSocketPeer::Script script;
            script.afterAnswer = c.serverSends;
            script.afterOpen = c.thenServer;
            script.onClose = c.serverOnClose;
            peer = std::make_unique<RawWebSocketPeer>(script);
        }
        auto socket = std::make_unique<WebSocket>();
        bool acted = false;
        const auto act = [&] {
            acted = true;
            if (c.closer == Closer::LetGoInMessage)
                socket.reset();
            else
                socket->close();
        };
        delegate.afterEach = [&](const HeardEvent& event) {
            const Closer closer = event.what == "open"      ? Closer::InOpen
                                  : event.what == "message" ? Closer::InMessage
                                  : event.what == "error"   ? Closer::InError
                                                            : Closer::InClose;
            if (!acted && (c.closer == closer || (c.closer == Closer::LetGoInMessage && closer == Closer::InMessage)))
                act();
        };
        ASSERT_TRUE(socket->init(delegate, peer ? peer->url() : c.url));
        if (c.endedBeforeTheHandlers) {
            ASSERT_TRUE(within([&] { return peer->countFrames(0x8) == 1; }));
        }
        const bool ended = framesUntil([&] {
            if (c.closer == Closer::FromAFrame && !acted && delegate.count("open") == 1)
                act();
            return delegate.events.size() >= c.heard.size() && (!peer || peer->clientHungUp());
        });
        EXPECT_TRUE(ended);
        // Nothing after the close, however many frames run.
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(heardByTheGame(delegate.events), c.heard);
        if (socket) {
            EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
            socket->close();
            frame();
            EXPECT_EQ(delegate.events.size(), c.heard.size());
        }
        if (peer) {
            EXPECT_EQ(readByTheServer(*peer), c.serverReads);
        }
        delegate.afterEach = nullptr;
    }
}

TEST_F(WebSocketClosingTest, TheWaitForClosingConnectionsCoversASocketClosedButStillHeld)
{
    // The server answers the client's Close late: the wait returns once the handshake is over,
    // not at once, though the game still holds its socket. So too for a socket the game closes
    // while it is already ending on its own (a frame with a reserved bit, closed with 1002):
    // its handshake is the game's to wait for as well.
    enum class Closer
    {
        OnceOpen,
        InError, // close() in the error handler
        AfterError, // close() from a frame once the error was heard
    };
    const std::string violation = serverFrame(0xC1, "reserved bit");
    const struct
    {
        const char* name;
        std::string serverSends;
        std::chrono::milliseconds echoDelay;
        Closer closer;
        std::vector<std::string> heard;
        std::vector<std::string> serverReads;
    } cases[] = {
        { "an open socket", "", std::chrono::milliseconds(500), Closer::OnceOpen, { "open", "close, state 3" },
          { "Close 03E8" } },
        { "close() in the error handler of a protocol violation", violation, std::chrono::milliseconds(800),
          Closer::InError, { "open", "error", "close, state 3" }, { "Close 03EA" } },
        { "close() after the error of a protocol violation", violation, std::chrono::milliseconds(800),
          Closer::AfterError, { "open", "error", "close, state 3" }, { "Close 03EA" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer peer(RawWebSocketPeer::answeringCloses(c.serverSends, c.echoDelay));
        WebSocket socket;
        bool closed = false;
        delegate.afterEach = [&](const HeardEvent& event) {
            if (c.closer == Closer::InError && event.what == "error") {
                socket.close();
                closed = true;
            }
        };
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(framesUntil([&] { return delegate.count(c.closer == Closer::OnceOpen ? "open" : "error") == 1; }));
        if (!closed)
            socket.close();
        EXPECT_EQ(WebSocket::waitForClosingConnections(std::chrono::seconds(10)), 0);
        EXPECT_NE(peer.closeExchangedAt(), Clock::time_point())
            << "the wait returned before the server had answered the Close";
        EXPECT_TRUE(framesUntil([&] { return delegate.count("close") == 1; }));
        EXPECT_EQ(heardByTheGame(delegate.events), c.heard);
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateClosed);
        EXPECT_EQ(readByTheServer(peer), c.serverReads);
        delegate.afterEach = nullptr;
    }
}

TEST_F(WebSocketClosingTest, TheEndIsLoggedBeforeTheServerSeesTheHangUp)
{
    // The test holds the log's lock while the connection ends: the socket's thread, which
    // logs the end before it hangs up, waits for it; had it hung up first, the server would
    // see the hang-up with the line not yet written. The server looks at the log the moment
    // it sees the hang-up.
    const struct
    {
        const char* name;
        std::string serverSends;
        bool gameCloses;
    } cases[] = {
        { "the game's close()", "", true },
        { "the server's Close", serverFrame(0x88, std::string("\x03\xE8", 2)), false },
        { "the server's Close without a status", serverFrame(0x88, ""), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        WatchedLog log;
        std::atomic<bool> loggedAtTheHangUp{ false };
        RawWebSocketPeer::Script script;
        script.onClose = RawWebSocketPeer::OnClose::Echo;
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        script.afterOpen = [&c, started](int fd, const std::atomic<bool>&) {
            if (started.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                RawWebSocketPeer::sendAll(fd, c.serverSends);
        };
        script.onHangUp = [&] { loggedAtTheHangUp = log.text().find("connection closing..") != std::string::npos; };
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(heard(1));
        flockfile(stdout);
        if (c.gameCloses)
            socket.close();
        go.set_value();
        const bool hungUpWhileHeld = within([&] { return peer.clientHungUp(); }, 500);
        funlockfile(stdout);
        EXPECT_FALSE(hungUpWhileHeld) << "the hang-up came while the end could not be logged";
        ASSERT_TRUE(within([&] { return peer.clientHungUp(); }));
        EXPECT_TRUE(loggedAtTheHangUp);
    }
}

} // namespace
} // namespace fennec_test
