// What a WebSocket URL names and what reaches the server from it: the host, port and path it
// parses to, the URLs refused before anything is sent (ports that are not 1 to 65535 in
// digits, credentials, other schemes, lines smuggled into the request), and the request's
// Host and Origin against a server that checks the Origin as the stock servers do by
// default, plain and over TLS, on the schemes' own ports and on others.
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestWebSocketServer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;

namespace fennec_test {
namespace {

using WebSocketUrlTest = WebSocketClientFixture;

// How many times the text is in the log.
size_t linesWith(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++n;
    return n;
}

// The text with every "{p}" replaced by the port and every "{a}" by the address.
std::string filledIn(std::string text, int port, const std::string& address = "127.0.0.1")
{
    for (const auto& slot : { std::make_pair(std::string("{p}"), std::to_string(port)),
                              std::make_pair(std::string("{a}"), address) }) {
        for (size_t at = text.find(slot.first); at != std::string::npos; at = text.find(slot.first, at))
            text.replace(at, slot.first.size(), slot.second);
    }
    return text;
}

TEST_F(WebSocketUrlTest, ParsesItsUrlAndLogsItWithoutTheQueryOrTheFragment)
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
        { "ws://h:008080/chat", "h", 8080, "/chat" },
        { "wss://h:8443/a/b", "h", 8443, "/a/b" },
        { "wss://h/chat", "h", 443, "/chat" },
        { "wss://h", "h", 443, "/" },
        { "wss://h:80", "h", 80, "/" },
        { "ws://h/a:b", "h", 80, "/a:b" },
        { "WS://h:8080/chat", "h", 8080, "/chat" },
        { "wSs://h/chat", "h", 443, "/chat" },
        { "ws://h/game#lobby", "h", 80, "/game" },
        { "ws://h#lobby", "h", 80, "/" },
        { "ws://h:8080#lobby", "h", 8080, "/" },
        { "ws://[::1]:8080/chat", "::1", 8080, "/chat" },
        { "ws://[::1]/chat", "::1", 80, "/chat" },
        { "wss://[2001:db8::1]", "2001:db8::1", 443, "/" },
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
                           ", _path: " + c.path + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(socket.getProtocols(), std::vector<std::string>{ "default-protocol" });
    }

    WebSocket withToken;
    ::testing::internal::CaptureStdout();
    withToken.init(delegate, "ws://h:1/feed?token=secret#top");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(withToken.getPath(), "/feed?token=secret");
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST_F(WebSocketUrlTest, AUrlThatCanNotBeUsedIsRefusedBeforeAnythingIsSent)
{
    // Each URL names a server that would answer: the game hears an error that says why, then
    // the close; the log has one line; the server gets nothing at all.
    const struct
    {
        const char* url; // "{p}" stands for the server's port
        const char* reason;
    } cases[] = {
        { "ws://127.0.0.1:{p}abc/", "the port \"{p}abc\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:+{p}/", "the port \"+{p}\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:/", "the port \"\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:0/", "the port \"0\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:65536/", "the port \"65536\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:99999999999/", "the port \"99999999999\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:{p}\r\nX-Injected: 1/", "the port \"{p}\\r\\nX-Injected: 1\" is not a number from 1 to 65535" },
        { "ws://player:secret@127.0.0.1:{p}/", "the URL holds a user name or password, which is never sent" },
        { "ws://secret@127.0.0.1:{p}/", "the URL holds a user name or password, which is never sent" },
        { "http://127.0.0.1:{p}/", "the scheme \"http\" is not ws or wss" },
        { "ws://[127.0.0.1:{p}/", "the host \"[127.0.0.1:{p}\" is not [address] or [address]:port" },
        // After the bracket comes a colon and the port, or nothing: other text there is never
        // passed over for the scheme's own port.
        { "ws://[::1]x/", "the host \"[::1]x\" is not [address] or [address]:port" },
        { "ws://[::1]{p}/", "the host \"[::1]{p}\" is not [address] or [address]:port" },
        { "ws://[::1]:/", "the port \"\" is not a number from 1 to 65535" },
        { "ws://[::1]:{p}x/", "the port \"{p}x\" is not a number from 1 to 65535" },
        { "ws://127.0.0.1:{p}/chat\r\nX-Injected: 1", "the path holds spaces or control characters" },
    };
    RawWebSocketPeer peer(RawWebSocketPeer::Script{});
    for (const auto& c : cases) {
        const std::string url = filledIn(c.url, peer.port());
        const std::string reason = filledIn(c.reason, peer.port());
        SCOPED_TRACE(url);
        delegate.events.clear();
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, url));
        const bool ended = heard(2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << log;
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_EQ(delegate.events[0].reason, reason);
        EXPECT_EQ(delegate.events[1].state, WebSocket::kStateClosed);
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateClosed);
        EXPECT_EQ(linesWith(log, "WebSocket: "), 1u) << log;
        EXPECT_EQ(linesWith(log, " failed: " + reason + "\n"), 1u) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    }
    EXPECT_EQ(peer.request(), "") << "a refused URL reached the server";
}

// A loopback address of this run's own (all of 127.0.0.0/8 is loopback), so that two runs at
// once never want the same default port on the same address.
std::string ownLoopbackAddress()
{
    std::random_device random;
    return "127.81." + std::to_string(random() % 254 + 1) + "." + std::to_string(random() % 254 + 1);
}

TEST_F(WebSocketUrlTest, HostAndOriginNameTheServerAsTheStockServersCheckThem)
{
    // The test server refuses an Origin that does not name its Host as scheme://host[:port],
    // as the stock servers do by default: every row opens. The schemes' own ports need a
    // server on 80 or 443, which only root may have; a row that can not have one is skipped.
    const std::string address = ownLoopbackAddress();
    const std::unique_ptr<TlsIdentity> identity = TestCertificateAuthority::shared().issue("IP:" + address);
    const struct
    {
        const char* url; // "{a}" stands for the address, "{p}" for the port
        bool secure;
        int port; // 0: one the system picks
        const char* path;
        const char* host;
        const char* origin;
    } cases[] = {
        { "ws://{a}:{p}/chat", false, 0, "/chat", "{a}:{p}", "http://{a}:{p}" },
        { "WS://{a}:{p}/game#lobby", false, 0, "/game", "{a}:{p}", "http://{a}:{p}" },
        { "wss://{a}:{p}/chat", true, 0, "/chat", "{a}:{p}", "https://{a}:{p}" },
        { "wSS://{a}:{p}/game#lobby", true, 0, "/game", "{a}:{p}", "https://{a}:{p}" },
        { "ws://{a}/", false, 80, "/", "{a}", "http://{a}" },
        { "ws://{a}:443/", false, 443, "/", "{a}:443", "http://{a}:443" },
        { "wss://{a}/", true, 443, "/", "{a}", "https://{a}" },
        { "wss://{a}:80/", true, 80, "/", "{a}:80", "https://{a}:80" },
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::unique_ptr<TestWebSocketServer> server;
        try {
            server = std::make_unique<TestWebSocketServer>(c.secure ? identity.get() : nullptr, address, c.port);
        } catch (const std::runtime_error& error) {
            skipped += std::string("\n") + c.url + ": " + error.what();
            continue;
        }
        delegate.events.clear();
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, filledIn(c.url, server->port(), address)));
        ASSERT_TRUE(heard(1));
        EXPECT_EQ(delegate.names(), std::vector<std::string>{ "open" }) << delegate.events[0].reason;
        EXPECT_EQ(server->paths(), std::vector<std::string>{ c.path });
        EXPECT_EQ(server->hosts(), std::vector<std::string>{ filledIn(c.host, server->port(), address) });
        EXPECT_EQ(server->origins(), std::vector<std::string>{ filledIn(c.origin, server->port(), address) });
        EXPECT_EQ(server->refusedOrigins(), 0);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "no server could listen on the schemes' own ports (only root may):" << skipped;
}

} // namespace
} // namespace fennec_test
