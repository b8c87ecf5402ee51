// WebSocket messages as the client receives them: a peer on 127.0.0.1 completes the opening
// handshake and then sends the input as raw frame bytes (any opcode, mask, length, fragment
// or close frame). The client side gathers each message under a size ceiling, as the socket
// class does, until the connection ends.
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/LoopbackPeer.h"
#include "platform_linux/network/WebSocketTransport.h"

namespace {

using fennec::platform::WebSocketTransport;

// The accept value the handshake answer must carry for the client's key.
std::string acceptFor(const std::string& request)
{
    const char field[] = "Sec-WebSocket-Key:";
    size_t start = std::string::npos;
    for (size_t at = request.find("\r\n"); at != std::string::npos; at = request.find("\r\n", at + 2)) {
        if (strncasecmp(request.c_str() + at + 2, field, sizeof(field) - 1) == 0) {
            start = at + 2 + sizeof(field) - 1;
            break;
        }
    }
    if (start == std::string::npos)
        return std::string();
    const size_t end = request.find("\r\n", start);
    std::string key = request.substr(start, end - start);
    key.erase(0, key.find_first_not_of(' '));
    key += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return reinterpret_cast<const char*>(encoded);
}

std::string answer(const std::string& request, const std::string& input)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " + acceptFor(request) + "\r\n\r\n" + input;
}

// Gathers messages as the socket class does: chunks join until the last one, and a message
// past the ceiling closes the connection with 1009.
class Receiver : public fennec::platform::WebSocketTransportObserver
{
public:
    void onTransportOpen() override {}
    void onTransportFailed() override { ended = true; }
    void onTransportClosed() override { ended = true; }
    void onTransportReceive(const unsigned char* bytes, size_t length, bool, bool last) override
    {
        if (!m_tooLarge) {
            if (m_current.size() + length > kCeiling) {
                m_tooLarge = true;
                m_current.clear();
                transport->closeWithStatus(1009, "message too large");
            } else {
                m_current.insert(m_current.end(), bytes, bytes + length);
            }
        }
        if (!last)
            return;
        if (!m_tooLarge)
            ++messages;
        m_current.clear();
        m_tooLarge = false;
    }
    void onTransportWritable() override {}

    WebSocketTransport* transport = nullptr;
    bool ended = false;
    size_t messages = 0;

private:
    static const size_t kCeiling = 16 * 1024;
    std::vector<unsigned char> m_current;
    bool m_tooLarge = false;
};

fennec::fuzz::LoopbackPeer* s_peer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each connection's context sizes (and clears) its descriptor tables by the process's
    // limit; a desktop's usual 1024 keeps that cost from swamping every run.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur > 1024) {
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    s_peer = new fennec::fuzz::LoopbackPeer(answer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    s_peer->setInput(data, size);
    Receiver receiver;
    WebSocketTransport::Target target;
    target.host = "127.0.0.1";
    target.port = s_peer->port();
    target.path = "/messages";
    std::unique_ptr<WebSocketTransport> transport = WebSocketTransport::connect(&receiver, target);
    if (transport == nullptr) {
        return 0;
    }
    receiver.transport = transport.get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!receiver.ended && std::chrono::steady_clock::now() < deadline) {
        transport->service();
    }
    return 0;
}
