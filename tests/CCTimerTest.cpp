// A timer's firing rules: arming, intervals without catch-up, the delay with its
// excess, and the end of a finite repeat count.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCScheduler.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/ProbeTarget.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using fennec_test::ProbeTarget;

namespace {

// One row of the table below: the timer's settings, the passes to run, and what must come out.
// firingPasses and elapsed run in parallel, one entry for each firing, so they must have the same
// length.
struct FiringCase
{
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int passes;
    std::vector<int> firingPasses; // 1-based passes on which the timer fires
    std::vector<float> elapsed;    // what each firing receives
    bool removedAtEnd;
};

TEST(CCTimerTest, FiringRulesFollowIntervalRepeatAndDelay)
{
    // The first pass only arms the timer, so time counts from pass 2: with interval 1.0 and dt
    // 0.3, passes 2 to 5 add up to 1.2, and the timer fires on pass 5. A repeat of n means n + 1
    // firings. With a delay, only the excess carries over: 1.2 against 1.0 leaves 0.2, and the
    // next 0.3 reaches the interval of 0.5 on pass 6.
    const FiringCase cases[] = {
        { "endless 1.0 at 0.3 s passes", 1.0f, kCCRepeatEndless, 0.0f, 0.3f, 10, { 5, 9 }, { 1.2f, 1.2f }, false },
        { "repeat 2 fires three times", 0.5f, 2, 0.0f, 0.5f, 8, { 2, 3, 4 }, { 0.5f, 0.5f, 0.5f }, true },
        { "delay 1.0 with repeat 0 fires once", 0.5f, 0, 1.0f, 0.25f, 12, { 5 }, { 1.0f }, true },
        { "delay excess counts toward the interval", 0.5f, 1, 1.0f, 0.3f, 12, { 5, 6 }, { 1.2f, 0.5f }, true },
        { "endless with a delay", 0.5f, kCCRepeatEndless, 1.0f, 0.25f, 9, { 5, 7, 9 }, { 1.0f, 0.5f, 0.5f }, false },
        { "interval 0 fires every pass", 0.0f, kCCRepeatEndless, 0.0f, 0.1f, 4, { 2, 3, 4 }, { 0.1f, 0.1f, 0.1f }, false },
        { "no catch-up for long frames", 0.1f, kCCRepeatEndless, 0.0f, 1.0f, 3, { 2, 3 }, { 1.0f, 1.0f }, false },
    };

    for (const FiringCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCScheduler* scheduler = new CCScheduler();
        ProbeTarget* target = new ProbeTarget("t", nullptr);
        std::vector<int> firedOn;
        int passNumber = 0;
        // Captures passNumber by reference, so each firing records the pass being run at that
        // moment; the loop below must therefore count in this same variable.
        target->onTick = [&] { firedOn.push_back(passNumber); };

        scheduler->scheduleSelector(schedule_selector(ProbeTarget::tick), target, c.interval, c.repeat, c.delay, false);
        for (passNumber = 1; passNumber <= c.passes; ++passNumber)
            scheduler->update(c.dt);

        EXPECT_EQ(c.firingPasses, firedOn);
        // Stops the test on a wrong count, because the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(c.elapsed.size(), target->received.size());
        for (size_t i = 0; i < c.elapsed.size(); ++i)
            EXPECT_NEAR(c.elapsed[i], target->received[i], 1e-5f) << "firing " << i;
        // The scheduler's entry holds the target only while a timer is left.
        EXPECT_EQ(c.removedAtEnd ? 1u : 2u, target->retainCount());

        scheduler->release();
        target->release();
    }
}

TEST(CCTimerTest, AScriptTimerFiresItsHandlerWithTheElapsedTimeAndNeverRemovesItself)
{
    fennec_test::ScopedRecordingEngine engine;
    CCTimer* timer = CCTimer::timerWithScriptHandler(42, 0.0f);
    timer->retain();

    // Four updates give three firings, since the first one only arms the timer even at interval 0.
    // No scheduler is involved here.
    for (int i = 0; i < 4; ++i)
        timer->update(0.02f);

    ASSERT_EQ(3u, engine->count("executeSchedule"));
    for (const auto& call : engine->calls) {
        EXPECT_EQ(42, call.handler);
        EXPECT_FLOAT_EQ(0.02f, call.dt);
        EXPECT_EQ(nullptr, call.object);
    }
    timer->release();
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
}

} // namespace
