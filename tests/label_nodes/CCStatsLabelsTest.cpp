// The director's statistics through character-map labels over the generated digits image:
// shown when the configuration asks for them, refreshed after half a second, drawn in GL.
#include "label_nodes/CCStatsLabels.h"

#include "CCConfiguration.h"
#include "ccFPSImages.h"
#include "cocoa/CCBool.h"
#include "label_nodes/CCLabelAtlas.h"
#include "platform/ios/CCImage.h"
#include "support/FrameFixture.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace fennec;

namespace {

// Bright pixels in the 48 x 32 corner at the bottom left of a side x side frame, where the
// labels stand.
int statsInk(const std::vector<uint8_t>& pixels, int side)
{
    int ink = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            ink += pixels[(size_t(side - 1 - y) * side + x) * 4] > 128;
        }
    }
    return ink;
}

class CCStatsLabelsTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        CCStatsLabels::install();
        // Ending an earlier director purges the configuration: end it before setting the key
        // that the next director reads when it is made.
        fennec_test::endSharedDirector();
        CCConfiguration::sharedConfiguration()->setObject("fennec.display_fps", CCBool::create(true));
        HeadlessViewTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessViewTest::TearDown();
        CCConfiguration::sharedConfiguration()->setObject("fennec.display_fps", CCBool::create(false));
        CCDirector::setStatsLabelMaker(NULL);
    }
};

} // namespace

TEST(CCFPSImages, TheDigitsImageHoldsTwelveCellsOfTwelveByThirtyTwo)
{
    unsigned char* data = nullptr;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    ASSERT_NE(data, nullptr);
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(data, int(length)));
    EXPECT_EQ(image->getWidth(), 256);
    EXPECT_EQ(image->getHeight(), 32);
    // Every one of the twelve cells ('.', '/', '0' ... '9') has ink; the rest is clear.
    for (int cell = 0; cell < 22; ++cell) {
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = cell * 12; x < cell * 12 + 12 && x < 256; ++x) {
                ink += image->getData()[(size_t(y) * 256 + x) * 4 + 3] > 128;
            }
        }
        if (cell < 12) {
            EXPECT_GT(ink, 2) << "cell " << cell;
        } else {
            EXPECT_EQ(ink, 0) << "cell " << cell;
        }
    }
    image->release();
}

TEST_F(CCStatsLabelsTest, ConfigurationShowsThreeLabelsRefreshedEveryHalfSecond)
{
    ASSERT_TRUE(director()->isDisplayStats());
    CCLabelAtlas* fps = dynamic_cast<CCLabelAtlas*>(director()->getFPSLabel());
    ASSERT_NE(fps, nullptr);
    EXPECT_STREQ(fps->getString(), "00.0");
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr);
    EXPECT_EQ(fps->getItemsPerRow(), 21u);

    director()->runWithScene(CCScene::create());
    frames.tick(std::vector<double>{0.125, 0.125, 0.125, 0.125});
    EXPECT_STREQ(fps->getString(), "00.0");
    EXPECT_STREQ(director()->getSPFText(), "0.000");
    EXPECT_STREQ(director()->getDrawsText(), "000");

    frames.tick(0.125);
    EXPECT_STREQ(fps->getString(), "8.0");
    EXPECT_EQ(strlen(director()->getSPFText()), 5u);  // "%.3f" of a fraction of a second
    EXPECT_EQ(strlen(director()->getDrawsText()), 4u);  // "%4lu"

    // The digits were drawn: white ink at the bottom left of the frame, none at the top right.
    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_GT(statsInk(pixels, kPixels), 20);
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probe(pixels, 60, 60, black), "");
}

TEST_F(CCStatsLabelsTest, RebuildingTheLabelsMakesANewDigitsTexture)
{
    CCTexture2D* before = CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images");
    ASSERT_NE(before, nullptr);
    before->retain();
    director()->setContentScaleFactor(2.0f);
    CCTexture2D* after = CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images");
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before);
    CCLabelAtlas* fps = dynamic_cast<CCLabelAtlas*>(director()->getFPSLabel());
    ASSERT_NE(fps, nullptr);
    // Cells stay 12 x 32 pixels whatever the scale.
    EXPECT_TRUE(fps->getContentSize().equals(CCSizeMake(48, 32)));
    before->release();
    director()->setContentScaleFactor(1.0f);
}

namespace {

// The maker is installed but the configuration leaves the statistics hidden.
class CCStatsLabelsHiddenTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        CCStatsLabels::install();
        HeadlessViewTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessViewTest::TearDown();
        CCDirector::setStatsLabelMaker(NULL);
    }
};

} // namespace

TEST_F(CCStatsLabelsHiddenTest, HiddenStatisticsMakeNothingUntilShownThenDraw)
{
    ASSERT_FALSE(director()->isDisplayStats());
    EXPECT_EQ(director()->getFPSLabel(), nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr);
    // A change of scale while hidden makes nothing either.
    director()->setContentScaleFactor(2.0f);
    director()->setContentScaleFactor(1.0f);
    EXPECT_EQ(director()->getFPSLabel(), nullptr);

    director()->setDisplayStats(true);
    CCLabelAtlas* fps = dynamic_cast<CCLabelAtlas*>(director()->getFPSLabel());
    ASSERT_NE(fps, nullptr);
    EXPECT_STREQ(fps->getString(), "00.0");
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr);

    director()->runWithScene(CCScene::create());
    frames.tick(0.125);
    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_GT(statsInk(pixels, kPixels), 20);

    // Shown once, the labels follow a later change of scale even while hidden.
    director()->setDisplayStats(false);
    director()->setContentScaleFactor(2.0f);
    EXPECT_NE(director()->getFPSLabel(), nullptr);
    director()->setContentScaleFactor(1.0f);
}
