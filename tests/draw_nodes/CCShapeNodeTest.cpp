// The shape nodes: the figure each draws, where it is centred, and the state left behind.
#include <gtest/gtest.h>

#include "cocoa/CCPointArray.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "draw_nodes/CCShapeNode.h"
#include "draw_nodes/DrawTestSupport.h"
#include "support/GLCallCounter.h"

// Puts shape nodes into the running scene, draws one frame and checks either the recorded draw
// calls (mode, vertex count, positions) or the pixels read back. The fixture's helper switches
// recording on for just that frame, so the records belong to the shape under test. Positions come
// out as a flat list of x, y pairs in the node's own space, already moved to the middle of its
// content size.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCShapeNodeTest : public DrawFrameTest
{
protected:
    // Recording is switched off before the base class takes its frame down, whatever state the
    // test left it in.
    void TearDown() override
    {
        recordDraws(false);
        DrawFrameTest::TearDown();
    }

    // The draws of one frame showing the shape.
    std::vector<DrawRecord> drawsOf(CCNode* shape)
    {
        resetGLCallCounts();
        recordDraws(true);
        drawFrame(shape);
        recordDraws(false);
        return drawRecords();
    }
};

TEST_F(CCShapeNodeTest, CircleDrawsItsPointsAroundTheMiddleOfItsContent)
{
    CCCircleShape* circle = CCCircleShape::create(10);
    std::vector<DrawRecord> draws = drawsOf(circle);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 33);
    // With no content size the middle is the origin, so the first vertex is (10, 0). Positions
    // hold two floats a vertex: index 16 is the x of vertex 8, a quarter of the 32 steps that the
    // 33 points make.
    EXPECT_NEAR(draws[0].positions[0], 10, 1e-4);
    EXPECT_NEAR(draws[0].positions[1], 0, 1e-4);
    EXPECT_NEAR(draws[0].positions[16], 0, 1e-4) << "a quarter round";
    EXPECT_NEAR(draws[0].positions[17], 10, 1e-4);

    circle->setContentSize(CCSizeMake(100, 50));
    circle->setScaleX(2);
    draws = drawsOf(circle);
    ASSERT_EQ(draws.size(), 1u);
    // 50 + 2 * 10 = 70 across, while the height keeps scale 1: 25 + 10 = 35.
    EXPECT_NEAR(draws[0].positions[0], 70, 1e-4) << "twice as wide around (50, 25)";
    EXPECT_NEAR(draws[0].positions[1], 25, 1e-4);
    EXPECT_NEAR(draws[0].positions[17], 35, 1e-4);
    EXPECT_EQ(circle->getScaleX(), 2.0f);
    CCAffineTransform transform = circle->nodeToParentTransform();
    EXPECT_EQ(transform.a, 1.0f) << "the node's own transform is not scaled";

    circle->setScale(3);
    EXPECT_EQ(circle->getScaleX(), 2.0f) << "setScale scales the node, not the figure";
    EXPECT_EQ(circle->nodeToParentTransform().a, 3.0f);
}

TEST_F(CCShapeNodeTest, RectangleSpansItsSizeAroundTheOrigin)
{
    CCRectShape* rect = CCRectShape::create(CCSizeMake(40, 20));
    std::vector<DrawRecord> draws = drawsOf(rect);
    ASSERT_EQ(draws.size(), 4u);
    // Half of 40 x 20 on either side of the origin. The outline is four separate lines: the first
    // runs along the top from left to right, the third back along the bottom.
    EXPECT_EQ(draws[0].positions, (std::vector<float>{-20, 10, 20, 10}));
    EXPECT_EQ(draws[2].positions, (std::vector<float>{20, -10, -20, -10}));

    rect->setFill(true);
    draws = drawsOf(rect);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_TRIANGLE_FAN));
}

TEST_F(CCShapeNodeTest, LeavesLineWidthOneAndWhiteAndShowsItsColour)
{
    CCRectShape* rect = CCRectShape::create(CCSizeMake(20, 20));
    rect->setFill(true);
    rect->setLineColor(ccc4f(0, 0, 1, 1));
    rect->setLineWidth(3);
    rect->setLineStipple(0x00FF);
    rect->setLineStippleEnabled(true);
    rect->setPosition(ccp(32, 32));
    const std::vector<uint8_t> pixels = drawFrame(rect);
    const uint8_t blue[4] = {0, 0, 255, 255}, black[4] = {0, 0, 0, 255};
    // The 20 x 20 square centred on (32, 32) covers 22 to 42 both ways, so 41 is inside and 44
    // outside.
    EXPECT_EQ(probe(pixels, 32, 32, blue), "");
    EXPECT_EQ(probe(pixels, 41, 41, blue), "");
    EXPECT_EQ(probe(pixels, 44, 44, black), "");

    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    // The primitives' colour is white again: a later line draws white.
    std::vector<uint8_t> after = drawFrame(DrawHookNode::create([] { ccDrawLine(ccp(0, 10.5f), ccp(64, 10.5f)); }));
    const uint8_t white[4] = {255, 255, 255, 255};
    EXPECT_EQ(probe(after, 30, 10, white), "");
}

TEST_F(CCShapeNodeTest, PolygonKeepsItsOwnPoints)
{
    CCPointArray* points = CCPointArray::create(3);
    points->add(ccp(0, 0));
    points->add(ccp(10, 0));
    points->add(ccp(0, 10));
    CCPolygonShape* polygon = CCPolygonShape::create(points);
    // Changing the caller's array after create must not reach the polygon: its second point stays
    // (10, 0), drawn at (12, 3) once moved by half of 4 x 6.
    points->replace(ccp(99, 99), 1);
    polygon->setContentSize(CCSizeMake(4, 6));
    std::vector<DrawRecord> draws = drawsOf(polygon);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP));
    EXPECT_EQ(draws[0].positions, (std::vector<float>{2, 3, 12, 3, 2, 13}));

    polygon->setClose(true);
    draws = drawsOf(polygon);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_LOOP));
    EXPECT_EQ(draws[0].positions, (std::vector<float>{2, 3, 12, 3, 2, 13})) << "moved once, not every frame";
    polygon->setFill(true);
    EXPECT_EQ(drawsOf(polygon)[0].mode, unsigned(GL_TRIANGLE_FAN));

    // An empty array makes a polygon that issues no draw call.
    EXPECT_EQ(drawsOf(CCPolygonShape::create(CCPointArray::create(0))).size(), 0u);
}

TEST_F(CCShapeNodeTest, PointDrawsOneVertexAtTheMiddle)
{
    CCPointShape* point = CCPointShape::create();
    point->setContentSize(CCSizeMake(8, 4));
    std::vector<DrawRecord> draws = drawsOf(point);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_POINTS));
    EXPECT_EQ(draws[0].positions, (std::vector<float>{4, 2}));
}

} // namespace
} // namespace fennec_test
