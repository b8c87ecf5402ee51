// The WebSocket client against a libwebsockets server on 127.0.0.1 started by each test:
// URL parsing, the open/message/close/error events one per frame, fragmentation of large
// sends, closing from either side, refused and invalid ports, the incoming size cap and TLS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "extensions/network/WebSocket.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestWebSocketServer.h"

using fennec::extension::WebSocket;

namespace fennec_test {
namespace {

// What the delegate heard, each event with the frame it arrived in.
struct Event
{
    std::string what;
    std::string payload;
    bool binary = false;
    int frame = 0;
};

class RecordingDelegate : public WebSocket::Delegate
{
public:
    std::vector<Event> events;
    int frame = 0;

    void onOpen(WebSocket*) override { events.push_back({ "open", "", false, frame }); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        events.push_back({ "message", std::string(data.bytes, data.len), data.isBinary, frame });
    }
    void onClose(WebSocket*) override { events.push_back({ "close", "", false, frame }); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override
    {
        events.push_back({ "error", std::to_string(code), false, frame });
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Event& event : events)
            result.push_back(event.what);
        return result;
    }
};

class WebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override { fennec::CCDirector::sharedDirector(); }

    void frame()
    {
        ++delegate.frame;
        fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f);
    }

    bool framesUntil(const std::function<bool()>& condition, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    bool heard(size_t count)
    {
        return framesUntil([&] { return delegate.events.size() >= count; });
    }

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

    RecordingDelegate delegate;
};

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
    // game's end): both send Close 1000 and wait for the server's answer.
    for (const bool destroy : { false, true }) {
        SCOPED_TRACE(destroy ? "destroyed while open" : "close()");
        TestWebSocketServer server;
        delegate.events.clear();
        auto socket = open(local(server.port()));
        ::testing::internal::CaptureStdout();
        if (destroy)
            socket.reset();
        else
            socket->close();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(server.lastCloseStatus(), 1000);
        // Logged when the connection ended on the server's Close, not on the context's teardown.
        EXPECT_NE(log.find("connection closing.."), std::string::npos) << log;
        EXPECT_TRUE(framesUntil([&] { return server.openConnections() == 0; }));
    }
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
        ASSERT_TRUE(socket.init(delegate, "wss://localhost:" + std::to_string(server.port()) + "/"));
        ASSERT_TRUE(heard(2));
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
    }
}

} // namespace
} // namespace fennec_test
