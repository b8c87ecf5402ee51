// One thread accepts the connection, answers the handshake and reads the client's frames.
#include "support/network/RawWebSocketPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <strings.h>

#include <cerrno>
#include <stdexcept>

namespace fennec_test {

namespace {

std::string acceptFor(const std::string& request)
{
    // The leading line break ties the match to the start of a header line, and the comparison
    // ignores case because HTTP field names do. The array's size counts its terminating zero,
    // hence the - 1.
    static const char kField[] = "\r\nsec-websocket-key:";
    size_t at = std::string::npos;
    for (size_t i = 0; i + sizeof(kField) - 1 <= request.size(); ++i) {
        if (strncasecmp(request.c_str() + i, kField, sizeof(kField) - 1) == 0) {
            at = i + sizeof(kField) - 1;
            break;
        }
    }
    // Without a key there is nothing to hash; the answer then goes out with an empty accept value.
    if (at == std::string::npos)
        return std::string();
    std::string key = request.substr(at, request.find("\r\n", at) - at);
    key.erase(0, key.find_first_not_of(' '));
    // The fixed GUID of RFC 6455: the accept value is the Base64 text of the SHA-1 of the key
    // followed by it.
    key += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    // Base64 turns each started group of 3 bytes into 4 characters: 20 digest bytes make 7 groups,
    // so 28 characters, plus the zero that EVP_EncodeBlock appends.
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return reinterpret_cast<const char*>(encoded);
}

} // namespace

bool RawWebSocketPeer::sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from what went out.
        // MSG_NOSIGNAL makes a broken connection an error here instead of a SIGPIPE that would end
        // the whole test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// Waits up to 20 ms for the descriptor to be readable.
bool readable(int fd)
{
    // The wait is short so that the loops calling this look at m_stopping again soon. An ended
    // connection counts as readable too, and the recv() that follows then reports the end.
    pollfd waiting = { fd, POLLIN, 0 };
    return poll(&waiting, 1, 20) > 0;
}

// Takes the first whole frame off the front of the bytes, unmasking it; false when the bytes
// do not hold one yet.
bool takeFrame(std::string& data, RawWebSocketPeer::Frame* frame)
{
    if (data.size() < 2)
        return false;
    const unsigned char first = static_cast<unsigned char>(data[0]);
    const unsigned char second = static_cast<unsigned char>(data[1]);
    size_t header = 2;
    // Lengths up to 125 stand in these seven bits; 126 announces two more length bytes and 127
    // eight more.
    uint64_t length = second & 0x7F;
    if (length == 126)
        header += 2;
    else if (length == 127)
        header += 8;
    const bool masked = (second & 0x80) != 0;
    // The whole header must be there before the extended length or the mask is read from it.
    // Nothing is erased on a false return, so the caller can append more bytes and try again.
    if (data.size() < header + (masked ? 4 : 0))
        return false;
    if (length == 126) {
        // Most significant byte first: 0x01 0x2C gives 300.
        length = (static_cast<unsigned char>(data[2]) << 8) | static_cast<unsigned char>(data[3]);
    } else if (length == 127) {
        length = 0;
        for (size_t i = 2; i < 10; ++i)
            length = (length << 8) | static_cast<unsigned char>(data[i]);
    }
    // The masking key follows the length, so it starts at byte 2, 4 or 10.
    const size_t maskAt = header;
    if (masked)
        header += 4;
    // Written as a subtraction because header + length could wrap around for a huge 64-bit length.
    // It can't go below zero: the check above made sure that the whole header is there.
    if (data.size() - header < length)
        return false;
    frame->opcode = first & 0x0F;
    frame->final = (first & 0x80) != 0;
    frame->payload = data.substr(header, static_cast<size_t>(length));
    frame->header = data.substr(0, header);
    // The four key bytes repeat over the payload: byte 5 is combined with key byte 1, since 5 & 3
    // is 1.
    for (size_t i = 0; masked && i < frame->payload.size(); ++i)
        frame->payload[i] = static_cast<char>(frame->payload[i] ^ data[maskAt + (i & 3)]);
    frame->at = RawWebSocketPeer::Clock::now();
    // Bytes after this frame stay at the front for the next call, so calling in a loop takes out
    // several frames that came in one read.
    data.erase(0, header + static_cast<size_t>(length));
    return true;
}

} // namespace

RawWebSocketPeer::Script RawWebSocketPeer::answeringCloses(const std::string& afterAnswer,
                                                           std::chrono::milliseconds echoDelay)
{
    Script script;
    script.afterAnswer = afterAnswer;
    script.onClose = OnClose::Echo;
    script.echoDelay = echoDelay;
    return script;
}

// Picks the length's form by size: 5 bytes of payload give one length byte 0x05, 200 bytes give
// 0x7E 0x00 0xC8, and more than 65535 give 0x7F and eight bytes, most significant first.
std::string RawWebSocketPeer::serverFrame(unsigned char first, const std::string& payload)
{
    std::string frame(1, static_cast<char>(first));
    const size_t length = payload.size();
    if (length < 126) {
        frame += static_cast<char>(length);
    } else if (length <= 0xFFFF) {
        frame += '\x7E';
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length & 0xFF);
    } else {
        frame += '\x7F';
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((static_cast<uint64_t>(length) >> shift) & 0xFF);
    }
    return frame + payload;
}

// Binds and listens before it returns, so the port is known and a client can connect at once, even
// if the thread has not reached accept yet.
RawWebSocketPeer::RawWebSocketPeer(const Script& script) : m_script(script)
{
    const bool v6 = m_script.address.find(':') != std::string::npos;
    // The port stays zero, which lets the kernel choose a free one; getsockname() below reads back
    // which.
    sockaddr_storage address = {};
    socklen_t length = 0;
    bool parsed = false;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        parsed = inet_pton(AF_INET6, m_script.address.c_str(), &in6->sin6_addr) == 1;
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        parsed = inet_pton(AF_INET, m_script.address.c_str(), &in4->sin_addr) == 1;
        length = sizeof(sockaddr_in);
    }
    m_listener = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listen(), as accepted sockets take their buffer size from the listener.
    if (m_listener >= 0 && m_script.receiveBuffer > 0)
        setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_script.receiveBuffer, sizeof(m_script.receiveBuffer));
    if (!parsed || m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the listener has to be closed
        // here.
        if (m_listener >= 0)
            close(m_listener);
        throw std::runtime_error("raw WebSocket peer: cannot listen on " + m_script.address);
    }
    m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    // Looks for a Close among the scripted bytes, on a copy because takeFrame() erases what it
    // reads. The search ends at the first bytes that are not a whole frame. A Close found here
    // means that readFrames() won't echo the client's.
    std::string rest = m_script.afterAnswer;
    Frame frame;
    while (takeFrame(rest, &frame))
        m_closeSent = m_closeSent || frame.opcode == 0x8;
    // Started last: the thread uses the script, the listener and m_closeSent, which must all be
    // set by now.
    m_thread = std::thread(&RawWebSocketPeer::serve, this);
}

std::string RawWebSocketPeer::url() const
{
    const bool v6 = m_script.address.find(':') != std::string::npos;
    return "ws://" + (v6 ? "[" + m_script.address + "]" : m_script.address) + ":" + std::to_string(m_port) + "/";
}

RawWebSocketPeer::Clock::time_point RawWebSocketPeer::closeExchangedAt() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeExchangedAt;
}

RawWebSocketPeer::Clock::time_point RawWebSocketPeer::hungUpAt() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hungUpAt;
}

RawWebSocketPeer::~RawWebSocketPeer()
{
    stop();
}

// The thread polls the listener, so it is joined before the descriptor is closed. Calling this
// again does nothing more, as the thread is no longer joinable and the listener is -1; the
// destructor relies on that after an explicit stop.
void RawWebSocketPeer::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
}

std::string RawWebSocketPeer::request() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_request;
}

std::vector<RawWebSocketPeer::Frame> RawWebSocketPeer::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int RawWebSocketPeer::countFrames(int opcode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Frame& frame : m_frames)
        count += frame.opcode == opcode;
    return count;
}

int RawWebSocketPeer::closeStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Frame& frame : m_frames) {
        // The status is the payload's first two bytes, high byte first: 0x03 0xE8 is 1000.
        if (frame.opcode == 0x8 && frame.payload.size() >= 2)
            return (static_cast<unsigned char>(frame.payload[0]) << 8) | static_cast<unsigned char>(frame.payload[1]);
    }
    return 0;
}

// The thread's whole life: accept, read the request, answer, then record frames. Each step returns
// early once m_stopping is set or the client is gone, and the socket is closed at the end.
void RawWebSocketPeer::serve()
{
    int fd = -1;
    while (fd < 0 && !m_stopping) {
        if (readable(m_listener))
            fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0)
        return;
    const bool requested = readRequest(fd);
    if (requested && m_script.beforeAnswer)
        m_script.beforeAnswer();
    if (requested && m_script.endlessAnswer) {
        sendEndlessAnswer(fd);
    } else if (requested) {
        std::string answer = m_script.answer;
        const std::string accept = acceptFor(request());
        if (answer.empty())
            answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: {accept}\r\n\r\n";
        const size_t slot = answer.find("{accept}");
        // 8 is the length of "{accept}". An answer of the test's own without that slot goes out
        // unchanged.
        if (slot != std::string::npos)
            answer.replace(slot, 8, accept);
        if (sendAll(fd, answer + m_script.afterAnswer)) {
            if (m_script.afterOpen)
                m_script.afterOpen(fd, m_stopping);
            readFrames(fd);
        }
    }
    // This is where the client sees the peer hang up, including for OnClose::HangUp, where
    // readFrames() merely returns.
    if (fd >= 0)
        close(fd);
}

bool RawWebSocketPeer::readRequest(int fd)
{
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        if (m_stopping)
            return false;
        if (!readable(fd))
            continue;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
    }
    // Published only when whole, so request() gives either nothing or the complete header.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_request = data;
    return true;
}

void RawWebSocketPeer::sendEndlessAnswer(int fd)
{
    // No empty line ever follows, so for the client the header never ends.
    std::string bytes = "HTTP/1.1 101 Switching Protocols\r\n";
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    while (!m_stopping) {
        // Waiting with a time limit and sending without blocking keep stop() working when the
        // client reads nothing and the buffers are full.
        pollfd waiting = { fd, POLLOUT, 0 };
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        // A new line starts only once the previous one is out in full; a partial send leaves its
        // rest in front.
        if (bytes.empty())
            bytes = line;
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0) {
            m_hungUp = true;
            return;
        }
        bytes.erase(0, static_cast<size_t>(n));
    }
}

void RawWebSocketPeer::readFrames(int fd)
{
    std::string data;
    char buffer[65536];
    while (!m_stopping) {
        if (!readable(fd))
            continue;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            // Runs before the lock is taken: the mutex is not recursive, so a callback that calls
            // frames() or closeStatus() would otherwise deadlock.
            if (m_script.onHangUp)
                m_script.onHangUp();
            std::lock_guard<std::mutex> lock(m_mutex);
            // The time is set before the flag, so whoever sees clientHungUp() true also finds the
            // time.
            m_hungUpAt = Clock::now();
            m_hungUp = true;
            return;
        }
        data.append(buffer, static_cast<size_t>(n));
        // Every whole frame in what has come so far.
        Frame frame;
        while (takeFrame(data, &frame)) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_frames.push_back(frame);
                // A client's Close completes the exchange only if the peer's own went out earlier;
                // otherwise the echo below completes it. Only the first time is kept.
                if (frame.opcode == 0x8 && m_closeSent && m_closeExchangedAt == Clock::time_point())
                    m_closeExchangedAt = frame.at;
            }
            if (frame.opcode != 0x8)
                continue;
            if (m_script.onClose == OnClose::HangUp)
                return;
            // A Close that answers the peer's own is not answered again.
            bool answered = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                answered = m_closeSent;
            }
            if (m_script.onClose == OnClose::Echo && !answered) {
                std::string echo = "\x88";
                // The echo carries the two status bytes alone, without the client's reason text,
                // or an empty payload if there was no status.
                echo += static_cast<char>(frame.payload.size() >= 2 ? 2 : 0);
                echo += frame.payload.substr(0, 2);
                // Slept without the lock, so a test can call the accessors meanwhile; stop() has
                // to wait the delay out.
                std::this_thread::sleep_for(m_script.echoDelay);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Recorded before the write, so a test that sees the client react to the echo
                    // finds the time already set.
                    m_closeSent = true;
                    if (m_closeExchangedAt == Clock::time_point())
                        m_closeExchangedAt = Clock::now();
                }
                sendAll(fd, echo);
            }
        }
    }
}

} // namespace fennec_test
