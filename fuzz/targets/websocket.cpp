// WebSocket messages as the client receives them: a peer on 127.0.0.1 completes the opening
// handshake and then sends the input as raw frame bytes (any opcode, mask, length, fragment
// or close frame). The client's connection reads them, under a size ceiling, until it ends.
#include <openssl/evp.h>
#include <openssl/sha.h>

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

// Counts what the connection hands over; the connection itself checks every frame, gathers
// messages under the size ceiling and closes on a violation.
class Receiver : public fennec::platform::WebSocketTransportObserver
{
public:
    void onTransportOpen() override {}
    void onTransportFailed(const std::string&) override {}
    void onTransportProtocolError(int, const std::string&) override {}
    void onTransportClosed(bool, const std::string&) override {}
    void onTransportMessage(std::vector<unsigned char>&, bool) override { ++messages; }
    void onTransportWritable() override {}

    size_t messages = 0;
};

fennec::fuzz::LoopbackPeer* s_peer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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
    target.maxMessageSize = 16 * 1024;
    std::unique_ptr<WebSocketTransport> transport = WebSocketTransport::connect(&receiver, target);
    if (transport == nullptr) {
        return 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!transport->hasEnded() && std::chrono::steady_clock::now() < deadline) {
        transport->service();
    }
    return 0;
}
