// One client WebSocket connection. The network work runs on a worker thread of the
// connection's own; the main thread sends through a queue to the worker and hears about the
// connection, one event per frame, through a delegate. Closing never waits on the main
// thread: the closing handshake finishes on the worker.
#ifndef FENNEC_EXTENSIONS_NETWORK_WEBSOCKET_H
#define FENNEC_EXTENSIONS_NETWORK_WEBSOCKET_H

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cocoa/CCObject.h"

namespace fennec {

class CCScheduler;

namespace platform {
class WebSocketTransport;
}

namespace extension {

class WebSocket;

struct WsMessage
{
    enum Kind
    {
        kSendText = 0,
        kSendBinary = 1,
        kOpened = 2,
        kReceived = 3,
        kFailed = 4,
        kClosed = 5,
    };
    int what = 0;
    void* obj = nullptr;
};

// Carries messages between the worker and the main thread, and delivers the main thread's
// side once per frame.
class WsThreadHelper : public CCObject
{
public:
    // Delivers through the scheduler given, kept (retained) so that a socket that outlives
    // the director never has to ask for one.
    WsThreadHelper(WebSocket* socket, CCScheduler* scheduler);
    ~WsThreadHelper() override;

    void update(float dt) override;
    void stopDelivery();

    void sendToUI(WsMessage* message);
    void sendToWorker(WsMessage* message);

    std::list<WsMessage*> m_toUI;
    std::list<WsMessage*> m_toWorker;
    std::mutex m_toUIMutex;
    std::mutex m_toWorkerMutex;
    std::thread m_thread;
    WebSocket* m_socket;
    std::atomic<bool> m_quit{ false };

private:
    CCScheduler* m_scheduler;
    bool m_scheduled = false;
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

    // Received messages waiting for the delegate (one is delivered per frame) are bounded:
    // at this many, or this many bytes, the socket stops reading until the game has taken
    // some. The server is held back by TCP; nothing is lost.
    static const size_t kMaxQueuedMessages = 1024;
    static const size_t kMaxQueuedBytes = 64u * 1024u * 1024u;

    WebSocket();
    virtual ~WebSocket();

    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);
    void close();
    State getReadyState() const { return static_cast<State>(_readyState.load()); }

    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    const std::vector<std::string>& getProtocols() const { return _protocols; }

    virtual void onSubThreadStarted();
    virtual int onSubThreadLoop();
    virtual void onSubThreadEnded();
    virtual void onUIThreadReceiveMessage(WsMessage* message);

protected:
    // Ends the connection (with the closing handshake when it is open) and waits for its
    // worker, without a word to the delegate; a subclass that is its own delegate calls it
    // first in its destructor, so the worker never runs during the subclass's teardown. The
    // wait is bounded: the worker drops a connection whose server does not answer the Close
    // within the transport's close time-out.
    void closeSilently();

private:
    class TransportEvents;
    friend class TransportEvents;
    friend class WsThreadHelper;

    void runWorker();
    void writeQueued();
    void stopWorker();
    void wakeWorker();
    void reportFailure();
    bool receivedQueueFull() const;
    // The worker's: stops or resumes reading from the server by how full the queue is.
    void updateReading();
    // The main thread took a received message of that many bytes from the queue.
    void receivedMessageTaken(size_t bytes);

    std::atomic<int> _readyState{ kStateConnecting };
    bool _closeRequested = false; // the worker's: the closing handshake has been asked for
    std::string _host;
    int _port = 80;
    std::string _path;
    size_t _maxIncoming = 0;
    WsThreadHelper* _wsHelper = nullptr;
    Delegate* _delegate = nullptr;
    int _SSLConnection = 0;
    std::vector<std::string> _protocols;
    std::unique_ptr<TransportEvents> _events;
    std::unique_ptr<platform::WebSocketTransport> _transport; // the worker's
    std::mutex _transportMutex; // guards _transport's existence for wake-ups from the main thread
    std::atomic<size_t> _queuedMessages{ 0 }; // received messages waiting for the main thread
    std::atomic<size_t> _queuedBytes{ 0 };
    std::atomic<bool> _readingPaused{ false };
};

} // namespace extension
} // namespace fennec

#endif
