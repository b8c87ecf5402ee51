// The WebSocket class from Lua, through the real binding, against servers on 127.0.0.1:
// handlers per kind, byte-exact binary and text sends and receives (zero bytes included),
// error names and reasons, protocol names that are not tokens, close() from the handlers,
// argument checks and collection of sockets no script keeps, which never waits for their
// servers.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "external/extra/network/NetworkLuaFixture.h"
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestWebSocketServer.h"

namespace fennec_test {
namespace {

// Every handler appends to `heard`: texts with their zero bytes shown as <0>, binary
// messages as "binary:<hex>:<length>", the close with the ready state its handler reads;
// an error's reason goes to `why`. A handler whose kind is in `closeIn` then closes the
// socket; one in `letGoIn` drops the script's only reference to it and collects it.
const char kHandlers[] = R"(
heard = {}
closeIn = {}
letGoIn = {}
function hex(s) return (s:gsub('.', function(c) return string.format('%02X', c:byte()) end)) end
function listen(socket)
  -- The handlers, which the socket keeps, must not keep it in turn: it could never be collected.
  local held = setmetatable({ socket }, { __mode = 'v' })
  local function after(kind)
    if closeIn[kind] then held[1]:close() end
    if letGoIn[kind] then ws = nil collectgarbage() collectgarbage() end
  end
  socket:registerScriptHandler(function(e) heard[#heard + 1] = 'open' after('open') end, kWebSocketScriptHandlerOpen)
  socket:registerScriptHandler(function(m, n)
    if n then heard[#heard + 1] = 'binary:' .. hex(m) .. ':' .. n
    else heard[#heard + 1] = 'text:' .. m:gsub('%z', '<0>') end
    after('message')
  end, kWebSocketScriptHandlerMessage)
  socket:registerScriptHandler(function(e) heard[#heard + 1] = 'close@' .. held[1]:getReadyState() after('close') end,
                               kWebSocketScriptHandlerClose)
  socket:registerScriptHandler(function(e, reason) heard[#heard + 1] = 'error:' .. e why = reason after('error') end,
                               kWebSocketScriptHandlerError)
  return socket
end
)";

class LuaWebSocketTest : public NetworkLuaFixture
{
protected:
    void SetUp() override
    {
        NetworkLuaFixture::SetUp();
        ASSERT_EQ(runLua(kHandlers), "");
    }

    void TearDown() override
    {
        engine->executeString("ws = nil collectgarbage() collectgarbage()");
        NetworkLuaFixture::TearDown();
    }

    std::string heard() { return eval("table.concat(heard, ',')"); }

    std::string url(const TestWebSocketServer& server) { return "ws://127.0.0.1:" + std::to_string(server.port()) + "/"; }

    void openSocket(const std::string& creation)
    {
        ASSERT_EQ(runLua("ws = listen(" + creation + ")"), "");
        ASSERT_TRUE(framesUntil("#heard >= 1"));
        ASSERT_EQ(heard(), "open");
    }

    // Servers that stay up until the fixture itself is gone, after the engine.
    std::vector<std::unique_ptr<RawWebSocketPeer>> peers;
};

TEST_F(LuaWebSocketTest, ConstantsAndArgumentChecks)
{
    EXPECT_EQ(eval("table.concat({kStateConnecting, kStateOpen, kStateClosing, kStateClosed, "
                   "kWebSocketScriptHandlerOpen, kWebSocketScriptHandlerMessage, "
                   "kWebSocketScriptHandlerClose, kWebSocketScriptHandlerError}, ',')"),
              "0,1,2,3,0,1,2,3");
    ASSERT_EQ(runLua("ws = WebSocket:create('ws://127.0.0.1:0/')"), "");
    struct Case
    {
        const char* call;
        const char* error;
    } cases[] = {
        { "WebSocket:create({})", "error in function 'create'." },
        { "WebSocket:create('ws://a', 1)", "error in function 'create'." },
        { "WebSocket:createByAProtocol('ws://a')", "error in function 'createByAProtocol'." },
        { "WebSocket:createByProtocolArray('ws://a', {})", "error in function 'createByProtocolArray'." },
        { "ws:getReadyState(1)", "error in function 'getReadyState'." },
        { "ws:sendTextMsg(ws)", "error in function 'sendStrMsg'." },
        { "ws:sendBinaryStringMsg({})", "error in function 'sendBinaryStringMsg'." },
        { "ws:sendBinaryMsg('ab', 2)", "error in function 'sendBinaryMsg'." },
        { "ws:close(1)", "error in function 'close'." },
        { "ws:registerScriptHandler(1, 0)", "error in function 'registerScriptHandler'." },
        { "ws:unregisterScriptHandler('x')", "error in function 'unregisterScriptHandler'." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_NE(runLua(c.call).find(c.error), std::string::npos) << runLua(c.call);
    }
    // A length above the table is refused before anything is allocated.
    EXPECT_NE(runLua("ws:sendBinaryMsg({1, 2}, 1e12)").find("sendBinaryMsg"), std::string::npos);
    EXPECT_NE(runLua("ws:registerScriptHandler(function() end, 7)"), "");
}

TEST_F(LuaWebSocketTest, SendsAndReceivesBytesExactly)
{
    TestWebSocketServer server;
    openSocket("WebSocket:create('" + url(server) + "')");
    EXPECT_EQ(eval("ws:getReadyState()"), "1");
    ASSERT_EQ(runLua("ws:sendBinaryMsg({256, 65, -1}, 3)\n"
                     "ws:sendBinaryStringMsg('x\\0y')\n"
                     "ws:sendTextMsg('hello')\n"
                     "ws:sendTextMsg('zeros')"),
              "");
    ASSERT_TRUE(framesUntil("#heard >= 6"));
    EXPECT_EQ(heard(), "open,binary:0041FF:3,binary:780079:3,text:hello,binary:610062:3,text:ab<0>cd");

    // A text keeps its zero bytes on the way out as well: seven bytes on the wire, echoed whole.
    ASSERT_EQ(runLua("heard = {} ws:sendTextMsg('abc\\0def')"), "");
    ASSERT_TRUE(framesUntil("#heard >= 1"));
    EXPECT_EQ(heard(), "text:abc<0>def");
    const std::vector<ReceivedFrame> frames = server.frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().length, 7u);
    EXPECT_FALSE(frames.back().binary);
}

TEST_F(LuaWebSocketTest, EmptySendsSendNothingAndASecondHandlerReplacesTheFirst)
{
    TestWebSocketServer server;
    openSocket("WebSocket:createByAProtocol('" + url(server) + "', 'chat')");
    EXPECT_EQ(server.requestedProtocols(), std::vector<std::string>{ "chat" });
    ASSERT_EQ(runLua("ws:sendTextMsg('') ws:sendBinaryStringMsg('') ws:sendBinaryMsg({1}, 0)\n"
                     "ws:registerScriptHandler(function(m) heard[#heard + 1] = 'second:' .. m end,"
                     " kWebSocketScriptHandlerMessage)\n"
                     "ws:sendTextMsg('x')"),
              "");
    ASSERT_TRUE(framesUntil("#heard >= 2"));
    EXPECT_EQ(heard(), "open,second:x");
    EXPECT_EQ(server.frames().size(), 1u);
    ASSERT_EQ(runLua("ws:close()"), "");
    EXPECT_EQ(heard(), "open,second:x,close@3");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
}

TEST_F(LuaWebSocketTest, ProtocolArrayAndFailures)
{
    TestWebSocketServer server;
    openSocket("WebSocket:createByProtocolArray('" + url(server) +
               "', CCArray:createWithObject(CCString:create('score')))");
    EXPECT_EQ(server.requestedProtocols(), std::vector<std::string>{ "score" });
    ASSERT_EQ(runLua("ws:close() heard = {} ws = listen(WebSocket:create('ws://127.0.0.1:70000/'))"), "");
    ASSERT_TRUE(framesUntil("#heard >= 2"));
    EXPECT_EQ(heard(), "error:connection,close@3");
    EXPECT_EQ(eval("why"), "the port \"70000\" is not a number from 1 to 65535");
    EXPECT_EQ(eval("ws:getReadyState()"), "3");
}

TEST_F(LuaWebSocketTest, AProtocolNameThatWouldAddAHeaderLineIsRefused)
{
    // The script gets its socket; it hears an error naming the name, then the close, and the
    // server gets nothing.
    RawWebSocketPeer peer(RawWebSocketPeer::Script{});
    ASSERT_EQ(runLua("ws = listen(WebSocket:createByAProtocol('" + peer.url() + "', 'chat\\r\\nX-Injected: yes'))"),
              "");
    ASSERT_TRUE(framesUntil("#heard >= 2"));
    EXPECT_EQ(heard(), "error:connection,close@3");
    EXPECT_EQ(eval("why"), "the protocol name \"chat\\r\\nX-Injected: yes\" is not an HTTP token");
    peer.stop();
    EXPECT_EQ(peer.request(), "");
}

TEST_F(LuaWebSocketTest, AHandlerThatClosesItsSocketHearsTheCloseOnceAndNothingAfter)
{
    // The usual clean-up, a close() in the error handler or in the handler of the server's last
    // message, whatever the connection has reached by then; and a handler that lets its socket
    // go while messages wait.
    const std::string lastMessageAndClose =
        RawWebSocketPeer::serverFrame(0x81, "last") + RawWebSocketPeer::serverFrame(0x88, std::string("\x03\xE8", 2));
    const struct
    {
        const char* name;
        const char* handlers; // Lua that sets closeIn or letGoIn
        std::string serverSends;
        bool endedFirst; // the connection has ended before any handler runs
        const char* url; // the server's when null
        const char* heard;
    } cases[] = {
        { "close() in the error handler of a refused connection", "closeIn.error = true", "", false,
          "ws://127.0.0.1:99999/", "error:connection,close@3" },
        { "close() in the handler of the last message, the server's Close in the same packet",
          "closeIn.message = true", lastMessageAndClose, true, nullptr, "open,text:last,close@3" },
        { "close() in the open handler, messages waiting", "closeIn.open = true",
          RawWebSocketPeer::serverFrame(0x81, "m1"), false, nullptr, "open,close@3" },
        { "the socket let go in a message handler, messages waiting", "letGoIn.message = true",
          RawWebSocketPeer::serverFrame(0x81, "m1") + RawWebSocketPeer::serverFrame(0x81, "m2"), false, nullptr,
          "open,text:m1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawWebSocketPeer peer(RawWebSocketPeer::answeringCloses(c.serverSends));
        const std::string url = c.url ? c.url : peer.url();
        ASSERT_EQ(runLua(std::string("heard = {} closeIn = {} letGoIn = {} ") + c.handlers), "");
        ASSERT_EQ(runLua("ws = WebSocket:create('" + url + "')"), "");
        if (c.endedFirst) {
            for (int i = 0; i < 500 && peer.countFrames(0x8) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(peer.countFrames(0x8), 1);
        }
        ASSERT_EQ(runLua("listen(ws)"), "");
        const std::string expected = c.heard;
        const size_t events = std::count(expected.begin(), expected.end(), ',') + 1;
        EXPECT_TRUE(framesUntil("#heard >= " + std::to_string(events)));
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_EQ(heard(), expected);
        EXPECT_EQ(eval("ws and ws:getReadyState() or 'let go'"), c.handlers[0] == 'l' ? "let go" : "3");
        if (c.url == nullptr) {
            for (int i = 0; i < 500 && !peer.clientHungUp(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(peer.countFrames(0x8), 1);
        }
        ASSERT_EQ(runLua("ws = nil collectgarbage()"), "");
    }
}

TEST_F(LuaWebSocketTest, SocketsNoScriptKeepsAreClosedAtCollectionWithoutWaiting)
{
    // Servers that never answer a Close: the collection hands the closing handshakes to the
    // sockets' threads and returns; they go on after the engine is torn down (the servers
    // outlive it), and touch nothing of it.
    std::string creation = "sockets = {}\n";
    for (int i = 0; i < 3; ++i) {
        RawWebSocketPeer::Script script;
        script.onClose = RawWebSocketPeer::OnClose::Ignore;
        peers.push_back(std::make_unique<RawWebSocketPeer>(script));
        creation += "sockets[#sockets + 1] = listen(WebSocket:create('" + peers.back()->url() + "'))\n";
    }
    ASSERT_EQ(runLua(creation), "");
    ASSERT_TRUE(framesUntil("#heard == 3"));
    // A handshake ends only at its time-out, 3 s on, the socket's thread logging the end as
    // it hangs up: none has by the time the collection returns.
    ::testing::internal::CaptureStdout();
    engine->executeString("sockets = nil collectgarbage() collectgarbage()");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("connection closing.."), std::string::npos) << log;
    for (const auto& peer : peers) {
        for (int i = 0; i < 500 && peer->closeStatus() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(peer->closeStatus(), 1000);
    }
    EXPECT_TRUE(framesUntil("true"));
    EXPECT_EQ(heard(), "open,open,open") << "a collected socket tells its handlers nothing";
}

} // namespace
} // namespace fennec_test
