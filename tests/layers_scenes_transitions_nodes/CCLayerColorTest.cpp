// Colour and gradient layers: their vertices and colours, and what they put on the screen.
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "support/MisuseCheck.h"

// Builds solid and gradient layers and checks them at two levels: the vertices and colours a layer
// computes, read straight from its arrays without drawing, and the pixels of a 64x64 frame it is
// drawn into. Setters are expected to update those arrays at once, so most checks read them right
// after a change. Vertices run bottom left, bottom right, top left, top right, and pixel rows
// count from the bottom.
USING_NS_FN;

namespace fennec_test {
namespace {

using CCLayerColorTest = DrawFrameTest;

TEST_F(CCLayerColorTest, QuadCoversTheSizeInTheColourAndBlendsOverBlack)
{
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    const float vertices[4][2] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->getSquareVertices()[i].x, vertices[i][0]) << "vertex " << i;
        EXPECT_EQ(layer->getSquareVertices()[i].y, vertices[i][1]) << "vertex " << i;
        const ccColor4F& c = layer->getSquareColors()[i];
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_NEAR(c.a, 0.502f, 1e-3);
    }
    EXPECT_EQ(layer->getBlendFunc().src, unsigned(GL_SRC_ALPHA));

    // Narrowing leaves the height alone, so vertex 3, the only one holding both extents, goes from
    // (100, 50) to (40, 50). It also brings the right edge inside the 64-pixel frame; at 100 wide
    // there would be no column beside the layer to probe.
    layer->changeWidth(40);
    EXPECT_EQ(layer->getSquareVertices()[3].x, 40.0f);
    EXPECT_EQ(layer->getSquareVertices()[3].y, 50.0f);

    const std::vector<uint8_t> pixels = drawFrame(layer);
    // Half red over black; the destination alpha takes the blend too: 0.502² + 0.498.
    const uint8_t halfRed[4] = {128, 0, 0, 191}, black[4] = {0, 0, 0, 255};
    // Alpha 0.75 * 255 gives the 191. The probes at (39, 49), (41, 5) and (5, 51) sit close to the
    // edges at 40 and 50, so a size wrong by a few pixels fails.
    EXPECT_EQ(probe(pixels, 5, 5, halfRed), "");
    EXPECT_EQ(probe(pixels, 39, 49, halfRed), "");
    EXPECT_EQ(probe(pixels, 41, 5, black), "");
    EXPECT_EQ(probe(pixels, 5, 51, black), "");
}

TEST_F(CCLayerColorTest, CascadedOpacityReachesTheVertices)
{
    // The parent's opacity has to arrive by two routes: pushed down to a child already attached,
    // and picked up by a child whose own opacity is set after it joins. Both end at 255 * 128 /
    // 255 = 128.
    CCNode* parent = CCNode::create();
    parent->setCascadeOpacityEnabled(true);
    CCLayerColor* before = CCLayerColor::create(ccc4(0, 255, 0, 255), 10, 10);
    before->setCascadeOpacityEnabled(true);
    parent->addChild(before);
    parent->setOpacity(128);
    CCLayerColor* after = CCLayerColor::create(ccc4(0, 255, 0, 255), 10, 10);
    after->setCascadeOpacityEnabled(true);
    parent->addChild(after);
    after->setOpacity(255);
    EXPECT_NEAR(before->getSquareColors()[0].a, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(after->getSquareColors()[3].a, 128 / 255.0f, 1e-6);
}

// A gradient layer over the whole 64x64 window, from opaque red to opaque blue.
CCLayerGradient* redToBlue(const CCPoint& vector)
{
    CCLayerGradient* layer = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), vector);
    layer->setContentSize(CCSizeMake(64, 64));
    return layer;
}

TEST_F(CCLayerColorTest, GradientRunsAlongItsVector)
{
    struct Case
    {
        const char* name;
        CCPoint vector;
        int startX, startY, endX, endY;
    };
    const Case cases[] = {
        {"left to right", ccp(1, 0), 0, 32, 63, 32},
        {"diagonal", ccp(1, 1), 0, 0, 63, 63},
        {"default, top to bottom", ccp(0, -1), 32, 63, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayerGradient* layer = redToBlue(c.vector);
        // Exact comparison holds because -1 is a literal from the table. The replacement layer
        // passes no vector, so this row fails if the default stops being (0, -1).
        if (c.vector.y == -1) {
            // The two-colour factory's own default vector.
            layer = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
            layer->setContentSize(CCSizeMake(64, 64));
        }
        const std::vector<uint8_t> pixels = drawFrame(layer);
        const uint8_t* start = rgbaAt(pixels, c.startX, c.startY);
        const uint8_t* end = rgbaAt(pixels, c.endX, c.endY);
        // End pixels are not quite pure: their centres lie half a pixel inside the layer, about
        // 0.5 / 64 of the way along, or 2 steps of 255. The margin of 10 covers that.
        EXPECT_GE(start[0], 245) << pixelAt(pixels, c.startX, c.startY);
        EXPECT_LE(start[2], 10) << pixelAt(pixels, c.startX, c.startY);
        EXPECT_LE(end[0], 10) << pixelAt(pixels, c.endX, c.endY);
        EXPECT_GE(end[2], 245) << pixelAt(pixels, c.endX, c.endY);
    }
}

TEST_F(CCLayerColorTest, CompressionStretchesTheVectorToReachThePureColours)
{
    CCLayerGradient* diagonal = redToBlue(ccp(1, 1));
    const ccColor4F* colours = diagonal->getSquareColors();
    EXPECT_NEAR(colours[0].r, 1, 1e-6);
    EXPECT_NEAR(colours[0].b, 0, 1e-6);
    EXPECT_NEAR(colours[3].r, 0, 1e-6);
    EXPECT_NEAR(colours[3].b, 1, 1e-6);
    // Vertex 1 lies off the diagonal, level with its midpoint, hence an even mix.
    EXPECT_NEAR(colours[1].r, 0.5f, 1e-6);

    CCLayerGradient* across = redToBlue(ccp(1, 0));
    EXPECT_NEAR(across->getSquareColors()[0].r, 1, 1e-6);
    across->setCompressedInterpolation(false);
    // (sqrt 2 + 1) / (2 sqrt 2) of the start colour at the left edge.
    EXPECT_NEAR(across->getSquareColors()[0].r, 0.85355f, 1e-4);
}

TEST_F(CCLayerColorTest, ZeroVectorDrawsThePlainDisplayedColour)
{
    // Without a direction the end colour and both end opacities (10 and 20) go unused: every
    // vertex takes the layer's own colour, the green start, with alpha 200 / 255.
    CCLayerGradient* layer = CCLayerGradient::create(ccc4(0, 255, 0, 10), ccc4(0, 0, 255, 20), CCPointZero);
    layer->setOpacity(200);
    for (int i = 0; i < 4; ++i) {
        const ccColor4F& c = layer->getSquareColors()[i];
        EXPECT_EQ(c.g, 1.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_NEAR(c.a, 200 / 255.0f, 1e-6);
    }
    // A real direction brings the end opacities back, scaled by the layer's: 10 * 0.784 / 255 is
    // about 0.031 at the bottom, and twice that at the top.
    layer->setVector(ccp(0, 1));
    EXPECT_NEAR(layer->getSquareColors()[0].a, 10 * (200 / 255.0f) / 255.0f, 1e-6) << "start opacity at the bottom";
    EXPECT_NEAR(layer->getSquareColors()[2].a, 20 * (200 / 255.0f) / 255.0f, 1e-6) << "end opacity at the top";
}

TEST_F(CCLayerColorTest, DrawingWithoutAProgramIsAMisuse)
{
    CCLayerColor* layer = CCLayerColor::create(ccc4(1, 2, 3, 4), 10, 10);
    layer->setShaderProgram(nullptr);
    EXPECT_MISUSE(layer->draw(), "No shader program set for this node");
}

} // namespace
} // namespace fennec_test
