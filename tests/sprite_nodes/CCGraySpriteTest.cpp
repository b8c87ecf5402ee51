// Grey sprites: the greyscale program from every factory, drawn greys on screen, colour
// inside a batch, and an empty rect from a bare texture.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCGraySprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "support/SolidTexture.h"
#include "support/TemporaryDirectory.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Checks that a grey sprite draws through the shared greyscale program when it stands alone, and
// in plain colour when a batch draws it. The tests put sprites on solid red textures, render them
// with drawFrame and probe single pixels, so red, grey and black tell colour, greyscale and
// nothing drawn apart. The shared caches outlive a test, so the fixture empties them after each
// one.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kBlack[4] = {0, 0, 0, 255};
// Pure red at the common luma weight of 0.299 gives 0.299 * 255 = 76.2, hence 76 in each colour
// channel.
const uint8_t kGrey[4] = {76, 76, 76, 255};

class CCGraySpriteTest : public DrawFrameTest
{
protected:
    void TearDown() override
    {
        // Frames refer to textures, so the frame cache goes first.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        DrawFrameTest::TearDown();
    }
    static CCGLProgram* greyProgram()
    {
        return CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureGray);
    }
};

TEST_F(CCGraySpriteTest, EveryFactoryInstallsTheGreyscaleProgram)
{
    TemporaryDirectory dir;
    const std::string file = dir.path() + "red.png";
    Bytes rgba;
    for (int i = 0; i < 8 * 8 * 4; ++i) {
        rgba.push_back(kRed[i % 4]);
    }
    writeFileBytes(file, encodePng(rgba, 8, 8, 4));
    CCTexture2D* texture = solidTexture(16, 16, kRed);
    // Registered under a name so that the last factory in the list has something to look up.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 8, 8)), "red-frame");

    const std::vector<CCGraySprite*> sprites = {
        CCGraySprite::create(),
        CCGraySprite::create(file.c_str()),
        CCGraySprite::create(file.c_str(), CCRectMake(0, 0, 4, 4)),
        CCGraySprite::createWithTexture(texture),
        CCGraySprite::createWithTexture(texture, CCRectMake(0, 0, 4, 4)),
        CCGraySprite::createWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 8, 8))),
        CCGraySprite::createWithSpriteFrameName("red-frame"),
    };
    for (size_t i = 0; i < sprites.size(); ++i) {
        ASSERT_NE(nullptr, sprites[i]) << "factory " << i;
        // Compares pointers: the sprite must hold the cache's own program object.
        EXPECT_EQ(greyProgram(), sprites[i]->getShaderProgram()) << "factory " << i;
    }
    EXPECT_EQ(nullptr, CCGraySprite::createWithSpriteFrame(nullptr));
    EXPECT_EQ(nullptr, CCGraySprite::create((dir.path() + "missing.png").c_str()));
    // An unknown name counts as misuse, unlike the null frame and the missing file above, which
    // just give null.
    EXPECT_MISUSE(CCGraySprite::createWithSpriteFrameName("nope"), "Invalid spriteFrameName: nope");
}

TEST_F(CCGraySpriteTest, RedShowsAsItsLuminanceAndEverySpriteKeepsShowing)
{
    CCNode* root = CCNode::create();
    CCGraySprite* first = CCGraySprite::createWithTexture(solidTexture(16, 16, kRed), CCRectMake(0, 0, 16, 16));
    first->setPosition(ccp(16, 16));
    root->addChild(first);
    // This frame's pixels are dropped; the draw makes sure the first sprite has been shown before
    // the second exists.
    drawFrame(root);
    // A second sprite made after the first was shown must not disturb the first one.
    CCGraySprite* second = CCGraySprite::createWithTexture(solidTexture(16, 16, kRed), CCRectMake(0, 0, 16, 16));
    second->setPosition(ccp(48, 48));
    root->addChild(second);
    const std::vector<uint8_t> pixels = drawFrame(root);
    EXPECT_EQ("", probe(pixels, 16, 16, kGrey));
    EXPECT_EQ("", probe(pixels, 48, 48, kGrey));
    // The sprites are centred on their positions and cover 8 to 24 and 40 to 56 on both axes, so
    // this point lies outside both.
    EXPECT_EQ("", probe(pixels, 48, 16, kBlack));
}

TEST_F(CCGraySpriteTest, ShowsInColourInsideABatch)
{
    CCTexture2D* texture = solidTexture(16, 16, kRed);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCGraySprite* sprite = CCGraySprite::createWithTexture(texture, CCRectMake(0, 0, 16, 16));
    sprite->setPosition(ccp(32, 32));
    batch->addChild(sprite);
    const std::vector<uint8_t> pixels = drawFrame(batch);
    // The batch draws the quads itself, so the sprite's own grey program plays no part.
    EXPECT_EQ("", probe(pixels, 32, 32, kRed));
}

TEST_F(CCGraySpriteTest, ABareTextureShowsNothingUntilItGetsARect)
{
    CCGraySprite* sprite = CCGraySprite::createWithTexture(solidTexture(16, 16, kRed));
    sprite->setPosition(ccp(32, 32));
    std::vector<uint8_t> pixels = drawFrame(sprite);
    EXPECT_EQ("", probe(pixels, 32, 32, kBlack));
    // With this rect the sprite covers 24 to 40 on both axes, which takes in the probed point.
    sprite->setTextureRect(CCRectMake(0, 0, 16, 16));
    pixels = drawFrame(sprite);
    EXPECT_EQ("", probe(pixels, 32, 32, kGrey));
}

} // namespace
} // namespace fennec_test
