// The WebSocket client's side of the wire against a raw server on 127.0.0.1 that writes the
// bytes each test gives it and records what the client sends: frames the client must refuse
// (with their close status), text checked as UTF-8 however it is cut into frames, the client's
// own frames (masking keys and length forms), the opening request and the bound on the
// answer's head, and how many received messages may wait for the game.
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "platform_linux/network/WebSocketTransport.h"
#include "support/SpeedComparison.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;

namespace fennec_test {
namespace {

const auto serverFrame = RawWebSocketPeer::serverFrame;

bool waitFor(const std::function<bool()>& condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class WebSocketProtocolTest : public WebSocketClientFixture
{
protected:
    // The server sends a whole message, then the bytes: the game hears the message, then an
    // error and the close; the server gets one Close, with the status; the log names what the
    // server did.
    void expectRefused(const std::string& bytes, int status, const std::string& violation)
    {
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        script.afterAnswer = serverFrame(0x81, "before") + bytes;
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        const bool ended = heard(4);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << log;
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "message", "error", "close" }));
        EXPECT_EQ(delegate.events[1].payload, "before");
        EXPECT_EQ(peer.countFrames(0x8), 1);
        EXPECT_EQ(peer.closeStatus(), status);
        const std::string line = "WebSocket: 127.0.0.1:" + std::to_string(peer.port()) + " sent " + violation +
                                 "; closing with status " + std::to_string(status);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
};

TEST_F(WebSocketProtocolTest, FramesThatBreakTheProtocolCloseWithTheirStatus)
{
    const struct
    {
        const char* name;
        std::string bytes;
        int status;
        const char* violation;
    } cases[] = {
        { "RSV2 set", serverFrame(0xA1, "hi"), 1002, "a frame with reserved bits set (0x20)" },
        { "RSV3 set", serverFrame(0x91, "hi"), 1002, "a frame with reserved bits set (0x10)" },
        { "RSV3 on a continuation", serverFrame(0x01, "h") + serverFrame(0x90, "i"), 1002,
          "a frame with reserved bits set (0x10)" },
        { "126-byte ping", serverFrame(0x89, std::string(126, 'p')), 1002,
          "a ping frame of 126 bytes (control frames carry at most 125)" },
        { "126-byte pong", serverFrame(0x8A, std::string(126, 'p')), 1002,
          "a pong frame of 126 bytes (control frames carry at most 125)" },
        { "126-byte Close", serverFrame(0x88, std::string("\x03\xE8", 2) + std::string(124, 'r')), 1002,
          "a Close frame of 126 bytes (control frames carry at most 125)" },
        { "Close with status 1004", serverFrame(0x88, std::string("\x03\xEC", 2)), 1002,
          "a Close frame with the status 1004, which may not be sent" },
        { "Close with status 1006", serverFrame(0x88, std::string("\x03\xEE", 2)), 1002,
          "a Close frame with the status 1006, which may not be sent" },
        { "Close with status 1015", serverFrame(0x88, std::string("\x03\xF7", 2)), 1002,
          "a Close frame with the status 1015, which may not be sent" },
        { "Close with status 2999", serverFrame(0x88, std::string("\x0B\xB7", 2)), 1002,
          "a Close frame with the status 2999, which may not be sent" },
        { "Close with status 5000", serverFrame(0x88, std::string("\x13\x88", 2)), 1002,
          "a Close frame with the status 5000, which may not be sent" },
        { "Close reason ending inside a character", serverFrame(0x88, std::string("\x03\xE8ok\xE2\x82", 6)), 1007,
          "a Close reason that is not UTF-8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.bytes, c.status, c.violation);
    }
}

// The text as one message cut into frames every way the table asks for: whole, in two at
// each byte, and one frame per byte.
std::vector<std::string> cutIntoFrames(const std::string& text)
{
    std::vector<std::string> ways{ serverFrame(0x81, text) };
    for (size_t cut = 1; cut < text.size(); ++cut)
        ways.push_back(serverFrame(0x01, text.substr(0, cut)) + serverFrame(0x80, text.substr(cut)));
    if (text.size() > 2) {
        std::string perByte = serverFrame(0x01, text.substr(0, 1));
        for (size_t i = 1; i < text.size(); ++i)
            perByte += serverFrame(i + 1 == text.size() ? 0x80 : 0x00, text.substr(i, 1));
        ways.push_back(perByte);
    }
    return ways;
}

TEST_F(WebSocketProtocolTest, TextIsCheckedAsUtf8WholeAndSplitAtEveryByte)
{
    const struct
    {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        { "two bytes, U+00E9", "\xC3\xA9", true },
        { "lowest three-byte, U+0800", "\xE0\xA0\x80", true },
        { "U+20AC", "\xE2\x82\xAC", true },
        { "last below the surrogates, U+D7FF", "\xED\x9F\xBF", true },
        { "lowest four-byte, U+10000", "\xF0\x90\x80\x80", true },
        { "highest, U+10FFFF", "\xF4\x8F\xBF\xBF", true },
        { "mixed with ASCII", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true },
        { "overlong E0 form of '/'", "\xE0\x80\xAF", false },
        { "overlong E0 form of U+07FF", "\xE0\x9F\xBF", false },
        { "overlong two-byte form", "\xC0\xAF", false },
        { "overlong four-byte form of U+FFFF", "\xF0\x8F\xBF\xBF", false },
        { "past U+10FFFF", "\xF4\x90\x80\x80", false },
        { "lead byte F5", "\xF5\x80\x80\x80", false },
        { "surrogate U+D800", "\xED\xA0\x80", false },
        { "lone continuation byte", "a\x80", false },
        { "ending inside a character", "a\xE2\x82", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> ways = cutIntoFrames(c.text);
        if (!c.valid) {
            for (size_t way = 0; way < ways.size(); ++way) {
                SCOPED_TRACE("cut " + std::to_string(way));
                expectRefused(ways[way], 1007, "a text message that is not UTF-8");
            }
            continue;
        }
        // Every way on one connection: each is a whole message the game gets intact.
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        for (const std::string& way : ways)
            script.afterAnswer += way;
        RawWebSocketPeer peer(script);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(heard(1 + ways.size()));
        ASSERT_EQ(delegate.events.size(), 1 + ways.size());
        for (size_t way = 0; way < ways.size(); ++way) {
            SCOPED_TRACE("cut " + std::to_string(way));
            EXPECT_EQ(delegate.events[1 + way].what, "message");
            EXPECT_EQ(delegate.events[1 + way].payload, c.text);
            EXPECT_FALSE(delegate.events[1 + way].binary);
        }
        EXPECT_EQ(peer.countFrames(0x8), 0);
    }
}

TEST_F(WebSocketProtocolTest, ClientFramesAreMaskedWithFreshKeysAndTheShortestLengthForm)
{
    // The server's 125-byte ping (the most a control frame may carry) is answered first.
    RawWebSocketPeer peer(RawWebSocketPeer::answeringCloses(serverFrame(0x89, std::string(125, 'p'))));
    WebSocket socket;
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    ASSERT_TRUE(heard(1));
    ASSERT_EQ(delegate.names(), std::vector<std::string>{ "open" });
    ASSERT_TRUE(waitFor([&] { return peer.countFrames(0xA) == 1; }, 10));

    std::string binary(4097, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 13);
    for (const size_t length : { 0, 1, 125, 126, 127, 4096 })
        socket.send(std::string(length, 't'));
    socket.send(reinterpret_cast<const unsigned char*>(binary.data()), static_cast<unsigned int>(binary.size()));
    ASSERT_TRUE(waitFor([&] { return peer.frames().size() == 9; }, 10));
    socket.close();
    ASSERT_TRUE(waitFor([&] { return peer.clientHungUp(); }, 10));

    // The first byte, then the length: 7 bits up to 125, else 126 and 16 bits.
    const struct
    {
        std::string lengthHeader;
        std::string payload;
    } expected[] = {
        { "\x8A\xFD", std::string(125, 'p') },
        { std::string("\x81\x80", 2), "" },
        { "\x81\x81", "t" },
        { "\x81\xFD", std::string(125, 't') },
        { std::string("\x81\xFE\x00\x7E", 4), std::string(126, 't') },
        { std::string("\x81\xFE\x00\x7F", 4), std::string(127, 't') },
        { std::string("\x81\xFE\x10\x00", 4), std::string(4096, 't') },
        { std::string("\x02\xFE\x10\x00", 4), binary.substr(0, 4096) },
        { "\x80\x81", binary.substr(4096) },
        { "\x88\x82", "\x03\xE8" },
    };
    const std::vector<RawWebSocketPeer::Frame> frames = peer.frames();
    ASSERT_EQ(frames.size(), sizeof(expected) / sizeof(expected[0]));
    std::set<std::string> keys;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const std::string& header = frames[i].header;
        ASSERT_EQ(header.size(), expected[i].lengthHeader.size() + 4);
        EXPECT_EQ(header.substr(0, header.size() - 4), expected[i].lengthHeader);
        EXPECT_EQ(frames[i].payload, expected[i].payload);
        const std::string key = header.substr(header.size() - 4);
        EXPECT_NE(key, std::string(4, '\0'));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), frames.size()) << "a masking key came twice";
}

TEST_F(WebSocketProtocolTest, NoSpaceOrControlCharacterReachesTheRequestLine)
{
    // "GET /a b HTTP/1.1" would let the URL choose the request's version and what follows:
    // the game hears an error and the close, the server nothing at all.
    RawWebSocketPeer peer(RawWebSocketPeer::Script{});
    for (const char* path : { "/a b", "/a\tb", "/a\x7F" }) {
        SCOPED_TRACE(path);
        delegate.events.clear();
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, "ws://127.0.0.1:" + std::to_string(peer.port()) + path));
        const bool ended = heard(2);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << log;
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_NE(log.find("failed: the path holds spaces or control characters"), std::string::npos) << log;
        EXPECT_EQ(peer.request(), "");
    }
}

TEST_F(WebSocketProtocolTest, OnlyProtocolNamesThatAreHttpTokensAreSent)
{
    // A name goes into the request's Sec-WebSocket-Protocol line as it is: one that is not a
    // token could end the line and add lines of its own, or the list. It is refused with one
    // line naming it; the game hears an error and the close, the server nothing at all.
    const struct
    {
        const char* name;
        std::vector<std::string> protocols;
        const char* refused; // the name as the log shows it; null: the names are sent
    } cases[] = {
        { "header injection", { "chat\r\nX-Injected: yes" }, "chat\\r\\nX-Injected: yes" },
        { "a bare line feed", { "chat\nX-Injected: yes" }, "chat\\nX-Injected: yes" },
        { "empty", { "" }, "" },
        { "a space", { "two words" }, "two words" },
        { "a comma, which would split the list", { "a,b" }, "a,b" },
        { "a separator", { "chat;v=2" }, "chat;v=2" },
        { "a zero byte", { std::string("chat\0x", 6) }, "chat\\x00x" },
        { "DEL", { "chat\x7F" }, "chat\\x7F" },
        { "a byte past ASCII", { "caf\xC3\xA9" }, "caf\xC3\xA9" },
        { "the second of two", { "chat", "(v2)" }, "(v2)" },
        { "tokens", { "chat", "v2.json+x", "!#$%&'*^_`|~-" }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer peer(RawWebSocketPeer::Script{});
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, peer.url(), &c.protocols));
        const bool ended = heard(c.refused ? 2 : 1);
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << log;
        if (c.refused == nullptr) {
            EXPECT_EQ(delegate.names(), std::vector<std::string>{ "open" });
            EXPECT_NE(peer.request().find("\r\nSec-WebSocket-Protocol: chat, v2.json+x, !#$%&'*^_`|~-\r\n"),
                      std::string::npos)
                << peer.request();
            continue;
        }
        const std::string reason = std::string("the protocol name \"") + c.refused + "\" is not an HTTP token";
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_EQ(delegate.events[0].reason, reason);
        EXPECT_EQ(log.find("WebSocket: "), log.rfind("WebSocket: ")) << "more than one line:\n" << log;
        EXPECT_NE(log.find("WebSocket: the connection to 127.0.0.1:" + std::to_string(peer.port()) + " failed: " +
                           reason + "\n"),
                  std::string::npos)
            << log;
        peer.stop();
        EXPECT_EQ(peer.request(), "") << "a refused name reached the server";
    }
}

TEST_F(WebSocketProtocolTest, TheAnswersHeadIsBoundedAt16KiB)
{
    // A long head that ends in time opens the connection.
    RawWebSocketPeer::Script longHead;
    longHead.answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: {accept}\r\n";
    for (int i = 0; i < 15; ++i)
        longHead.answer += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
    longHead.answer += "\r\n";
    {
        RawWebSocketPeer peer(longHead);
        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        ASSERT_TRUE(heard(1));
        EXPECT_EQ(delegate.names(), std::vector<std::string>{ "open" });
    }

    // A head that never ends is refused once it passes the bound, long before the opening
    // handshake's 20 s: within half of them, time enough for a busy machine.
    delegate.events.clear();
    RawWebSocketPeer::Script endless;
    endless.endlessAnswer = true;
    RawWebSocketPeer peer(endless);
    WebSocket socket;
    ::testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(socket.init(delegate, peer.url()));
    const bool ended = heard(2, 15);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended) << log;
    EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
    EXPECT_NE(log.find("failed: the answer to the opening handshake is longer than 16384 bytes"), std::string::npos)
        << log;
    EXPECT_LT(millisecondsIn(elapsed), millisecondsIn(fennec::platform::WebSocketTransport::kOpenTimeout) / 2);
    EXPECT_TRUE(waitFor([&] { return peer.clientHungUp(); }, 10));
}

TEST_F(WebSocketProtocolTest, ExactlyTheBoundOf65536MessagesOr64MiBWaitsForTheGame)
{
    // The game takes nothing while the server sends messages that fill a bound exactly, then a
    // ping: the client keeps reading and answers it, keeps the connection, and the game then
    // hears every message in order. (One message more ends the connection with 1008: the
    // client's own tests show that side.)
    const size_t sixteenMiB = 16u * 1024u * 1024u;
    const struct
    {
        const char* name;
        std::vector<size_t> sizes; // of the messages, in order
    } cases[] = {
        { "65,536 messages", std::vector<size_t>(65536, 1) },
        { "64 MiB", { sixteenMiB, sixteenMiB, sixteenMiB, sixteenMiB - 1, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.events.clear();
        RawWebSocketPeer::Script script;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            script.afterAnswer += serverFrame(0x82, std::string(c.sizes[i], static_cast<char>('a' + i % 26)));
        script.afterAnswer += serverFrame(0x89, "at");
        RawWebSocketPeer peer(script);
        const auto ponged = [&peer](const std::string& payload) {
            for (const RawWebSocketPeer::Frame& frame : peer.frames()) {
                if (frame.opcode == 0xA && frame.payload == payload)
                    return true;
            }
            return false;
        };

        WebSocket socket;
        ASSERT_TRUE(socket.init(delegate, peer.url()));
        // The waits only give up: 64 MiB take some 10 s to come through on a busy machine.
        ASSERT_TRUE(waitFor([&] { return ponged("at"); }, 60));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(peer.closeStatus(), 0);
        EXPECT_TRUE(delegate.events.empty());

        ASSERT_TRUE(heard(1 + c.sizes.size(), 60));
        ASSERT_EQ(delegate.events.size(), 1 + c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            ASSERT_EQ(delegate.events[1 + i].what, "message") << i;
            ASSERT_EQ(delegate.events[1 + i].payload.size(), c.sizes[i]) << i;
            ASSERT_EQ(delegate.events[1 + i].payload[0], static_cast<char>('a' + i % 26)) << i;
        }
        EXPECT_EQ(socket.getReadyState(), WebSocket::kStateOpen);
    }
}

} // namespace
} // namespace fennec_test
