// The display-link stand-in: interval rule, one live display link, deferred deletion from
// inside a tick, the real-time run loop, and the application's launch.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "platform_linux/frame/FrameDriver.h"
#include "support/FrameFixture.h"

using namespace fennec;
using fennec_test::RecordingScene;
using fennec_test::testApplication;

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

    int framesSeen = 0;
    struct Counter : public CCObject {
        int* count;
        void update(float) override
        {
            if (++*count == 3) {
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
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(testApplication().run(), 0);
    MainRunLoop::shared()->setEventPump(nullptr);
    // Input is pumped before each wait for a tick.
    EXPECT_GE(pumped, 4);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Three frames, then the tick that purges: about four refreshes, with room for slow machines.
    EXPECT_EQ(framesSeen, 3);
    EXPECT_GE(elapsed, std::chrono::milliseconds(40));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_FALSE(CCDirector::hasSharedDirector());
    EXPECT_FALSE(MainRunLoop::shared()->hasDrivers());
    EXPECT_EQ(log.back(), "s:cleanup");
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
