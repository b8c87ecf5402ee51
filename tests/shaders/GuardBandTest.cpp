// The viewport's guard band: where the viewport takes in its whole framebuffer, the engine's
// programs of triangles draw through one twice as wide and high, with clip space halved to
// match. Content across the frame's edges draws the same pixels with and without it; a game's
// program and the program of points and lines keep the exact viewport.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/DrawTestSupport.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "misc_nodes/CCRenderTexture.h"
#include "particle_nodes/CCParticleExamples.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/GLTestContext.h"
#include "textures/CCTexture2D.h"

USING_NS_FN;

namespace fennec_test {
namespace {

struct Box {
    GLint x, y, w, h;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

Box glViewportBox()
{
    Box b{};
    glGetIntegerv(GL_VIEWPORT, &b.x);
    return b;
}

class GuardBandViewportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        glViewport(1, 2, 3, 4);
    }
    void TearDown() override { ccGLInvalidateStateCache(); }
};

} // namespace

TEST_F(GuardBandViewportTest, WidensOnlyAViewportThatTakesInItsWholeEvenSidedTarget)
{
    GLint most[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
    ASSERT_GT(most[0], 200);
    struct Case {
        const char* name;
        Box set;
        bool whole;
        Box widened;  // GL's viewport while a guard-band program draws
        float scale;
    };
    const Case cases[] = {
        {"the whole target", {0, 0, 64, 48}, true, {-32, -24, 128, 96}, 0.5f},
        {"larger than the target, centred off it", {-8, -6, 80, 60}, true, {-48, -36, 160, 120}, 0.5f},
        {"part of the target", {0, 0, 64, 48}, false, {0, 0, 64, 48}, 1.0f},
        {"an odd side", {0, 0, 63, 48}, true, {0, 0, 63, 48}, 1.0f},
        {"twice past GL's limit", {0, 0, most[0] / 2 + 2, 48}, true, {0, 0, most[0] / 2 + 2, 48}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ccGLUseGuardBand(false);
        ccGLViewport(c.set.x, c.set.y, c.set.w, c.set.h, c.whole);
        EXPECT_EQ(glViewportBox(), c.set) << "a program without the guard band";
        EXPECT_EQ(ccGLGuardBandScale(), c.scale);
        ccGLUseGuardBand(true);
        EXPECT_EQ(glViewportBox(), c.widened);
        ccGLUseGuardBand(false);
        EXPECT_EQ(glViewportBox(), c.set);
    }

    // Halving clip space's x and y rows, and nothing else.
    ccGLViewport(0, 0, 64, 48, true);
    GLfloat matrix[16];
    for (int i = 0; i < 16; ++i) {
        matrix[i] = GLfloat(i + 1);
    }
    ccGLScaleToGuardBand(matrix);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix[i], GLfloat(i + 1) * (i % 4 < 2 ? 0.5f : 1.0f)) << "element " << i;
    }

    // A reset forgets the viewport: GL's own is left alone until one is set again.
    ccGLInvalidateStateCache();
    glViewport(1, 2, 3, 4);
    ccGLUseGuardBand(true);
    EXPECT_EQ(glViewportBox(), (Box{1, 2, 3, 4}));
    EXPECT_EQ(ccGLGuardBandScale(), 1.0f);
}

namespace {

// A pattern texture the scene's nodes hold; the frame lets go of it with them.
CCTexture2D* pattern(uint8_t r, uint8_t g, uint8_t b)
{
    CCTexture2D* texture = patternTexture(r, g, b);
    texture->autorelease();
    return texture;
}

// Sprites half across each edge, one turned across a corner, one reaching past the guard
// band itself (GL's clipper cuts it), tinted and translucent ones among them.
void addAcrossTheEdges(CCNode* parent, CCTexture2D* texture)
{
    struct Placed {
        float x, y, scale, rotation;
        GLubyte opacity;
    };
    const Placed placed[] = {
        {0, 32, 3, 0, 255},   {64, 40, 3, 0, 200}, {30, 0, 3, 0, 255},  {40, 64, 2.5f, 0, 255},
        {62, 62, 3, 30, 255}, {-30, 20, 12, 10, 180}, {3.5f, 60.25f, 1.5f, 45, 255},
    };
    for (const Placed& p : placed) {
        CCSprite* s = CCSprite::createWithTexture(texture);
        s->setPosition(ccp(p.x, p.y));
        s->setScale(p.scale);
        s->setRotation(p.rotation);
        s->setOpacity(p.opacity);
        parent->addChild(s);
    }
}

// The built-in textured program's sources, as a game's own program.
CCGLProgram* gameProgram()
{
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    program->autorelease();
    return program;
}

struct EdgeScene {
    const char* name;
    std::function<CCNode*()> build;
};

const EdgeScene kEdgeScenes[] = {
    {"stand-alone sprites",
     []() {
         CCNode* root = CCNode::create();
         addAcrossTheEdges(root, pattern(255, 96, 64));
         return root;
     }},
    {"a batch node's sprites",
     []() {
         CCTexture2D* texture = pattern(64, 255, 96);
         CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
         addAcrossTheEdges(batch, texture);
         return static_cast<CCNode*>(batch);
     }},
    {"a game's program among built-in sprites",
     []() {
         CCNode* root = CCNode::create();
         CCTexture2D* texture = pattern(96, 64, 255);
         addAcrossTheEdges(root, texture);
         CCSprite* own = CCSprite::createWithTexture(texture);
         own->setShaderProgram(gameProgram());
         own->setPosition(ccp(64, 10));
         own->setScale(4);
         root->addChild(own, 1);
         return root;
     }},
    {"a label, a colour layer and a draw node",
     []() {
         CCNode* root = CCNode::create();
         CCLayerColor* band = CCLayerColor::create(ccc4(200, 40, 90, 160), 200, 20);
         band->setPosition(ccp(-60, 40));
         root->addChild(band);
         CCDrawNode* dots = CCDrawNode::create();
         dots->drawDot(ccp(60, 20), 12, ccc4f(0, 1, 1, 0.75f));
         root->addChild(dots);
         CCLabelTTF* label = CCLabelTTF::create("Agy", "DejaVu Sans", 22);
         label->setPosition(ccp(4, 4));
         root->addChild(label);
         return root;
     }},
    {"particles around a corner",
     []() {
         CCParticleSun* sun = CCParticleSun::createWithTotalParticles(60);
         sun->setTexture(pattern(255, 255, 128));
         sun->setPosition(ccp(2, 2));
         srand(11);
         for (int i = 0; i < 15; ++i) {
             sun->update(0.05f);
         }
         return static_cast<CCNode*>(sun);
     }},
};

class GuardBandFrameTest : public DrawFrameTest
{
protected:
    void SetUp() override
    {
        DrawFrameTest::SetUp();
        // Particles stand still: both frames show the same moment.
        director()->getScheduler()->setTimeScale(0.0f);
    }
    void TearDown() override
    {
        director()->getScheduler()->setTimeScale(1.0f);
        DrawFrameTest::TearDown();
    }

    // The frame drawn with the view's viewport as it is (the guard band in use) or as if a
    // render target were bound over the view's (no guard band).
    std::vector<uint8_t> frame(const EdgeScene& scene, bool guardBand)
    {
        if (!guardBand) {
            ccGLPushOffscreenTarget();
        }
        director()->setViewport();
        EXPECT_EQ(ccGLGuardBandScale(), guardBand ? 0.5f : 1.0f);
        std::vector<uint8_t> pixels = drawFrame(scene.build());
        if (!guardBand) {
            ccGLPopOffscreenTarget();
            director()->setViewport();
        }
        return pixels;
    }
};

} // namespace

TEST_F(GuardBandFrameTest, ContentAcrossTheEdgesDrawsTheSamePixelsWithAndWithoutIt)
{
    for (const EdgeScene& scene : kEdgeScenes) {
        SCOPED_TRACE(scene.name);
        const std::vector<uint8_t> exact = frame(scene, false);
        const std::vector<uint8_t> banded = frame(scene, true);
        ASSERT_EQ(exact.size(), banded.size());
        const FrameComparison comparison = compareFrames(exact, banded);
        EXPECT_GT(comparison.lit, 150) << "the scene draws";
        EXPECT_EQ(comparison.differing, 0) << comparison.first;
    }
}

// Inside a frame: the engine's programs of triangles draw through the guard band, a game's
// program and the program of points and lines through the exact viewport, and a render
// texture that fills its target has a guard band of its own.
TEST_F(GuardBandFrameTest, EachProgramDrawsThroughTheViewportItsVertexStageAllows)
{
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* textured = cache->programForKey(kCCShader_PositionTextureColor);
    CCGLProgram* lines = cache->programForKey(kCCShader_Position_uColor);
    CCGLProgram* own = gameProgram();
    own->retain();
    EXPECT_TRUE(textured->drawsThroughGuardBand());
    EXPECT_FALSE(lines->drawsThroughGuardBand());
    EXPECT_FALSE(own->drawsThroughGuardBand());

    CCRenderTexture* target = CCRenderTexture::create(32, 16);
    target->retain();
    std::vector<std::pair<std::string, Box>> seen;
    CCNode* hook = DrawHookNode::create([&]() {
        textured->use();
        seen.emplace_back("built-in", glViewportBox());
        own->use();
        seen.emplace_back("game's", glViewportBox());
        lines->use();
        seen.emplace_back("points and lines", glViewportBox());
        target->begin();
        textured->use();
        seen.emplace_back("built-in in a render texture", glViewportBox());
        target->end();
        textured->use();
        seen.emplace_back("built-in after it", glViewportBox());
    });
    drawFrame(hook);
    const std::vector<std::pair<std::string, Box>> expected = {
        {"built-in", {-32, -32, 128, 128}},
        {"game's", {0, 0, 64, 64}},
        {"points and lines", {0, 0, 64, 64}},
        {"built-in in a render texture", {-16, -8, 64, 32}},
        {"built-in after it", {-32, -32, 128, 128}},
    };
    EXPECT_EQ(seen, expected);
    target->release();
    own->release();
}

// Render textures drawn one inside another: the inner one's end hands the outer framebuffer
// back with the view's viewport, which covers only the lower-left quarter of an outer target
// twice the window's size. What the outer one draws after that must stay inside that quarter,
// as it does through the exact viewport; a guard band there would let it spill into the rest.
TEST_F(GuardBandFrameTest, AfterANestedRenderTextureEndsTheOuterOneDrawsThroughTheExactViewport)
{
    CCRenderTexture* outer = CCRenderTexture::create(2 * kPixels, 2 * kPixels);
    outer->setAutoDraw(true);
    outer->setClearFlags(GL_COLOR_BUFFER_BIT);
    outer->setClearColor(ccc4f(0, 0, 0, 0));
    CCRenderTexture* inner = CCRenderTexture::create(8, 8);
    inner->setAutoDraw(true);
    outer->addChild(inner);
    // Four times the outer target's width and height about its corner: it reaches past
    // every edge of the view's viewport.
    CCSprite* across = CCSprite::createWithTexture(pattern(255, 96, 64));
    across->setScale(8 * kPixels / 8.0f);
    across->setPosition(ccp(0, 0));
    outer->addChild(across, 1);
    outer->retain();

    drawFrame(outer);

    CCImage* image = outer->newCCImage(false);
    ASSERT_EQ(image->getWidth(), 2 * kPixels);
    int insideLit = 0;
    int outsideLit = 0;
    std::string firstOutside;
    for (int y = 0; y < 2 * kPixels; ++y) {
        for (int x = 0; x < 2 * kPixels; ++x) {
            const bool lit = image->getData()[(size_t(y) * 2 * kPixels + x) * 4 + 3] != 0;
            if (x < kPixels && y < kPixels) {
                insideLit += lit;
            } else if (lit && outsideLit++ == 0) {
                firstOutside = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    image->release();
    EXPECT_EQ(insideLit, kPixels * kPixels) << "the sprite covers the view's viewport";
    EXPECT_EQ(outsideLit, 0) << "first lit pixel outside the view's viewport at " << firstOutside;
    outer->release();
}

} // namespace fennec_test
