// System-font labels: when a new texture is rendered, sizes under content scale 2, shadow and
// stroke padding, and a headless picture whose ink stays inside the label's box.
#include "label_nodes/CCLabelTTF.h"

#include "sprite_nodes/SpriteTestSupport.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

#include <climits>
#include <memory>

using namespace fennec;

namespace {

class CCLabelTTFTest : public fennec_test::SpriteFixture
{
protected:
    static CCSize pixels(CCLabelTTF* label) { return label->getTexture()->getContentSizeInPixels(); }
};

} // namespace

TEST_F(CCLabelTTFTest, EmptyTextRendersNothingUntilTheFirstText)
{
    CCLabelTTF* label = CCLabelTTF::create("", "Helvetica", 12);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
    CCTexture2D* white = label->getTexture();

    label->setFontSize(20);  // stored, no rendering
    EXPECT_EQ(label->getTexture(), white);
    label->setString("Hi");
    CCTexture2D* first = label->getTexture();
    EXPECT_NE(first, white);
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_TRUE(label->getContentSize().equals(first->getContentSize()));

    // The same text again, or an unchanged setting, makes no new texture.
    label->setString("Hi");
    label->setFontSize(20);
    label->setFontName("Helvetica");
    label->setHorizontalAlignment(kCCTextAlignmentCenter);
    label->setFontFillColor(ccWHITE);
    EXPECT_EQ(label->getTexture(), first);
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_NE(label->getTexture(), first);
}

TEST_F(CCLabelTTFTest, SizesAreInPointsUnderContentScaleTwo)
{
    CCLabelTTF* one = CCLabelTTF::create("Scaled", "Helvetica", 25);
    const CCSize atOne = pixels(one);
    setContentScale(2.0f);
    CCLabelTTF* two = CCLabelTTF::create("Scaled", "Helvetica", 12.5f);
    // 12.5 points render at 25 pixels, shown at half size in points.
    EXPECT_TRUE(pixels(two).equals(atOne));
    EXPECT_TRUE(two->getContentSize().equals(CCSizeMake(atOne.width / 2, atOne.height / 2)));
    std::unique_ptr<ccFontDefinition> def(two->getTextDefinition());
    EXPECT_EQ(def->m_fontSize, 12);
}

TEST_F(CCLabelTTFTest, ShadowAndStrokePadTheTexture)
{
    CCLabelTTF* label = CCLabelTTF::create("Pad", "Helvetica", 20, CCSizeMake(100, 50), kCCTextAlignmentCenter);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(102, 52)));
    label->enableStroke(ccRED, 1.5f);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(104, 54)));
    label->enableShadow(CCSizeMake(-3, -4), 1.0f, 0.0f);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(105, 56)));
    CCTexture2D* shadowed = label->getTexture();
    label->disableShadow(false);  // stored, not rendered
    EXPECT_EQ(label->getTexture(), shadowed);
    label->disableStroke();
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(102, 52)));

    // A definition with the shadow off keeps an enabled shadow on.
    label->enableShadow(CCSizeMake(2, 2), 1.0f, 0.0f);
    ccFontDefinition def;
    def.m_fontName = "Helvetica";
    def.m_fontSize = 20;
    def.m_dimensions = CCSizeMake(100, 50);
    label->setTextDefinition(&def);
    std::unique_ptr<ccFontDefinition> now(label->getTextDefinition());
    EXPECT_TRUE(now->m_shadow.m_shadowEnabled);
    EXPECT_TRUE(pixels(label).equals(CCSizeMake(104, 54)));
}

TEST_F(CCLabelTTFTest, CreateCentresWhileInitialiserAlignsLeft)
{
    CCLabelTTF* created = CCLabelTTF::create("a\nlonger line", "Helvetica", 12);
    EXPECT_EQ(created->getHorizontalAlignment(), kCCTextAlignmentCenter);
    CCLabelTTF* initialised = new CCLabelTTF();
    ASSERT_TRUE(initialised->initWithString("a\nlonger line", "Helvetica", 12));
    EXPECT_EQ(initialised->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_EQ(initialised->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    initialised->release();
    CCLabelTTF* plain = CCLabelTTF::create();
    EXPECT_STREQ(plain->getFontName(), "Helvetica");
    EXPECT_EQ(plain->getFontSize(), 12.0f);
}

TEST_F(CCLabelTTFTest, HelloDrawsInkOnlyInsideItsBox)
{
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Helvetica", 14);
    ASSERT_NE(label, nullptr);
    label->setPosition(ccp(32, 32));
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    ASSERT_TRUE(framebuffer.complete());
    project2D(64);
    label->visit();
    const std::vector<uint8_t> read = framebuffer.read();

    const CCSize size = label->getContentSize();
    // The box in framebuffer rows (top row first), widened by a pixel for filtering.
    const int left = int(32 - size.width / 2) - 1, right = int(32 + size.width / 2) + 1;
    const int top = int(32 - size.height / 2) - 1, bottom = int(32 + size.height / 2) + 1;
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = &read[(size_t(y) * 64 + x) * 4];
            const bool ink = p[3] > 0;
            const bool inBox = x >= left && x <= right && y >= top && y <= bottom;
            inside += ink && inBox;
            outside += ink && !inBox;
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(CCLabelTTFTest, HugeBoxIsRefusedAndNullTextIsMisuse)
{
    CCLabelTTF* label = CCLabelTTF::create("x", "Helvetica", 12, CCSizeMake(100000, 100000), kCCTextAlignmentLeft);
    ASSERT_NE(label, nullptr);
    // Nothing was rendered: the texture the call made is empty.
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    // A box beyond the int range stays huge instead of wrapping into "no limit".
    label->setDimensions(CCSizeMake(1e12f, 1e12f));
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    // Font sizes beyond the int range render at the largest size or are refused, never undefined.
    label->setDimensions(CCSizeZero);
    label->setFontSize(1e12f);
    EXPECT_TRUE(pixels(label).equals(CCSizeZero));
    label->setFontSize(12);
    EXPECT_GT(pixels(label).width, 0);
    EXPECT_MISUSE(label->setString(NULL), "Invalid string");
}

namespace {

using CCLabelTTFScreenTest = fennec_test::HeadlessViewTest;

} // namespace

TEST_F(CCLabelTTFScreenTest, HelloInARunningSceneInksOnlyItsBox)
{
    CCScene* scene = CCScene::create();
    CCLabelTTF* label = CCLabelTTF::create("Hello", "Helvetica", 16);
    ASSERT_NE(label, nullptr);
    label->setPosition(ccp(30, 20));
    label->setColor(ccc3(255, 255, 0));
    scene->addChild(label);
    director()->runWithScene(scene);
    frames.tick();

    const std::vector<uint8_t> pixels = readFrame();
    const CCRect box = label->boundingBox();
    int inside = 0, outside = 0;
    for (int y = 0; y < kPixels; ++y) {      // GL rows, bottom first
        for (int x = 0; x < kPixels; ++x) {
            const uint8_t* p = &pixels[(size_t(kPixels - 1 - y) * kPixels + x) * 4];
            const bool ink = p[0] > 0 || p[1] > 0;
            const bool inBox = x >= box.getMinX() - 1 && x <= box.getMaxX() && y >= box.getMinY() - 1 &&
                               y <= box.getMaxY();
            inside += ink && inBox;
            outside += ink && !inBox;
            if (ink) {
                EXPECT_EQ(p[2], 0) << "yellow ink has no blue at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}
