// HTTP responses as a peer sends them: status line, headers (cookies, encodings, chunking)
// and body go through the transfer a request runs, with the request's own limits on what it
// keeps. The bytes come from a 127.0.0.1 peer because the response parser reads a socket.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/LoopbackPeer.h"
#include "platform_linux/network/HttpTransfer.h"

namespace {

// What a request keeps of a response, with the same ceiling on body and header bytes.
class ResponseSink : public fennec::platform::HttpTransferSink
{
public:
    bool receiveBody(const char* data, size_t size) override
    {
        if (!take(size))
            return false;
        body.append(data, size);
        return true;
    }

    bool receiveHeader(const char* data, size_t size) override
    {
        if (!take(size))
            return false;
        const void* zero = memchr(data, '\0', size);
        headers.emplace_back(data, zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size);
        return true;
    }

    bool shouldAbort() override { return false; }

    std::string body;
    std::vector<std::string> headers;

private:
    bool take(size_t size)
    {
        if (size > kLimit - m_taken)
            return false;
        m_taken += size;
        return true;
    }

    static const size_t kLimit = 4u << 20;
    size_t m_taken = 0;
};

fennec::fuzz::LoopbackPeer* s_peer = nullptr;
std::string s_url;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::platform::HttpTransfer::initialiseLibrary();
    s_peer = new fennec::fuzz::LoopbackPeer(
        [](const std::string&, const std::string& input) { return input; });
    s_url = "http://127.0.0.1:" + std::to_string(s_peer->port()) + "/data";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    s_peer->setInput(data, size);
    std::unique_ptr<fennec::platform::HttpTransfer> transfer = fennec::platform::HttpTransfer::create();
    transfer->setUrl(s_url);
    transfer->restrictToWebProtocols();
    transfer->setAcceptEncoding("gzip, deflate");
    transfer->setTimeouts(5, 5);
    ResponseSink sink;
    transfer->perform({ "Accept: */*" }, sink);
    transfer->responseCode();
    transfer->cookieList();
    return 0;
}
