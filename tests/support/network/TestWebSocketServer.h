// A WebSocket server on 127.0.0.1 for the client's tests, plain or over TLS, on a port the
// system picks, serviced by a thread of its own. It records every frame it receives and
// answers each complete message: "close" closes the connection, "two" sends two texts
// back, "zeros" sends a binary 61 00 62 then the text "ab\0cd", "big:N" sends N binary
// bytes in one message; anything else is echoed as it came. Like the stock servers' default
// origin check, it refuses an opening request whose Origin is there but does not name, as
// scheme://host[:port], the host and port of its Host header.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_TESTWEBSOCKETSERVER_H
#define FENNEC_TESTS_SUPPORT_NETWORK_TESTWEBSOCKETSERVER_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/network/TestCertificates.h"

struct lws;
struct lws_context;

namespace fennec_test {

struct ReceivedFrame
{
    size_t length = 0;
    bool binary = false;
    bool continuation = false;
    bool final = false;
};

class TestWebSocketServer
{
public:
    // Plain ws when identity is null; otherwise TLS with that certificate. On the address and
    // port given (0: one the system picks); throws when it can not listen there.
    explicit TestWebSocketServer(const TlsIdentity* identity = nullptr, const std::string& address = "127.0.0.1",
                                 int port = 0);
    ~TestWebSocketServer();

    int port() const { return m_port; }

    std::vector<ReceivedFrame> frames() const;
    // How many whole messages arrived: cheap to ask often.
    size_t messageCount() const;
    std::vector<std::string> requestedProtocols() const;
    std::vector<std::string> paths() const;
    // The Host and Origin headers of each opening request ("" for one without), those
    // refused included.
    std::vector<std::string> hosts() const;
    std::vector<std::string> origins() const;
    // Opening requests refused for their origin.
    int refusedOrigins() const;
    // Connections still open on the server's side.
    int openConnections() const;
    // The status of the last close the client sent, 0 when none arrived.
    int lastCloseStatus() const;

    struct Session
    {
        std::vector<unsigned char> message;
        bool messageBinary = false;
        size_t frameBytes = 0;
        bool frameFirst = true;
        std::vector<std::pair<bool, std::string>> replies; // binary flag, payload
        bool closing = false;
    };

    int onEvent(lws* wsi, int reason, void* in, size_t len);

private:
    void answer(lws* wsi, Session& session);

    lws_context* m_context = nullptr;
    int m_port = 0;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<ReceivedFrame> m_frames;
    size_t m_messages = 0;
    std::vector<std::string> m_protocols;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_hosts;
    std::vector<std::string> m_origins;
    int m_refusedOrigins = 0;
    std::map<lws*, Session> m_sessions;
    int m_lastCloseStatus = 0;
    std::string m_certificatePem;
    std::string m_keyPem;
};

} // namespace fennec_test

#endif
