// Progress timers: the percentage, the radial and bar geometry in the unit square over the
// sprite, the look changes, the drawing on screen and the progress actions.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCDirector.h"
#include "actions/CCActionProgressTimer.h"
#include "draw_nodes/DrawTestSupport.h"
#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/MisuseCheck.h"
#include "support/SolidTexture.h"
#include "textures/CCTexture2D.h"

// Checks a progress timer first as geometry, then as pixels, then as the target of actions. The
// vertices are compared in the unit square, so the expected shapes do not depend on the sprite's
// size. A change of percentage builds the first vertices. After that, changes of type, direction,
// sprite, colour or opacity are expected to show in the vertices at once. Radial shapes list the
// centre first and then the rim, while bars list one strip, or two when reversed.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kBlack[4] = {0, 0, 0, 255};

// The timer's vertices in the unit square: positions divided by the sprite's size.
std::vector<CCPoint> alphaVertices(CCProgressTimer* timer)
{
    // Needs a timer with a sprite whose width and height are not zero, since both are divisors
    // below.
    const CCSize size = timer->getSprite()->getContentSize();
    std::vector<CCPoint> points;
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        const ccVertex2F& v = timer->getVertexData()[i].vertices;
        points.push_back(ccp(v.x / size.width, v.y / size.height));
    }
    return points;
}

MATCHER_P2(IsPoint, x, y, "")
{
    return std::abs(arg.x - x) < 1e-4f && std::abs(arg.y - y) < 1e-4f;
}

class CCProgressTimerTest : public DrawFrameTest
{
protected:
    CCProgressTimer* makeTimer(unsigned size = 32)
    {
        return CCProgressTimer::create(CCSprite::createWithTexture(solidTexture(size, size, kRed)));
    }
};

TEST_F(CCProgressTimerTest, ShowsNothingUntilThePercentageChangesAndClampsIt)
{
    CCProgressTimer* timer = makeTimer();
    EXPECT_EQ(0, timer->getVertexCount());
    // The percentage is 0 already, so this is no change and no vertices are built.
    timer->setPercentage(0);
    EXPECT_EQ(0, timer->getVertexCount());
    EXPECT_TRUE(timer->getContentSize().equals(CCSizeMake(32, 32)));

    timer->setPercentage(150);
    EXPECT_EQ(100, timer->getPercentage());
    // The centre, the start at the top, four corners and the end back at the top make seven.
    EXPECT_EQ(7, timer->getVertexCount());
    timer->setPercentage(-5);
    EXPECT_EQ(0, timer->getPercentage());

    // The midpoint is a place in the unit square and is clamped to it; the change rate is a factor
    // and is kept as given.
    timer->setMidpoint(ccp(2, -1));
    EXPECT_THAT(timer->getMidpoint(), IsPoint(1, 0));
    timer->setBarChangeRate(ccp(2, -1));
    EXPECT_THAT(timer->getBarChangeRate(), IsPoint(2, -1));
}

TEST_F(CCProgressTimerTest, RadialSweeps)
{
    CCProgressTimer* timer = makeTimer();
    // A quarter turn runs clockwise from the top middle, past the corner (1, 1), to the right
    // middle. Reversed, further down, it passes (0, 1) and ends at the left middle.
    timer->setPercentage(25);
    EXPECT_THAT(alphaVertices(timer),
                testing::ElementsAre(IsPoint(0.5f, 0.5f), IsPoint(0.5f, 1), IsPoint(1, 1), IsPoint(1, 0.5f)));

    timer->setPercentage(100);
    EXPECT_THAT(alphaVertices(timer),
                testing::ElementsAre(IsPoint(0.5f, 0.5f), IsPoint(0.5f, 1), IsPoint(1, 1), IsPoint(1, 0), IsPoint(0, 0),
                                     IsPoint(0, 1), IsPoint(0.5f, 1)));

    timer->setReverseDirection(true);
    timer->setPercentage(25);
    EXPECT_THAT(alphaVertices(timer),
                testing::ElementsAre(IsPoint(0.5f, 0.5f), IsPoint(0.5f, 1), IsPoint(0, 1), IsPoint(0, 0.5f)));
}

TEST_F(CCProgressTimerTest, BarsGrowFromTheMidpointAlongTheRatedAxes)
{
    struct Case {
        CCPoint midpoint;
        CCPoint rate;
        float percentage;
        float minX, minY, maxX, maxY;
    };
    // An axis with rate 0 stays full, one with rate 1 shrinks to the percentage, and the midpoint
    // says where the rest lies. In the third case 50% about 0.5 leaves 0.25 to 0.75 on both axes;
    // in the fourth 40% held at y = 1 leaves 0.6 to 1.
    const Case cases[] = {
        {ccp(0, 0), ccp(1, 0), 30, 0, 0, 0.3f, 1},
        {ccp(1, 0), ccp(1, 0), 30, 0.7f, 0, 1, 1},
        {ccp(0.5f, 0.5f), ccp(1, 1), 50, 0.25f, 0.25f, 0.75f, 0.75f},
        {ccp(0, 1), ccp(0, 1), 40, 0, 0.6f, 1, 1},
    };
    for (const Case& c : cases) {
        CCProgressTimer* timer = makeTimer();
        timer->setType(kCCProgressTimerTypeBar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        // Top left, bottom left, top right, bottom right: the order in which a triangle strip
        // covers the rectangle.
        EXPECT_THAT(alphaVertices(timer),
                    testing::ElementsAre(IsPoint(c.minX, c.maxY), IsPoint(c.minX, c.minY), IsPoint(c.maxX, c.maxY),
                                         IsPoint(c.maxX, c.minY)))
            << "midpoint " << c.midpoint.x << "," << c.midpoint.y << " at " << c.percentage;
    }
}

TEST_F(CCProgressTimerTest, RotatedFramesSwapTextureAxes)
{
    CCTexture2D* texture = solidTexture(64, 64, kRed);
    CCSprite* sprite = CCSprite::createWithSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 16, 32), true, CCPointZero, CCSizeMake(16, 32)));
    CCProgressTimer* timer = CCProgressTimer::create(sprite);
    timer->setType(kCCProgressTimerTypeBar);
    timer->setMidpoint(ccp(0, 0));
    timer->setBarChangeRate(ccp(1, 0));
    timer->setPercentage(30);
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    // Vertex 2 is alpha (0.3, 1): with the axes swapped it takes u at 1 and v at 0.3.
    const ccTex2F tex = timer->getVertexData()[2].texCoords;
    // u at 1 is exactly tr's value, while v at 0.3 mixes 0.7 of bl with 0.3 of tr.
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, tex.u);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v * 0.7f + quad.tr.texCoords.v * 0.3f, tex.v);
}

TEST_F(CCProgressTimerTest, LookChangesShowTheCurrentPercentageAtOnce)
{
    CCProgressTimer* timer = makeTimer();
    timer->setType(kCCProgressTimerTypeBar);
    EXPECT_EQ(0, timer->getVertexCount());  // still never shown
    timer->setPercentage(50);
    EXPECT_EQ(4, timer->getVertexCount());
    timer->setReverseDirection(true);
    EXPECT_EQ(8, timer->getVertexCount());
    timer->setType(kCCProgressTimerTypeRadial);
    // The direction is still reversed, so half a turn is the centre, the top middle, the two left
    // corners and the bottom middle.
    EXPECT_EQ(5, timer->getVertexCount());

    CCSprite* wide = CCSprite::createWithTexture(solidTexture(64, 16, kRed));
    timer->setSprite(wide);
    EXPECT_TRUE(timer->getContentSize().equals(CCSizeMake(64, 16)));
    // Vertex 0 is the centre, so its x must be half the new width, 32 of 64; geometry left from
    // the 32 wide sprite would give 16.
    EXPECT_EQ(64, timer->getVertexData()[0].vertices.x * 2);

    // Without a sprite there is nothing to show or measure.
    timer->setSprite(nullptr);
    EXPECT_EQ(0, timer->getVertexCount());
    EXPECT_TRUE(timer->getContentSize().equals(CCSizeZero));
    timer->setPercentage(75);
    EXPECT_EQ(0, timer->getVertexCount());
    timer->setColor(ccc3(1, 2, 3));
    timer->setOpacity(9);
    const std::vector<uint8_t> pixels = drawFrame(timer);
    EXPECT_EQ("", probe(pixels, 0, 0, kBlack));
}

TEST_F(CCProgressTimerTest, ColourAndOpacityGoToTheSpriteAndTheVertices)
{
    CCProgressTimer* timer = makeTimer();
    // Vertices must exist before the colour is set, or the loop below would have nothing to
    // compare.
    timer->setPercentage(40);
    timer->setColor(ccc3(10, 20, 30));
    timer->setOpacity(128);
    EXPECT_EQ(10, timer->getColor().r);
    EXPECT_EQ(128, timer->getOpacity());
    EXPECT_EQ(10, timer->getSprite()->getColor().r);
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        EXPECT_EQ(128, timer->getVertexData()[i].colors.a);
        // Compared with the sprite's quad and not with 20, so the check holds whether or not the
        // quad's colours are scaled by the opacity.
        EXPECT_EQ(timer->getSprite()->getQuad().tl.colors.g, timer->getVertexData()[i].colors.g);
    }
}

TEST_F(CCProgressTimerTest, DrawsTheVisiblePartOnScreen)
{
    CCProgressTimer* timer = makeTimer();
    timer->setPosition(ccp(32, 32));
    timer->setPercentage(50);
    std::vector<uint8_t> pixels = drawFrame(timer);
    EXPECT_EQ("", probe(pixels, 40, 40, kRed));
    EXPECT_EQ("", probe(pixels, 40, 24, kRed));
    EXPECT_EQ("", probe(pixels, 24, 40, kBlack));
    EXPECT_EQ("", probe(pixels, 24, 24, kBlack));

    timer->setType(kCCProgressTimerTypeBar);
    timer->setMidpoint(ccp(0, 0));
    timer->setBarChangeRate(ccp(1, 0));
    // The timer already stands at 50, so going through 49 makes the second call a real change, and
    // the bar is built with the midpoint and rate just set.
    timer->setPercentage(49);
    timer->setPercentage(50);
    pixels = drawFrame(timer);
    EXPECT_EQ("", probe(pixels, 20, 40, kRed));
    EXPECT_EQ("", probe(pixels, 20, 20, kRed));
    EXPECT_EQ("", probe(pixels, 44, 40, kBlack));

    // A reversed bar is two strips: everything but the rectangle, counted as two draws.
    timer->setReverseDirection(true);
    // The counter is global and keeps running, so the test measures the difference across a single
    // draw call.
    const unsigned int before = g_uNumberOfDraws;
    timer->draw();
    EXPECT_EQ(before + 2, g_uNumberOfDraws);
    pixels = drawFrame(timer);
    EXPECT_EQ("", probe(pixels, 20, 40, kBlack));
    EXPECT_EQ("", probe(pixels, 44, 20, kRed));
}

TEST_F(CCProgressTimerTest, ProgressActionsMoveThePercentage)
{
    CCProgressTimer* timer = makeTimer();
    timer->setPercentage(100);
    CCProgressTo* to = CCProgressTo::create(2, 60);
    to->startWithTarget(timer);
    // update takes the fraction of the action done, not seconds: halfway from 0 to 60 is 30.
    to->update(0.5f);
    // A full timer starts over from empty.
    EXPECT_FLOAT_EQ(30, timer->getPercentage());

    CCProgressFromTo* fromTo = CCProgressFromTo::create(1, 20, 80);
    CCProgressFromTo* back = static_cast<CCProgressFromTo*>(fromTo->reverse());
    back->startWithTarget(timer);
    // Reversed, the action runs from 80 down to 20, so a quarter of the way is 80 - 15 = 65.
    back->update(0.25f);
    EXPECT_FLOAT_EQ(65, timer->getPercentage());
    CCProgressTo* copy = static_cast<CCProgressTo*>(to->copy());
    copy->startWithTarget(timer);
    copy->update(1);
    EXPECT_FLOAT_EQ(60, timer->getPercentage());
    // The reference from copy belongs to the caller, unlike the objects from create, which the
    // test does not release.
    copy->release();

    EXPECT_MISUSE(CCProgressTo::create(1, 50)->startWithTarget(CCNode::create()),
                  "the target of a progress action must be a CCProgressTimer");
}

} // namespace
} // namespace fennec_test
