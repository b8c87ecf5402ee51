// The WebSocket client against servers on 127.0.0.1 started by each test, a libwebsockets
// one and a raw one that writes hostile bytes itself: URL parsing, the open/message/close/
// error events one per frame, fragmentation of large sends, the closing handshake from either
// side, refused and invalid ports, refused handshakes, protocol violations, the incoming size
// cap, the bound on messages waiting for the game and TLS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestWebSocketServer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;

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

// Only the header of a frame that announces a 64-bit length.
std::string longFrameHeader(unsigned char first, uint64_t length)
{
    std::string header(1, static_cast<char>(first));
    header += '\x7F';
    for (int shift = 56; shift >= 0; shift -= 8)
        header += static_cast<char>((length >> shift) & 0xFF);
    return header;
}

// A port nothing listens on: bound, never listened, then closed.
int refusedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(WebSocketTest, ParsesItsUrlAndLogsItWithoutTheQuery)
{
    struct Case
    {
        const char* url;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        { "ws://h:8080/chat", "h", 8080, "/chat" },
        { "ws://h/chat", "h", 80, "/chat" },
        { "ws://h", "h", 80, "/" },
        { "ws://h:9000", "h", 9000, "/" },
        { "wss://h:8443/a/b", "h", 8443, "/a/b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        socket.init(delegate, c.url);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(socket.getHost(), c.host);
        EXPECT_EQ(socket.getPort(), c.port);
        EXPECT_EQ(socket.getPath(), c.path);
        EXPECT_NE(log.find(std::string("[WebSocket::init] _host: ") + c.host + ", _port: " + std::to_string(c.port) +
                           ", _path: " + c.path),
                  std::string::npos)
            << log;
        EXPECT_EQ(socket.getProtocols(), std::vector<std::string>{ "default-protocol" });
    }

    WebSocket withToken;
    ::testing::internal::CaptureStdout();
    withToken.init(delegate, "ws://h:1/feed?token=secret");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(withToken.getPath(), "/feed?token=secret");
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST_F(WebSocketTest, EchoesTextAndFragmentsLargeBinarySendsInOrder)
{
    TestWebSocketServer server;
    auto socket = std::make_unique<WebSocket>();
    ASSERT_TRUE(socket->init(delegate, local(server.port(), "/chat")));
    socket->send(std::string("early")); // not open yet: dropped
    frame();
    EXPECT_TRUE(delegate.events.empty()) << "open arrives in a later frame";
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
    ASSERT_EQ(frames.size(), 5u) << "the early send must not have gone out";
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

TEST_F(WebSocketTest, DeliversOneMessagePerFrame)
{
    TestWebSocketServer server;
    auto socket = open(local(server.port()));
    socket->send(std::string("two"));
    // Both answers are in before the next frame runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(heard(3));
    EXPECT_EQ(delegate.events[1].payload, "one");
    EXPECT_EQ(delegate.events[2].payload, "two");
    EXPECT_NE(delegate.events[1].frame, delegate.events[2].frame);
}

TEST_F(WebSocketTest, CloseReportsOnceAtOnceAndDropsWhatIsQueued)
{
    TestWebSocketServer server;
    auto socket = open(local(server.port()));
    socket->send(std::string("two"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    socket->close();
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
    EXPECT_EQ(socket->getReadyState(), WebSocket::kStateClosed);
    socket->close();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));
    EXPECT_TRUE(framesUntil([&] { return server.openConnections() == 0; }));
}

TEST_F(WebSocketTest, ClosingFromThisSideCompletesTheHandshakeWith1000)
{
    // A socket closed by the script, and one still open when its owner goes (as at the
    // game's end): both send Close 1000 and end on the server's answer. close() returns at
    // once and the handshake finishes on the socket's thread; the destruction waits for it.
    for (const bool destroy : { false, true }) {
        SCOPED_TRACE(destroy ? "destroyed while open" : "close()");
        TestWebSocketServer server;
        delegate.events.clear();
        auto socket = open(local(server.port()));
        ::testing::internal::CaptureStdout();
        if (destroy) {
            socket.reset();
            EXPECT_EQ(server.lastCloseStatus(), 1000);
        } else {
            socket->close();
            EXPECT_TRUE(framesUntil([&] { return server.lastCloseStatus() == 1000; }));
            socket.reset();
        }
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Logged when the connection ended on the server's Close.
        EXPECT_NE(log.find("connection closing.."), std::string::npos) << log;
        EXPECT_TRUE(framesUntil([&] { return server.openConnections() == 0; }));
    }
}

TEST_F(WebSocketTest, ClosingHandshakeSendsExactlyOneClose)
{
    // A close begun here ends on the server's answering Close, which is not answered again;
    // a close the server begins is answered once, with the server's status.
    const struct
    {
        const char* name;
        std::string serverClose; // sent by the server once the connection is open
        int status;
        std::vector<std::string> events;
    } cases[] = {
        { "close()", "", 1000, { "open", "close" } },
        { "server's Close", serverFrame(0x88, std::string("\x03\xE9", 2)), 1001, { "open", "close" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        script.afterAnswer = c.serverClose;
        script.onClose = RawWebSocketPeer::OnClose::Echo;
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(heard(1));
        if (c.serverClose.empty())
            socket.close();
        ASSERT_TRUE(framesUntil([&] { return peer.clientHungUp(); }));
        EXPECT_TRUE(heard(c.events.size()));
        EXPECT_EQ(delegate.names(), c.events);
        EXPECT_EQ(peer.countFrames(0x8), 1);
        EXPECT_EQ(peer.closeStatus(), c.status);
    }
}

TEST_F(WebSocketTest, CloseAndDestructionAreBoundedWhenTheServerNeverAnswers)
{
    RawWebSocketPeer::Script script;
    script.onClose = RawWebSocketPeer::OnClose::Ignore;
    RawWebSocketPeer peer(script);
    auto socket = open(peer.url());

    // close() does not wait for the server: the frame loop goes on.
    const auto start = std::chrono::steady_clock::now();
    socket->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "close" }));

    // The socket's thread gives the server its close time-out, then drops the connection, so
    // the destruction's wait for it ends.
    std::atomic<bool> destroyed{ false };
    std::thread destroyer([&] {
        socket.reset();
        destroyed = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!destroyed && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(destroyed) << "the destruction still waits for a server that never answers the Close";
    if (!destroyed)
        peer.stop(); // hangs up, which ends the stuck connection and lets the test end
    destroyer.join();
    EXPECT_EQ(peer.closeStatus(), 1000);
    EXPECT_TRUE(framesUntil([&] { return peer.clientHungUp(); }));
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
        EXPECT_NE(log.find("WebSocket: the connection to 127.0.0.1:" + std::to_string(peer.port()) +
                           " failed: " + c.reason),
                  std::string::npos)
            << log;
    }
}

TEST_F(WebSocketTest, AUrlThatWouldAddLinesToTheRequestIsRefused)
{
    RawWebSocketPeer peer(RawWebSocketPeer::Script{});
    WebSocket socket;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(socket.init(delegate, peer.url() + "chat\r\nX-Injected: 1"));
    const bool ended = heard(2);
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
    EXPECT_NE(log.find("failed: the path holds spaces or control characters"), std::string::npos) << log;
    EXPECT_EQ(peer.request(), "") << "nothing may reach the server";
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

TEST_F(WebSocketTest, ReceivedMessagesWaitingForTheGameAreBounded)
{
    // More messages than may wait, then a ping: the socket stops reading once the bound is
    // reached, so the ping is only read, and answered, after the game has taken enough.
    const size_t sent = WebSocket::kMaxQueuedMessages + 100;
    RawWebSocketPeer::Script script;
    for (size_t i = 0; i < sent; ++i)
        script.afterAnswer += serverFrame(0x81, std::to_string(i));
    script.afterAnswer += serverFrame(0x89, "ping");
    RawWebSocketPeer peer(script);
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    size_t takenAtPong = 0;
    bool ponged = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delegate.events.size() < sent + 1 && std::chrono::steady_clock::now() < limit) {
        frame();
        if (ponged)
            continue;
        ponged = peer.countFrames(0xA) > 0;
        takenAtPong = delegate.events.size() - 1;
        // Until the pong, frames leave the server time to see one come early.
        if (!ponged)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(delegate.events.size(), sent + 1);
    for (size_t i = 0; i < sent; ++i)
        ASSERT_EQ(delegate.events[i + 1].payload, std::to_string(i));
    EXPECT_TRUE(framesUntil([&] { return peer.countFrames(0xA) > 0; }));
    EXPECT_GE(ponged ? takenAtPong : sent, sent - WebSocket::kMaxQueuedMessages);
    EXPECT_EQ(peer.frames().back().payload, "ping");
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

TEST_F(WebSocketTest, FailedConnectionsReportAnErrorThenClose)
{
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(refusedPort()) + "/",
        "ws://127.0.0.1:0/",
        "ws://127.0.0.1:70000/",
        "ws://127.0.0.1:/",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        delegate.events.clear();
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, url));
        ASSERT_TRUE(heard(2));
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_EQ(delegate.events[0].payload, "1");
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateClosing);
    }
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
