// The preloaded modules: what package.preload holds when the state opens, that each module
// opens alone on its first require, and that the libraries linked in work for real (JSON,
// zlib, lfs on a temporary folder, LuaSocket's HTTP client against a local server).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"

namespace {

// Runs Lua scripts in the fixture's state and expects an empty string back; the comparisons
// themselves happen inside the scripts, through check. The first tests inspect package.preload and
// package.loaded, and the later ones put the opened modules to work on real data. For HTTP, a
// blocking client on the test's thread talks to a OneShotHttpServer thread, which hands over the
// request text only after it has been joined.
class LuaPreloadTest : public fennec_test::LuaEngineFixture
{
protected:
    // The helpers go in front as source text, so they share one chunk with the test's code and
    // shift the line numbers in Lua errors.
    std::string run(const std::string& code) { return runLua(std::string(fennec_test::kLuaCheckHelpers) + code); }
};

TEST_F(LuaPreloadTest, NothingIsOpenBeforeTheFirstRequire)
{
    // debug.getinfo inspects a preload entry without calling it, so the check itself opens
    // nothing. A missing entry makes getinfo raise an error, which fails the test as well.
    EXPECT_EQ(run(R"lua(
        check("pb", pb, nil)
        check("string.pack", string.pack, nil)
        local native = {"cjson", "zlib", "lpack", "socket.core", "mime.core", "lfs", "lsqlite3", "pb"}
        local chunks = {"ltn12", "mime", "socket.ftp", "socket.headers", "socket.http", "socket.mbox",
                        "socket.smtp", "socket.tp", "socket.url", "socket"}
        for _, name in ipairs(native) do
            check(name .. " loaded", package.loaded[name], nil)
            check(name .. " opener", debug.getinfo(package.preload[name], "S").what, "C")
        end
        for _, name in ipairs(chunks) do
            check(name .. " loaded", package.loaded[name], nil)
            check(name .. " chunk", debug.getinfo(package.preload[name], "S").what ~= "C", true)
        end
    )lua"), "");
}

TEST_F(LuaPreloadTest, LpackAndPbOpenOnRequire)
{
    // require returns true when an opener returns nothing and leaves package.loaded unset; lpack's
    // functions are found in the string table instead. pb must still be nil after that, and
    // becomes a global only through its own require.
    EXPECT_EQ(run(R"lua(
        check("lpack result", require("lpack"), true)
        check("pack", type(string.pack), "function")
        check("unpack", type(string.unpack), "function")
        check("pb untouched", pb, nil)
        local module = require("pb")
        check("pb global", pb, module)
        check("pb function", type(pb.varint_encoder), "function")
    )lua"), "");
}

// Requiring one module opens no other, unless its own code requires it.
TEST_F(LuaPreloadTest, EachModuleOpensAlone)
{
    // The rows share one state, so before is taken afresh for each row and the order matters:
    // mime.core and ltn12 are already loaded when mime's turn comes. A module outside allowed
    // looks up as nil, which differs from true and is reported with both names.
    EXPECT_EQ(run(R"lua(
        local rows = {
            {"cjson", {}}, {"zlib", {}}, {"lpack", {}}, {"socket.core", {}}, {"mime.core", {}},
            {"lfs", {}}, {"lsqlite3", {}}, {"pb", {}}, {"ltn12", {}}, {"mime", {"mime.core", "ltn12"}},
            {"socket", {"socket.core"}},
        }
        for _, row in ipairs(rows) do
            local before = {}
            for name in pairs(package.loaded) do before[name] = true end
            local module = require(row[1])
            check(row[1] .. " value", module ~= nil, true)
            local allowed = {[row[1]] = true}
            for _, name in ipairs(row[2]) do allowed[name] = true end
            for name in pairs(package.loaded) do
                if not before[name] then check(row[1] .. " opened " .. name, allowed[name], true) end
            end
        end
    )lua"), "");
}

TEST_F(LuaPreloadTest, CjsonIsTheSafeVariant)
{
    // Bad input must come back as nil plus a message, not as a raised error. In the round trip
    // scores[3] is 2 and joins as "fennec2", so array order and the integer's text form both
    // survive. An instance from cjson.new must behave the same way.
    EXPECT_EQ(run(R"lua(
        local cjson = require("cjson")
        local value, message = cjson.decode("{")
        check("decode value", value, nil)
        check("decode message", type(message), "string")
        local encoded, problem = cjson.encode({f = function() end})
        check("encode value", encoded, nil)
        check("encode message", type(problem), "string")
        local back = cjson.decode(cjson.encode({name = "fennec", scores = {3, 1, 2}}))
        check("round trip", back.name .. back.scores[3], "fennec2")
        check("new instance", cjson.new().decode("["), nil)
    )lua"), "");
}

TEST_F(LuaPreloadTest, ZlibRoundTrip)
{
    // The data is 16 * 200 + 3 = 3203 bytes, so the compressed form must stay under 800.75. The
    // tail starts with a zero byte, which would expose code that stops at a string terminator.
    // "finish" completes the stream; without it the inflater could not report eof.
    EXPECT_EQ(run(R"lua(
        local zlib = require("zlib")
        local data = string.rep("fennec runs lua ", 200) .. "\0\1\2"
        local compressed = zlib.deflate()(data, "finish")
        check("smaller", #compressed < #data / 4, true)
        local inflated, eof = zlib.inflate()(compressed)
        check("inflated", inflated, data)
        check("eof", eof, true)
    )lua"), "");
}

TEST_F(LuaPreloadTest, LfsListsATemporaryDirectory)
{
    const std::string folder = game.path() + "listing";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // Lua asks for the size.
    std::ofstream(folder + "/a.txt") << "a";
    std::ofstream(folder + "/b.png") << "bb";
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    // lfs.dir gives no fixed order and includes "." and "..", hence the sort and the two extra
    // names.
    EXPECT_EQ(run("local folder = '" + folder + "'\n" + R"lua(
        local lfs = require("lfs")
        local names = {}
        for name in lfs.dir(folder) do names[#names + 1] = name end
        table.sort(names)
        check("names", table.concat(names, ","), ".,..,a.txt,b.png,sub")
        check("size", lfs.attributes(folder .. "/b.png", "size"), 2)
        check("mode", lfs.attributes(folder .. "/sub", "mode"), "directory")
    )lua"), "");
}

// Answers one HTTP request on 127.0.0.1 and remembers its request line.
class OneShotHttpServer
{
public:
    OneShotHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port was left at 0, so the system picks a free one and getsockname reads it back.
        // Listening starts before the thread does, so a client may connect as soon as the
        // constructor returns. On failure the port stays 0 and no thread runs.
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~OneShotHttpServer()
    {
        // The thread uses the listener and the members, so it must end before they go; destroying
        // a joinable std::thread would also terminate the program. It is not joinable if setup
        // failed or takeRequest has already joined it.
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }

    int port() const { return m_port; }
    // The request as received, once the server is done with it.
    std::string takeRequest()
    {
        // m_request has no lock; the join is what makes reading it here free of a race.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    void serve()
    {
        pollfd waiting = {m_listener, POLLIN, 0};
        // Without the ten-second limit, a client that never connects would leave the join waiting
        // forever.
        if (poll(&waiting, 1, 10000) != 1)
            return;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[1024];
        // TCP may deliver the request in pieces, so the search covers everything received so far
        // and finds a blank line split between two reads. A GET without a body ends there.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            pollfd reading = {client, POLLIN, 0};
            if (poll(&reading, 1, 10000) != 1)
                break;
            const ssize_t received = recv(client, buffer, sizeof(buffer), 0);
            if (received <= 0)
                break;
            m_request.append(buffer, static_cast<size_t>(received));
        }
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 14\r\nConnection: close\r\n\r\nhello, fennec!";
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would kill the test program.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

TEST_F(LuaPreloadTest, SocketHttpFetchesFromALocalServer)
{
    OneShotHttpServer server;
    ASSERT_NE(server.port(), 0);
    // LuaSocket lower-cases header names, hence "content-type" for the Content-Type the server
    // sends.
    EXPECT_EQ(run("local url = 'http://127.0.0.1:" + std::to_string(server.port()) + "/scores?top=3'\n" + R"lua(
        local http = require("socket.http")
        http.TIMEOUT = 10
        local body, code, headers = http.request(url)
        check("body", body, "hello, fennec!")
        check("code", code, 200)
        check("header", headers["content-type"], "text/plain")
    )lua"), "");
    const std::string request = server.takeRequest();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /scores?top=3 HTTP/1.1");
}

} // namespace
