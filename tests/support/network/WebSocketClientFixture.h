// What a game hears from a WebSocket client, and the frames that deliver it: a delegate that
// records every event and a fixture that runs the director's scheduler one frame at a time.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_WEBSOCKETCLIENTFIXTURE_H
#define FENNEC_TESTS_SUPPORT_NETWORK_WEBSOCKETCLIENTFIXTURE_H

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "extensions/network/WebSocket.h"
#include "support/TemporaryDirectory.h"

namespace fennec_test {

struct HeardEvent
{
    std::string what; // "open", "message", "error" or "close"
    std::string payload; // a message's bytes, an error's code
    bool binary = false;
    int frame = 0; // the frame that delivered it
    std::string reason; // an error's reason, as the socket gives it
    int state = -1; // the socket's ready state inside the handler
};

class HeardEvents : public fennec::extension::WebSocket::Delegate
{
public:
    using WebSocket = fennec::extension::WebSocket;

    std::vector<HeardEvent> events;
    int frame = 0; // counted by the fixture
    bool keepPayloads = true; // false: messages are recorded without their bytes
    // Called for each message before it is recorded, when set.
    std::function<void(const WebSocket::Data&)> onEachMessage;
    // Called for every event once it is recorded, as the game's handler would run: it may
    // close the socket or let it go.
    std::function<void(const HeardEvent&)> afterEach;

    void onOpen(WebSocket* socket) override { hear(socket, "open"); }
    void onMessage(WebSocket* socket, const WebSocket::Data& data) override
    {
        if (onEachMessage)
            onEachMessage(data);
        hear(socket, "message", std::string(data.bytes, data.len), data.isBinary);
    }
    void onClose(WebSocket* socket) override { hear(socket, "close"); }
    void onError(WebSocket* socket, const WebSocket::ErrorCode& code) override
    {
        hear(socket, "error", std::to_string(code), false, socket->getErrorReason());
    }

    size_t count(const std::string& what) const
    {
        size_t n = 0;
        for (const HeardEvent& event : events)
            n += event.what == what;
        return n;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const HeardEvent& event : events)
            result.push_back(event.what);
        return result;
    }

private:
    void hear(WebSocket* socket, const char* what, const std::string& payload = "", bool binary = false,
              const std::string& reason = "")
    {
        const HeardEvent event{ what, keepPayloads ? payload : std::string(), binary, frame, reason,
                                socket->getReadyState() };
        events.push_back(event);
        // A copy: the handler may add events, and the vector may move.
        if (afterEach)
            afterEach(event);
    }
};

// The process's log (its standard output) goes to a file while this lives, and can be read
// from any thread at any moment: each log line is flushed as it is written, so whatever was
// logged before an instant is in the file by then. What was logged is printed when the test
// has failed by the end.
class WatchedLog
{
public:
    WatchedLog()
    {
        fflush(stdout);
        m_path = m_folder.path() + "log.txt";
        m_saved = dup(STDOUT_FILENO);
        const int file = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }

    ~WatchedLog()
    {
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        if (::testing::Test::HasFailure())
            printf("The log meanwhile:\n%s", text().c_str());
    }

    WatchedLog(const WatchedLog&) = delete;
    WatchedLog& operator=(const WatchedLog&) = delete;

    std::string text() const
    {
        std::ifstream file(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    TemporaryDirectory m_folder;
    std::string m_path;
    int m_saved = -1;
};

class WebSocketClientFixture : public ::testing::Test
{
protected:
    void SetUp() override { fennec::CCDirector::sharedDirector(); }

    void frame()
    {
        ++delegate.frame;
        fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f);
    }

    // Runs frames until the condition holds; false when it still does not after the time.
    bool framesUntil(const std::function<bool()>& condition, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    bool heard(size_t count, int seconds = 10)
    {
        return framesUntil([&] { return delegate.events.size() >= count; }, seconds);
    }

    // Waits without running frames: what the socket's thread does alone.
    static bool within(const std::function<bool()>& condition, int milliseconds = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    HeardEvents delegate;
};

} // namespace fennec_test

#endif
