// Atlas nodes: the item grid over the texture, blend and colour rules by premultiplication,
// and item sizes that leave no whole item.
#include "base_nodes/CCAtlasNode.h"

#include "sprite_nodes/SpriteTestSupport.h"
#include "support/ImageFixtures.h"
#include "textures/TextureTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;

namespace {

// Builds atlas nodes over textures of known size and compares the grid, blend function and colours
// they derive from them. Tests pass node() either a blank texture from the base fixture or the
// translucent PNG loaded through the shared texture cache. A refused init comes back from node()
// as null with the half-made object deleted, so the failure cases compare a pointer. Nodes that
// succeed are autoreleased, and the tests do not free them.
class CCAtlasNodeTest : public fennec_test::SpriteFixture
{
protected:
    CCAtlasNode* node(CCTexture2D* texture, unsigned w, unsigned h)
    {
        CCAtlasNode* n = new CCAtlasNode();
        if (!n->initWithTexture(texture, w, h, 4)) {
            delete n;
            return nullptr;
        }
        n->autorelease();
        return n;
    }

    // A PNG with alpha decodes premultiplied, so its texture is premultiplied too.
    CCTexture2D* premultipliedTexture()
    {
        const uint32_t translucent[4] = {0xFF000080, 0x00FF0080, 0x0000FF80, 0xFFFFFF80};
        const fennec_test::Bytes pixels = fennec_test::quadrantPixels(8, 8, 4, translucent);
        const fennec_test::Bytes png = fennec_test::encodePng(pixels, 8, 8, 4);
        game.write("translucent.png", std::string(png.begin(), png.end()));
        return CCTextureCache::sharedTextureCache()->addImage("translucent.png");
    }
};

} // namespace

TEST_F(CCAtlasNodeTest, ItemsPerRowAndColumnAreWholeItems)
{
    struct Row {
        // The grid is a truncating division of the texture size: 256 / 17 = 15.06 gives 15 items,
        // and the pixels left over belong to no item. The last two rows are the extremes, one item
        // filling the texture and one item per pixel.
        unsigned w, h, perRow, perColumn;
    } rows[] = {{16, 32, 16, 2}, {17, 32, 15, 2}, {256, 64, 1, 1}, {1, 1, 256, 64}};
    CCTexture2D* texture = blankTexture(256, 64);
    for (const Row& r : rows) {
        CCAtlasNode* n = node(texture, r.w, r.h);
        ASSERT_NE(n, nullptr) << r.w << "x" << r.h;
        EXPECT_EQ(n->getItemsPerRow(), r.perRow) << r.w << "x" << r.h;
        EXPECT_EQ(n->getItemsPerColumn(), r.perColumn) << r.w << "x" << r.h;
        EXPECT_EQ(n->getQuadsToDraw(), 4u);
    }
}

TEST_F(CCAtlasNodeTest, ItemsWithoutAWholeCellFailInsteadOfDividingByZero)
{
    CCTexture2D* texture = blankTexture(64, 32);
    fennec_test::CapturedLog log;
    // Zero sizes would be the divisor of the grid division. Sizes one past the 64x32 texture
    // divide to 0 items (64 / 65 and 32 / 33) and must be refused too.
    EXPECT_EQ(node(texture, 0, 32), nullptr);
    EXPECT_EQ(node(texture, 16, 0), nullptr);
    EXPECT_EQ(node(texture, 65, 32), nullptr);
    EXPECT_EQ(node(texture, 16, 33), nullptr);
    EXPECT_EQ(node(NULL, 16, 16), nullptr);
    EXPECT_EQ(CCAtlasNode::create("missing.png", 16, 16, 1), nullptr);
    EXPECT_THAT(log.text(), ::testing::HasSubstr("fennec: Could not initialize CCAtlasNode. Invalid Texture."));
}

TEST_F(CCAtlasNodeTest, StraightTextureKeepsColourAndBlendsBySourceAlpha)
{
    CCAtlasNode* n = node(blankTexture(64, 64), 16, 16);
    EXPECT_FALSE(n->isOpacityModifyRGB());
    EXPECT_EQ(n->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(n->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    n->setOpacity(128);
    n->setColor(ccc3(200, 100, 50));
    EXPECT_TRUE(ccc3BEqual(n->getColor(), ccc3(200, 100, 50)));
    EXPECT_TRUE(ccc3BEqual(n->getDisplayedColor(), ccc3(200, 100, 50)));
}

TEST_F(CCAtlasNodeTest, PremultipliedTextureScalesColourByOpacity)
{
    CCAtlasNode* n = node(premultipliedTexture(), 4, 4);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->isOpacityModifyRGB());
    EXPECT_EQ(n->getBlendFunc().src, GLenum(GL_ONE));
    n->setColor(ccc3(200, 100, 50));
    n->setOpacity(128);
    // The scale is 128 / 255, truncated: 200 gives 100.4, 100 gives 50.2 and 50 gives 25.1.
    // getColor still returns the unscaled colour, so a later opacity change does not start from a
    // darkened one.
    EXPECT_TRUE(ccc3BEqual(n->getDisplayedColor(), ccc3(100, 50, 25)));
    EXPECT_TRUE(ccc3BEqual(n->getColor(), ccc3(200, 100, 50)));
}

TEST_F(CCAtlasNodeTest, TheBaseHasNoAtlasValues)
{
    EXPECT_MISUSE(node(blankTexture(16, 16), 16, 16)->updateAtlasValues(),
                  "CCAtlasNode:Abstract updateAtlasValue not overridden");
    EXPECT_MISUSE(CCAtlasNode::create(NULL, 1, 1, 1), "title should not be null");
}
