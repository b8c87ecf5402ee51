// A WebSocket server on 127.0.0.1 for the client's tests, plain or over TLS, on a port the
// system picks, serviced by a thread of its own. It records every frame it receives and
// answers each complete message: "close" closes the connection, "two" sends two texts
// back, "zeros" sends a binary 61 00 62 then the text "ab\0cd", "big:N" sends N binary
// bytes in one message; anything else is echoed as it came.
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
    // Plain ws when identity is null; otherwise TLS with that certificate.
    explicit TestWebSocketServer(const TlsIdentity* identity = nullptr);
    ~TestWebSocketServer();

    int port() const { return m_port; }

    std::vector<ReceivedFrame> frames() const;
    // How many whole messages arrived: cheap to ask often.
    size_t messageCount() const;
    std::vector<std::string> requestedProtocols() const;
    std::vector<std::string> paths() const;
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
    std::map<lws*, Session> m_sessions;
    int m_lastCloseStatus = 0;
    std::string m_certificatePem;
    std::string m_keyPem;
};

} // namespace fennec_test

#endif
