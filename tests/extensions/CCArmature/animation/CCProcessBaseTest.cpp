// The frame clock of movements and bone tweens: phases measured in data frames, speed, stalls,
// phases of no length, and the controls that stop it.
#include "extensions/CCArmature/animation/CCProcessBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "CCDirector.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Hears the progress of every advance.
class RecordingClock : public CCProcessBase
{
public:
    // Called by update() after the clock has moved. An update that is ignored adds no entry, so
    // the tests can count the real advances by the size of the list.
    void updateHandler() override { percents.push_back(m_fCurrentPercent); }
    float currentFrame() const { return m_fCurrentFrame; }

    std::vector<float> percents;
};

// With an interval of 1/60 and a scale of 1, one update of 1/60 second is one data frame. The raw
// duration must not be zero, or update() would do nothing.
class CCProcessBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = new RecordingClock();
        clock->setAnimationInternal(1.0f / 60);
        clock->setRawDuration(10);
    }

    void TearDown() override { clock->release(); }

    void advance(int updates, float dt = 1.0f / 60)
    {
        for (int i = 0; i < updates; ++i)
            clock->update(dt);
    }

    RecordingClock* clock = nullptr;
};

} // namespace

TEST_F(CCProcessBaseTest, ANewClockStandsStillUntilPlayed)
{
    RecordingClock* fresh = new RecordingClock();
    EXPECT_TRUE(fresh->getIsComplete());
    EXPECT_TRUE(fresh->getIsPause());
    EXPECT_FALSE(fresh->getIsPlaying());
    EXPECT_EQ(fresh->getLoopType(), ANIMATION_LOOP_BACK);
    EXPECT_FLOAT_EQ(fresh->getAnimationScale(), 1.0f);
    EXPECT_FLOAT_EQ(fresh->getAnimationInternal(),
                    static_cast<float>(CCDirector::sharedDirector()->getAnimationInterval()));
    // With a length set, an empty movement can no longer be the reason for standing still; what
    // holds the clock is that it has not been played.
    fresh->setRawDuration(10);
    fresh->update(1.0f / 60);
    EXPECT_TRUE(fresh->percents.empty());
    fresh->release();
}

TEST_F(CCProcessBaseTest, APhaseProgressesOneDataFramePerInterval)
{
    // The first number is the length of the phase in data frames, so each update adds 1/5: 0.2,
    // 0.4 and so on up to 1.0. The last argument comes back as the easing.
    clock->play(nullptr, 5, 10, 0, 3);
    EXPECT_FALSE(clock->getIsComplete());
    EXPECT_FALSE(clock->getIsPause());
    EXPECT_TRUE(clock->getIsPlaying());
    EXPECT_EQ(clock->getTweenEasing(), 3);
    advance(5);
    ASSERT_EQ(clock->percents.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(clock->percents[i], 0.2f * (i + 1), 1e-5f) << i;
    // At the end of the phase the frame count wraps round.
    EXPECT_NEAR(clock->currentFrame(), 0.0f, 1e-4f);
}

// The length divides the frame count, so zero or a negative value would give no usable percentage.
// The handler must still hear at least 1 once, or the phase would never end.
TEST_F(CCProcessBaseTest, APhaseOfNoLengthEndsAtTheFirstUpdate)
{
    for (int durationTo : { 0, -3 }) {
        clock->percents.clear();
        clock->play(nullptr, durationTo, 10, 1, 0);
        advance(1);
        ASSERT_EQ(clock->percents.size(), 1u);
        EXPECT_GE(clock->percents[0], 1.0f) << durationTo;
    }
}

TEST_F(CCProcessBaseTest, ScaleSetsTheSpeedAndLongFramesAreStalls)
{
    clock->play(nullptr, 10, 10, 0, 0);
    // Two data frames now pass per update, and 2 / 10 gives 0.2. A scale of 0 then holds the frame
    // count at 2.
    clock->setAnimationScale(2.0f);
    advance(1);
    EXPECT_NEAR(clock->percents.back(), 0.2f, 1e-5f);
    clock->setAnimationScale(0.0f);
    advance(3);
    EXPECT_NEAR(clock->percents.back(), 0.2f, 1e-5f);

    clock->setAnimationScale(1.0f);
    const size_t before = clock->percents.size();
    // A step of 1.5 seconds is dropped whole: the handler is not called and the frame count stays
    // at 2, so a long hitch does not make the animation jump.
    clock->update(1.5f);
    EXPECT_EQ(clock->percents.size(), before);
    EXPECT_NEAR(clock->currentFrame(), 2.0f, 1e-4f);
    // One second is no stall: sixty data frames pass.
    clock->update(1.0f);
    // The count goes from 2 to 62, and 62 / 10 gives 6.2. The percentage is not limited to 1
    // before the handler sees it.
    EXPECT_NEAR(clock->percents.back(), 6.2f, 1e-3f);
}

TEST_F(CCProcessBaseTest, PausedStoppedOrEmptyClocksDoNotAdvance)
{
    clock->play(nullptr, 10, 10, 0, 0);
    clock->pause();
    advance(2);
    EXPECT_TRUE(clock->percents.empty());
    clock->resume();
    advance(2);
    EXPECT_EQ(clock->percents.size(), 2u);

    // Jumping to a frame also ends the playback: the clock is complete, with percentage and frame
    // count back at 0, so the updates after it add nothing.
    clock->gotoFrame(7);
    EXPECT_EQ(clock->getCurrentFrameIndex(), 7);
    EXPECT_TRUE(clock->getIsComplete());
    EXPECT_FLOAT_EQ(clock->getCurrentPercent(), 0.0f);
    EXPECT_FLOAT_EQ(clock->currentFrame(), 0.0f);
    advance(2);
    EXPECT_EQ(clock->percents.size(), 2u);

    clock->play(nullptr, 10, 10, 0, 0);
    // The clock is playing and not paused here, so the zero raw duration alone has to stop it.
    clock->setRawDuration(0);
    advance(2);
    EXPECT_EQ(clock->percents.size(), 2u);
}
