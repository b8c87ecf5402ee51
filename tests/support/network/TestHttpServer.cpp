// One thread accepts; one thread per connection reads the request, asks the handler and
// writes the answer, through OpenSSL when the server speaks TLS.
#include "support/network/TestHttpServer.h"

#include "support/ZipFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace fennec_test {

namespace {

// The endless loop tests this before each write, so the last copy may run past it: a 3 MiB body is
// sent 11 times, 33 MiB in all.
const size_t kEndlessCeiling = 32 * 1024 * 1024;

const char* reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// A connection's byte stream, through TLS or not.
class Connection
{
public:
    // Takes over both the descriptor and the TLS session; a null session means plain TCP.
    Connection(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
    ~Connection()
    {
        // The TLS goodbye travels over the descriptor, so the session is shut down and freed
        // before the descriptor is closed.
        if (m_ssl != nullptr) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        close(m_fd);
    }

    long read(char* buffer, size_t size)
    {
        if (m_ssl != nullptr)
            return SSL_read(m_ssl, buffer, static_cast<int>(size));
        return ::recv(m_fd, buffer, size, 0);
    }

    bool write(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // One call may take only part of the bytes, so the loop goes on from what was sent.
            const long n = m_ssl != nullptr
                               ? SSL_write(m_ssl, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                               : ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
    SSL* m_ssl;
};

bool readRequest(Connection& connection, RecordedRequest& request)
{
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    // The whole buffer is searched again after each read, so a blank line split between two reads
    // is still found.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const long n = connection.read(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
    // "/a".
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Each pass starts at the line ending before a header. The blank line was cut from the head,
    // so the last header has no ending, find returns npos and the loop stops after taking it.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        request.headerLines.push_back(head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                        : lineEnd - start));
    }
    // Needs the header lines filled above. Without a Content-Length the value is "", which atol
    // reads as 0, so nothing more is waited for.
    const size_t contentLength = static_cast<size_t>(atol(request.header("Content-Length").c_str()));
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        const long n = connection.read(buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        request.body.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    for (const std::string& line : headerLines) {
        const size_t colon = line.find(':');
        // The colon must stand right at the name's length, so asking for "Content" does not match
        // "Content-Length: 5".
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            return line.substr(start);
        }
    }
    return std::string();
}

TestHttpServer::TestHttpServer(Handler handler, const TlsIdentity* identity)
    : m_handler(std::move(handler))
{
    // OpenSSL writes through plain write(): a client that hung up (one that refused the
    // certificate, or cancelled) would otherwise end the test process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (identity != nullptr) {
        m_tls = SSL_CTX_new(TLS_server_method());
        if (m_tls == nullptr || SSL_CTX_use_certificate(m_tls, identity->certificate()) != 1 ||
            SSL_CTX_use_PrivateKey(m_tls, identity->key()) != 1)
            throw std::runtime_error("test server: TLS set-up failed");
    }
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    // Binding to port 0 let the system choose, so the real port is read back for url() and port().
    socklen_t length = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&TestHttpServer::acceptLoop, this);
}

TestHttpServer::~TestHttpServer()
{
    // The connection threads create their sessions from m_tls, so all of them must have ended
    // before it is freed.
    stop();
    if (m_tls != nullptr)
        SSL_CTX_free(m_tls);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<RecordedRequest> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TestHttpServer::stop()
{
    if (m_stopping.exchange(true))
        return;
    // Once this thread has ended, no worker can be added after the swap below and nobody polls the
    // listener when it is closed.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    close(m_listener);
    // The workers are joined without the lock: one that still has to record its request needs it,
    // and joining while holding it would wait forever.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

// True when the whole time went by, false when the server is stopping, which is noticed within
// about 5 ms.
bool TestHttpServer::waitOrStop(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (m_stopping.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !m_stopping.load();
}

void TestHttpServer::acceptLoop()
{
    while (!m_stopping.load()) {
        pollfd waiting = { m_listener, POLLIN, 0 };
        // The short wait lets the loop look at m_stopping again when nobody connects, so stop() is
        // not held up.
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        // A client that never finishes its request must not hold the server's stop forever.
        timeval timeout = { 5, 0 };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back(&TestHttpServer::serve, this, fd);
    }
}

void TestHttpServer::serve(int fd)
{
    SSL* ssl = nullptr;
    if (m_tls != nullptr) {
        ssl = SSL_new(m_tls);
        SSL_set_fd(ssl, fd);
        // No Connection owns the session and the descriptor yet, so this branch releases both
        // itself.
        if (SSL_accept(ssl) != 1) {
            // The client refused the certificate (the tests that expect it check so).
            SSL_free(ssl);
            ERR_clear_error();
            close(fd);
            return;
        }
    }
    Connection connection(fd, ssl);
    RecordedRequest request;
    if (!readRequest(connection, request))
        return;
    {
        // Recorded before the handler runs, so a test whose client has its answer finds the
        // request in requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    // Called without the lock, from one thread per connection, so a handler must guard state that
    // it shares between requests.
    TestResponse response = m_handler(request);
    if (response.silent) {
        waitOrStop(60 * 1000);
        return;
    }
    const std::string body = response.gzip ? deflateBytes(response.body, 31) : response.body;
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
    // An announced length wins over both other flags. With 100 announced and a 10-byte body the
    // connection closes 90 bytes short.
    if (response.announcedLength >= 0)
        head += "Content-Length: " + std::to_string(response.announcedLength) + "\r\n";
    else if (!response.unannouncedLength && !response.endless)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Connection: close\r\n";
    if (response.gzip)
        head += "Content-Encoding: gzip\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    if (response.endless) {
        if (!connection.write(head))
            return;
        size_t sent = 0;
        while (!m_stopping.load() && !body.empty() && sent < kEndlessCeiling && connection.write(body))
            sent += body.size();
        ERR_clear_error();
        return;
    }
    // An empty body has no first byte to send ahead, so it takes the plain path below, without a
    // delay.
    if (response.bodyDelayMilliseconds > 0 && !body.empty()) {
        if (!connection.write(head + body.substr(0, 1)) || !waitOrStop(response.bodyDelayMilliseconds))
            return;
        connection.write(body.substr(1));
        return;
    }
    connection.write(head + body);
    ERR_clear_error();
}

} // namespace fennec_test
