// Motion streaks: point budget, adding and ageing points, the drawn strip, tinting, the
// position override, refused fades and opacity, and the ribbon on screen.
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCDirector.h"
#include "draw_nodes/DrawTestSupport.h"
#include "misc_nodes/CCMotionStreak.h"
#include "support/GLCallCounter.h"
#include "support/MisuseCheck.h"
#include "support/SolidTexture.h"
#include "textures/CCTexture2D.h"

// Drives a motion streak by hand and checks both its arrays and its pixels. Setting a position
// just moves the head. The next update ages the existing points, drops the dead ones and adds a
// point if the head has moved, so a position has to be followed by an update before it shows.
// Lives, colours and vertices can therefore be worked out exactly from the times passed in. The
// last test leaves the updates to the scheduler instead.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kWhite[4] = {255, 255, 255, 255};
const uint8_t kBlack[4] = {0, 0, 0, 255};

class CCMotionStreakTest : public DrawFrameTest
{
protected:
    // White texture and white tint leave fading as the one thing that dims the ribbon, so
    // brightness over black reads as a point's life.
    CCMotionStreak* makeStreak(float fade = 1, float minSeg = 1, float stroke = 8)
    {
        return CCMotionStreak::create(fade, minSeg, stroke, ccc3(255, 255, 255), solidTexture(4, 4, kWhite));
    }
};

TEST_F(CCMotionStreakTest, FadeSetsThePointBudgetAndBadFadesAreRefused)
{
    // Both budgets fit 60 points a second plus two: 0.5 s gives 30 + 2, 1 s gives 60 + 2.
    EXPECT_EQ(32u, makeStreak(0.5f)->getMaxPoints());
    EXPECT_EQ(62u, makeStreak(1)->getMaxPoints());
    // A segment of -1 is replaced by one taken from the stroke: 10 gives 2, a fifth of it, kept
    // squared as 4.
    EXPECT_FLOAT_EQ(4, makeStreak(1, -1, 10)->getMinSegmentSquared());
    EXPECT_FLOAT_EQ(9, makeStreak(1, 3, 10)->getMinSegmentSquared());
    // NaN fails ordinary comparisons and 1e30 is finite, so neither a sign check nor an infinity
    // check alone refuses the whole list.
    const float bad[] = {0, -1, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity(), 1e30f};
    for (float fade : bad) {
        EXPECT_EQ(nullptr, makeStreak(fade)) << fade;
    }
}

TEST_F(CCMotionStreakTest, PointsAreAddedWhileTheHeadMovesAndDieWithTheirLife)
{
    CCMotionStreak* streak = makeStreak(1, 1, 8);
    streak->update(0.1f);
    EXPECT_EQ(0u, streak->getPointCount());

    streak->setPosition(ccp(10, 10));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(0, streak->getPosition().x);
    streak->update(0.1f);
    EXPECT_EQ(1u, streak->getPointCount());
    streak->update(0.1f);
    EXPECT_EQ(1u, streak->getPointCount());  // the head stayed put
    streak->setPosition(ccp(20, 10));
    streak->update(0.1f);
    EXPECT_EQ(2u, streak->getPointCount());
    // The first point has lived 0.2 s of its 1 s.
    EXPECT_NEAR(0.8f, streak->getPointLives()[0], 1e-5f);
    EXPECT_NEAR(0.8f * 255, streak->getColorPointer()[3], 1);

    // setPositionX goes through the override with the node's own y.
    streak->setPositionX(30);
    streak->update(0.1f);
    EXPECT_EQ(3u, streak->getPointCount());
    EXPECT_EQ(0, streak->getPointPositions()[2].y);
    EXPECT_EQ(0, streak->getPosition().x);
    EXPECT_EQ(0, streak->getPosition().y);

    // Points whose life reaches exactly 0 go in that update; the head is still there.
    streak->update(0.7f);
    EXPECT_EQ(2u, streak->getPointCount());
    EXPECT_EQ(20, streak->getPointPositions()[0].x);

    streak->reset();
    EXPECT_EQ(0u, streak->getPointCount());
}

TEST_F(CCMotionStreakTest, TintKeepsEachPointsFade)
{
    CCMotionStreak* streak = makeStreak();
    streak->setPosition(ccp(0, 0));
    streak->update(0.1f);
    streak->setPosition(ccp(10, 0));
    // Ageing comes before adding: the first point drops from 1 to 0.5 while the second starts with
    // a full life, hence the alphas 127 and 255 below.
    streak->update(0.5f);
    streak->tintWithColor(ccc3(10, 20, 30));
    const GLubyte* colours = streak->getColorPointer();
    EXPECT_EQ(10, colours[0]);
    // A point has two vertices of four colour bytes, so byte 6 is the blue of the first point's
    // second vertex and byte 8 starts the next point.
    EXPECT_EQ(30, colours[6]);
    EXPECT_EQ(GLubyte(0.5f * 255), colours[3]);
    EXPECT_EQ(255, colours[8 + 3]);
    EXPECT_EQ(20, streak->getColor().g);
    EXPECT_MISUSE(streak->setOpacity(10), "Set opacity no supported");
    EXPECT_MISUSE(streak->getOpacity(), "Opacity no supported");
}

TEST_F(CCMotionStreakTest, DrawsAStripOnlyFromTwoPoints)
{
    CCMotionStreak* streak = makeStreak();
    streak->setPosition(ccp(10, 32));
    streak->update(0.01f);
    resetGLCallCounts();
    recordDraws(true);
    drawFrame(streak);
    recordDraws(false);
    const auto countStreakDraws = [] {
        int strips = 0;
        for (const DrawRecord& draw : drawRecords()) {
            // Two points make four vertices, which tells the streak's strip from other draws in
            // the frame.
            strips += draw.mode == GL_TRIANGLE_STRIP && draw.count == 4 ? 1 : 0;
        }
        return strips;
    };
    EXPECT_EQ(0, countStreakDraws());

    streak->setPosition(ccp(50, 32));
    streak->update(0.01f);
    resetGLCallCounts();
    recordDraws(true);
    const std::vector<uint8_t> pixels = drawFrame(streak);
    recordDraws(false);
    EXPECT_EQ(1, countStreakDraws());
    // The ribbon (fading a little: blended, not white) follows the head's path, stroke wide.
    EXPECT_GT(rgbaAt(pixels, 15, 32)[0], 200) << "at 15, 32";
    EXPECT_GT(rgbaAt(pixels, 45, 32)[0], 200) << "at 45, 32";
    EXPECT_EQ("", probe(pixels, 30, 40, kBlack));
}

// The fade is in seconds: with a fade of 0.5 s the tail drawn 0.6 s ago is gone while the
// newer part of the ribbon still shows.
TEST_F(CCMotionStreakTest, TheTailDisappearsAfterTheFadeTime)
{
    CCMotionStreak* streak = makeStreak(0.5f);
    streak->setPosition(ccp(4, 32));
    streak->update(0.01f);
    streak->setPosition(ccp(30, 32));
    // A life drops by time over fade: 0.3 / 0.5 takes the first point to 0.4 and the next update
    // takes it below 0. The ribbon then runs from x = 30 to 60, leaving x = 10 bare.
    streak->update(0.3f);
    streak->setPosition(ccp(60, 32));
    streak->update(0.3f);
    const std::vector<uint8_t> pixels = drawFrame(streak);
    EXPECT_LT(rgbaAt(pixels, 10, 32)[0], 10) << "the tail, 0.6 s old";
    EXPECT_GT(rgbaAt(pixels, 55, 32)[0], 100) << "the head's end";
}

// A tint colours the whole ribbon, its newest end as well as its oldest.
TEST_F(CCMotionStreakTest, ATintColoursTheWholeRibbon)
{
    CCMotionStreak* streak = makeStreak(2);
    const float xs[] = {4, 20, 36, 52, 60};
    for (float x : xs) {
        streak->setPosition(ccp(x, 32));
        streak->update(0.01f);
    }
    streak->tintWithColor(ccc3(255, 0, 0));
    const std::vector<uint8_t> pixels = drawFrame(streak);
    for (int x = 8; x <= 56; x += 8) {
        const uint8_t* pixel = rgbaAt(pixels, x, 32);
        EXPECT_GT(pixel[0], 150) << "at " << x;
        EXPECT_LT(pixel[1], 10) << "at " << x;
        EXPECT_LT(pixel[2], 10) << "at " << x;
    }
}

TEST_F(CCMotionStreakTest, AStreakWithoutTextureDrawsNothing)
{
    CCMotionStreak* streak = CCMotionStreak::create(1, 1, 8, ccc3(255, 255, 255), static_cast<CCTexture2D*>(nullptr));
    ASSERT_NE(nullptr, streak);
    streak->setPosition(ccp(10, 32));
    streak->update(0.01f);
    streak->setPosition(ccp(50, 32));
    streak->update(0.01f);
    // Points are kept even without a texture, so the black pixel means drawing was skipped, not
    // that the strip was too short.
    EXPECT_EQ(2u, streak->getPointCount());
    const std::vector<uint8_t> pixels = drawFrame(streak);
    EXPECT_EQ("", probe(pixels, 30, 32, kBlack));
}

TEST_F(CCMotionStreakTest, FollowsAMovingHeadThroughTheScheduler)
{
    CCMotionStreak* streak = makeStreak(2, 1, 6);
    std::vector<uint8_t> pixels = drawFrame(streak);
    for (int x = 8; x <= 56; x += 8) {
        streak->setPosition(ccp(x, float(x)));
        // The test does not call update itself, so the points counted below come from these ticks.
        frames.tick();
    }
    pixels = drawFrame(streak);
    // Seven positions are visited, about 11 apart and so well over the minimum segment of 1; the
    // check leaves room for one fewer point.
    EXPECT_GE(streak->getPointCount(), 6u);
    EXPECT_GT(rgbaAt(pixels, 20, 20)[0], 200) << "at 20, 20";
    EXPECT_GT(rgbaAt(pixels, 40, 40)[0], 200) << "at 40, 40";
    EXPECT_EQ("", probe(pixels, 40, 16, kBlack));
}

} // namespace
} // namespace fennec_test
