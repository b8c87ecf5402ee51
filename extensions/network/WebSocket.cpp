#include "extensions/network/WebSocket.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform_linux/network/WebSocketTransport.h"

namespace fennec {
namespace extension {

namespace {

const unsigned int kFragmentSize = 4096;
const int kNormalClosure = 1000;
const int kNoPort = -1; // the URL's port is outside 1 to 65535
std::atomic<size_t> s_maxIncoming{ 16u * 1024u * 1024u };

WebSocket::Data* makeData(const unsigned char* bytes, size_t length, bool binary)
{
    auto* data = new WebSocket::Data();
    // A text keeps a zero byte after its payload, so it can be read as a C string.
    data->bytes = new char[length + 1];
    if (length > 0)
        memcpy(data->bytes, bytes, length);
    data->bytes[length] = '\0';
    data->len = static_cast<int>(length);
    data->isBinary = binary;
    return data;
}

void freeMessage(WsMessage* message)
{
    if (message->what == WsMessage::kSendText || message->what == WsMessage::kSendBinary ||
        message->what == WsMessage::kReceived) {
        auto* data = static_cast<WebSocket::Data*>(message->obj);
        if (data != nullptr) {
            delete[] data->bytes;
            delete data;
        }
    }
    delete message;
}

WsMessage* makeMessage(int what, void* obj = nullptr)
{
    auto* message = new WsMessage();
    message->what = what;
    message->obj = obj;
    return message;
}

} // namespace

// ----- the queues and the per-frame delivery -----

WsThreadHelper::WsThreadHelper(WebSocket* socket, CCScheduler* scheduler) : m_socket(socket), m_scheduler(scheduler)
{
    m_scheduler->retain();
    m_scheduler->scheduleUpdateForTarget(this, 0, false);
    m_scheduled = true;
}

// Only reached once unscheduled: the scheduler holds a reference while the update runs.
WsThreadHelper::~WsThreadHelper()
{
    for (WsMessage* message : m_toUI)
        freeMessage(message);
    for (WsMessage* message : m_toWorker)
        freeMessage(message);
    m_scheduler->release();
}

void WsThreadHelper::stopDelivery()
{
    if (!m_scheduled)
        return;
    m_scheduled = false;
    m_scheduler->unscheduleUpdateForTarget(this);
}

void WsThreadHelper::sendToUI(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(m_toUIMutex);
    m_toUI.push_back(message);
}

void WsThreadHelper::sendToWorker(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(m_toWorkerMutex);
    m_toWorker.push_back(message);
}

void WsThreadHelper::update(float)
{
    WsMessage* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_toUIMutex);
        if (m_toUI.empty())
            return;
        message = m_toUI.front();
        m_toUI.pop_front();
    }
    if (message->what == WsMessage::kReceived)
        m_socket->receivedMessageTaken(static_cast<size_t>(static_cast<WebSocket::Data*>(message->obj)->len));
    // A handler may close the socket or let it be destroyed; this helper stays alive
    // until the delivery is over, and touches the socket no more after it.
    retain();
    m_socket->onUIThreadReceiveMessage(message);
    delete message;
    release();
}

// ----- the worker's view of the connection -----

class WebSocket::TransportEvents : public platform::WebSocketTransportObserver
{
public:
    explicit TransportEvents(WebSocket* socket) : m_socket(socket) {}

    void onTransportOpen() override
    {
        int connecting = kStateConnecting;
        if (m_socket->_readyState.compare_exchange_strong(connecting, kStateOpen))
            m_socket->_wsHelper->sendToUI(makeMessage(WsMessage::kOpened));
    }

    void onTransportFailed(const std::string& reason) override
    {
        if (m_socket->_readyState == kStateConnecting)
            CCLog("WebSocket: the connection to %s:%d failed: %s", m_socket->_host.c_str(), m_socket->_port,
                  reason.c_str());
        m_socket->reportFailure();
    }

    void onTransportProtocolError(int status, const std::string& violation) override
    {
        CCLog("WebSocket: %s:%d sent %s; closing with status %d", m_socket->_host.c_str(), m_socket->_port,
              violation.c_str(), status);
        // The close event follows when the connection has ended.
        if (m_socket->_readyState == kStateOpen)
            m_socket->_wsHelper->sendToUI(makeMessage(WsMessage::kFailed));
    }

    void onTransportClosed() override
    {
        CCLog("connection closing..");
        m_socket->_wsHelper->m_quit = true;
        if (m_socket->_readyState.exchange(kStateClosed) != kStateClosed)
            m_socket->_wsHelper->sendToUI(makeMessage(WsMessage::kClosed));
    }

    void onTransportMessage(std::vector<unsigned char>& payload, bool binary) override
    {
        WebSocket& s = *m_socket;
        // Closed by this side: nobody will take it.
        if (s._readyState != kStateOpen)
            return;
        // Counted before it is queued: the main thread may take it at once.
        s._queuedMessages += 1;
        s._queuedBytes += payload.size();
        s._wsHelper->sendToUI(makeMessage(WsMessage::kReceived, makeData(payload.data(), payload.size(), binary)));
        s.updateReading();
    }

    void onTransportWritable() override { m_socket->writeQueued(); }

private:
    WebSocket* m_socket;
};

// ----- the socket -----

void WebSocket::setMaxIncomingMessageSize(size_t bytes)
{
    s_maxIncoming = bytes;
}

size_t WebSocket::getMaxIncomingMessageSize()
{
    return s_maxIncoming;
}

WebSocket::WebSocket() {}

WebSocket::~WebSocket()
{
    // A socket going away tells its delegate nothing: the delegate may be the part of this
    // object that is already gone.
    closeSilently();
    if (_wsHelper != nullptr)
        _wsHelper->release();
}

void WebSocket::closeSilently()
{
    if (_wsHelper != nullptr)
        _wsHelper->stopDelivery();
    _readyState = kStateClosed;
    stopWorker();
}

bool WebSocket::receivedQueueFull() const
{
    return _queuedMessages >= kMaxQueuedMessages || _queuedBytes >= kMaxQueuedBytes;
}

// The worker says it pauses before it looks at the queue once more, and the main thread
// shrinks the queue before it looks whether the worker pauses: one of the two always sees
// the other, so a paused worker is never left asleep beside a queue with room.
void WebSocket::updateReading()
{
    bool pause = receivedQueueFull();
    _readingPaused = pause;
    if (pause && !receivedQueueFull()) {
        pause = false;
        _readingPaused = false;
    }
    _transport->pauseReading(pause);
}

void WebSocket::receivedMessageTaken(size_t bytes)
{
    _queuedMessages -= 1;
    _queuedBytes -= bytes;
    if (_readingPaused && !receivedQueueFull())
        wakeWorker();
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    CCAssert(_wsHelper == nullptr, "WebSocket::init - the socket is already started");
    if (_wsHelper != nullptr)
        return false;
    _delegate = &delegate;
    std::string text = url;
    _port = 80;
    if (text.compare(0, 5, "ws://") == 0) {
        text.erase(0, 5);
    } else if (text.compare(0, 6, "wss://") == 0) {
        text.erase(0, 6);
        _SSLConnection = 1;
    }

    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        long port = 0;
        size_t i = colon + 1;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && port <= 65535; ++i)
            port = port * 10 + (text[i] - '0');
        _port = (port >= 1 && port <= 65535) ? static_cast<int>(port) : kNoPort;
    }
    const size_t slash = text.find('/', colon == std::string::npos ? 0 : colon);
    _path = slash == std::string::npos ? "/" : "/" + text.substr(slash + 1);
    if (colon != std::string::npos)
        _host = text.substr(0, colon);
    else if (slash != std::string::npos)
        _host = text.substr(0, slash);
    else
        _host = text;
    // A query string may carry credentials: the log never shows it.
    const std::string loggedPath = _path.substr(0, _path.find('?'));
    CCLog("[WebSocket::init] _host: %s, _port: %d, _path: %s", _host.c_str(), _port, loggedPath.c_str());

    _protocols.clear();
    if (protocols != nullptr)
        _protocols = *protocols;
    if (_protocols.empty())
        _protocols.push_back("default-protocol");
    _maxIncoming = s_maxIncoming;

    _events.reset(new TransportEvents(this));
    _wsHelper = new WsThreadHelper(this, CCDirector::sharedDirector()->getScheduler());
    try {
        _wsHelper->m_thread = std::thread(&WebSocket::runWorker, this);
    } catch (const std::system_error&) {
        CCLog("WebSocket: no thread for the connection to %s", _host.c_str());
        _wsHelper->stopDelivery();
        _readyState = kStateClosed;
        return false;
    }
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (_readyState != kStateOpen || _wsHelper == nullptr)
        return;
    auto* data = makeData(reinterpret_cast<const unsigned char*>(message.data()), message.size(), false);
    _wsHelper->sendToWorker(makeMessage(WsMessage::kSendText, data));
    wakeWorker();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    CCAssert(binaryMsg != nullptr && len > 0, "parameter invalid.");
    if (binaryMsg == nullptr || len == 0 || len > 0x7FFFFFFFu)
        return;
    if (_readyState != kStateOpen || _wsHelper == nullptr)
        return;
    auto* data = makeData(binaryMsg, len, true);
    _wsHelper->sendToWorker(makeMessage(WsMessage::kSendBinary, data));
    wakeWorker();
}

// Returns at once: the worker, woken, sees the state and ends the connection on its own
// thread, an open one with the closing handshake.
void WebSocket::close()
{
    if (_wsHelper == nullptr)
        return;
    _wsHelper->stopDelivery();
    const int state = _readyState;
    if (state == kStateClosing || state == kStateClosed)
        return;
    CCLog("websocket (%p) connection closed by client", static_cast<void*>(this));
    _readyState = kStateClosed;
    wakeWorker();
    _delegate->onClose(this);
}

// The state is closing or closed when this is called: the worker's next loop sees it and
// ends, at once for a connection that never opened, else once the closing handshake is over
// or the transport's close time-out has passed.
void WebSocket::stopWorker()
{
    if (_wsHelper == nullptr)
        return;
    wakeWorker();
    if (_wsHelper->m_thread.joinable() && _wsHelper->m_thread.get_id() != std::this_thread::get_id())
        _wsHelper->m_thread.join();
}

void WebSocket::wakeWorker()
{
    std::lock_guard<std::mutex> lock(_transportMutex);
    if (_transport)
        _transport->wake();
}

void WebSocket::reportFailure()
{
    int connecting = kStateConnecting;
    if (!_readyState.compare_exchange_strong(connecting, kStateClosing))
        return;
    _wsHelper->sendToUI(makeMessage(WsMessage::kFailed));
    _wsHelper->sendToUI(makeMessage(WsMessage::kClosed));
}

void WebSocket::runWorker()
{
    onSubThreadStarted();
    while (!_wsHelper->m_quit && onSubThreadLoop() == 0) {
    }
    // However the loop ended, the connection and its context end with the worker.
    std::unique_ptr<platform::WebSocketTransport> transport;
    {
        std::lock_guard<std::mutex> lock(_transportMutex);
        transport = std::move(_transport);
    }
    transport.reset();
    onSubThreadEnded();
}

void WebSocket::onSubThreadStarted()
{
    if (_readyState != kStateConnecting)
        return;
    if (_port == kNoPort) {
        CCLog("WebSocket: the port of %s is outside 1 to 65535", _host.c_str());
        reportFailure();
        return;
    }
    platform::WebSocketTransport::Target target;
    target.host = _host;
    target.port = _port;
    target.path = _path;
    target.secure = _SSLConnection != 0;
    target.protocols = _protocols;
    target.maxMessageSize = _maxIncoming;
    std::unique_ptr<platform::WebSocketTransport> transport = platform::WebSocketTransport::connect(_events.get(), target);
    if (!transport) {
        CCLog("WebSocket: no wake-up descriptor for the connection to %s", _host.c_str());
        reportFailure();
        return;
    }
    std::lock_guard<std::mutex> lock(_transportMutex);
    _transport = std::move(transport);
}

int WebSocket::onSubThreadLoop()
{
    const int state = _readyState;
    if (state == kStateClosing || !_transport || _transport->hasEnded())
        return 1;
    if (state == kStateClosed && !_closeRequested) {
        // Closed by this side. An open connection says goodbye with a Close frame and stays
        // serviced until the server's answer (or the transport's close time-out) ends it;
        // one that never opened has no one to tell.
        _closeRequested = true;
        if (!_transport->requestClose(kNormalClosure))
            return 1;
    }
    updateReading();
    _transport->service();
    return 0;
}

void WebSocket::onSubThreadEnded() {}

void WebSocket::writeQueued()
{
    std::lock_guard<std::mutex> lock(_wsHelper->m_toWorkerMutex);
    std::list<WsMessage*>& queue = _wsHelper->m_toWorker;
    while (!queue.empty()) {
        WsMessage* message = queue.front();
        auto* data = static_cast<Data*>(message->obj);
        const unsigned int remaining = static_cast<unsigned int>(data->len - data->issued);
        const unsigned int n = remaining < kFragmentSize ? remaining : kFragmentSize;
        platform::WebSocketFrameKind kind = platform::WebSocketFrameKind::Continuation;
        if (data->issued == 0)
            kind = message->what == WsMessage::kSendText ? platform::WebSocketFrameKind::Text
                                                         : platform::WebSocketFrameKind::Binary;
        const bool final = remaining <= n;
        if (!_transport->write(reinterpret_cast<const unsigned char*>(data->bytes) + data->issued, n, kind, final))
            break;
        if (!final) {
            data->issued += static_cast<int>(n);
            break;
        }
        queue.pop_front();
        freeMessage(message);
    }
    if (!queue.empty())
        _transport->requestWrite();
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message)
{
    switch (message->what) {
    case WsMessage::kOpened:
        _delegate->onOpen(this);
        break;
    case WsMessage::kReceived: {
        auto* data = static_cast<Data*>(message->obj);
        message->obj = nullptr;
        std::unique_ptr<char[]> bytes(data->bytes);
        std::unique_ptr<Data> owned(data);
        _delegate->onMessage(this, *data);
        break;
    }
    case WsMessage::kFailed: {
        const ErrorCode code = kErrorConnectionFailure;
        _delegate->onError(this, code);
        break;
    }
    case WsMessage::kClosed:
        _delegate->onClose(this);
        break;
    default:
        break;
    }
}

} // namespace extension
} // namespace fennec
