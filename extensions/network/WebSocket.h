// One client WebSocket connection. The network work runs on a worker thread of the
// connection's own; the main thread sends through a queue to the worker and hears about the
// connection, in frame updates, through a delegate. Nothing here ever waits for the network
// on the main thread: closing or dropping a socket leaves its closing handshake to the
// worker, which outlives the socket, and the process's end waits for all such workers
// together.
#ifndef FENNEC_EXTENSIONS_NETWORK_WEBSOCKET_H
#define FENNEC_EXTENSIONS_NETWORK_WEBSOCKET_H

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/CCObject.h"

namespace fennec {

class CCScheduler;

namespace extension {

class WebSocket;
class WebSocketConnection;

struct WsMessage
{
    enum Kind
    {
        kSendText = 0,
        kSendBinary = 1,
        kOpened = 2,
        kReceived = 3,
        kFailed = 4, // its payload, a text Data, says why
        kClosed = 5,
    };
    int what = 0;
    void* obj = nullptr;
};

// Delivers what the connection's worker queued for the main thread, in the scheduler's frame
// updates.
class WsThreadHelper : public CCObject
{
public:
    // Delivers through the scheduler given, kept (retained) so that a socket that outlives
    // the director never has to ask for one.
    WsThreadHelper(WebSocket* socket, CCScheduler* scheduler, std::shared_ptr<WebSocketConnection> connection);
    ~WsThreadHelper() override;

    void update(float dt) override;
    void stopDelivery();
    // The game closed a socket that was already ending on its own: of what is still to come,
    // only its error and its close reach the socket.
    void deliverEndOnly() { m_endOnly = true; }

private:
    WebSocket* m_socket;
    CCScheduler* m_scheduler;
    std::shared_ptr<WebSocketConnection> m_connection;
    // Taken from the connection's queue in one go at the start of a frame and delivered in
    // order; what the frame's time budget leaves goes first in the next frame.
    std::list<WsMessage*> m_taken;
    bool m_scheduled = false;
    bool m_endOnly = false;
};

class WebSocket
{
public:
    enum State
    {
        kStateConnecting = 0,
        kStateOpen = 1,
        kStateClosing = 2,
        kStateClosed = 3,
    };

    enum ErrorCode
    {
        kErrorTimeout = 0,
        kErrorConnectionFailure = 1,
        kErrorUnknown = 2,
    };

    struct Data
    {
        char* bytes = nullptr;
        int len = 0;
        int issued = 0;
        bool isBinary = false;
    };

    class Delegate
    {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // The largest incoming message kept; a bigger one closes the connection (status 1009)
    // and reports an error. Applies to connections opened afterwards.
    static void setMaxIncomingMessageSize(size_t bytes);
    static size_t getMaxIncomingMessageSize();

    // Each frame the delegate hears every event that had arrived when the frame began, for as
    // long as this budget lasts (at least one event a frame); the rest wait for the next frame.
    static constexpr std::chrono::milliseconds kDeliveryBudget{ 4 };
    // Received messages waiting for the delegate are bounded: a message that would pass
    // either bound ends the connection with status 1008, an error and a close.
    static constexpr size_t kMaxQueuedMessages = 65536;
    static constexpr size_t kMaxQueuedBytes = 64u * 1024u * 1024u;
    // A send that finds more than this many bytes of earlier sends still waiting for the
    // server ends the connection the same way: a server that does not read is not waited for
    // at the cost of unbounded memory.
    static constexpr size_t kMaxQueuedSendBytes = 64u * 1024u * 1024u;

    // Waits, at most the limit, for the closing handshakes of every socket closed or dropped
    // so far, all together; a connection still busy at the limit is cut off. Returns how many
    // were still running even then (only one stuck in a host name look-up can be). The
    // process's end does it by itself, with a limit of 3 s, and then cuts off the rest.
    static int waitForClosingConnections(std::chrono::milliseconds limit);

    WebSocket();
    virtual ~WebSocket();

    // A URL, or a protocol name, that can not be used is refused with one line: the delegate
    // hears an error that says why, then the close, and nothing is sent.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);
    // A send on a socket that is not open is dropped, with one line for a run of them; a text
    // that is not UTF-8 is not sent, with a line saying so.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);
    // The delegate hears onClose once however the connection ends: at once when this closes a
    // connecting or open socket; after the error, if there is one, when the connection was
    // already ending on its own.
    void close();
    State getReadyState() const;

    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    const std::vector<std::string>& getProtocols() const { return _protocols; }
    // Why the connection failed, in words (the log line's), while onError runs and after.
    const std::string& getErrorReason() const { return _errorReason; }

    virtual void onUIThreadReceiveMessage(WsMessage* message);

protected:
    // Stops delivery and leaves the connection to its worker, which ends it (with the closing
    // handshake when it is open) without a word to the delegate; a subclass that is its own
    // delegate calls it first in its destructor. Returns at once.
    void closeSilently();

private:
    bool queueSend(int kind, const unsigned char* bytes, size_t length);
    void hearClose();
    void sayDropped();
    std::string name() const;

    std::string _host;
    int _port = 80;
    std::string _path;
    bool _secure = false;
    std::vector<std::string> _protocols;
    std::string _errorReason;
    WsThreadHelper* _wsHelper = nullptr;
    Delegate* _delegate = nullptr;
    std::shared_ptr<WebSocketConnection> _connection;
    bool _dropSaid = false; // a line has said that sends are dropped; sends that go out reset it
    bool _closeHeard = false; // the delegate has heard onClose, which it hears once
};

} // namespace extension
} // namespace fennec

#endif
