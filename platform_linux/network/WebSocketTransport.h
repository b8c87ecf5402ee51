// One client WebSocket connection (RFC 6455): the opening handshake, the server's frames read
// and checked, the client's frames masked and written, pings answered and the closing
// handshake, over a TCP connection with TLS for "wss://". Everything but wake() runs on the
// connection's worker thread; the owner learns about the connection through the observer,
// called from inside service().
#ifndef PLATFORM_LINUX_NETWORK_WEBSOCKETTRANSPORT_H
#define PLATFORM_LINUX_NETWORK_WEBSOCKETTRANSPORT_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform_linux/network/WebSocketFrames.h"

namespace fennec {
namespace platform {

class ClientStream;

class WebSocketTransportObserver
{
public:
    virtual ~WebSocketTransportObserver() {}
    virtual void onTransportOpen() = 0;
    // The connection could not be made (name unknown, refused, TLS or handshake refused).
    virtual void onTransportFailed(const std::string& reason) = 0;
    // The server broke the protocol: the connection is being closed with this status.
    virtual void onTransportProtocolError(int status, const std::string& violation) = 0;
    // An open connection ended: cleanly once the server's Close has come, otherwise (the
    // server hung up without one, the network failed, a close time-out) with the reason.
    virtual void onTransportClosed(bool clean, const std::string& reason) = 0;
    // A whole message; a text one is valid UTF-8. The payload may be taken (swapped out).
    virtual void onTransportMessage(std::vector<unsigned char>& payload, bool binary) = 0;
    // The connection may take data frames now (through write()).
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
        // A message larger than this closes the connection with 1009.
        size_t maxMessageSize = 16 * 1024 * 1024;
    };

    // How long the opening handshake (connecting, TLS, the server's answer) may take, and
    // how long a closing handshake waits for the server before the connection is dropped.
    static const std::chrono::seconds kOpenTimeout;
    static const std::chrono::seconds kCloseTimeout;

    // Loads and initialises the libraries connections use (once), which is when they register
    // their own clean-up at the process's exit; false when they can not be loaded.
    static bool loadLibraries();

    // Sets the connection up; it is made, and may fail, in the following service() calls.
    // Null when not even that was possible (no wake-up descriptor).
    static std::unique_ptr<WebSocketTransport> connect(WebSocketTransportObserver* observer, const Target& target);
    ~WebSocketTransport();

    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    // Waits for the connection's next events (or a deadline, or a wake()) and handles them.
    void service();
    // Asks for a write opportunity (reported through onTransportWritable).
    void requestWrite();
    // Any thread: ends a wait in service() and asks for a write opportunity.
    void wake();
    // Queues one data frame; only from onTransportWritable. False when the connection can
    // take no more data (it is closing or gone).
    bool write(const unsigned char* bytes, size_t length, WebSocketFrameKind kind, bool final);
    // Starts the closing handshake: a Close with this status goes out, and the connection ends
    // when the server's Close answers it, or kCloseTimeout later. True when the handshake is
    // under way (begun now or before); false when the connection never opened.
    bool requestClose(int status);
    // Ends an open connection on this side's own rule (a bound passed): a Close with the status
    // goes out, nothing more is read from the server, and the connection ends once the server
    // hangs up, or kCloseTimeout later.
    void failConnection(int status);
    // Bytes waiting to be written to the socket (frames and control frames), for the bounds.
    size_t queuedOutput() const { return m_out.size() - m_outSent; }
    // Open and not closing.
    bool isOpen() const;
    // Over: the observer has heard onTransportFailed or onTransportClosed.
    bool hasEnded() const;

private:
    enum Phase
    {
        kResolving,
        kConnecting,
        kSendingRequest,
        kReadingAnswer,
        kOpen,
        kEnded,
    };

    WebSocketTransport(WebSocketTransportObserver* observer, const Target& target, int wakeFd);

    void step();
    void startConnecting();
    bool advanceConnect();
    void buildRequest();
    bool readAnswer();
    bool checkAnswer(const std::string& head, std::string* reason);
    void readFrames();
    void handle(WebSocketFrameReader::Event& event);
    void queueControl(int opcode, const unsigned char* payload, size_t length);
    void sendClose(int status);
    void startFailing(int status);
    bool flush();
    bool fill();
    bool offerWrites();
    void fail(const std::string& reason);
    void end();
    short socketEvents() const;
    int waitMilliseconds() const;
    void randomBytes(unsigned char* out, size_t count);

    WebSocketTransportObserver* m_observer;
    Target m_target;
    int m_wakeFd;
    std::unique_ptr<ClientStream> m_stream;
    Phase m_phase = kResolving;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_key; // the opening handshake's nonce, Base64

    std::vector<unsigned char> m_out; // bytes queued for the socket
    size_t m_outSent = 0;
    std::vector<unsigned char> m_in; // bytes read and not yet handled
    size_t m_inUsed = 0;
    short m_readWants = 0;  // what the last read waits for, 0 when it did not have to
    short m_writeWants = 0; // what the last write waits for
    bool m_inputEnded = false;

    WebSocketFrameReader m_reader;
    bool m_writeRequested = false;
    bool m_closeSent = false;     // our Close is queued or gone: no data frame follows it
    bool m_closeReceived = false; // the server's Close has arrived: what follows it is discarded
    bool m_failing = false;       // closing on a violation: what the server sends is no longer read
    bool m_writeShut = false;     // failing: our side of the TCP connection is shut after the Close
    // A server may ping faster than it reads: only the latest ping is answered (RFC 6455 5.5.3),
    // and its pong waits here until the socket has taken what was queued before it.
    bool m_pongPending = false;
    std::vector<unsigned char> m_pongPayload;
    std::string m_endReason;

    std::vector<unsigned char> m_random;
    size_t m_randomUsed = 0;
};

} // namespace platform
} // namespace fennec

#endif
