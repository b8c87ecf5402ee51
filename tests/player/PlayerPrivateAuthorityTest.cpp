// The README's way to trust a private certificate authority, in the real player: a game
// started with SSL_CERT_FILE naming it fetches over HTTPS and checks for an update, even
// where the session exports CURL_CA_BUNDLE for another bundle.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestHttpServer.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::RecordedRequest;
using fennec_test::TestCertificateAuthority;
using fennec_test::TestHttpServer;
using fennec_test::TestResponse;

namespace {

// Checks which bundle of certificate authorities the player's HTTPS transfers use, by running one
// Lua game three times under different environments. The script makes two transfers from a local
// TLS server, an updater's version check and then a plain request, and prints the outcome of each;
// the request's callback ends the game. The server's certificate comes from one of two authorities
// made by the test, so a transfer succeeds just where that authority's bundle is the one in use.
// The verdict is read from the printed lines.
const char kGame[] = R"(
local files = CCFileUtils:sharedFileUtils()
local base = io.open(files:fullPathForFilename("server.txt")):read("*a")
local updater = AssetsManager:new(base .. "/package.zip", base .. "/version", files:getWritablePath() .. "updates")
updater:setConnectionTimeout(5)
print("UPDATE " .. tostring(updater:checkUpdate()))
updater:delete()
CCNetwork:createHTTPRequest(function(event)
    print("NEWS " .. event.name)
    CCDirector:sharedDirector():endToLua()
end, base .. "/news")
CCDirector:sharedDirector():runWithScene(CCScene:create())
)";

TEST(PlayerPrivateAuthorityTest, SslCertFileIsTrustedWhateverCurlCaBundleSays)
{
    const TestCertificateAuthority studio("Fennec Studio CA");
    const TestCertificateAuthority other("Fennec Other CA");
    const std::unique_ptr<fennec_test::TlsIdentity> identity = studio.issueForLocalHost();
    // identity.get() passes a bare pointer; the owning unique_ptr is declared before the server
    // and is therefore destroyed after it.
    TestHttpServer server(
        [](const RecordedRequest& request) {
            TestResponse response;
            response.body = request.target == "/version" ? "2" : "news";
            return response;
        },
        identity.get());
    GameFolder game;
    game.write("scripts/main.lua", kGame);
    // The script reads the whole file and appends paths to it, so it must hold the bare address
    // with no newline.
    game.write("res/server.txt", server.url(""));
    const std::string studioPem = game.scratch() + "/studio-ca.pem";
    const std::string otherPem = game.scratch() + "/other-ca.pem";
    studio.writePemFile(studioPem);
    other.writePemFile(otherPem);
    const std::string said = "Fennec: fennec: HTTP: trusting the certificate authorities in " + studioPem +
                             " (SSL_CERT_FILE), not those in " + otherPem + " (CURL_CA_BUNDLE)\n";

    // Each row names all three variables, so a setting in the session that runs the tests cannot
    // decide the outcome.
    const struct {
        const char* what;
        std::vector<std::string> environment;
        const char* outcome;
        bool saysWhich;
    } rows[] = {
        { "the README's one-liner in a session that exports another bundle",
          { "SSL_CERT_FILE=" + studioPem, "CURL_CA_BUNDLE=" + otherPem, "SSL_CERT_DIR=" },
          "completed",
          true },
        { "CURL_CA_BUNDLE alone", { "SSL_CERT_FILE=", "CURL_CA_BUNDLE=" + studioPem, "SSL_CERT_DIR=" }, "completed",
          false },
        { "the other bundle alone", { "SSL_CERT_FILE=", "CURL_CA_BUNDLE=" + otherPem, "SSL_CERT_DIR=" }, "failed",
          false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The frame count is only a ceiling: the callback prints event.name and ends the game for
        // a failed request as well as for a completed one.
        const PlayerRun run = fennec_test::runPlayer(
            { "--headless", "--fixed-dt", "--frames", "1000000", "--writable", game.writable(), game.path() },
            row.environment);
        ASSERT_EQ(run.status, 0) << run.output;
        const bool trusted = std::string(row.outcome) == "completed";
        EXPECT_TRUE(run.has(std::string("NEWS ") + row.outcome + "\n")) << run.output;
        EXPECT_TRUE(run.has(trusted ? "UPDATE true\n" : "UPDATE false\n")) << run.output;
        // Said once, though two transfers chose.
        const size_t first = run.find(said);
        // Only the first row sets both variables, so only there is a choice to announce.
        EXPECT_EQ(first != std::string::npos, row.saysWhich) << run.output;
        if (first != std::string::npos) {
            EXPECT_EQ(run.find(said, first + 1), std::string::npos) << run.output;
        }
    }
}

} // namespace
