#include "extensions/network/WebSocket.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <thread>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform_linux/network/WebSocketFrames.h"
#include "platform_linux/network/WebSocketTransport.h"

namespace fennec {
namespace extension {

namespace {

const unsigned int kFragmentSize = 4096;
const int kNormalClosure = 1000;
const int kPolicyViolation = 1008;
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

WsMessage* makeMessage(int what, void* obj = nullptr)
{
    auto* message = new WsMessage();
    message->what = what;
    message->obj = obj;
    return message;
}

void freeMessage(WsMessage* message)
{
    if (auto* data = static_cast<WebSocket::Data*>(message->obj)) {
        delete[] data->bytes;
        delete data;
    }
    delete message;
}

void freeMessages(std::list<WsMessage*>& messages)
{
    for (WsMessage* message : messages)
        freeMessage(message);
    messages.clear();
}

const char* stateName(int state)
{
    switch (state) {
    case WebSocket::kStateConnecting:
        return "connecting";
    case WebSocket::kStateOpen:
        return "open";
    case WebSocket::kStateClosing:
        return "closing";
    default:
        return "closed";
    }
}

// "host:port" for log lines, an IPv6 literal in brackets; the host alone when the URL's port
// is refused.
std::string endpointName(const std::string& host, int port)
{
    const std::string shownHost =
        platform::printableText(host.find(':') == std::string::npos ? host : "[" + host + "]");
    return port == kNoPort ? shownHost : shownHost + ":" + std::to_string(port);
}

// What a URL names, or why no connection is made to it.
struct ParsedUrl
{
    std::string host;
    int port = 80;
    std::string path = "/";
    bool secure = false;
    std::string refusal;
};

// 1 to 65535 written in digits alone, else kNoPort.
int portNumber(const std::string& text)
{
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return kNoPort;
        port = port * 10 + (c - '0');
        if (port > 65535)
            return kNoPort;
    }
    return port >= 1 ? port : kNoPort;
}

// Schemes are case-insensitive (RFC 3986 3.1).
bool isScheme(const std::string& text, const char* scheme)
{
    return text.size() == strlen(scheme) && strncasecmp(text.data(), scheme, text.size()) == 0;
}

// The URL is [scheme://]host[:port][/path][?query][#fragment]: the scheme ws (the default) or
// wss in any case, an IPv6 host in brackets, and without a port 80 for ws, 443 for wss. The
// fragment belongs to the page and is never sent; a user name or password is refused rather
// than sent in the clear or dropped without a word.
ParsedUrl parseUrl(const std::string& url)
{
    ParsedUrl parsed;
    const auto refuse = [&parsed](const std::string& why) {
        if (parsed.refusal.empty())
            parsed.refusal = why;
    };
    std::string text = url.substr(0, url.find('#'));
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos && schemeEnd < text.find_first_of("/?")) {
        const std::string scheme = text.substr(0, schemeEnd);
        if (isScheme(scheme, "wss")) {
            parsed.secure = true;
            parsed.port = 443;
        } else if (!isScheme(scheme, "ws")) {
            refuse("the scheme \"" + platform::printableText(scheme) + "\" is not ws or wss");
        }
        text.erase(0, schemeEnd + 3);
    }

    const size_t authorityEnd = text.find_first_of("/?");
    std::string authority = text.substr(0, authorityEnd);
    const size_t userEnd = authority.rfind('@');
    if (userEnd != std::string::npos) {
        authority.erase(0, userEnd + 1);
        refuse("the URL holds a user name or password, which is never sent");
    }
    std::string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        const size_t bracket = authority.find(']');
        parsed.host = authority.substr(1, bracket == std::string::npos ? std::string::npos : bracket - 1);
        const std::string rest = bracket == std::string::npos ? "" : authority.substr(bracket + 1);
        hasPort = !rest.empty() && rest[0] == ':';
        if (hasPort)
            portText = rest.substr(1);
        else if (bracket == std::string::npos || !rest.empty())
            refuse("the host \"" + platform::printableText(authority) + "\" is not [address] or [address]:port");
    } else {
        const size_t colon = authority.find(':');
        parsed.host = authority.substr(0, colon);
        hasPort = colon != std::string::npos;
        if (hasPort)
            portText = authority.substr(colon + 1);
    }
    if (hasPort) {
        parsed.port = portNumber(portText);
        if (parsed.port == kNoPort)
            refuse("the port \"" + platform::printableText(portText) + "\" is not a number from 1 to 65535");
    }

    if (authorityEnd != std::string::npos)
        parsed.path = text[authorityEnd] == '/' ? text.substr(authorityEnd) : "/" + text.substr(authorityEnd);
    return parsed;
}

} // namespace

// ----- what the socket and its worker share -----

// Lives as long as either side needs it: the worker keeps it after the socket is gone, so a
// dropped socket's closing handshake never touches the socket, its delegate or the engine.
class WebSocketConnection : public platform::WebSocketTransportObserver
{
public:
    // A connection with a refusal fails at its start with that reason, before anything is sent.
    WebSocketConnection(const platform::WebSocketTransport::Target& target, const std::string& refusal)
        : m_target(target), m_refusal(refusal), m_name(endpointName(target.host, target.port))
    {
    }

    ~WebSocketConnection() override
    {
        freeMessages(m_toUI);
        freeMessages(m_toWorker);
    }

    std::atomic<int> state{ WebSocket::kStateConnecting };
    std::atomic<size_t> sendBytesWaiting{ 0 };

    // ----- main thread -----

    void queueSend(WsMessage* message, size_t bytes)
    {
        sendBytesWaiting += bytes;
        {
            std::lock_guard<std::mutex> lock(m_toWorkerMutex);
            m_toWorker.push_back(message);
        }
        wake();
    }

    // Everything the worker has queued so far, appended to `into` without allocating.
    void takeEvents(std::list<WsMessage*>& into)
    {
        std::lock_guard<std::mutex> lock(m_toUIMutex);
        into.splice(into.end(), m_toUI);
    }

    void receivedMessageTaken(size_t bytes)
    {
        m_receivedMessages -= 1;
        m_receivedBytes -= bytes;
    }

    // The game closed the socket, or let it go: then nobody takes its events from now on,
    // and those waiting are freed at once.
    void requestClose(bool dropped)
    {
        if (dropped) {
            m_dropped = true;
            std::lock_guard<std::mutex> lock(m_toUIMutex);
            freeMessages(m_toUI);
        }
        m_closeRequested = true;
        wake();
    }

    // A send found too much waiting for the server: an open connection starts closing, and
    // the worker says why and ends it.
    void sendsOverflowed()
    {
        {
            std::lock_guard<std::mutex> lock(m_endMutex);
            int open = WebSocket::kStateOpen;
            if (!state.compare_exchange_strong(open, WebSocket::kStateClosing))
                return;
            m_sendOverflow = true;
        }
        wake();
    }

    bool closeRequested() const { return m_closeRequested; }

    // The wait for the closing handshakes is over: the worker gives up at once.
    void abandon()
    {
        m_abandoned = true;
        wake();
    }

    void wake()
    {
        std::lock_guard<std::mutex> lock(m_transportMutex);
        if (m_transport)
            m_transport->wake();
    }

    // ----- the worker -----

    void run()
    {
        start();
        while (m_transport && !m_transport->hasEnded() && !m_abandoned) {
            // An overflow found before the game closed the socket closes it with 1008, not 1000.
            if (m_sendOverflow && !m_sendOverflowReported)
                reportSendOverflow();
            if (m_closeRequested && !m_closeBegun) {
                m_closeBegun = true;
                // A connection that never opened has nobody to say goodbye to.
                if (!m_transport->requestClose(kNormalClosure))
                    break;
            }
            m_transport->service();
        }
        std::unique_ptr<platform::WebSocketTransport> transport;
        {
            std::lock_guard<std::mutex> lock(m_transportMutex);
            transport = std::move(m_transport);
        }
    }

    void onTransportOpen() override
    {
        int connecting = WebSocket::kStateConnecting;
        if (state.compare_exchange_strong(connecting, WebSocket::kStateOpen))
            post(makeMessage(WsMessage::kOpened));
    }

    void onTransportFailed(const std::string& reason) override
    {
        if (state == WebSocket::kStateConnecting)
            CCLog("WebSocket: the connection to %s failed: %s", m_name.c_str(), reason.c_str());
        reportFailure(reason);
    }

    void onTransportProtocolError(int status, const std::string& violation) override
    {
        CCLog("WebSocket: %s sent %s; closing with status %d", m_name.c_str(), violation.c_str(), status);
        // The close event follows when the connection has ended.
        int open = WebSocket::kStateOpen;
        if (state.compare_exchange_strong(open, WebSocket::kStateClosing))
            postFailure("the server sent " + violation);
    }

    void onTransportClosed(bool clean, const std::string& reason) override
    {
        CCLog("connection closing..");
        // An overflow the main thread has just found is still told, before the close.
        std::lock_guard<std::mutex> lock(m_endMutex);
        if (m_sendOverflow && !m_sendOverflowReported)
            reportSendOverflow();
        const int was = state.exchange(WebSocket::kStateClosed);
        if (was == WebSocket::kStateClosed)
            return;
        if (was == WebSocket::kStateOpen && !clean) {
            CCLog("WebSocket: %s: the connection ended without the closing handshake: %s", m_name.c_str(),
                  reason.c_str());
            postFailure("the connection ended without the closing handshake: " + reason);
        }
        post(makeMessage(WsMessage::kClosed));
    }

    void onTransportMessage(std::vector<unsigned char>& payload, bool binary) override
    {
        // Closed by this side, or ending: nobody will take it.
        if (state != WebSocket::kStateOpen)
            return;
        // The game may take what waits at any moment: the counts only ever overstate it.
        if (m_receivedMessages + 1 > WebSocket::kMaxQueuedMessages) {
            failOnPolicy("the game fell behind: " + std::to_string(WebSocket::kMaxQueuedMessages) +
                         " received messages wait for it");
            return;
        }
        if (m_receivedBytes + payload.size() > WebSocket::kMaxQueuedBytes) {
            failOnPolicy("the game fell behind: received messages of more than " +
                         std::to_string(WebSocket::kMaxQueuedBytes / (1024 * 1024)) + " MiB wait for it");
            return;
        }
        // Counted before it is queued: the main thread may take it at once.
        m_receivedMessages += 1;
        m_receivedBytes += payload.size();
        post(makeMessage(WsMessage::kReceived, makeData(payload.data(), payload.size(), binary)));
    }

    void onTransportWritable() override { writeQueued(); }

private:
    void start()
    {
        if (state != WebSocket::kStateConnecting)
            return;
        if (!m_refusal.empty()) {
            onTransportFailed(m_refusal);
            return;
        }
        std::unique_ptr<platform::WebSocketTransport> transport = platform::WebSocketTransport::connect(this, m_target);
        if (!transport) {
            CCLog("WebSocket: no wake-up descriptor for the connection to %s", m_name.c_str());
            reportFailure("no wake-up descriptor for the connection");
            return;
        }
        std::lock_guard<std::mutex> lock(m_transportMutex);
        m_transport = std::move(transport);
    }

    void post(WsMessage* message)
    {
        if (m_dropped) {
            freeMessage(message);
            return;
        }
        std::lock_guard<std::mutex> lock(m_toUIMutex);
        m_toUI.push_back(message);
    }

    void postFailure(const std::string& reason)
    {
        post(makeMessage(WsMessage::kFailed,
                         makeData(reinterpret_cast<const unsigned char*>(reason.data()), reason.size(), false)));
    }

    void reportFailure(const std::string& reason)
    {
        int connecting = WebSocket::kStateConnecting;
        if (!state.compare_exchange_strong(connecting, WebSocket::kStateClosing))
            return;
        postFailure(reason);
        post(makeMessage(WsMessage::kClosed));
    }

    // This side ends an open connection because a bound was passed.
    void failOnPolicy(const std::string& reason)
    {
        CCLog("WebSocket: %s: %s; closing with status %d", m_name.c_str(), reason.c_str(), kPolicyViolation);
        int open = WebSocket::kStateOpen;
        if (state.compare_exchange_strong(open, WebSocket::kStateClosing))
            postFailure(reason);
        m_transport->failConnection(kPolicyViolation);
    }

    void reportSendOverflow()
    {
        m_sendOverflowReported = true;
        {
            std::lock_guard<std::mutex> lock(m_toWorkerMutex);
            freeMessages(m_toWorker);
        }
        sendBytesWaiting = 0;
        const std::string reason = "the server does not read: the game's messages of more than " +
                                   std::to_string(WebSocket::kMaxQueuedSendBytes / (1024 * 1024)) +
                                   " MiB wait for it";
        CCLog("WebSocket: %s: %s; closing with status %d", m_name.c_str(), reason.c_str(), kPolicyViolation);
        postFailure(reason);
        if (m_transport)
            m_transport->failConnection(kPolicyViolation);
    }

    // One fragment of at most kFragmentSize bytes per write opportunity, the messages in
    // their order.
    void writeQueued()
    {
        std::lock_guard<std::mutex> lock(m_toWorkerMutex);
        while (!m_toWorker.empty()) {
            WsMessage* message = m_toWorker.front();
            auto* data = static_cast<WebSocket::Data*>(message->obj);
            const unsigned int remaining = static_cast<unsigned int>(data->len - data->issued);
            const unsigned int n = remaining < kFragmentSize ? remaining : kFragmentSize;
            platform::WebSocketFrameKind kind = platform::WebSocketFrameKind::Continuation;
            if (data->issued == 0)
                kind = message->what == WsMessage::kSendText ? platform::WebSocketFrameKind::Text
                                                             : platform::WebSocketFrameKind::Binary;
            const bool final = remaining <= n;
            if (!m_transport->write(reinterpret_cast<const unsigned char*>(data->bytes) + data->issued, n, kind,
                                    final))
                break;
            sendBytesWaiting -= n;
            if (!final) {
                data->issued += static_cast<int>(n);
                break;
            }
            m_toWorker.pop_front();
            freeMessage(message);
        }
        if (!m_toWorker.empty())
            m_transport->requestWrite();
    }

    const platform::WebSocketTransport::Target m_target;
    const std::string m_refusal;
    const std::string m_name;

    std::mutex m_toUIMutex;
    std::list<WsMessage*> m_toUI;
    std::mutex m_toWorkerMutex;
    std::list<WsMessage*> m_toWorker;
    std::atomic<size_t> m_receivedMessages{ 0 }; // received messages not yet taken by the game
    std::atomic<size_t> m_receivedBytes{ 0 };

    std::atomic<bool> m_closeRequested{ false };
    std::atomic<bool> m_dropped{ false };
    std::atomic<bool> m_sendOverflow{ false };
    std::atomic<bool> m_abandoned{ false };
    std::mutex m_endMutex; // orders a send overflow's error before the close event
    bool m_closeBegun = false;           // the worker's
    bool m_sendOverflowReported = false; // the worker's

    std::mutex m_transportMutex; // guards m_transport's existence for wake-ups from other threads
    std::unique_ptr<platform::WebSocketTransport> m_transport; // used by the worker only
};

// ----- the workers, which may outlive their sockets -----

namespace {

// Every connection's worker, joined once it has finished. Never destroyed: a worker left
// behind at the process's end may still come back to it.
class Workers
{
public:
    static Workers& shared()
    {
        static Workers* workers = new Workers();
        return *workers;
    }

    void start(const std::shared_ptr<WebSocketConnection>& connection)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        joinFinished();
        auto finished = std::make_shared<bool>(false);
        std::thread thread([this, running = connection, finished]() mutable {
            running->run();
            running.reset();
            std::lock_guard<std::mutex> done(m_mutex);
            *finished = true;
            m_finished.notify_all();
        });
        m_workers.push_back(Worker{ std::move(thread), connection, finished });
    }

    // Waits for the workers of closed or dropped sockets, cutting off those still busy at the
    // limit; at the process's end, every other worker is cut off too, and none is left joinable.
    // Returns how many of those waited for were still running even then.
    int waitForClosing(std::chrono::milliseconds limit, bool atExit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto closingFinished = [this] {
            for (const Worker& worker : m_workers) {
                if (isClosing(worker))
                    return false;
            }
            return true;
        };
        m_finished.wait_until(lock, std::chrono::steady_clock::now() + limit, closingFinished);
        bool abandoned = false;
        for (Worker& worker : m_workers) {
            std::shared_ptr<WebSocketConnection> connection = worker.connection.lock();
            if (!*worker.finished && connection && (atExit || connection->closeRequested())) {
                connection->abandon();
                abandoned = true;
            }
        }
        // Abandoned workers end at their next wake-up; only a host name look-up holds one.
        if (abandoned)
            m_finished.wait_for(lock, std::chrono::milliseconds(100), closingFinished);
        int left = 0;
        for (const Worker& worker : m_workers)
            left += isClosing(worker);
        joinFinished();
        if (atExit) {
            for (Worker& worker : m_workers)
                worker.thread.detach();
            m_workers.clear();
        }
        return left;
    }

private:
    struct Worker
    {
        std::thread thread;
        std::weak_ptr<WebSocketConnection> connection; // freed as soon as neither side needs it
        std::shared_ptr<bool> finished;                // set under m_mutex as the worker's last act
    };

    // The TLS libraries, which the workers use, clean up at exit in a handler of their own,
    // registered as they are initialised: they are initialised first, so that the workers'
    // wait, registered after, runs before that clean-up.
    Workers()
    {
        platform::WebSocketTransport::loadLibraries();
        std::atexit(waitAtExit);
    }

    static void waitAtExit()
    {
        const int left = shared().waitForClosing(
            std::chrono::duration_cast<std::chrono::milliseconds>(platform::WebSocketTransport::kCloseTimeout), true);
        if (left > 0)
            CCLog("WebSocket: %d connections still look up their host at the end; left behind", left);
    }

    // Under m_mutex: a worker whose socket was closed or dropped, still running.
    static bool isClosing(const Worker& worker)
    {
        if (*worker.finished)
            return false;
        const std::shared_ptr<WebSocketConnection> connection = worker.connection.lock();
        return !connection || connection->closeRequested();
    }

    // Under m_mutex.
    void joinFinished()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (!*it->finished) {
                ++it;
                continue;
            }
            it->thread.join();
            it = m_workers.erase(it);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::list<Worker> m_workers;
};

} // namespace

int WebSocket::waitForClosingConnections(std::chrono::milliseconds limit)
{
    return Workers::shared().waitForClosing(limit, false);
}

// ----- the per-frame delivery -----

WsThreadHelper::WsThreadHelper(WebSocket* socket, CCScheduler* scheduler,
                               std::shared_ptr<WebSocketConnection> connection)
    : m_socket(socket), m_scheduler(scheduler), m_connection(std::move(connection))
{
    m_scheduler->retain();
    m_scheduler->scheduleUpdateForTarget(this, 0, false);
    m_scheduled = true;
}

// Only reached once unscheduled: the scheduler holds a reference while the update runs.
WsThreadHelper::~WsThreadHelper()
{
    freeMessages(m_taken);
    m_scheduler->release();
}

void WsThreadHelper::stopDelivery()
{
    if (!m_scheduled)
        return;
    m_scheduled = false;
    m_scheduler->unscheduleUpdateForTarget(this);
}

void WsThreadHelper::update(float)
{
    // Only what had arrived when the frame began: a server that sends faster than the
    // handlers take its messages can not hold the frame.
    m_connection->takeEvents(m_taken);
    if (m_taken.empty())
        return;
    // A handler may close the socket or let it be destroyed; this helper stays alive until
    // the delivery is over, and touches the socket no more once delivery has stopped.
    retain();
    const auto end = std::chrono::steady_clock::now() + WebSocket::kDeliveryBudget;
    do {
        WsMessage* message = m_taken.front();
        m_taken.pop_front();
        if (message->what == WsMessage::kReceived)
            m_connection->receivedMessageTaken(static_cast<size_t>(static_cast<WebSocket::Data*>(message->obj)->len));
        if (!m_endOnly || message->what == WsMessage::kFailed || message->what == WsMessage::kClosed)
            m_socket->onUIThreadReceiveMessage(message);
        freeMessage(message);
    } while (m_scheduled && !m_taken.empty() && std::chrono::steady_clock::now() < end);
    release();
}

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
    if (!_connection)
        return;
    _connection->state = kStateClosed;
    _connection->requestClose(true);
}

WebSocket::State WebSocket::getReadyState() const
{
    return static_cast<State>(_connection ? _connection->state.load() : static_cast<int>(kStateConnecting));
}

std::string WebSocket::name() const
{
    return endpointName(_host, _port);
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    CCAssert(_wsHelper == nullptr, "WebSocket::init - the socket is already started");
    if (_wsHelper != nullptr)
        return false;
    _delegate = &delegate;
    const ParsedUrl parsed = parseUrl(url);
    _host = parsed.host;
    _port = parsed.port;
    _path = parsed.path;
    _secure = parsed.secure;
    // A query string may carry credentials: the log never shows it.
    const std::string loggedPath = _path.substr(0, _path.find('?'));
    CCLog("[WebSocket::init] _host: %s, _port: %d, _path: %s", platform::printableText(_host).c_str(), _port,
          platform::printableText(loggedPath).c_str());

    _protocols.clear();
    if (protocols != nullptr)
        _protocols = *protocols;
    if (_protocols.empty())
        _protocols.push_back("default-protocol");

    platform::WebSocketTransport::Target target;
    target.host = _host;
    target.port = _port;
    target.path = _path;
    target.secure = _secure;
    target.protocols = _protocols;
    target.maxMessageSize = s_maxIncoming;
    _connection = std::make_shared<WebSocketConnection>(target, parsed.refusal);
    _wsHelper = new WsThreadHelper(this, CCDirector::sharedDirector()->getScheduler(), _connection);
    try {
        Workers::shared().start(_connection);
    } catch (const std::system_error&) {
        CCLog("WebSocket: no thread for the connection to %s", name().c_str());
        _wsHelper->stopDelivery();
        _connection->state = kStateClosed;
        return false;
    }
    return true;
}

void WebSocket::sayDropped()
{
    if (_dropSaid)
        return;
    _dropSaid = true;
    CCLog("WebSocket: a message to %s is dropped: the socket is %s (so are the next ones, without a line)",
          name().c_str(), stateName(getReadyState()));
}

bool WebSocket::queueSend(int kind, const unsigned char* bytes, size_t length)
{
    if (!_connection || _connection->state != kStateOpen) {
        sayDropped();
        return false;
    }
    if (_connection->sendBytesWaiting > kMaxQueuedSendBytes) {
        _connection->sendsOverflowed();
        return false;
    }
    _dropSaid = false;
    _connection->queueSend(makeMessage(kind, makeData(bytes, length, kind == WsMessage::kSendBinary)), length);
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() == kStateOpen) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
        const size_t valid = platform::validUtf8Length(bytes, message.size());
        // The protocol allows only UTF-8 in a text frame; a server would close with 1007.
        if (valid != message.size()) {
            CCLog("WebSocket: a text message to %s is not sent: it is not UTF-8 (byte %zu of %zu is wrong)",
                  name().c_str(), valid + 1, message.size());
            return;
        }
    }
    queueSend(WsMessage::kSendText, reinterpret_cast<const unsigned char*>(message.data()), message.size());
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    CCAssert(binaryMsg != nullptr && len > 0, "parameter invalid.");
    if (binaryMsg == nullptr || len == 0 || len > 0x7FFFFFFFu)
        return;
    queueSend(WsMessage::kSendBinary, binaryMsg, len);
}

// Returns at once: the worker, woken, ends the connection on its own thread, an open one
// with the closing handshake.
void WebSocket::close()
{
    if (_wsHelper == nullptr || _closeHeard)
        return;
    // The worker may be ending the connection at this very moment: whichever side moves the
    // state first decides who tells the delegate.
    int state = _connection->state;
    while ((state == kStateConnecting || state == kStateOpen) &&
           !_connection->state.compare_exchange_weak(state, kStateClosed)) {
    }
    // Whoever began the end, the connection is the game's to wait for at the process's end.
    _connection->requestClose(false);
    if (state == kStateClosing || state == kStateClosed) {
        // Its error, if any, and its close are queued or about to be: they still come.
        _wsHelper->deliverEndOnly();
        return;
    }
    CCLog("websocket (%p) connection closed by client", static_cast<void*>(this));
    hearClose();
}

// The delegate may let the socket go from onClose: nothing touches it after the call.
void WebSocket::hearClose()
{
    _closeHeard = true;
    _wsHelper->stopDelivery();
    _delegate->onClose(this);
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message)
{
    switch (message->what) {
    case WsMessage::kOpened:
        _delegate->onOpen(this);
        break;
    case WsMessage::kReceived: {
        const auto* data = static_cast<Data*>(message->obj);
        _delegate->onMessage(this, *data);
        break;
    }
    case WsMessage::kFailed: {
        const auto* reason = static_cast<Data*>(message->obj);
        _errorReason = reason != nullptr ? std::string(reason->bytes, static_cast<size_t>(reason->len)) : "";
        const ErrorCode code = kErrorConnectionFailure;
        _delegate->onError(this, code);
        break;
    }
    case WsMessage::kClosed:
        if (_closeHeard)
            break;
        // A connection that failed while connecting ends its worker in the closing state;
        // once the game hears the close, it reads closed like every ended connection.
        _connection->state = kStateClosed;
        hearClose();
        break;
    default:
        break;
    }
}

} // namespace extension
} // namespace fennec
