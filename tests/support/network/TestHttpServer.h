// A small HTTP/1.1 server on 127.0.0.1 for network tests, plain or over TLS, started and
// stopped by the test. Each connection carries one request, answered by the test's handler
// (the answer may be gzip-compressed, sent slowly, or never sent), and every request is
// recorded for the test to look at.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_TESTHTTPSERVER_H
#define FENNEC_TESTS_SUPPORT_NETWORK_TESTHTTPSERVER_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/network/TestCertificates.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace fennec_test {

struct RecordedRequest
{
    std::string method;
    std::string target;
    // Header lines as sent, without their line endings.
    std::vector<std::string> headerLines;
    std::string body;

    // The value of the first header of that name (case-insensitive), "" when absent.
    std::string header(const std::string& name) const;
};

struct TestResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent with Content-Encoding: gzip.
    bool gzip = false;
    // The headers and the first byte of the body go out at once; the rest only after this
    // long (or when the server stops).
    int bodyDelayMilliseconds = 0;
    // The request is read, then nothing is ever answered.
    bool silent = false;
    // No Content-Length: the body ends when the connection closes.
    bool unannouncedLength = false;
    // Content-Length says this many bytes, whatever the body holds (a body cut short).
    long long announcedLength = -1;
    // No Content-Length, and the body (the given bytes, over and over) goes on until the
    // client hangs up or the server stops; a client that never stops is cut off after 32 MiB
    // rather than let fill the disk.
    bool endless = false;
};

class TestHttpServer
{
public:
    typedef std::function<TestResponse(const RecordedRequest&)> Handler;

    // Plain HTTP; with an identity, HTTPS with that certificate.
    explicit TestHttpServer(Handler handler, const TlsIdentity* identity = nullptr);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path (or https).
    std::string url(const std::string& path) const;
    std::vector<RecordedRequest> requests() const;
    // Connections accepted so far (also those whose TLS handshake failed).
    int connectionCount() const { return m_connections.load(); }

    // Stops accepting, ends slow and silent answers and waits for every connection thread.
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    bool waitOrStop(int milliseconds);

    Handler m_handler;
    SSL_CTX* m_tls = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{ false };
    std::atomic<int> m_connections{ 0 };
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<RecordedRequest> m_requests;
};

} // namespace fennec_test

#endif
