// What a game hears from a WebSocket client, and the frames that deliver it: a delegate that
// records every event and a fixture that runs the director's scheduler one frame at a time.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_WEBSOCKETCLIENTFIXTURE_H
#define FENNEC_TESTS_SUPPORT_NETWORK_WEBSOCKETCLIENTFIXTURE_H

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "extensions/network/WebSocket.h"

namespace fennec_test {

struct HeardEvent
{
    std::string what; // "open", "message", "error" or "close"
    std::string payload; // a message's bytes, an error's code
    bool binary = false;
    int frame = 0; // the frame that delivered it
    std::string reason; // an error's reason, as the socket gives it
};

class HeardEvents : public fennec::extension::WebSocket::Delegate
{
public:
    std::vector<HeardEvent> events;
    int frame = 0; // counted by the fixture
    // Called for each message before it is recorded, when set.
    std::function<void(const fennec::extension::WebSocket::Data&)> onEachMessage;

    void onOpen(fennec::extension::WebSocket*) override { events.push_back({ "open", "", false, frame, "" }); }
    void onMessage(fennec::extension::WebSocket*, const fennec::extension::WebSocket::Data& data) override
    {
        if (onEachMessage)
            onEachMessage(data);
        events.push_back({ "message", std::string(data.bytes, data.len), data.isBinary, frame, "" });
    }
    void onClose(fennec::extension::WebSocket*) override { events.push_back({ "close", "", false, frame, "" }); }
    void onError(fennec::extension::WebSocket* socket, const fennec::extension::WebSocket::ErrorCode& code) override
    {
        events.push_back({ "error", std::to_string(code), false, frame, socket->getErrorReason() });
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
