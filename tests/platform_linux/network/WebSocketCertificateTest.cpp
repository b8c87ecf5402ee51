// "wss://" connections against TLS servers on 127.0.0.1 with certificates made by the test:
// the certificate must be valid now and name the host the URL gives, a name or an address.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/network/WebSocket.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestWebSocketServer.h"
#include "support/network/WebSocketClientFixture.h"

using fennec::extension::WebSocket;

namespace fennec_test {
namespace {

using WebSocketCertificateTest = WebSocketClientFixture;

// Opens a secure connection for each row of a table of certificates and checks whether the client
// accepts it. An accepted connection must carry a message to the server and back. A refused one
// must end in an error and a close, with the reason in the log and no message at the server.
TEST_F(WebSocketCertificateTest, TheCertificateMustBeValidAndNameTheHost)
{
    const TestCertificateAuthority& authority = TestCertificateAuthority::shared();
    const long day = 24 * 3600;
    const struct
    {
        const char* name;
        const char* host;
        // The table owns the identity, so the plain pointer handed to the server stays valid for
        // the whole case.
        std::unique_ptr<TlsIdentity> identity;
        const char* refusal; // null: the connection opens
    } cases[] = {
        { "a name it lists", "localhost", authority.issueForLocalHost(), nullptr },
        { "an address it lists", "127.0.0.1", authority.issueForLocalHost(), nullptr },
        { "wrong name", "localhost", authority.issueForHost("elsewhere.example"), "hostname mismatch" },
        { "an address, the certificate for another name", "127.0.0.1", authority.issueForHost("elsewhere.example"),
          "IP address mismatch" },
        { "an address, the certificate for the same machine by name", "127.0.0.1", authority.issue("DNS:localhost"),
          "IP address mismatch" },
        { "an address, the certificate for another address", "127.0.0.1", authority.issue("IP:127.0.0.2"),
          "IP address mismatch" },
        { "expired", "localhost", authority.issue("IP:127.0.0.1,DNS:localhost", -2 * day, -day),
          "certificate has expired" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate is shared by all cases, so events of the previous one must go before
        // counting starts.
        delegate.events.clear();
        TestWebSocketServer server(c.identity.get());
        WebSocket socket;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(socket.init(delegate, "wss://" + std::string(c.host) + ":" + std::to_string(server.port()) + "/"));
        // An accepted connection has one event so far, the open; a refused one has two, the error
        // and the close.
        const bool ended = heard(c.refusal == nullptr ? 1 : 2);
        if (c.refusal == nullptr && ended) {
            socket.send(std::string("hello"));
            // Waits for the echoed "hello", the second event after the open.
            heard(2);
        }
        // Capturing stops before the next assertion, so a failure there can print the log and does
        // not leave the capture running.
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended) << log;
        if (c.refusal == nullptr) {
            EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "open", "message" })) << log;
            EXPECT_EQ(delegate.events.back().payload, "hello");
            continue;
        }
        EXPECT_EQ(delegate.names(), (std::vector<std::string>{ "error", "close" }));
        EXPECT_EQ(server.messageCount(), 0u);
        // The log must give both host and cause, as in "failed: the certificate of localhost is
        // not trusted: certificate has expired".
        EXPECT_NE(log.find(std::string("failed: the certificate of ") + c.host + " is not trusted: " + c.refusal),
                  std::string::npos)
            << log;
    }
}

} // namespace
} // namespace fennec_test
