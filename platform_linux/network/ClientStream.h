// A client's byte stream to a host: a TCP connection made without blocking (once the name
// is looked up), with TLS on top for a secure connection, the server's certificate checked
// against the trusted authorities and its name against the host. Used by one thread.
#ifndef PLATFORM_LINUX_NETWORK_CLIENTSTREAM_H
#define PLATFORM_LINUX_NETWORK_CLIENTSTREAM_H

#include <cstddef>
#include <memory>
#include <string>

struct addrinfo;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace fennec {
namespace platform {

class ClientStream
{
public:
    enum Status
    {
        kDone,
        kWouldBlock, // try again once the socket is ready for `wants`
        kEnded,      // the peer closed the stream
        kFailed,     // the reason says why
    };

    struct Result
    {
        Status status = kDone;
        size_t bytes = 0;
        short wants = 0; // poll() events to wait for after kWouldBlock
    };

    // Looks the host up (blocking) and makes the first attempt to connect; null with the
    // reason when the name is unknown or TLS can not be set up. Blocks SIGPIPE on the calling
    // thread, which must be the one that uses the stream: a peer that hung up must not end
    // the process through a write.
    static std::unique_ptr<ClientStream> open(const std::string& host, int port, bool secure, std::string* reason);
    ~ClientStream();

    ClientStream(const ClientStream&) = delete;
    ClientStream& operator=(const ClientStream&) = delete;

    // The socket, for poll(); -1 between two addresses of the host.
    int fd() const { return m_fd; }
    // Goes on connecting (each address of the host in turn, then the TLS handshake): kDone
    // once data can flow.
    Result connect(std::string* reason);
    Result read(unsigned char* buffer, size_t size, std::string* reason);
    Result write(const unsigned char* bytes, size_t size, std::string* reason);
    // Bytes the TLS layer already holds decrypted: readable without waiting for the socket.
    bool hasBufferedInput() const;
    // Tells the peer nothing more will be written (a TCP half-close); reading goes on.
    void shutdownWrite();

private:
    enum Phase
    {
        kConnecting,
        kHandshaking,
        kReady,
    };

    ClientStream(const std::string& host, int port, addrinfo* addresses);
    bool startTls(std::string* reason);
    Result tlsResult(int returned, const char* doing, std::string* reason);
    void closeSocket();

    std::string m_host;
    int m_port;
    addrinfo* m_addresses;
    addrinfo* m_next;
    int m_fd = -1;
    bool m_connectPending = false;
    std::string m_lastFailure;
    Phase m_phase = kConnecting;
    SSL_CTX* m_tlsContext = nullptr;
    SSL* m_tls = nullptr;
};

} // namespace platform
} // namespace fennec

#endif
