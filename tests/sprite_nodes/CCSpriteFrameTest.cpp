// Sprite frames: points and pixels tied by the content scale factor, textures held or named.
#include "sprite_nodes/CCSpriteFrame.h"

#include "sprite_nodes/SpriteTestSupport.h"
#include "support/ImageFixtures.h"

using namespace fennec;

namespace {

// Checks that a sprite frame keeps its rect, offset and original size in both points and pixels,
// with the content scale factor converting between them. The factor is set before a frame is made,
// because the second unit is worked out from the first at creation or in a setter. Textures reach
// a frame either as an object it holds or as a name it looks up when asked.
class CCSpriteFrameTest : public fennec_test::SpriteFixture
{
};

} // namespace

TEST_F(CCSpriteFrameTest, PointRectBecomesPixelsUnderContentScaleTwo)
{
    setContentScale(2.0f);
    CCSpriteFrame* frame = CCSpriteFrame::create("atlas.png", CCRectMake(0, 0, 10, 10));
    EXPECT_TRUE(frame->getRectInPixels().equals(CCRectMake(0, 0, 20, 20)));
    EXPECT_TRUE(frame->getRect().equals(CCRectMake(0, 0, 10, 10)));
    EXPECT_TRUE(frame->getOriginalSize().equals(CCSizeMake(10, 10)));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSizeMake(20, 20)));
    EXPECT_TRUE(frame->getOffset().equals(CCPointZero));
    EXPECT_FALSE(frame->isRotated());
}

TEST_F(CCSpriteFrameTest, PixelValuesGivePointsUnderContentScaleTwo)
{
    setContentScale(2.0f);
    CCTexture2D* texture = blankTexture(16, 16);
    // This factory takes pixels, unlike the name-based one, so at scale 2 each value is halved:
    // the rect (2, 4, 6, 8) reads back as (1, 2, 3, 4) points.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRectMake(2, 4, 6, 8), true, ccp(2, -2),
                                                            CCSizeMake(10, 12));
    EXPECT_TRUE(frame->getRect().equals(CCRectMake(1, 2, 3, 4)));
    EXPECT_TRUE(frame->getOffset().equals(ccp(1, -1)));
    EXPECT_TRUE(frame->getOriginalSize().equals(CCSizeMake(5, 6)));
    EXPECT_TRUE(frame->isRotated());
    EXPECT_EQ(frame->getTexture(), texture);

    // Setters keep the pair in step, except the original sizes, which nothing reconciles.
    frame->setRect(CCRectMake(1, 1, 2, 2));
    EXPECT_TRUE(frame->getRectInPixels().equals(CCRectMake(2, 2, 4, 4)));
    frame->setOffsetInPixels(ccp(4, 6));
    EXPECT_TRUE(frame->getOffset().equals(ccp(2, 3)));
    frame->setOriginalSizeInPixels(CCSizeMake(40, 40));
    frame->setOriginalSize(CCSizeMake(7, 7));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSizeMake(40, 40)));

    // A copy derives its points again from its pixels and shares the texture.
    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_TRUE(copy->getRect().equals(CCRectMake(1, 1, 2, 2)));
    // 40 pixels halved give 20, so the 7 points set earlier on the source frame do not carry over.
    EXPECT_TRUE(copy->getOriginalSize().equals(CCSizeMake(20, 20)));
    EXPECT_EQ(copy->getTexture(), texture);
    // The caller owns what copy() returns, so it must be released here.
    copy->release();
}

TEST_F(CCSpriteFrameTest, TexturesHeldOrFetchedByName)
{
    CCSpriteFrame* none = CCSpriteFrame::create("", CCRectMake(0, 0, 1, 1));
    EXPECT_EQ(none->getTexture(), nullptr);

    CCSpriteFrame* named = CCSpriteFrame::create("later.png", CCRectMake(0, 0, 1, 1));
    EXPECT_EQ(named->getTexture(), nullptr);
    const fennec_test::Bytes pixels = fennec_test::quadrantPixels(2, 2, 4, fennec_test::kFourColours);
    const fennec_test::Bytes png = fennec_test::encodePng(pixels, 2, 2, 4);
    game.write("later.png", std::string(png.begin(), png.end()));
    // The name was looked up before the file existed; cached lookups are dropped so the new file
    // can be found.
    files()->purgeCachedEntries();
    CCTexture2D* loaded = named->getTexture();
    ASSERT_NE(loaded, nullptr) << "asked again on every call";
    EXPECT_EQ(named->getTexture(), loaded);

    CCTexture2D* texture = blankTexture(4, 4);
    CCSpriteFrame* held = CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 4, 4));
    // Counted once the frame already holds the texture, so setting the same one again must leave
    // the retain count even.
    const unsigned int references = texture->retainCount();
    held->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), references);
}
