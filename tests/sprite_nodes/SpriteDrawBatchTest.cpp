// Consecutive stand-alone sprites drawn in one call: every kind of other drawing between them
// (draw node, clipping, render texture, scissor, particles, batch node, grid, label, z-order,
// another program or blend function) leaves the frame exactly as sprites drawn one by one do.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "actions/CCActionGrid3D.h"
#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleExamples.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/SpriteDrawBatch.h"
#include "support/GLCallCounter.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "textures/CCTexture2D.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// Held across the frames of a test (a frame's end lets go of what was autoreleased).
struct Textures {
    CCTexture2D* red = patternTexture(255, 64, 64);
    CCTexture2D* green = patternTexture(64, 255, 64);
    CCTexture2D* blue = patternTexture(64, 64, 255);
    ~Textures()
    {
        red->release();
        green->release();
        blue->release();
    }
};

CCSprite* sprite(CCTexture2D* texture, float x, float y, float scale = 1.0f, float rotation = 0.0f)
{
    CCSprite* s = CCSprite::createWithTexture(texture);
    s->setPosition(ccp(x, y));
    s->setScale(scale);
    s->setRotation(rotation);
    return s;
}

// A row of sprites sharing a texture, some turned and tinted, at fractional positions.
void addRow(CCNode* parent, CCTexture2D* texture, float y)
{
    for (int i = 0; i < 6; ++i) {
        CCSprite* s = sprite(texture, 6.5f + 10.25f * i, y, 1.0f + 0.25f * i, 15.0f * i);
        s->setOpacity(GLubyte(255 - 30 * i));
        s->setColor(ccc3(255, GLubyte(255 - 20 * i), 255));
        parent->addChild(s);
    }
}

struct Scene {
    const char* name;
    std::function<CCNode*(const Textures&)> build;
};

const Scene kScenes[] = {
    {"sprites of one texture, then another, in z-order",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.red, 12);
         addRow(root, t.green, 30);
         root->addChild(sprite(t.blue, 30, 20, 4.0f), -1);
         root->addChild(sprite(t.red, 40, 40, 3.0f, 45.0f), 5);
         CCSprite* parent = sprite(t.green, 48, 50, 2.0f);
         parent->addChild(sprite(t.green, 0, 0), -1);
         parent->addChild(sprite(t.blue, 8, 8), 1);
         root->addChild(parent, 2);
         return root;
     }},
    {"additive blending and another program between sprites",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.red, 20);
         CCSprite* added = sprite(t.blue, 30, 24, 3.0f);
         added->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
         root->addChild(added);
         CCSprite* tested = sprite(t.red, 34, 30, 3.0f);
         tested->setShaderProgram(
             CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
         root->addChild(tested);
         addRow(root, t.red, 36);
         return root;
     }},
    {"a draw node between sprites",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.red, 20);
         CCDrawNode* dots = CCDrawNode::create();
         dots->drawDot(ccp(30, 25), 10, ccc4f(0, 1, 1, 0.5f));
         root->addChild(dots);
         addRow(root, t.red, 32);
         return root;
     }},
    {"a clipping node whose stencil and content are sprites",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.green, 10);
         CCNode* stencil = CCNode::create();
         stencil->addChild(sprite(t.blue, 32, 32, 3.0f, 30.0f));
         stencil->addChild(sprite(t.blue, 20, 40, 2.0f));
         CCClippingNode* clipper = CCClippingNode::create(stencil);
         addRow(clipper, t.red, 32);
         addRow(clipper, t.green, 40);
         root->addChild(clipper);
         addRow(root, t.green, 54);
         return root;
     }},
    {"a render texture drawn into during the frame",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         CCRenderTexture* target = CCRenderTexture::create(32, 32);
         target->setPosition(ccp(32, 32));
         CCSprite* inside = sprite(t.blue, 16, 16, 2.5f, 20.0f);
         inside->retain();
         addRow(root, t.red, 12);
         root->addChild(DrawHookNode::create([target, inside]() {
             target->beginWithClear(0, 0.25f, 0, 1);
             inside->visit();
             target->end();
         }));
         root->addChild(target);
         addRow(root, t.red, 48);
         // The hook holds the sprite for the scene's life.
         inside->autorelease();
         return root;
     }},
    {"a scroll view clipping to its bounds",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.red, 8);
         CCNode* container = CCNode::create();
         container->setContentSize(CCSizeMake(64, 64));
         addRow(container, t.green, 6);
         addRow(container, t.blue, 20);
         extension::CCScrollView* view = extension::CCScrollView::create(CCSizeMake(40, 20), container);
         view->setPosition(ccp(10, 20));
         root->addChild(view);
         addRow(root, t.red, 50);
         return root;
     }},
    {"particles between sprites of their texture",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.red, 12);
         CCParticleSun* sun = CCParticleSun::createWithTotalParticles(40);
         sun->setTexture(t.red);
         sun->setPosition(ccp(32, 32));
         srand(7);
         for (int i = 0; i < 12; ++i) {
             sun->update(0.05f);
         }
         root->addChild(sun);
         addRow(root, t.red, 50);
         return root;
     }},
    {"a sprite batch node between sprites of its texture",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.green, 12);
         CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(t.green);
         addRow(batch, t.green, 30);
         root->addChild(batch);
         addRow(root, t.green, 48);
         return root;
     }},
    {"a grid effect on sprites between sprites",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         addRow(root, t.blue, 8);
         CCNode* waving = CCNode::create();
         addRow(waving, t.red, 30);
         addRow(waving, t.blue, 36);
         CCGrid3D* grid = CCGrid3D::create(CCSizeMake(4, 4));
         waving->setGrid(grid);
         grid->setActive(true);
         root->addChild(waving);
         addRow(root, t.blue, 54);
         return root;
     }},
    {"a label between two sprites of another texture",
     [](const Textures& t) {
         CCNode* root = CCNode::create();
         root->addChild(sprite(t.red, 20, 30, 4.0f));
         root->addChild(sprite(t.red, 24, 20, 3.0f, 20.0f));
         CCLabelTTF* label = CCLabelTTF::create("Ag", "DejaVu Sans", 20);
         label->setPosition(ccp(32, 32));
         root->addChild(label);
         root->addChild(sprite(t.red, 44, 30, 4.0f, 10.0f));
         return root;
     }},
    {"a label of more glyphs than one draw holds, between two other labels",
     [](const Textures&) {
         // 17,000 digits in lines of 400 (16,384 quads fill a draw): the frame shows the
         // bottom-left corner of the text, its last glyphs, drawn after the split.
         CCNode* root = CCNode::create();
         CCLabelTTF* small = CCLabelTTF::create("0123", "DejaVu Sans", 8);
         small->setPosition(ccp(20, 20));
         root->addChild(small);
         std::string digits;
         for (int i = 0; i < 17000; ++i) {
             digits += char('0' + (i * 7) % 10);
         }
         CCLabelTTF* large = CCLabelTTF::create(digits.c_str(), "DejaVu Sans", 8, CCSizeMake(1800, 0),
                                                kCCTextAlignmentLeft);
         large->setAnchorPoint(CCPointZero);
         large->setPosition(ccp(-4, -4));
         root->addChild(large);
         CCLabelTTF* over = CCLabelTTF::create("4567", "DejaVu Sans", 8);
         over->setPosition(ccp(40, 30));
         root->addChild(over);
         return root;
     }},
};

class SpriteDrawBatchTest : public DrawFrameTest
{
protected:
    void TearDown() override
    {
        SpriteDrawBatch::setEnabled(true);
        director()->getScheduler()->setTimeScale(1.0f);
        DrawFrameTest::TearDown();
    }

    // The frame the scene draws, and the GL draws it took.
    std::vector<uint8_t> draw(const Scene& scene, const Textures& textures, bool batched, unsigned int& draws)
    {
        SpriteDrawBatch::setEnabled(batched);
        CCNode* content = scene.build(textures);
        const unsigned int before = g_uNumberOfDraws;
        std::vector<uint8_t> pixels = drawFrame(content);
        draws = g_uNumberOfDraws - before;
        return pixels;
    }
};

TEST_F(SpriteDrawBatchTest, EachSceneDrawsTheSamePixelsWithAndWithoutBatching)
{
    // Particles and grids stand still: both frames show the same moment.
    director()->getScheduler()->setTimeScale(0.0f);
    const Textures textures;
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        unsigned int singleDraws = 0;
        unsigned int batchedDraws = 0;
        const std::vector<uint8_t> single = draw(scene, textures, false, singleDraws);
        const std::vector<uint8_t> batched = draw(scene, textures, true, batchedDraws);
        ASSERT_EQ(single.size(), batched.size());
        const FrameComparison comparison = compareFrames(single, batched);
        EXPECT_GT(comparison.lit, 200) << "the scene draws";
        EXPECT_EQ(comparison.differing, 0) << comparison.first;
        EXPECT_LT(batchedDraws, singleDraws) << "consecutive sprites share a draw";
    }
}

// The statistics count what GL is asked to draw: a held-back run of sprites counts once, when
// it is drawn.
TEST_F(SpriteDrawBatchTest, TwelveSpritesOfOneTextureAreOneDraw)
{
    const Textures textures;
    CCNode* root = CCNode::create();
    addRow(root, textures.red, 20);
    addRow(root, textures.red, 40);
    const unsigned int before = g_uNumberOfDraws;
    drawFrame(root);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
}

// Where the present waits for the whole frame (a window's), a frame goes to GL in parts that
// grow, 1,024 quads then twice as many each time up to 8,192, whatever draws them (stand-alone
// sprites, a batch node); headless it goes whole. The pixels are the same either way.
TEST_F(SpriteDrawBatchTest, AFrameGoesToGLInGrowingPartsOnlyWhereThePresentWaitsForIt)
{
    const Textures textures;
    auto build = [&]() {
        CCNode* root = CCNode::create();
        for (int i = 0; i < 3000; ++i) {
            root->addChild(sprite(textures.red, float(i % 61), float((i * 7) % 59), 0.5f));
        }
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(textures.green, 21000);
        for (int i = 0; i < 21000; ++i) {
            CCSprite* s = CCSprite::createWithTexture(textures.green);
            s->setPosition(ccp(float((i * 3) % 63), float(i % 57)));
            s->setScale(0.25f);
            batch->addChild(s);
        }
        root->addChild(batch);
        return root;
    };
    struct Frame {
        std::vector<uint8_t> pixels;
        std::vector<int> elementCounts;
        int flushes;
    };
    auto frame = [&](bool parts) {
        ccGLSetFrameParts(parts);
        CCNode* content = build();
        resetGLCallCounts();
        Frame f;
        f.pixels = drawFrame(content);
        f.elementCounts = glCallCounts().elementCounts;
        f.flushes = glCallCounts().flush;
        ccGLSetFrameParts(false);
        return f;
    };
    const Frame whole = frame(false);
    const Frame parts = frame(true);
    EXPECT_EQ(whole.elementCounts, (std::vector<int>{3000 * 6, 21000 * 6}));
    // 1,024 sprites; 1,976 and the batch node's first 72 fill the 2,048 of the second part;
    // the batch node fills parts of 4,096, 8,192 and 8,192 again, and starts the sixth.
    EXPECT_EQ(parts.elementCounts,
              (std::vector<int>{1024 * 6, 1976 * 6, 72 * 6, 4096 * 6, 8192 * 6, 8192 * 6, 448 * 6}));
    EXPECT_EQ(parts.flushes - whole.flushes, 5);
    EXPECT_TRUE(parts.pixels == whole.pixels);
}

// Quads whose every vertex is opaque white are drawn with the plain textured program (a texel
// times white is the texel), by the run of stand-alone sprites and by a batch node alike, and
// without blending where the texture is opaque; the pixels are those of the textured, coloured
// program, blended. A run holding one tinted quad keeps both; a texture with one transparent
// texel keeps the blending.
TEST_F(SpriteDrawBatchTest, OpaqueWhiteQuadsDrawWithThePlainProgramAndTheSamePixels)
{
    const Textures textures;
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    const GLuint plain = cache->programForKey(kCCShader_PositionTexture)->getProgram();
    const GLuint coloured = cache->programForKey(kCCShader_PositionTextureColor)->getProgram();
    // The same program as the built-in coloured one, but a game's own: never stood in for.
    CCGLProgram* copy = new CCGLProgram();
    copy->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    copy->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    copy->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    copy->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    ASSERT_TRUE(copy->link());
    copy->updateUniforms();

    // The blue pattern with one texel half transparent.
    std::vector<unsigned char> texels(8 * 8 * 4, 200);
    texels[4 * 27 + 3] = 128;
    CCTexture2D* translucent = new CCTexture2D();
    translucent->initWithData(texels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSizeMake(8, 8));
    ASSERT_TRUE(textures.red->isOpaque());
    ASSERT_FALSE(translucent->isOpaque());

    // White sprites turned, scaled and off whole pixels, overlapping; `tint` tints the fourth of
    // each kind.
    auto build = [&](CCGLProgram* program, bool tint, CCTexture2D* batchTexture) {
        CCNode* root = CCNode::create();
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(batchTexture);
        for (int i = 0; i < 6; ++i) {
            CCSprite* alone = sprite(textures.red, 6.5f + 10.25f * i, 14.3f, 1.0f + 0.25f * i, 15.0f * i);
            CCSprite* batched = sprite(batchTexture, 7.25f + 9.5f * i, 40.6f, 1.5f - 0.125f * i, -20.0f * i);
            if (tint && i == 3) {
                alone->setOpacity(254);
                batched->setColor(ccc3(255, 255, 128));
            }
            root->addChild(alone);
            batch->addChild(batched);
        }
        root->addChild(batch);
        if (program != nullptr) {
            batch->setShaderProgram(program);
            for (CCNode* node : {root, static_cast<CCNode*>(batch)}) {
                CCObject* child = nullptr;
                CCARRAY_FOREACH(node->getChildren(), child)
                {
                    static_cast<CCNode*>(child)->setShaderProgram(program);
                }
            }
        }
        return root;
    };
    struct Frame {
        std::vector<uint8_t> pixels;
        std::vector<unsigned> programs;
        std::vector<bool> blending;
    };
    auto frame = [&](CCGLProgram* program, bool tint, CCTexture2D* batchTexture) {
        CCNode* content = build(program, tint, batchTexture);
        resetGLCallCounts();
        recordBlending(true);
        Frame f;
        f.pixels = drawFrame(content);
        recordBlending(false);
        f.programs = glCallCounts().elementPrograms;
        f.blending = glCallCounts().elementBlending;
        return f;
    };

    for (CCTexture2D* batchTexture : {textures.green, translucent}) {
        const bool opaque = batchTexture == textures.green;
        const Frame white = frame(nullptr, false, batchTexture);
        EXPECT_EQ(white.programs, (std::vector<unsigned>{plain, plain})) << "the sprites' run, the batch node";
        EXPECT_EQ(white.blending, (std::vector<bool>{false, !opaque}));
        const Frame own = frame(copy, false, batchTexture);
        // (Sprites not batched draw strips, not elements.)
        EXPECT_EQ(own.programs, std::vector<unsigned>{copy->getProgram()}) << "the batch node";
        EXPECT_EQ(own.blending, std::vector<bool>{true});
        int lit = 0;
        for (size_t i = 0; i < own.pixels.size(); i += 4) {
            lit += own.pixels[i] + own.pixels[i + 1] + own.pixels[i + 2] != 0;
        }
        EXPECT_GT(lit, 300);
        EXPECT_TRUE(white.pixels == own.pixels) << (opaque ? "opaque" : "translucent");

        const Frame tinted = frame(nullptr, true, batchTexture);
        EXPECT_EQ(tinted.programs, (std::vector<unsigned>{coloured, coloured}));
        EXPECT_EQ(tinted.blending, (std::vector<bool>{true, true}));
    }
    translucent->release();
    copy->release();
}

} // namespace
} // namespace fennec_test
