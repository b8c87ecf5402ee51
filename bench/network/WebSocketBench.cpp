// WebSocket throughput over loopback: one message of 1 MiB received and one sent through a
// socket and its worker thread, against a server on 127.0.0.1 started here. The baseline is
// the same bytes through a plain TCP connection in this program, so the ratio says what the
// WebSocket path costs above the loopback itself. Run by hand:
//   build/fennec_bench_websocket [rounds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "extensions/network/WebSocket.h"
#include "support/network/TestWebSocketServer.h"

using fennec::extension::WebSocket;
using Clock = std::chrono::steady_clock;

namespace {

const size_t kMessageBytes = 1024 * 1024;
const double kReceiveTarget = 0.2;
const double kSendTarget = 0.5;

class CountingDelegate : public WebSocket::Delegate
{
public:
    bool open = false;
    size_t received = 0; // length of the last message
    int messages = 0;

    void onOpen(WebSocket*) override { open = true; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        received = static_cast<size_t>(data.len);
        ++messages;
    }
    void onClose(WebSocket*) override {}
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {}
};

// Runs frames back to back (a game's main loop without the drawing) until the condition
// holds; false after 30 s.
bool framesUntil(const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
        fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f);
        if (condition())
            return true;
    }
    return false;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same number of bytes through a fresh loopback TCP connection: a writer thread sends
// them, this thread reads them all.
double plainTcpSeconds()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    listen(listener, 1);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int server = accept(listener, nullptr, nullptr);
    const std::vector<char> payload(kMessageBytes, 'x');

    const auto start = Clock::now();
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < payload.size()) {
            const ssize_t n = write(server, payload.data() + sent, payload.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    });
    std::vector<char> buffer(64 * 1024);
    size_t got = 0;
    while (got < kMessageBytes) {
        const ssize_t n = read(client, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    const double elapsed = seconds(start);
    writer.join();
    close(server);
    close(client);
    close(listener);
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    fennec::CCDirector::sharedDirector();
    fennec_test::TestWebSocketServer server;
    CountingDelegate delegate;
    WebSocket socket;
    socket.init(delegate, "ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    if (!framesUntil([&] { return delegate.open; })) {
        fprintf(stderr, "the socket did not open\n");
        return 1;
    }

    std::vector<double> receive, send, baseline;
    const std::string request = "big:" + std::to_string(kMessageBytes);
    const std::vector<unsigned char> payload(kMessageBytes, 0x5A);
    for (int round = 0; round < rounds; ++round) {
        // Receive: from the request until the whole message reached the delegate.
        int before = delegate.messages;
        auto start = Clock::now();
        socket.send(request);
        if (!framesUntil([&] { return delegate.messages > before; }) || delegate.received != kMessageBytes) {
            fprintf(stderr, "no 1 MiB message arrived\n");
            return 1;
        }
        receive.push_back(seconds(start));

        // Send: from send() until the server holds the message's last fragment. The server
        // echoes it; the echo is waited for outside the measurement.
        const size_t messagesBefore = server.messageCount();
        before = delegate.messages;
        start = Clock::now();
        socket.send(payload.data(), static_cast<unsigned int>(payload.size()));
        const bool sent = framesUntil([&] { return server.messageCount() > messagesBefore; });
        send.push_back(seconds(start));
        if (!sent || !framesUntil([&] { return delegate.messages > before; })) {
            fprintf(stderr, "the 1 MiB message did not reach the server\n");
            return 1;
        }
        baseline.push_back(plainTcpSeconds());
    }
    socket.close();

    const double tcp = median(baseline);
    const double in = median(receive);
    const double out = median(send);
    printf("%-34s %10s %10s %8s %8s\n", "case (1 MiB, median of rounds)", "seconds", "baseline", "ratio", "target");
    printf("%-34s %10.4f %10.4f %7.1fx %7.2fs %s\n", "WebSocket receive", in, tcp, in / tcp, kReceiveTarget,
           in < kReceiveTarget ? "met" : "MISSED");
    printf("%-34s %10.4f %10.4f %7.1fx %7.2fs %s\n", "WebSocket send", out, tcp, out / tcp, kSendTarget,
           out < kSendTarget ? "met" : "MISSED");
    return in < kReceiveTarget && out < kSendTarget ? 0 : 1;
}
