// Sprite batches: atlas growth, refusals, the atlas order of sprite trees through insertion,
// removal and re-sorting, the tile-layer insertion, the blend rule, one draw call for many
// sprites, read-back colours, and draw-order numbers taken while the batch draws.
#include "sprite_nodes/CCSpriteBatchNode.h"

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "textures/CCTextureAtlas.h"
#include "shaders/ccGLStateCache.h"

#include <gmock/gmock.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

using namespace fennec;
using ::testing::HasSubstr;

namespace {

class CCSpriteBatchNodeTest : public fennec_test::SpriteFixture
{
protected:
    // 12 x 4 pixels: red, green and blue bands of 4 x 4, sampled without blending.
    static CCTexture2D* bandsTexture()
    {
        std::vector<unsigned char> pixels(12 * 4 * 4, 255);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 12; ++x) {
                unsigned char* p = &pixels[(y * 12 + x) * 4];
                p[0] = x < 4 ? 255 : 0;
                p[1] = x >= 4 && x < 8 ? 255 : 0;
                p[2] = x >= 8 ? 255 : 0;
            }
        }
        CCTexture2D* t = new CCTexture2D();
        t->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 12, 4, CCSizeMake(12, 4));
        t->setAliasTexParameters();
        t->autorelease();
        return t;
    }

    static CCSprite* spriteOn(CCTexture2D* texture, int band = 0)
    {
        return CCSprite::createWithTexture(texture, CCRectMake(band * 4.0f, 0, 4, 4));
    }

    // Descendant positions of the sprites, in atlas order.
    static std::vector<CCSprite*> descendants(CCSpriteBatchNode* batch)
    {
        std::vector<CCSprite*> result;
        CCArray* array = batch->getDescendants();
        for (unsigned int i = 0; i < array->count(); ++i) {
            result.push_back(static_cast<CCSprite*>(array->objectAtIndex(i)));
        }
        return result;
    }

    static void expectNumberedInOrder(CCSpriteBatchNode* batch)
    {
        const std::vector<CCSprite*> all = descendants(batch);
        for (unsigned int i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->getAtlasIndex(), i) << "descendant " << i;
        }
    }

    static uint32_t pixelAt(int x, int y)
    {
        fennec::ccGLFlushPendingDraws();
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return fennec_test::rgbaAt(p, 1, 0, 0);
    }
};

} // namespace

TEST_F(CCSpriteBatchNodeTest, TheAtlasStartsAt29AndGrowsByAThirdLoggingEachResizeOnce)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);

    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 29; ++i) {
        batch->addChild(spriteOn(texture));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    ::testing::internal::CaptureStdout();
    batch->addChild(spriteOn(texture));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Fennec: fennec: CCSpriteBatchNode: resizing TextureAtlas capacity from [29] to [40].\n");
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40u);

    ::testing::internal::CaptureStdout();
    for (int i = 30; i < 41; ++i) {
        batch->addChild(spriteOn(texture));
    }
    batch->addChild(spriteOn(texture));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("from [40] to [54]."));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54u);
    for (int i = 42; i < 55; ++i) {
        batch->addChild(spriteOn(texture));
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 73u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 55u);
    expectNumberedInOrder(batch);
}

TEST_F(CCSpriteBatchNodeTest, RefusesWhatItCannotDraw)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    EXPECT_MISUSE(batch->addChild(spriteOn(bandsTexture())), "CCSprite is not using the same texture id");
    EXPECT_MISUSE(batch->addChild(CCNode::create()), "CCSpriteBatchNode only supports CCSprites as children");
    EXPECT_MISUSE(batch->addChild(NULL, 0, 0), "child should not be null");
    EXPECT_MISUSE(CCSpriteBatchNode::create("no-such-image.png"), "CCSpriteBatchNode::initWithTexture() - invalid tex");

    // A batched sprite takes only sprites of the batch's texture as children.
    CCSprite* parent = spriteOn(texture);
    batch->addChild(parent);
    EXPECT_MISUSE(parent->addChild(CCNode::create()),
                  "CCSprite only supports CCSprites as children when using CCSpriteBatchNode");
    EXPECT_MISUSE(batch->removeChild(spriteOn(texture), true), "sprite batch node should contain the child");
}

TEST_F(CCSpriteBatchNodeTest, ASpriteTreeTakesTheAtlasOrderOfItsDrawOrder)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* sprite = spriteOn(texture);
    CCSprite* below = spriteOn(texture);
    CCSprite* above = spriteOn(texture);
    sprite->addChild(below, -1);
    sprite->addChild(above, 1);
    batch->addChild(sprite);
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    batch->visit();

    EXPECT_EQ(descendants(batch), (std::vector<CCSprite*>{below, sprite, above}));
    expectNumberedInOrder(batch);
    // The quads moved with them: the child below sits at index 0.
    sprite->setPosition(ccp(30, 30));
    below->setPosition(ccp(-5, 0));
    batch->visit();
    // The sprite's corner is at 28; the child's corner 7 further left in its space.
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].bl.vertices.x, 21.0f);
    // Draw-order numbers follow the same order, taken while the batch draws.
    EXPECT_LT(below->getDrawOrder(), sprite->getDrawOrder());
    EXPECT_LT(sprite->getDrawOrder(), above->getDrawOrder());

    // Reordering inside a batched sprite re-sorts the batch; the re-sort leaves every batched
    // sprite's order of arrival at 0.
    sprite->reorderChild(above, -2);
    batch->visit();
    EXPECT_EQ(descendants(batch), (std::vector<CCSprite*>{above, below, sprite}));
    expectNumberedInOrder(batch);
    for (CCSprite* s : descendants(batch)) {
        EXPECT_EQ(s->getOrderOfArrival(), 0u);
    }
}

// A sprite tree inserted at an index takes the batch's draw order: each child goes where
// atlasIndexForChild puts it, below its parent when its z is negative, above it from zero on.
TEST_F(CCSpriteBatchNodeTest, AnInsertedTreeTakesTheDrawOrderOfItsZOrders)
{
    const struct
    {
        std::vector<int> childZ;  // in ascending order, as the parent keeps them
        std::string order;  // P the parent, a and b its children
    } rows[] = {
        {{0}, "Pa"},
        {{-1}, "aP"},
        {{1}, "Pa"},
        {{-1, 0}, "aPb"},
        {{-2, -1}, "abP"},
        {{0, 1}, "Pab"},
        {{-1, 1}, "aPb"},
        {{0, 0}, "Pab"},
    };
    CCTexture2D* texture = bandsTexture();
    for (const auto& row : rows) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
        // A sprite already in the batch ahead of the inserted tree.
        CCSprite* before = spriteOn(texture);
        batch->addChild(before);
        CCSprite* parent = spriteOn(texture);
        std::map<CCSprite*, char> names = {{parent, 'P'}};
        for (size_t i = 0; i < row.childZ.size(); ++i) {
            CCSprite* child = spriteOn(texture);
            parent->addChild(child, row.childZ[i]);
            names[child] = static_cast<char>('a' + i);
        }
        batch->insertChild(parent, 1);
        std::string order;
        const std::vector<CCSprite*> all = descendants(batch);
        ASSERT_EQ(all.front(), before);
        for (size_t i = 1; i < all.size(); ++i) {
            order += names[all[i]];
        }
        EXPECT_EQ(order, row.order) << "children at z " << ::testing::PrintToString(row.childZ);
        expectNumberedInOrder(batch);
    }
}

TEST_F(CCSpriteBatchNodeTest, RemovingASpriteTakesItsSubtreeAndRenumbersTheRest)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* first = spriteOn(texture);
    CCSprite* parent = spriteOn(texture);
    CCSprite* last = spriteOn(texture);
    CCSprite* afterLast = spriteOn(texture);
    parent->addChild(spriteOn(texture));
    parent->addChild(spriteOn(texture));
    batch->addChild(first);
    batch->addChild(parent);
    batch->addChild(last);
    batch->addChild(afterLast);
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), 6u);
    const unsigned int lastIndex = last->getAtlasIndex();
    const unsigned int afterLastIndex = afterLast->getAtlasIndex();

    batch->removeChild(parent, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(last->getAtlasIndex(), lastIndex - 3);
    EXPECT_EQ(afterLast->getAtlasIndex(), afterLastIndex - 3);
    EXPECT_EQ(first->getAtlasIndex(), 0u);
    // Out of the batch the sprite is stand-alone again.
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(parent->getAtlasIndex(), CCSpriteIndexNotInitialized);
    expectNumberedInOrder(batch);

    // A child removed from a batched sprite leaves the atlas too.
    CCSprite* child = spriteOn(texture);
    last->addChild(child);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4u);
    last->removeChild(child, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(child->getBatchNode(), nullptr);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(batch->getDescendants()->count(), 0u);
    EXPECT_EQ(first->getBatchNode(), nullptr);
}

TEST_F(CCSpriteBatchNodeTest, TileLayerInsertionKeepsDescendantsOrderedByIndex)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    std::vector<CCSprite*> sprites;
    for (unsigned int z : {0u, 1u, 2u, 5u}) {
        sprites.push_back(spriteOn(texture));
        batch->addSpriteWithoutQuad(sprites.back(), z, int(z));
    }
    CCSprite* third = spriteOn(texture);
    batch->addSpriteWithoutQuad(third, 3, 3);
    EXPECT_EQ(descendants(batch), (std::vector<CCSprite*>{sprites[0], sprites[1], sprites[2], third, sprites[3]}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

    // A quad written at an index past the capacity grows the atlas first.
    CCSprite* tile = spriteOn(texture, 1);
    tile->setPosition(ccp(10, 10));
    batch->insertQuadFromSprite(tile, 40);
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 41u);
    EXPECT_EQ(tile->getAtlasIndex(), 40u);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[40].bl.vertices.x, 8.0f);
    batch->updateQuadFromSprite(tile, 0);
    EXPECT_EQ(tile->getAtlasIndex(), 0u);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[0].bl.vertices.x, 8.0f);
}

TEST_F(CCSpriteBatchNodeTest, APremultipliedTextureKeepsTheStraightBlendAPlainOneChose)
{
    CCTexture2D* plain = bandsTexture();
    ASSERT_FALSE(plain->hasPremultipliedAlpha());
    const uint32_t colours[4] = {0xFF000080, 0xFF000080, 0xFF000080, 0xFF000080};
    fennec_test::writeFileBytes(game.path() + "half.png",
                                fennec_test::encodePng(fennec_test::quadrantPixels(4, 4, 4, colours), 4, 4, 4));
    CCTexture2D* premultiplied = CCTextureCache::sharedTextureCache()->addImage("half.png");
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());

    CCSpriteBatchNode* fresh = CCSpriteBatchNode::createWithTexture(premultiplied);
    EXPECT_EQ(fresh->getBlendFunc().src, GLenum(GL_ONE));
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(plain);
    EXPECT_EQ(batch->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    batch->setTexture(premultiplied);
    EXPECT_EQ(batch->getTexture(), premultiplied);
    EXPECT_EQ(batch->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(batch->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(CCSpriteBatchNodeTest, OneDrawCallDrawsEverySpriteBackToFront)
{
    CCTexture2D* texture = bandsTexture();
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);

    CCSpriteBatchNode* empty = CCSpriteBatchNode::createWithTexture(texture);
    unsigned int before = g_uNumberOfDraws;
    empty->visit();
    EXPECT_EQ(g_uNumberOfDraws, before);

    CCSpriteBatchNode* many = CCSpriteBatchNode::createWithTexture(texture, 10);
    for (int i = 0; i < 100; ++i) {
        CCSprite* s = spriteOn(texture, i % 3);
        s->setPosition(ccp(float(i % 10) * 6 + 3, float(i / 10) * 6 + 3));
        many->addChild(s);
    }
    before = g_uNumberOfDraws;
    many->visit();
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_EQ(pixelAt(3, 3), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(9, 3), 0x00FF00FFu);
    EXPECT_EQ(pixelAt(15, 3), 0x0000FFFFu);

    // Three sprites over one spot: the last added is on top until it is moved down.
    project2D(64);
    CCSpriteBatchNode* stack = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* red = spriteOn(texture, 0);
    CCSprite* green = spriteOn(texture, 1);
    CCSprite* blue = spriteOn(texture, 2);
    for (CCSprite* s : {red, green, blue}) {
        s->setScale(4);
        s->setPosition(ccp(32, 32));
        stack->addChild(s);
    }
    stack->visit();
    EXPECT_EQ(pixelAt(32, 32), 0x0000FFFFu);
    stack->reorderChild(blue, -1);
    stack->visit();
    EXPECT_EQ(pixelAt(32, 32), 0x00FF00FFu);
    stack->reorderChild(red, 3);
    stack->visit();
    EXPECT_EQ(pixelAt(32, 32), 0xFF0000FFu);
    // Hidden sprites leave their quad collapsed.
    red->setVisible(false);
    stack->visit();
    EXPECT_EQ(pixelAt(32, 32), 0x00FF00FFu);
}

namespace {

using Corner = std::pair<float, float>;

// Where the batch last wrote a sprite's bottom-left corner.
Corner quadCorner(CCSpriteBatchNode* batch, CCSprite* sprite)
{
    const ccV3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
    return Corner(quad.bl.vertices.x, quad.bl.vertices.y);
}

bool collapsed(CCSpriteBatchNode* batch, CCSprite* sprite)
{
    const ccV3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
    return quad.bl.vertices.x == 0 && quad.bl.vertices.y == 0 && quad.tr.vertices.x == 0 && quad.tr.vertices.y == 0;
}

} // namespace

// A draw rewrites the quads of the sprites that changed and leaves every other quad as it is.
TEST_F(CCSpriteBatchNodeTest, ADrawRewritesOnlyTheQuadsOfSpritesThatChanged)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        sprites.push_back(spriteOn(texture));
        sprites.back()->setPosition(ccp(10.0f * i + 10, 10));
        batch->addChild(sprites.back());
    }
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    batch->visit();
    // Marks in the quads the batch has no reason to write again.
    ccV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    for (int i = 0; i < 5; ++i) {
        quads[i].tl.vertices.z = 99;
    }
    sprites[2]->setPosition(ccp(40, 40));
    sprites[4]->setOpacity(128);
    batch->visit();
    EXPECT_EQ(quadCorner(batch, sprites[2]), Corner(38, 38));
    EXPECT_EQ(quads[2].tl.vertices.z, 0.0f);
    EXPECT_EQ(quads[4].tl.colors.a, 128);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(quads[i].tl.vertices.z, 99.0f) << "sprite " << i;
    }
}

// The batch node rewrites dirty sprites in the order they became dirty, while a child's quad is
// built on its parent's transform: whatever moved first, every quad ends where the tree puts it.
TEST_F(CCSpriteBatchNodeTest, AChildIsPlacedWithItsParentsNewTransformWhateverMovedFirst)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* parent = spriteOn(texture);
    CCSprite* child = spriteOn(texture);
    CCSprite* grandchild = spriteOn(texture);
    parent->setPosition(ccp(10, 10));
    child->setPosition(ccp(4, 0));
    grandchild->setPosition(ccp(0, 4));
    child->addChild(grandchild);
    parent->addChild(child);
    batch->addChild(parent);
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    batch->visit();
    // The parent's corner is at (8, 8) and its space starts there; each child's corner is 2
    // points left of and below its position in its parent's space.
    EXPECT_EQ(quadCorner(batch, child), Corner(10, 6));
    EXPECT_EQ(quadCorner(batch, grandchild), Corner(8, 8));

    // Moved through the parent alone.
    parent->setPosition(ccp(20, 10));
    batch->visit();
    EXPECT_EQ(quadCorner(batch, child), Corner(20, 6));
    EXPECT_EQ(quadCorner(batch, grandchild), Corner(18, 8));

    // The grandchild, then the child, then the parent, all before one draw.
    grandchild->setPosition(ccp(0, 6));
    child->setPosition(ccp(6, 0));
    parent->setPosition(ccp(30, 20));
    batch->visit();
    EXPECT_EQ(quadCorner(batch, parent), Corner(28, 18));
    EXPECT_EQ(quadCorner(batch, child), Corner(32, 16));
    EXPECT_EQ(quadCorner(batch, grandchild), Corner(30, 20));

    // A parent scaled: its subtree's quads follow.
    parent->setScale(2);
    batch->visit();
    // Scaled about the parent's centre: its space starts at (26, 16), twice as large, so the
    // child's corner (4, -2) and the grandchild's (2, 2) in it land at twice those.
    EXPECT_EQ(quadCorner(batch, child), Corner(34, 12));
    EXPECT_EQ(quadCorner(batch, grandchild), Corner(30, 20));
}

TEST_F(CCSpriteBatchNodeTest, HidingAndShowingASpriteCollapsesAndRestoresItsSubtree)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* parent = spriteOn(texture);
    CCSprite* child = spriteOn(texture);
    parent->setPosition(ccp(10, 10));
    child->setPosition(ccp(4, 0));
    parent->addChild(child);
    batch->addChild(parent);
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    batch->visit();

    parent->setVisible(false);
    batch->visit();
    EXPECT_TRUE(collapsed(batch, parent));
    EXPECT_TRUE(collapsed(batch, child));

    // Still hidden, the child moves: its quad stays collapsed.
    child->setPosition(ccp(5, 0));
    batch->visit();
    EXPECT_TRUE(collapsed(batch, child));

    parent->setVisible(true);
    batch->visit();
    EXPECT_EQ(quadCorner(batch, parent), Corner(8, 8));
    EXPECT_EQ(quadCorner(batch, child), Corner(11, 6));

    // Hidden and shown again between two draws, and moved meanwhile: drawn where it is.
    parent->setVisible(false);
    parent->setPosition(ccp(20, 10));
    parent->setVisible(true);
    batch->visit();
    EXPECT_EQ(quadCorner(batch, parent), Corner(18, 8));
    EXPECT_EQ(quadCorner(batch, child), Corner(21, 6));
}

// A sprite changed in the frame it is reordered, taken out of the batch, or moved to another
// batch is written where it is at the draw, or not at all.
TEST_F(CCSpriteBatchNodeTest, ASpriteChangedAndReorderedOrMovedOutBeforeTheDrawLeavesTheAtlasRight)
{
    CCTexture2D* texture = bandsTexture();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* a = spriteOn(texture);
    CCSprite* b = spriteOn(texture);
    CCSprite* c = spriteOn(texture);
    a->setPosition(ccp(10, 10));
    b->setPosition(ccp(20, 10));
    c->setPosition(ccp(30, 10));
    for (CCSprite* s : {a, b, c}) {
        batch->addChild(s);
    }
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    batch->visit();

    // Moved, then put last: the re-sort moves its quad before the draw rewrites it.
    a->setPosition(ccp(40, 40));
    batch->reorderChild(a, 1);
    batch->visit();
    EXPECT_EQ(descendants(batch), (std::vector<CCSprite*>{b, c, a}));
    EXPECT_EQ(quadCorner(batch, a), Corner(38, 38));
    EXPECT_EQ(quadCorner(batch, b), Corner(18, 8));
    EXPECT_EQ(quadCorner(batch, c), Corner(28, 8));

    // Moved and removed (and gone) before the draw; moved and put into another batch.
    CCSpriteBatchNode* other = CCSpriteBatchNode::createWithTexture(texture);
    b->retain();
    b->setPosition(ccp(50, 50));
    batch->removeChild(b, true);
    c->retain();
    c->setPosition(ccp(12, 30));
    batch->removeChild(c, true);
    other->addChild(c);
    c->release();
    b->release();
    other->visit();
    batch->visit();
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    EXPECT_EQ(quadCorner(batch, a), Corner(38, 38));
    EXPECT_EQ(quadCorner(other, c), Corner(10, 28));
}

// Numbers taken in a draw: the batch's sprites in atlas order, hidden ones included, then the
// nodes drawn after it; a sprite taken out of the batch keeps the number it was drawn with.
TEST_F(CCSpriteBatchNodeTest, SpritesNumberInAtlasOrderBetweenTheNodesAroundTheBatch)
{
    CCTexture2D* texture = bandsTexture();
    CCNode* root = CCNode::create();
    CCNode* before = CCNode::create();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCNode* after = CCNode::create();
    root->addChild(before);
    root->addChild(batch);
    root->addChild(after);
    CCSprite* first = spriteOn(texture);
    CCSprite* hidden = spriteOn(texture);
    CCSprite* child = spriteOn(texture);
    hidden->setVisible(false);
    hidden->addChild(child, -1);
    batch->addChild(first);
    batch->addChild(hidden);
    fennec_test::ScratchFramebuffer framebuffer(64, 64);
    project2D(64);
    CCNode::g_drawOrder = 0;
    root->visit();

    EXPECT_EQ(before->getDrawOrder(), 2u);
    EXPECT_EQ(first->getDrawOrder(), 3u);
    EXPECT_EQ(child->getDrawOrder(), 4u);
    EXPECT_EQ(hidden->getDrawOrder(), 5u);
    EXPECT_EQ(after->getDrawOrder(), 6u);

    first->retain();
    batch->removeChild(first, true);
    EXPECT_EQ(first->getDrawOrder(), 3u);
    EXPECT_EQ(hidden->getDrawOrder(), 4u);
    first->release();
}
