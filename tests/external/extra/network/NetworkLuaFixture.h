// The Lua engine with the director's scheduler driven by hand, for requests whose results
// arrive through per-frame updates: frames run until a Lua condition holds or time is up.
#ifndef FENNEC_TESTS_EXTERNAL_EXTRA_NETWORK_NETWORKLUAFIXTURE_H
#define FENNEC_TESTS_EXTERNAL_EXTRA_NETWORK_NETWORKLUAFIXTURE_H

#include <chrono>
#include <string>
#include <thread>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "lua/LuaEngineFixture.h"

namespace fennec_test {

class NetworkLuaFixture : public LuaEngineFixture
{
protected:
    // Scripts pass every request they make through track(); a test ends only after each of
    // them has been destroyed (its worker ended and its result was delivered).
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        engine->executeString("tracked = {}\n"
                              "function track(r) tracked[#tracked + 1] = r return r end\n"
                              "function allGone()\n"
                              "  for _, r in ipairs(tracked) do if not tolua.isnull(r) then return false end end\n"
                              "  return true\n"
                              "end");
    }

    void TearDown() override
    {
        EXPECT_TRUE(framesUntil("allGone()")) << "a request outlived its test";
        LuaEngineFixture::TearDown();
    }

    // One frame: the scheduler pass, then the drain of the autorelease pool.
    void frame()
    {
        fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f);
        fennec::CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    }

    // Runs frames (a few milliseconds apart) until the Lua expression is true; false when it
    // is still false after the time limit. The default only gives up: what the tests wait
    // for comes within a second (a 1 s time-out at most), on a busy machine too.
    bool framesUntil(const std::string& condition, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (eval(condition) == "true")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

} // namespace fennec_test

#endif
