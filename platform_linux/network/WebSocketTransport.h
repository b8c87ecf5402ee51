// One client WebSocket connection on the library that speaks the protocol. Everything but
// wake() runs on the connection's worker thread; the owner learns about the connection
// through the observer, called from inside service().
#ifndef PLATFORM_LINUX_NETWORK_WEBSOCKETTRANSPORT_H
#define PLATFORM_LINUX_NETWORK_WEBSOCKETTRANSPORT_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace fennec {
namespace platform {

class WebSocketTransportObserver
{
public:
    virtual ~WebSocketTransportObserver() {}
    virtual void onTransportOpen() = 0;
    // The connection could not be made (refused, name unknown, handshake or TLS failure).
    virtual void onTransportFailed() = 0;
    // An open connection ended (peer close, network loss, or a close we asked for).
    virtual void onTransportClosed() = 0;
    // A chunk of the current message; `last` marks its final chunk.
    virtual void onTransportReceive(const unsigned char* bytes, size_t length, bool binary, bool last) = 0;
    // The connection may take one write now.
    virtual void onTransportWritable() = 0;
};

enum class WebSocketFrameKind
{
    Text,
    Binary,
    Continuation
};

class WebSocketTransport
{
public:
    struct Target
    {
        std::string host;
        int port = 80;
        std::string path = "/";
        bool secure = false;
        std::vector<std::string> protocols;
    };

    // Makes the library context and starts connecting; null when no context could be made.
    // The connection may fail at once, in which case the observer has already heard it.
    static std::unique_ptr<WebSocketTransport> connect(WebSocketTransportObserver* observer, const Target& target);
    ~WebSocketTransport(); // destroys the context

    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    // Waits for the connection's next events and handles them; returns after at least one
    // event, a timer of the library's, or a wake().
    void service();
    // Asks for a write opportunity (reported through onTransportWritable).
    void requestWrite();
    // Any thread: interrupts a wait in service() and asks for a write opportunity.
    void wake();
    // Writes one frame; only from onTransportWritable. False when the library refused it.
    bool write(const unsigned char* bytes, size_t length, WebSocketFrameKind kind, bool final);
    // From inside a callback: after it returns, the connection is closed with this status.
    void closeWithStatus(int status, const char* reason);
    // Starts the closing handshake at the next write opportunity: a Close frame with this
    // status goes out, and the connection ends once the peer's Close arrives (or the
    // library's wait for it runs out). False when the connection is not open.
    bool requestClose(int status);
    // Open and not yet ended.
    bool isOpen() const;

    struct Impl;

private:
    explicit WebSocketTransport(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
} // namespace fennec

#endif
