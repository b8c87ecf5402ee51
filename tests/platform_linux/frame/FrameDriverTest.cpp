// The display-link stand-in: interval rule, one live display link, deferred deletion from
// inside a tick, the real-time run loop, and the application's launch.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "platform_linux/frame/FrameDriver.h"
#include "support/FrameFixture.h"
#include "support/SpeedComparison.h"

using namespace fennec;
using fennec_test::RecordingScene;
using fennec_test::compareSpeeds;
using fennec_test::SpeedBound;
using fennec_test::SpeedComparison;
using fennec_test::testApplication;
using fennec_test::TimeKind;

namespace {

class FrameDriverTest : public fennec_test::DirectorTest
{
protected:
    // Outlives the director, which the fixture ends after the test.
    std::vector<std::string> log;
};

} // namespace

TEST_F(FrameDriverTest, IntervalIsSixtyTimesTheSecondsTruncated)
{
    struct Row {
        double seconds;
        int refreshes;
    } rows[] = {
        { 1.0 / 60.0, 1 }, { 0.25, 15 }, { 1.0 / 30.0, 2 }, { 0.02, 1 }, { 0.01, 0 },
        // What scripts may pass: numbers no int holds stay in range, NaN ticks every refresh.
        { 1e300, std::numeric_limits<int>::max() }, { -1e300, std::numeric_limits<int>::min() },
        { std::nan(""), 0 },
    };
    for (const Row& row : rows) {
        CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(row.seconds);
        EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->getInterval(), row.refreshes) << row.seconds;
        ASSERT_NE(frames.liveDriver(), nullptr);
        EXPECT_EQ(frames.liveDriver()->interval(), row.refreshes) << row.seconds;
    }
    // Each change made a display link and only the last one is live.
    EXPECT_EQ(frames.driversCreated(), 8);
}

TEST_F(FrameDriverTest, ADriverRetiredInsideItsTickStaysAliveUntilTheTickReturns)
{
    RecordingScene* scene = RecordingScene::create("s", &log);
    director()->runWithScene(scene);
    frames.tick();
    FrameDriver* first = frames.liveDriver();

    // A change of pace from inside a frame replaces the driver that is ticking.
    struct PaceChanger : public CCObject {
        void update(float) override { CCDirector::sharedDirector()->setAnimationInterval(1.0 / 30.0); }
    } changer;
    director()->getScheduler()->scheduleUpdateForTarget(&changer, 0, false);
    frames.tick();
    director()->getScheduler()->unscheduleUpdateForTarget(&changer);

    EXPECT_NE(frames.liveDriver(), first);
    EXPECT_EQ(frames.liveDriver()->interval(), 2);
    EXPECT_TRUE(FrameDriver::isTicking() == false);
    // The frame that changed the pace still finished: the scene was drawn.
    EXPECT_EQ(log.back(), "s:draw");
}

TEST_F(FrameDriverTest, RealTimeDriversRunTheMainLoopUntilTheDirectorEnds)
{
    // The real-time factory for this test: the manual source steps aside.
    CCDirectorCaller::setDriverFactory(NULL);
    FrameClock::setSource(NULL);

    // Twelve frames, then the tick that purges the director: thirteen refreshes.
    const int kFrames = 12;
    int framesSeen = 0;
    struct Counter : public CCObject {
        int* count;
        void update(float) override
        {
            if (++*count == kFrames) {
                CCDirector::sharedDirector()->popScene();
            }
        }
    } counter;
    counter.count = &framesSeen;

    testApplication().launch = [&] {
        CCDirector* director = CCDirector::sharedDirector();
        director->setAnimationInterval(1.0 / 60.0);
        director->getScheduler()->scheduleUpdateForTarget(&counter, 0, false);
        director->runWithScene(RecordingScene::create("s", &log));
        return true;
    };
    int pumped = 0;
    MainRunLoop::shared()->setEventPump([&] { ++pumped; });
    const auto run = [&] {
        framesSeen = 0;
        pumped = 0;
        EXPECT_EQ(testApplication().run(), 0);
        EXPECT_EQ(framesSeen, kFrames);
        // Input is pumped before each wait for a tick.
        EXPECT_GE(pumped, kFrames + 1);
        EXPECT_FALSE(CCDirector::hasSharedDirector());
        EXPECT_FALSE(MainRunLoop::shared()->hasDrivers());
        EXPECT_EQ(log.back(), "s:cleanup");
    };
    // The control: the same refreshes of a 60 Hz display slept through by a plain loop, a late
    // wake-up not caught up, as the driver does. A busy machine wakes both late alike; a driver
    // that paced slower than the display, or waited longer than asked, takes more.
    using Clock = std::chrono::steady_clock;
    const auto refresh = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    const auto sleepThroughTheRefreshes = [&] {
        auto deadline = Clock::now() + refresh;
        for (int i = 0; i < kFrames + 1; ++i) {
            std::this_thread::sleep_until(deadline);
            const auto now = Clock::now();
            deadline += refresh;
            if (deadline < now) {
                deadline = now + refresh;
            }
        }
    };
    SpeedBound bound;
    bound.ratio = 1.5;
    bound.clock = TimeKind::Wall;
    const SpeedComparison timed = compareSpeeds(sleepThroughTheRefreshes, run, bound);
    MainRunLoop::shared()->setEventPump(nullptr);
    EXPECT_TRUE(timed.held()) << timed;
    // Nor does it run faster than the display: each frame waits for its refresh.
    EXPECT_GE(timed.subjectSeconds, kFrames * std::chrono::duration<double>(refresh).count()) << timed;
}

TEST_F(FrameDriverTest, AFailedLaunchReturnsNonZeroAndMakesNoFrameDriver)
{
    testApplication().launch = [] { return false; };
    EXPECT_NE(testApplication().run(), 0);
    EXPECT_FALSE(CCDirectorCaller::hasSharedDirectorCaller());
    EXPECT_EQ(frames.driversCreated(), 0);
}

TEST_F(FrameDriverTest, ASuccessfulLaunchStartsTheMainLoopWithTheLastDisplayLink)
{
    testApplication().launch = [&] {
        CCDirector* director = CCDirector::sharedDirector();
        director->setAnimationInterval(1.0 / 60.0);
        director->runWithScene(RecordingScene::create("s", &log));
        return true;
    };
    // Manual drivers do not hold the run loop: run returns once the main loop has started.
    EXPECT_EQ(testApplication().run(), 0);
    EXPECT_EQ(frames.driversCreated(), 3);
    frames.tick();
    EXPECT_EQ(director()->getTotalFrames(), 1u);
}

TEST(CCApplicationDeathTest, ASecondApplicationObjectStops)
{
    testApplication();
    EXPECT_DEATH({ fennec_test::TestApplication second; }, "! sm_pSharedApplication");
}

TEST(CCApplicationTest, LanguageFromTheLocale)
{
    struct Row {
        const char* locale;
        ccLanguageType language;
    } rows[] = {
        { "zh_CN.UTF-8", kLanguageChinese }, { "zh-Hans", kLanguageChinese }, { "pt-BR", kLanguagePortuguese },
        { "en_GB", kLanguageEnglish },       { "de_DE@euro", kLanguageGerman }, { "ja", kLanguageJapanese },
        { "sv_SE", kLanguageEnglish },       { "", kLanguageEnglish },          { "C", kLanguageEnglish },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CCApplication::languageFromLocale(row.locale), row.language) << row.locale;
    }
    EXPECT_EQ(testApplication().getTargetPlatform(), kTargetLinux);
}
