// WebSocket throughput over loopback: one message of 1 MiB received and one sent through a
// socket and its worker thread, against a server on 127.0.0.1 started here. The baseline is
// the same bytes through a plain TCP connection in this program, so the ratio says what the
// WebSocket path costs above the loopback itself. Then a busy server: 1,500 small messages a
// second for two seconds to a game running 60 frames a second, and how long each took from
// the server to the game's handler, beside the same messages over a plain TCP connection the
// frame loop reads itself at the start of each frame. Run by hand:
//   build/fennec_bench_websocket [rounds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "support/network/RawWebSocketPeer.h"
#include "support/network/TestWebSocketServer.h"

using fennec::extension::WebSocket;
using Clock = std::chrono::steady_clock;

namespace {

const size_t kMessageBytes = 1024 * 1024;
const double kReceiveTarget = 0.2;
const double kSendTarget = 0.5;
const int kBusyRate = 1500; // messages a second
const int kBusyMessages = 3000;
const double kBusyWorstTarget = 0.1;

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

// Hears messages that carry the steady clock's count when they were sent: how long ago that was.
class StampDelegate : public WebSocket::Delegate
{
public:
    std::vector<double> delays;

    void onOpen(WebSocket*) override {}
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        hear(std::string(data.bytes, static_cast<size_t>(data.len)));
    }
    void onClose(WebSocket*) override {}
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {}

    void hear(const std::string& stamp)
    {
        const Clock::time_point sentAt{ Clock::duration(std::stoll(stamp)) };
        delays.push_back(std::chrono::duration<double>(Clock::now() - sentAt).count());
    }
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

// A fresh TCP connection over loopback, both ends closed with it.
struct PlainTcpConnection
{
    int listener = -1;
    int client = -1; // of the socket type given, e.g. SOCK_STREAM | SOCK_NONBLOCK
    int server = -1;

    explicit PlainTcpConnection(int clientType)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        listen(listener, 1);
        client = socket(AF_INET, clientType, 0);
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        server = accept(listener, nullptr, nullptr);
    }

    ~PlainTcpConnection()
    {
        close(server);
        close(client);
        close(listener);
    }
};

// The same number of bytes through a fresh loopback TCP connection: a writer thread sends
// them, this thread reads them all.
double plainTcpSeconds()
{
    const PlainTcpConnection connection(SOCK_STREAM);
    const int client = connection.client;
    const int server = connection.server;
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
    return elapsed;
}

// Writes the busy server's messages, each made by `message` from the time it is sent, at
// their rate; stops early when a write fails.
void sendBusily(const std::function<bool(const std::string&)>& write,
                const std::function<std::string(const std::string&)>& message)
{
    const auto start = Clock::now();
    for (int next = 0; next < kBusyMessages; ++next) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * next / kBusyRate));
        if (!write(message(std::to_string(Clock::now().time_since_epoch().count()))))
            return;
    }
}

// Runs frames 1/60 s apart, as a game does, until the condition holds; false after 30 s.
bool framesAtSixtyUntil(const std::function<void()>& frame, const std::function<bool()>& condition)
{
    auto next = Clock::now();
    const auto end = next + std::chrono::seconds(30);
    while (!condition()) {
        if (Clock::now() >= end)
            return false;
        frame();
        next += std::chrono::microseconds(1000000 / 60);
        std::this_thread::sleep_until(next);
    }
    return true;
}

// The busy server's messages through a socket.
bool busyWebSocket(StampDelegate& delegate)
{
    using fennec_test::RawWebSocketPeer;
    RawWebSocketPeer::Script script;
    script.afterOpen = [](int fd, const std::atomic<bool>& stopping) {
        sendBusily(
            [fd, &stopping](const std::string& frame) { return !stopping && RawWebSocketPeer::sendAll(fd, frame); },
            [](const std::string& stamp) { return RawWebSocketPeer::serverFrame(0x81, stamp); });
    };
    RawWebSocketPeer peer(script);
    WebSocket socket;
    socket.init(delegate, peer.url());
    const bool all = framesAtSixtyUntil(
        [] { fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f); },
        [&delegate] { return delegate.delays.size() == size_t(kBusyMessages); });
    socket.close();
    return all;
}

// The same messages, a line each, over a plain TCP connection that the frame loop reads
// without waiting at the start of each frame.
bool busyPlainTcp(StampDelegate& delegate)
{
    // Connecting without waiting goes on in the kernel while accept() waits for it.
    const PlainTcpConnection connection(SOCK_STREAM | SOCK_NONBLOCK);
    const int client = connection.client;
    const int server = connection.server;
    std::thread writer([server] {
        sendBusily([server](const std::string& line) { return fennec_test::RawWebSocketPeer::sendAll(server, line); },
                   [](const std::string& stamp) { return stamp + "\n"; });
    });
    std::string pending;
    char buffer[4096];
    const bool all = framesAtSixtyUntil(
        [&] {
            ssize_t n;
            while ((n = read(client, buffer, sizeof(buffer))) > 0)
                pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                delegate.hear(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        },
        [&delegate] { return delegate.delays.size() == size_t(kBusyMessages); });
    writer.join();
    return all;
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

    StampDelegate busy, busyBaseline;
    if (!busyWebSocket(busy) || !busyPlainTcp(busyBaseline)) {
        fprintf(stderr, "the busy server's messages did not all arrive\n");
        return 1;
    }
    const double busyMedian = median(busy.delays);
    const double busyWorst = *std::max_element(busy.delays.begin(), busy.delays.end());
    const double plainMedian = median(busyBaseline.delays);
    const double plainWorst = *std::max_element(busyBaseline.delays.begin(), busyBaseline.delays.end());

    const double tcp = median(baseline);
    const double in = median(receive);
    const double out = median(send);
    printf("%-34s %10s %10s %8s %8s\n", "case (1 MiB, median of rounds)", "seconds", "baseline", "ratio", "target");
    printf("%-34s %10.4f %10.4f %7.1fx %7.2fs %s\n", "WebSocket receive", in, tcp, in / tcp, kReceiveTarget,
           in < kReceiveTarget ? "met" : "MISSED");
    printf("%-34s %10.4f %10.4f %7.1fx %7.2fs %s\n", "WebSocket send", out, tcp, out / tcp, kSendTarget,
           out < kSendTarget ? "met" : "MISSED");
    printf("%-34s %10.4f %10.4f %7.1fx\n", "busy server, median delay", busyMedian, plainMedian,
           busyMedian / plainMedian);
    printf("%-34s %10.4f %10.4f %7.1fx %7.2fs %s\n", "busy server, worst delay", busyWorst, plainWorst,
           busyWorst / plainWorst, kBusyWorstTarget, busyWorst < kBusyWorstTarget ? "met" : "MISSED");
    return in < kReceiveTarget && out < kSendTarget && busyWorst < kBusyWorstTarget ? 0 : 1;
}
