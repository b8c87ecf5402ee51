// Sprites: the shared white texture, texture coordinates, trimmed offsets, flips, vertex
// colours, and a real draw read back from the GL framebuffer.
#include "sprite_nodes/CCSprite.h"

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "textures/CCTextureAtlas.h"
#include "shaders/ccGLStateCache.h"

using namespace fennec;

namespace {

// Checks how a sprite turns its texture, rect, frame, flips, colour and opacity into a quad of
// vertices, and where that quad goes. A stand-alone sprite keeps the quad itself and draws it,
// which one test confirms by reading pixels back from a framebuffer. A sprite in a batch node
// writes its quad into the batch's atlas instead, at a slot it receives when added as a child.
// Position and visibility changes are followed by updateTransform() before the atlas is read,
// while a colour change on a sprite with a slot shows up straight away.
class CCSpriteTest : public fennec_test::SpriteFixture
{
protected:
    static void expectTex(const ccTex2F& t, float u, float v, const char* corner)
    {
        // The tolerance absorbs float rounding in values such as 0.1, and the label tells which
        // corner failed.
        EXPECT_NEAR(t.u, u, 1e-6) << corner;
        EXPECT_NEAR(t.v, v, 1e-6) << corner;
    }
};

} // namespace

TEST_F(CCSpriteTest, CreateShowsTheSharedWhiteTexture)
{
    CCSprite* first = CCSprite::create();
    ASSERT_NE(first, nullptr);
    CCTexture2D* white = first->getTexture();
    ASSERT_NE(white, nullptr);
    // The texture is cached under this key, which is how a second create() gets the same object.
    EXPECT_EQ(white, CCTextureCache::sharedTextureCache()->textureForKey("cc_2x2_white_image"));
    EXPECT_EQ(white->getPixelsWide(), 2u);
    EXPECT_TRUE(first->getTextureRect().equals(CCRectZero));
    EXPECT_TRUE(first->getAnchorPoint().equals(ccp(0.5f, 0.5f)));
    EXPECT_EQ(CCSprite::create()->getTexture(), white);
}

TEST_F(CCSpriteTest, TextureCoordinatesOfUprightAndRotatedRects)
{
    CCSprite* upright = CCSprite::createWithTexture(blankTexture(64, 64), CCRectMake(0, 0, 32, 16));
    ccV3F_C4B_T2F_Quad q = upright->getQuad();
    expectTex(q.tl.texCoords, 0, 0, "tl");
    // The v coordinate grows downwards from the top of the rect, so the bottom edge has the larger
    // value: 16 / 64 = 0.25.
    expectTex(q.bl.texCoords, 0, 0.25f, "bl");
    expectTex(q.tr.texCoords, 0.5f, 0, "tr");
    expectTex(q.br.texCoords, 0.5f, 0.25f, "br");
    upright->setFlipX(true);
    // The local quad is a copy, so it has to be fetched again after each change. The flip swaps
    // the left and right u values and leaves v alone.
    q = upright->getQuad();
    expectTex(q.tl.texCoords, 0.5f, 0, "flipped tl");
    expectTex(q.br.texCoords, 0, 0.25f, "flipped br");

    CCSprite* rotated = new CCSprite();
    // A rotated rect lies on its side in the texture, so width and height trade places: u runs
    // from 10 / 100 to (10 + 40) / 100 and v from 20 / 100 to (20 + 30) / 100. The sprite's bottom
    // edge therefore follows a line of constant u.
    ASSERT_TRUE(rotated->initWithTexture(blankTexture(100, 100), CCRectMake(10, 20, 30, 40), true));
    q = rotated->getQuad();
    expectTex(q.bl.texCoords, 0.1f, 0.2f, "rotated bl");
    expectTex(q.br.texCoords, 0.1f, 0.5f, "rotated br");
    expectTex(q.tl.texCoords, 0.5f, 0.2f, "rotated tl");
    expectTex(q.tr.texCoords, 0.5f, 0.5f, "rotated tr");
    rotated->release();

    // Under content scale 2 the rect is doubled before dividing by the pixel size.
    setContentScale(2.0f);
    CCSprite* scaled = CCSprite::createWithTexture(blankTexture(64, 64), CCRectMake(0, 0, 16, 8));
    q = scaled->getQuad();
    expectTex(q.br.texCoords, 0.5f, 0.25f, "scaled br");
}

TEST_F(CCSpriteTest, TrimmedFrameIsPlacedInsideItsUntrimmedSize)
{
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(blankTexture(32, 32), CCRectMake(0, 0, 10, 10), false,
                                                            ccp(2, -3), CCSizeMake(20, 30));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(CCSizeMake(20, 30)));
    // The trimmed rect is centred in the untrimmed size and then shifted by the frame's offset:
    // (20 - 10) / 2 + 2 = 7 across and (30 - 10) / 2 - 3 = 7 up.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(ccp(7, 7)));
    EXPECT_EQ(sprite->getQuad().bl.vertices.x, 7.0f);
    EXPECT_EQ(sprite->getQuad().tr.vertices.y, 17.0f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlipX(true);
    // Flipping mirrors the trimmed margin too, so the x offset changes sign: 5 - 2 = 3. The y
    // offset is untouched.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(ccp(3, 7)));

    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(CCRectMake(0, 0, 10, 10)));
    // The frame handed back carries the unflipped offset, although the sprite is still flipped.
    EXPECT_TRUE(shown->getOffset().equals(ccp(2, -3)));
    EXPECT_EQ(CCSprite::createWithSpriteFrame(NULL), nullptr);
}

TEST_F(CCSpriteTest, OpacityAndColourReachTheVertices)
{
    // A texture without premultiplied alpha: colours stay as they are.
    CCSprite* straight = CCSprite::createWithTexture(blankTexture(4, 4));
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    straight->setOpacity(128);
    ccColor4B c = straight->getQuad().tl.colors;
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.a, 128);

    // The white texture is premultiplied (raw image data has alpha): opacity scales colour.
    CCSprite* premultiplied = CCSprite::create();
    premultiplied->setOpacityModifyRGB(true);
    premultiplied->setOpacity(128);
    c = premultiplied->getQuad().br.colors;
    // Each channel is multiplied by opacity / 255, so white at opacity 128 becomes 128.
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.g, 128);
    EXPECT_EQ(c.a, 128);
    premultiplied->setColor(ccc3(200, 100, 50));
    c = premultiplied->getQuad().tr.colors;
    // The opacity set earlier still applies to a new colour: 200 * 128 / 255 is about 100.4,
    // stored as 100.
    EXPECT_EQ(c.r, 100);
    EXPECT_EQ(c.g, 50);
    EXPECT_EQ(c.b, 25);
}

TEST_F(CCSpriteTest, FourColourImageScaledEightTimesReadsBackEachQuadrant)
{
    const fennec_test::Bytes pixels = fennec_test::quadrantPixels(4, 4, 4, fennec_test::kFourColours);
    const fennec_test::Bytes png = fennec_test::encodePng(pixels, 4, 4, 4);
    game.write("four.png", std::string(png.begin(), png.end()));

    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    ASSERT_TRUE(framebuffer.complete());
    CCSprite* sprite = CCSprite::create("four.png");
    ASSERT_NE(sprite, nullptr);
    // Nearest-texel sampling keeps the enlarged blocks hard-edged; linear filtering would blend
    // neighbouring colours near the borders.
    sprite->getTexture()->setAliasTexParameters();
    sprite->setScale(8.0f);
    sprite->setPosition(ccp(32, 32));

    project2D(64);
    // The draw counter is a running total, so the test compares the difference.
    const unsigned int draws = g_uNumberOfDraws;
    sprite->visit();
    // A sprite's draw may be held back to join the next; it is made before anything else draws.
    ccGLFlushPendingDraws();
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const std::vector<uint8_t> read = framebuffer.read();
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255}, white[4] = {255, 255, 255, 255};
    // 32 x 32 pixels centred in the frame; each image pixel is an 8 x 8 block.
    EXPECT_EQ(fennec_test::probePixel(read, 64, 20, 20, red, 0), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 44, 20, green, 0), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 20, 44, blue, 0), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 44, 44, white, 0), "");
    const uint8_t clear[4] = {0, 0, 0, 0};
    // The image covers 16 to 47 on both axes, so 15 and 48 are the first pixels outside it.
    EXPECT_EQ(fennec_test::probePixel(read, 64, 15, 15, clear, 0), "");
    EXPECT_EQ(fennec_test::probePixel(read, 64, 48, 48, clear, 0), "");
}

TEST_F(CCSpriteTest, MissingFilesAndTexturesFail)
{
    // A missing file is an ordinary failure that returns null, whereas a null texture or frame is
    // reported as misuse.
    EXPECT_EQ(CCSprite::create("no-such-image.png"), nullptr);
    EXPECT_EQ(CCSprite::create("no-such-image.png", CCRectMake(0, 0, 1, 1)), nullptr);
    EXPECT_MISUSE(CCSprite::createWithTexture(NULL), "Invalid texture for sprite");
    EXPECT_MISUSE(CCSprite::create()->setDisplayFrame(NULL), "CCSprite::setDisplayFrame() - Invalid frame");
}

TEST_F(CCSpriteTest, BatchedSpriteWritesItsQuadIntoTheAtlas)
{
    CCTexture2D* texture = blankTexture(16, 16);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 2);
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRectMake(0, 0, 4, 2));

    // Colour before the sprite has a slot only marks it dirty.
    sprite->setBatchNode(batch);
    EXPECT_EQ(sprite->getTextureAtlas(), atlas);
    sprite->setColor(ccc3(10, 20, 30));
    EXPECT_TRUE(sprite->isDirty());
    // Detached again so that addChild() does the attaching and hands out the slot.
    sprite->setBatchNode(NULL);
    batch->addChild(sprite);
    EXPECT_EQ(sprite->getAtlasIndex(), 0u);
    // Writes out the pending changes first, so the moves below start from an updated sprite.
    sprite->updateTransform();

    sprite->setPosition(ccp(10, 20));
    // Two moves before one update: only the latest position, x = 12, ends up in the atlas.
    sprite->setPosition(ccp(12, 20));
    sprite->updateTransform();
    EXPECT_FALSE(sprite->isDirty());
    ccV3F_C4B_T2F_Quad quad = atlas->getQuads()[0];
    // Anchor (0.5, 0.5) of a 4 x 2 rect at (12, 20): corners from (10, 19) to (14, 21).
    EXPECT_EQ(quad.bl.vertices.x, 10.0f);
    EXPECT_EQ(quad.bl.vertices.y, 19.0f);
    EXPECT_EQ(quad.tr.vertices.x, 14.0f);
    EXPECT_EQ(quad.tr.vertices.y, 21.0f);

    // With a slot, a colour change reaches the atlas at once.
    sprite->setOpacity(128);
    EXPECT_EQ(atlas->getQuads()[0].tl.colors.a, 128);

    // A hidden sprite keeps its slot, and its corners collapse to zero so the quad covers no area.
    sprite->setVisible(false);
    sprite->updateTransform();
    quad = atlas->getQuads()[0];
    EXPECT_EQ(quad.bl.vertices.x, 0.0f);
    EXPECT_EQ(quad.tr.vertices.y, 0.0f);

    // The sprite came from create(), so the autorelease pool still holds it after the batch lets
    // go, and it can be queried below.
    batch->removeChild(sprite, true);
    EXPECT_EQ(sprite->getAtlasIndex(), CCSpriteIndexNotInitialized);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    EXPECT_MISUSE(sprite->updateTransform(),
                  "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
}
