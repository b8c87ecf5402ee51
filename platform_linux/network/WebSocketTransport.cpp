/*
 * Drives one WebSocket client connection as a state machine advanced by repeated service() calls.
 * In kResolving, service() checks the target and opens the stream; later calls poll the socket and
 * an eventfd, then step() moves bytes: flush() empties m_out, fill() appends to m_in, and
 * readAnswer() or readFrames() consumes m_in from m_inUsed. The phases go on through kConnecting,
 * kSendingRequest and kReadingAnswer to kOpen, and end() sets kEnded from whichever was reached.
 * write(), requestClose() and failConnection() queue frames and set flags, so nothing leaves until
 * flush() runs. m_deadline bounds the opening and later the closing.
 */
#include "platform_linux/network/WebSocketTransport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform_linux/network/ClientStream.h"
#include "platform_linux/network/TlsLibrary.h"

namespace fennec {
namespace platform {

// Counted from the constructor, so opening the stream, connecting and waiting for the server's
// answer share these 20 s.
const std::chrono::seconds WebSocketTransport::kOpenTimeout(20);
const std::chrono::seconds WebSocketTransport::kCloseTimeout(3);

namespace {

// Bytes read from the socket at a time, and how far reading runs ahead of the frame reader.
const size_t kReadChunk = 64 * 1024;
const size_t kMaxAnswerLength = 16 * 1024;
// Passes of reading, handling and writing one service() makes before it polls again, so a
// fast server can not keep it from noticing a wake-up.
const int kPassesPerService = 64;
// Appended to the key before hashing, as RFC 6455 lays down; a single changed character would make
// a correct answer fail.
const char kAcceptSuffix[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// A host or path that would change the request's lines (or its request line) is refused.
bool fitsRequestLine(const std::string& text)
{
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    return !text.empty();
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// Up to 3 bytes become 4 characters, and the extra byte is for the NUL that EVP_EncodeBlock
// writes: 16 bytes need 4 * 6 + 1 = 25. The library must have been loaded before.
std::string base64(const unsigned char* bytes, size_t length)
{
    std::vector<unsigned char> text(4 * ((length + 2) / 3) + 1);
    const int written = tlsLibrary().EVP_EncodeBlock(text.data(), bytes, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(text.data()), written > 0 ? static_cast<size_t>(written) : 0);
}

// What the server's Sec-WebSocket-Accept must say for the key.
std::string acceptFor(const std::string& key)
{
    const std::string text = key + kAcceptSuffix;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const TlsLibrary& tls = tlsLibrary();
    if (tls.EVP_Digest(text.data(), text.size(), digest, &length, tls.EVP_sha1(), nullptr) != 1)
        return std::string();
    return base64(digest, length);
}

// A protocol name goes into the request as it is: only an HTTP token (RFC 7230 3.2.6) can
// not end the header line or the list it stands in.
bool isToken(const std::string& name)
{
    static const char kSymbols[] = "!#$%&'*+-.^_`|~";
    for (const char c : name) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // strchr also finds the terminating NUL, so a NUL in the name has to be excluded first.
        if (!letterOrDigit && (c == '\0' || strchr(kSymbols, c) == nullptr))
            return false;
    }
    return !name.empty();
}

} // namespace

bool WebSocketTransport::loadLibraries()
{
    return tlsLibraryLoaded();
}

std::unique_ptr<WebSocketTransport> WebSocketTransport::connect(WebSocketTransportObserver* observer,
                                                                const Target& target)
{
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0)
        return nullptr;
    return std::unique_ptr<WebSocketTransport>(new WebSocketTransport(observer, target, wakeFd));
}

WebSocketTransport::WebSocketTransport(WebSocketTransportObserver* observer, const Target& target, int wakeFd)
    : m_observer(observer)
    , m_target(target)
    , m_wakeFd(wakeFd)
    , m_deadline(std::chrono::steady_clock::now() + kOpenTimeout)
    , m_reader(target.maxMessageSize)
{
    if (m_target.protocols.empty())
        m_target.protocols.push_back("default-protocol");
}

WebSocketTransport::~WebSocketTransport()
{
    m_stream.reset();
    ::close(m_wakeFd);
}

// Adding to the eventfd's counter makes the poll in service() return. The read there sets the
// counter back to zero, so several wakes before it count as one write request. No other state of
// the transport is touched.
void WebSocketTransport::wake()
{
    const uint64_t one = 1;
    const ssize_t written = ::write(m_wakeFd, &one, sizeof(one));
    (void)written; // a counter already raised wakes the worker as well
}

void WebSocketTransport::requestWrite()
{
    m_writeRequested = true;
}

// m_closeSent is set when a Close is queued, not when it has left, so write() stops at once and no
// data frame can follow the Close in m_out.
bool WebSocketTransport::isOpen() const
{
    return m_phase == kOpen && !m_closeSent && !m_failing;
}

bool WebSocketTransport::hasEnded() const
{
    return m_phase == kEnded;
}

// Outside kOpen no Close frame can be sent, and false tells the caller so. A repeated request
// returns true but queues no second Close, and its status is dropped.
bool WebSocketTransport::requestClose(int status)
{
    if (m_phase != kOpen)
        return false;
    if (!m_closeSent)
        sendClose(status);
    return true;
}

void WebSocketTransport::failConnection(int status)
{
    if (m_phase == kOpen)
        startFailing(status);
}

// The frame is only queued. The caller keeps fragments in order: the first has the Text or Binary
// kind, later ones map to the continuation opcode, and the last is final. Bytes are masked into
// m_out, so the caller's buffer is free on return.
bool WebSocketTransport::write(const unsigned char* bytes, size_t length, WebSocketFrameKind kind, bool final)
{
    if (!isOpen())
        return false;
    const int opcode = kind == WebSocketFrameKind::Text     ? kOpcodeText
                       : kind == WebSocketFrameKind::Binary ? kOpcodeBinary
                                                            : kOpcodeContinuation;
    unsigned char mask[4];
    randomBytes(mask, sizeof(mask));
    appendClientFrame(m_out, opcode, final, bytes, length, mask);
    return true;
}

void WebSocketTransport::service()
{
    if (m_phase == kEnded)
        return;
    if (m_phase == kResolving) {
        startConnecting();
        step();
        return;
    }
    pollfd waits[2] = { { m_wakeFd, POLLIN, 0 }, { -1, 0, 0 } };
    nfds_t count = 1;
    const short events = socketEvents();
    if (events != 0 && m_stream && m_stream->fd() >= 0) {
        waits[1] = { m_stream->fd(), events, 0 };
        count = 2;
    }
    // Both revents start at 0, so an interrupted or timed-out poll looks like no wake-up, and
    // step() still runs to check the deadline.
    poll(waits, count, waitMilliseconds());
    if (waits[0].revents & POLLIN) {
        uint64_t wakes = 0;
        if (::read(m_wakeFd, &wakes, sizeof(wakes)) == sizeof(wakes) && wakes > 0)
            m_writeRequested = true;
    }
    step();
}

// A TLS stream may have to read before it can write, or the reverse, so m_writeWants and
// m_readWants hold what the last blocked call asked for and replace the usual POLLOUT or POLLIN.
// With nothing queued POLLOUT is left out, as an idle socket is nearly always writable and poll
// would return at once.
short WebSocketTransport::socketEvents() const
{
    if (!m_stream)
        return 0;
    if (m_phase == kConnecting)
        return m_writeWants != 0 ? m_writeWants : POLLOUT;
    short events = 0;
    if (m_outSent < m_out.size())
        events |= m_writeWants != 0 ? m_writeWants : POLLOUT;
    // After the end of input the socket stays readable, so polling for it again would return
    // without waiting.
    const bool reading = !m_inputEnded && (m_phase == kReadingAnswer || m_phase == kSendingRequest || m_phase == kOpen);
    if (reading)
        events |= m_readWants != 0 ? m_readWants : POLLIN;
    return events;
}

int WebSocketTransport::waitMilliseconds() const
{
    // Input that has already left the socket, in m_in or inside the stream, would not make poll
    // return, so the wait must be zero.
    const bool readable =
        m_phase == kOpen && (m_inUsed < m_in.size() || (m_stream && m_stream->hasBufferedInput()));
    const bool writable = m_phase == kOpen && m_writeRequested && isOpen() && m_outSent == m_out.size();
    if (readable || writable)
        return 0;
    // An idle open connection has no deadline: it waits for the socket or a wake().
    if (m_phase == kOpen && !m_closeSent && !m_failing)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    // The cast drops fractions of a millisecond: with 0.4 ms left it gives 0, and without the
    // added 1 the caller would spin until the deadline. A deadline 5 ms past gives -4, raised to
    // 0.
    return static_cast<int>(std::max<long long>(0, left.count() + 1));
}

// Whatever the target puts into the request is checked before the stream is opened, since the
// request is joined from plain strings.
void WebSocketTransport::startConnecting()
{
    if (!fitsRequestLine(m_target.host) || m_target.host.find('/') != std::string::npos) {
        fail("the host \"" + printableText(m_target.host) + "\" can not be put in a request");
        return;
    }
    if (!fitsRequestLine(m_target.path)) {
        fail("the path holds spaces or control characters");
        return;
    }
    for (const std::string& name : m_target.protocols) {
        if (!isToken(name)) {
            fail("the protocol name \"" + printableText(name) + "\" is not an HTTP token");
            return;
        }
    }
    // Needed without TLS as well: buildRequest() encodes the key with libcrypto, and checkAnswer()
    // hashes it.
    if (!tlsLibraryLoaded()) {
        fail("the opening handshake needs libcrypto, which could not be loaded");
        return;
    }
    std::string reason;
    m_stream = ClientStream::open(m_target.host, m_target.port, m_target.secure, &reason);
    if (!m_stream) {
        fail(reason);
        return;
    }
    buildRequest();
    m_phase = kConnecting;
}

void WebSocketTransport::buildRequest()
{
    // 16 random bytes make a 24-character key, kept in m_key so that checkAnswer() can work out
    // the reply it must get.
    unsigned char nonce[16];
    randomBytes(nonce, sizeof(nonce));
    m_key = base64(nonce, sizeof(nonce));
    std::string protocols;
    for (const std::string& name : m_target.protocols)
        protocols += (protocols.empty() ? "" : ", ") + name;
    // An IPv6 literal is bracketed in the header, as in a URL, so its colons are not a port's;
    // a port other than the scheme's own follows the host, as a server hosting several names
    // on several ports tells them apart by it.
    const std::string host =
        m_target.host.find(':') == std::string::npos ? m_target.host : "[" + m_target.host + "]";
    // Host "::1" with port 8080 gives "[::1]:8080"; a secure target on 443 gives the host alone,
    // but on 80 it keeps ":80".
    const bool defaultPort = m_target.port == (m_target.secure ? 443 : 80);
    const std::string hostAndPort = defaultPort ? host : host + ":" + std::to_string(m_target.port);
    // An origin is scheme://host[:port] (RFC 6454): servers that check it by default compare
    // its host and port with the Host header and refuse a connection whose origin they can
    // not parse.
    const std::string origin = (m_target.secure ? "https://" : "http://") + hostAndPort;
    const std::string request = "GET " + m_target.path + " HTTP/1.1\r\n" + "Host: " + hostAndPort + "\r\n" +
                                "Upgrade: websocket\r\n" + "Connection: Upgrade\r\n" + "Sec-WebSocket-Key: " + m_key +
                                "\r\n" + "Origin: " + origin + "\r\n" +
                                "Sec-WebSocket-Protocol: " + protocols + "\r\n" + "Sec-WebSocket-Version: 13\r\n\r\n";
    m_out.assign(request.begin(), request.end());
    m_outSent = 0;
}

bool WebSocketTransport::advanceConnect()
{
    std::string reason;
    const ClientStream::Result result = m_stream->connect(&reason);
    if (result.status == ClientStream::kWouldBlock) {
        m_writeWants = result.wants;
        return false;
    }
    if (result.status != ClientStream::kDone) {
        fail(reason);
        return false;
    }
    m_writeWants = 0;
    m_phase = kSendingRequest;
    return true;
}

// A pass writes, reads, handles input and offers writes, and passes repeat while one of these
// makes progress. When flush() or readAnswer() returns false the connection has ended, so step()
// returns without touching the stream, which end() has released.
void WebSocketTransport::step()
{
    if (m_phase == kConnecting && !advanceConnect()) {
        if (m_phase != kEnded && std::chrono::steady_clock::now() >= m_deadline)
            fail("no connection to " + m_target.host + ":" + std::to_string(m_target.port) + " within " +
                 std::to_string(kOpenTimeout.count()) + " s");
        return;
    }
    for (int pass = 0; pass < kPassesPerService && m_phase != kEnded; ++pass) {
        bool progress = false;
        if (!flush())
            return;
        if (m_phase == kSendingRequest && m_outSent == m_out.size()) {
            m_phase = kReadingAnswer;
            progress = true;
        }
        // fill() stands before || so that it runs even when progress is already true; the same
        // holds for offerWrites() below.
        progress = fill() || progress;
        if (m_phase == kReadingAnswer) {
            if (!readAnswer())
                return;
            progress = progress || m_phase == kOpen;
        }
        if (m_phase == kOpen) {
            const size_t before = m_inUsed;
            const size_t pending = m_in.size();
            readFrames();
            progress = progress || m_inUsed != before || m_in.size() != pending;
            if (!flush())
                return;
            progress = offerWrites() || progress;
            if (m_phase != kOpen)
                return;
            // Our Close is out and the server's has come: the handshake is over.
            if (m_outSent == m_out.size() && m_closeSent && m_closeReceived) {
                end();
                return;
            }
            // The server has hung up. Frames already received are handled before this ends the
            // connection, except when failing, where they no longer count.
            if (m_inputEnded && (m_failing || m_inUsed == m_in.size())) {
                end();
                return;
            }
        }
        if (!progress)
            break;
    }
    const bool waiting = m_phase != kEnded && (m_phase != kOpen || m_closeSent || m_failing);
    if (waiting && std::chrono::steady_clock::now() >= m_deadline) {
        if (m_phase == kOpen)
            fail("the server did not finish the closing handshake within " + std::to_string(kCloseTimeout.count()) +
                 " s");
        else
            fail("no answer to the opening handshake from " + m_target.host + ":" + std::to_string(m_target.port) +
                 " within " + std::to_string(kOpenTimeout.count()) + " s");
    }
}

// Returns true when m_out is empty or the stream would block, and false after fail(). A partial
// write moves m_outSent forward, and m_out is cleared when all of it has gone.
bool WebSocketTransport::flush()
{
    for (;;) {
        if (m_outSent == m_out.size()) {
            m_out.clear();
            m_outSent = 0;
            // The latest ping is answered once what was queued before it has gone, so a server
            // that pings and never reads leaves at most one pong waiting.
            if (m_pongPending && !m_closeSent) {
                m_pongPending = false;
                queueControl(kOpcodePong, m_pongPayload.data(), m_pongPayload.size());
                continue;
            }
            // A failing connection has said its last word: the half-close tells a server that
            // waits for this side to hang up first that it may, and reading goes on until it does.
            if (m_failing && !m_writeShut && m_stream) {
                m_writeShut = true;
                m_stream->shutdownWrite();
            }
            return true;
        }
        std::string reason;
        const ClientStream::Result result = m_stream->write(m_out.data() + m_outSent, m_out.size() - m_outSent, &reason);
        if (result.status == ClientStream::kDone) {
            m_outSent += result.bytes;
            m_writeWants = 0;
            continue;
        }
        if (result.status == ClientStream::kWouldBlock) {
            m_writeWants = result.wants;
            return true;
        }
        fail(reason.empty() ? "the server closed the connection" : reason);
        return false;
    }
}

// Keeps less than 128 KiB unread: a read starts with less than 64 KiB waiting and asks for 64 KiB.
// A server that sends faster than its frames are handled is held back by TCP's flow control. True
// means new bytes or the end of input.
bool WebSocketTransport::fill()
{
    const bool reading = m_phase == kSendingRequest || m_phase == kReadingAnswer || m_phase == kOpen;
    if (!reading || m_inputEnded)
        return false;
    bool got = false;
    while (m_in.size() - m_inUsed < kReadChunk) {
        if (m_inUsed == m_in.size()) {
            m_in.clear();
            m_inUsed = 0;
        } else if (m_inUsed >= kReadChunk) {
            // Moving is put off until a whole chunk is used; less than a chunk is left then, so
            // fewer bytes are moved than were used.
            m_in.erase(m_in.begin(), m_in.begin() + static_cast<long>(m_inUsed));
            m_inUsed = 0;
        }
        const size_t old = m_in.size();
        m_in.resize(old + kReadChunk);
        std::string reason;
        const ClientStream::Result result = m_stream->read(m_in.data() + old, kReadChunk, &reason);
        m_in.resize(old + result.bytes);
        if (result.status == ClientStream::kDone) {
            m_readWants = 0;
            got = true;
            continue;
        }
        if (result.status == ClientStream::kWouldBlock) {
            m_readWants = result.wants;
            break;
        }
        // An error and an orderly end are treated alike: bytes already in m_in are worked through
        // first, and the reason is kept for end().
        m_inputEnded = true;
        m_endReason = reason;
        got = true;
        break;
    }
    return got;
}

// Returns true while the head is incomplete as well as on success, and false after fail(). The
// search begins at the same place on each call, so an ending split between two reads is found.
bool WebSocketTransport::readAnswer()
{
    const char* begin = reinterpret_cast<const char*>(m_in.data()) + m_inUsed;
    const size_t available = m_in.size() - m_inUsed;
    static const char kEnd[] = "\r\n\r\n";
    const char* end = std::search(begin, begin + available, kEnd, kEnd + 4);
    if (end == begin + available) {
        if (available > kMaxAnswerLength) {
            fail("the answer to the opening handshake is longer than " + std::to_string(kMaxAnswerLength) + " bytes");
            return false;
        }
        if (m_inputEnded) {
            fail(m_endReason.empty() ? "the server closed the connection without answering the opening handshake"
                                     : m_endReason);
            return false;
        }
        return true;
    }
    const std::string head(begin, end);
    m_inUsed += head.size() + 4;
    std::string reason;
    if (!checkAnswer(head, &reason)) {
        fail(reason);
        return false;
    }
    // Whatever came after the answer is the first of the server's frames.
    m_phase = kOpen;
    // The phase is kOpen before this call, so the observer may already write() from inside it.
    m_observer->onTransportOpen();
    return true;
}

bool WebSocketTransport::checkAnswer(const std::string& head, std::string* reason)
{
    size_t lineEnd = head.find("\r\n");
    const std::string status = head.substr(0, lineEnd);
    // "HTTP/1.1 101" is 12 characters; the minor version at index 7 is not looked at, and index 12
    // must be a space or the end, so a code such as 1011 is refused.
    const bool switching = status.compare(0, 7, "HTTP/1.") == 0 && status.size() >= 12 &&
                           status.compare(8, 4, " 101") == 0 && (status.size() == 12 || status[12] == ' ');
    if (!switching) {
        *reason = "the server answered \"" + printableText(status) + "\" instead of switching to WebSocket";
        return false;
    }
    std::string upgrade, connection, accept, extensions, protocol;
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = lowerCase(trimmed(line.substr(0, colon)));
        const std::string value = trimmed(line.substr(colon + 1));
        std::string* field = name == "upgrade"                    ? &upgrade
                             : name == "connection"               ? &connection
                             : name == "sec-websocket-accept"     ? &accept
                             : name == "sec-websocket-extensions" ? &extensions
                             : name == "sec-websocket-protocol"   ? &protocol
                                                                  : nullptr;
        // Repeated headers are joined into one list, as HTTP allows: two Connection lines can
        // become "keep-alive, Upgrade". Two accept values joined this way can not match the
        // expected one and are refused.
        if (field != nullptr)
            *field += (field->empty() ? "" : ", ") + value;
    }
    if (lowerCase(upgrade) != "websocket") {
        *reason = "the server's answer does not upgrade to websocket";
        return false;
    }
    bool upgrades = false;
    size_t at = 0;
    const std::string tokens = lowerCase(connection);
    // Connection is a list: in "keep-alive, upgrade" the second token matches. With no comma left,
    // `at` moves past the end, which stops the loop.
    while (at <= tokens.size() && !upgrades) {
        const size_t comma = tokens.find(',', at);
        upgrades = trimmed(tokens.substr(at, comma == std::string::npos ? std::string::npos : comma - at)) == "upgrade";
        at = comma == std::string::npos ? tokens.size() + 1 : comma + 1;
    }
    if (!upgrades) {
        *reason = "the server's answer has no \"Connection: Upgrade\"";
        return false;
    }
    if (accept != acceptFor(m_key)) {
        *reason = "the server's Sec-WebSocket-Accept does not match the key sent";
        return false;
    }
    if (!extensions.empty()) {
        *reason = "the server chose extensions that were not offered (" + printableText(extensions) + ")";
        return false;
    }
    if (!protocol.empty() &&
        std::find(m_target.protocols.begin(), m_target.protocols.end(), protocol) == m_target.protocols.end()) {
        *reason = "the server chose the protocol \"" + printableText(protocol) + "\", which was not offered";
        return false;
    }
    return true;
}

void WebSocketTransport::readFrames()
{
    WebSocketFrameReader::Event event;
    // The state is tested anew for each event, because handle() may have set m_failing or
    // m_closeReceived.
    while (m_phase == kOpen && m_inUsed < m_in.size()) {
        // The stream is no longer trusted, or the server has said its last word (RFC 6455
        // 5.5.1): what follows is only waited out.
        if (m_failing || m_closeReceived) {
            m_inUsed = m_in.size();
            break;
        }
        m_inUsed += m_reader.read(m_in.data() + m_inUsed, m_in.size() - m_inUsed, &event);
        if (event.kind == WebSocketFrameReader::Event::kNone)
            break;
        handle(event);
    }
}

void WebSocketTransport::handle(WebSocketFrameReader::Event& event)
{
    switch (event.kind) {
    case WebSocketFrameReader::Event::kMessage:
        // After our Close nothing more is delivered.
        if (!m_closeSent)
            m_observer->onTransportMessage(event.payload, event.binary);
        break;
    case WebSocketFrameReader::Event::kPing:
        if (!m_closeSent) {
            m_pongPending = true;
            m_pongPayload.swap(event.payload);
        }
        break;
    case WebSocketFrameReader::Event::kClose:
        m_closeReceived = true;
        // A Close the server begins is answered with its status; one that answers ours
        // ends the handshake, and is not answered.
        if (!m_closeSent)
            sendClose(event.status);
        break;
    case WebSocketFrameReader::Event::kViolation:
        m_observer->onTransportProtocolError(event.status, event.violation);
        startFailing(event.status);
        break;
    default:
        break;
    }
}

void WebSocketTransport::queueControl(int opcode, const unsigned char* payload, size_t length)
{
    unsigned char mask[4];
    randomBytes(mask, sizeof(mask));
    appendClientFrame(m_out, opcode, true, payload, length, mask);
}

// Status 0 sends a Close without one, as the answer to a server's Close that had none.
void WebSocketTransport::sendClose(int status)
{
    const unsigned char payload[2] = { static_cast<unsigned char>(status >> 8), static_cast<unsigned char>(status) };
    queueControl(kOpcodeClose, payload, status != 0 ? sizeof(payload) : 0);
    // From here isOpen() is false and the server has kCloseTimeout to finish; a waiting pong is
    // dropped, since nothing may follow a Close.
    m_closeSent = true;
    m_pongPending = false;
    m_deadline = std::chrono::steady_clock::now() + kCloseTimeout;
}

// If a Close is already queued or sent, no second one follows and its deadline stands. Unread
// input is skipped, as the frame boundaries can no longer be relied on. The phase stays kOpen so
// that flushing goes on and the server's hang-up is awaited.
void WebSocketTransport::startFailing(int status)
{
    if (!m_closeSent)
        sendClose(status);
    m_failing = true;
    m_inUsed = m_in.size();
}

bool WebSocketTransport::offerWrites()
{
    bool offered = false;
    // The observer is asked when m_out is empty, so output does not pile up behind a slow socket;
    // if the socket blocks, a new request stays set for a later step.
    while (m_writeRequested && isOpen() && m_outSent == m_out.size()) {
        // Cleared before the call, so that a requestWrite() made inside it is kept and asks again.
        m_writeRequested = false;
        m_observer->onTransportWritable();
        offered = true;
        if (!flush())
            break;
    }
    return offered;
}

void WebSocketTransport::fail(const std::string& reason)
{
    // The first reason wins: a read error noted by fill() is not hidden by a later failed write.
    if (m_endReason.empty())
        m_endReason = reason;
    end();
}

void WebSocketTransport::end()
{
    if (m_phase == kEnded)
        return;
    const bool wasOpen = m_phase == kOpen;
    // Set before the observer is called, so a write() or requestClose() from inside that call
    // returns false and a second end() does nothing.
    m_phase = kEnded;
    // The observer logs the end before the hang-up, so whoever sees the connection go (the
    // server, a test) finds the line already written.
    if (wasOpen)
        m_observer->onTransportClosed(m_closeReceived, m_endReason.empty()
                                                           ? "the server closed the connection without a Close"
                                                           : m_endReason);
    else
        m_observer->onTransportFailed(m_endReason.empty() ? "the connection ended" : m_endReason);
    m_stream.reset();
}

void WebSocketTransport::randomBytes(unsigned char* out, size_t count)
{
    // Masking keys and the handshake's nonce must be unpredictable to whatever sits between
    // the client and the server; the system's generator is read in blocks.
    if (m_random.size() - m_randomUsed < count) {
        // One block serves 64 four-byte masks. A remainder too short for the request is discarded,
        // and count must not exceed 256.
        m_random.resize(256);
        size_t filled = 0;
        while (filled < m_random.size()) {
            const ssize_t got = getrandom(m_random.data() + filled, m_random.size() - filled, 0);
            if (got > 0)
                filled += static_cast<size_t>(got);
        }
        m_randomUsed = 0;
    }
    memcpy(out, m_random.data() + m_randomUsed, count);
    m_randomUsed += count;
}

} // namespace platform
} // namespace fennec
