/*
 * Carries bytes to and from a host over a non-blocking socket, plain or through TLS, and reports
 * each step as a result the caller can poll on. Opening looks the host up and prepares the TLS
 * objects; connect is then called repeatedly until it answers kDone, and only after that may data
 * be read or written. The phase, the current socket and the position in the address list persist
 * between calls, so each connect resumes where the last one stopped. TLS outcomes are turned into
 * the same statuses that plain socket calls give.
 */
#include "platform_linux/network/ClientStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform_linux/network/TestTrustHook.h"
#include "platform_linux/network/TlsLibrary.h"

namespace fennec {
namespace platform {

namespace {

bool isAddressLiteral(const std::string& host)
{
    // Sixteen bytes, enough for either family; only the parse's success matters, the bytes are
    // dropped.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string systemError(int code)
{
    char buffer[128];
    // This form of strerror_r may return a static string and leave the buffer untouched, so its
    // return value is what counts.
    return strerror_r(code, buffer, sizeof(buffer));
}

// The oldest entry of the thread's TLS error queue, which is then emptied.
std::string tlsErrorText()
{
    const TlsLibrary& tls = tlsLibrary();
    const unsigned long code = tls.ERR_get_error();
    tls.ERR_clear_error();
    if (code == 0)
        return "no reason given";
    char buffer[256];
    tls.ERR_error_string_n(code, buffer, sizeof(buffer));
    return buffer;
}

} // namespace

// No socket exists yet on return: fd() is -1 until the first connect call creates one.
std::unique_ptr<ClientStream> ClientStream::open(const std::string& host, int port, bool secure, std::string* reason)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Plain writes pass MSG_NOSIGNAL, but the TLS library writes to the socket itself, so there
    // only this mask holds the signal back.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the lookup would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const int found = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (found != 0) {
        *reason = "can not find the host " + host + ": " + gai_strerror(found);
        return nullptr;
    }
    // The stream owns the address list from here, so the early return below frees it through the
    // destructor.
    std::unique_ptr<ClientStream> stream(new ClientStream(host, port, addresses));
    if (secure && !stream->startTls(reason))
        return nullptr;
    return stream;
}

ClientStream::ClientStream(const std::string& host, int port, addrinfo* addresses)
    : m_host(host), m_port(port), m_addresses(addresses), m_next(addresses)
{
}

ClientStream::~ClientStream()
{
    // Freeing the TLS connection does not close a descriptor given by SSL_set_fd, so the socket is
    // closed separately.
    if (m_tls != nullptr)
        tlsLibrary().SSL_free(m_tls);
    if (m_tlsContext != nullptr)
        tlsLibrary().SSL_CTX_free(m_tlsContext);
    closeSocket();
    freeaddrinfo(m_addresses);
}

void ClientStream::closeSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The value -1 also tells connect to open a socket for the next address.
    m_fd = -1;
}

bool ClientStream::startTls(std::string* reason)
{
    if (!tlsLibraryLoaded()) {
        *reason = "TLS is not available: libssl could not be loaded";
        return false;
    }
    const TlsLibrary& tls = tlsLibrary();
    m_tlsContext = tls.SSL_CTX_new(tls.TLS_client_method());
    if (m_tlsContext == nullptr) {
        *reason = "no TLS context: " + tlsErrorText();
        return false;
    }
    // A client's default is to finish the handshake despite a bad certificate; this makes it fail
    // instead.
    tls.SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, nullptr);
    // The system's authorities, or those that SSL_CERT_FILE and SSL_CERT_DIR name instead.
    tls.SSL_CTX_set_default_verify_paths(m_tlsContext);
    addTestTrustedAuthorities(tls.SSL_CTX_get_cert_store(m_tlsContext));
    // A server that ends with a plain close of its socket ends the stream as one that says
    // goodbye first does: the WebSocket closing handshake has already said all there is.
    tls.SSL_CTX_set_options(m_tlsContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
    tls.SSL_CTX_ctrl(m_tlsContext, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // A write the socket took only part of is taken up again from a buffer that may have moved.
    tls.SSL_CTX_ctrl(m_tlsContext, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER,
                     nullptr);
    m_tls = tls.SSL_new(m_tlsContext);
    if (m_tls == nullptr) {
        *reason = "no TLS connection: " + tlsErrorText();
        return false;
    }
    bool named = false;
    // A certificate lists IP addresses apart from host names, and the server name extension
    // carries names only, so a literal takes its own check.
    if (isAddressLiteral(m_host)) {
        named = tls.X509_VERIFY_PARAM_set1_ip_asc(tls.SSL_get0_param(m_tls), m_host.c_str()) == 1;
    } else {
        // Tells a server that holds several certificates which one to present; the next line sets
        // the name checked against it.
        tls.SSL_ctrl(m_tls, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(m_host.c_str()));
        named = tls.SSL_set1_host(m_tls, m_host.c_str()) == 1;
    }
    if (!named) {
        *reason = "the host name " + m_host + " can not be checked against a certificate";
        return false;
    }
    return true;
}

// With two addresses, the first refusing: one call starts it and answers kWouldBlock with POLLOUT;
// the next finds the refusal, closes that socket and starts the second address within the same
// loop. Once TLS handshaking begins, a failure is final and no further address is tried.
ClientStream::Result ClientStream::connect(std::string* reason)
{
    Result result;
    while (m_phase == kConnecting) {
        if (m_fd < 0) {
            // Each failed address overwrites the reason, so the caller hears about the last one.
            if (m_next == nullptr) {
                *reason = m_lastFailure.empty() ? "no address of " + m_host + " to connect to" : m_lastFailure;
                result.status = kFailed;
                return result;
            }
            const addrinfo* address = m_next;
            m_next = m_next->ai_next;
            m_fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
            if (m_fd < 0) {
                m_lastFailure = "no socket for " + m_host + ": " + systemError(errno);
                continue;
            }
            const int on = 1;
            setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            m_connectPending = ::connect(m_fd, address->ai_addr, address->ai_addrlen) != 0;
            // EINPROGRESS is the normal answer of a non-blocking connect; other errors move on to
            // the next address.
            if (m_connectPending && errno != EINPROGRESS) {
                m_lastFailure = "can not connect to " + m_host + ":" + std::to_string(m_port) + ": " + systemError(errno);
                closeSocket();
                continue;
            }
        }
        if (m_connectPending) {
            pollfd ready = { m_fd, POLLOUT, 0 };
            // A timeout of 0 only asks; the waiting is left to the caller.
            if (poll(&ready, 1, 0) == 0) {
                result.status = kWouldBlock;
                result.wants = POLLOUT;
                return result;
            }
            int error = 0;
            socklen_t length = sizeof(error);
            // A socket becomes writable when connecting fails as well as when it succeeds;
            // SO_ERROR tells which.
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                m_lastFailure = "can not connect to " + m_host + ":" + std::to_string(m_port) + ": " + systemError(error);
                closeSocket();
                continue;
            }
            m_connectPending = false;
        }
        if (m_tls != nullptr) {
            tlsLibrary().SSL_set_fd(m_tls, m_fd);
            m_phase = kHandshaking;
        } else {
            m_phase = kReady;
        }
    }
    if (m_phase == kHandshaking) {
        const TlsLibrary& tls = tlsLibrary();
        // SSL_get_error consults the thread's error queue, so a leftover entry could make this
        // call look failed.
        tls.ERR_clear_error();
        const int done = tls.SSL_connect(m_tls);
        if (done == 1) {
            m_phase = kReady;
            return result;
        }
        result = tlsResult(done, "the TLS handshake", reason);
        if (result.status == kWouldBlock)
            return result;
        // A rejected certificate gives a clearer reason than the handshake's general error, so it
        // replaces that text.
        const long verified = tls.SSL_get_verify_result(m_tls);
        if (verified != X509_V_OK)
            *reason = "the certificate of " + m_host + " is not trusted: " + tls.X509_verify_cert_error_string(verified);
        result.status = kFailed;
    }
    return result;
}

// Must directly follow the failed TLS call, before errno or the error queue changes. The wanted
// event may oppose the operation: a write can need POLLIN, so callers poll for `wants`.
ClientStream::Result ClientStream::tlsResult(int returned, const char* doing, std::string* reason)
{
    Result result;
    const int error = tlsLibrary().SSL_get_error(m_tls, returned);
    switch (error) {
    case SSL_ERROR_WANT_READ:
        result.status = kWouldBlock;
        result.wants = POLLIN;
        break;
    case SSL_ERROR_WANT_WRITE:
        result.status = kWouldBlock;
        result.wants = POLLOUT;
        break;
    case SSL_ERROR_ZERO_RETURN:
        result.status = kEnded;
        break;
    case SSL_ERROR_SYSCALL: {
        // Kept before building the text can change errno; 0 means the system gave no cause, and
        // the TLS queue is asked.
        const int code = errno;
        result.status = kFailed;
        *reason = std::string(doing) + " with " + m_host + " failed: " +
                  (code != 0 ? systemError(code) : tlsErrorText());
        break;
    }
    default:
        result.status = kFailed;
        *reason = std::string(doing) + " with " + m_host + " failed: " + tlsErrorText();
        break;
    }
    return result;
}

ClientStream::Result ClientStream::read(unsigned char* buffer, size_t size, std::string* reason)
{
    Result result;
    if (m_tls != nullptr) {
        tlsLibrary().ERR_clear_error();
        // The TLS call takes an int, so a larger size is capped and the caller reads again for the
        // rest.
        const int got = tlsLibrary().SSL_read(m_tls, buffer, static_cast<int>(size > INT_MAX ? INT_MAX : size));
        if (got > 0) {
            result.bytes = static_cast<size_t>(got);
            return result;
        }
        return tlsResult(got, "reading", reason);
    }
    const ssize_t got = recv(m_fd, buffer, size, 0);
    if (got > 0) {
        result.bytes = static_cast<size_t>(got);
    } else if (got == 0) {
        result.status = kEnded;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        result.status = kWouldBlock;
        result.wants = POLLIN;
    } else {
        result.status = kFailed;
        *reason = "reading from " + m_host + " failed: " + systemError(errno);
    }
    return result;
}

// May take fewer bytes than offered; the caller sends the remainder. After kWouldBlock on TLS, the
// retry must offer the same bytes again, and no fewer.
ClientStream::Result ClientStream::write(const unsigned char* bytes, size_t size, std::string* reason)
{
    Result result;
    if (m_tls != nullptr) {
        tlsLibrary().ERR_clear_error();
        const int put = tlsLibrary().SSL_write(m_tls, bytes, static_cast<int>(size > INT_MAX ? INT_MAX : size));
        if (put > 0) {
            result.bytes = static_cast<size_t>(put);
            return result;
        }
        return tlsResult(put, "writing", reason);
    }
    const ssize_t put = send(m_fd, bytes, size, MSG_NOSIGNAL);
    if (put >= 0) {
        result.bytes = static_cast<size_t>(put);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        result.status = kWouldBlock;
        result.wants = POLLOUT;
    } else {
        result.status = kFailed;
        *reason = "writing to " + m_host + " failed: " + systemError(errno);
    }
    return result;
}

bool ClientStream::hasBufferedInput() const
{
    // poll() can not see these bytes: if a 1000-byte record is read into a 400-byte buffer, 600
    // remain here while the socket may stay silent.
    return m_tls != nullptr && m_phase == kReady && tlsLibrary().SSL_pending(m_tls) > 0;
}

void ClientStream::shutdownWrite()
{
    // Acts on the socket beneath TLS, so all output must have been accepted by write beforehand.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

} // namespace platform
} // namespace fennec
