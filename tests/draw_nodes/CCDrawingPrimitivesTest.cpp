// The drawing primitives inside real frames: draw counts, the vertices GL receives, the
// uniform colour and point size, and pixels read back.
#include <cmath>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "actions/CCActionCatmullRom.h"
#include "cocoa/CCPointArray.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "draw_nodes/DrawTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/GLCallCounter.h"

// Runs the drawing primitives while a frame is being rendered and checks what reaches GL.
// recordedIn puts the calls into a DrawHookNode, lets drawFrame render it, and returns one record
// per draw call with its mode, vertex count and positions as x, y pairs. uniformOf reads the
// colour and point size back from the shared shader program, and the last test looks at pixels
// instead. Draw colour, point size and recording are global, so the fixture resets them after each
// test.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCDrawingPrimitivesTest : public DrawFrameTest
{
protected:
    void TearDown() override
    {
        recordDraws(false);
        // Without this reset, a colour or point size set in one test would carry over into the
        // draws of the next.
        ccDrawColor4F(1, 1, 1, 1);
        ccPointSize(1);
        DrawFrameTest::TearDown();
    }

    // Runs the code in a frame with every draw recorded.
    std::vector<DrawRecord> recordedIn(std::function<void()> code)
    {
        std::vector<DrawRecord> draws;
        // The hook captures by reference, which holds because drawFrame runs it before returning,
        // while draws and code are still alive. Recording covers only the call to code, so other
        // draws of the frame stay out of the result.
        drawFrame(DrawHookNode::create([&] {
            resetGLCallCounts();
            recordDraws(true);
            code();
            recordDraws(false);
            draws = drawRecords();
        }));
        return draws;
    }

    static std::vector<float> uniformOf(const char* name, int components)
    {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
        // -1 is no valid colour or size, so a uniform that GL fails to write stands out in the
        // comparison. Four slots fit the largest uniform read here, and the vector is then cut to
        // the requested components.
        std::vector<float> values(4, -1.0f);
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values.data());
        values.resize(components);
        return values;
    }
};

TEST_F(CCDrawingPrimitivesTest, RectanglesAreFourLineDrawsAndSolidOnesOneFan)
{
    unsigned int rectDraws = 0, solidDraws = 0;
    std::vector<DrawRecord> draws = recordedIn([&] {
        // g_uNumberOfDraws is a running total, so each primitive is measured by the difference
        // around its call.
        unsigned int before = g_uNumberOfDraws;
        ccDrawRect(ccp(1, 2), ccp(5, 7));
        rectDraws = g_uNumberOfDraws - before;
        before = g_uNumberOfDraws;
        ccDrawSolidRect(ccp(1, 2), ccp(5, 7), ccc4f(0, 1, 0, 1));
        solidDraws = g_uNumberOfDraws - before;
    });
    EXPECT_EQ(rectDraws, 4u);
    EXPECT_EQ(solidDraws, 1u);
    ASSERT_EQ(draws.size(), 5u);
    // The outline goes round from (1, 2) by way of (5, 2), (5, 7) and (1, 7) back to the start,
    // each edge being a draw of its own. The solid rectangle lists the four corners once, as a fan
    // needs no repeated first point.
    const std::vector<float> edges[4] = {{1, 2, 5, 2}, {5, 2, 5, 7}, {5, 7, 1, 7}, {1, 7, 1, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].mode, unsigned(GL_LINES));
        EXPECT_EQ(draws[i].positions, edges[i]) << "edge " << i;
    }
    EXPECT_EQ(draws[4].mode, unsigned(GL_TRIANGLE_FAN));
    EXPECT_EQ(draws[4].positions, (std::vector<float>{1, 2, 5, 2, 5, 7, 1, 7}));
}

TEST_F(CCDrawingPrimitivesTest, CircleVerticesGoRoundAndOptionallyBackToTheCentre)
{
    std::vector<DrawRecord> draws = recordedIn([] {
        // Four segments give five vertices, because the first is repeated to close the ring: 10
        // floats. With the line to the centre a sixth vertex follows, making 12.
        ccDrawCircle(CCPointZero, 10, 0, 4, false);
        ccDrawCircle(CCPointZero, 10, 0, 4, true);
        ccDrawCircle(ccp(5, 5), 10, 0, 4, false, 2, 0.5f);
        ccDrawCircle(CCPointZero, 10, 0, 0, true);
    });
    ASSERT_EQ(draws.size(), 3u) << "a circle of no segments draws nothing";
    const float ring[] = {10, 0, 0, 10, -10, 0, 0, -10, 10, 0};
    // The scales 2 and 0.5 turn radius 10 into half axes of 20 and 5. Around (5, 5), x therefore
    // runs from -15 to 25 and y from 0 to 10.
    const float ellipse[] = {25, 5, 5, 10, -15, 5, 5, 0, 25, 5};
    ASSERT_EQ(draws[0].positions.size(), 10u);
    ASSERT_EQ(draws[1].positions.size(), 12u);
    ASSERT_EQ(draws[2].positions.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(draws[0].positions[i], ring[i], 1e-4) << "value " << i;
        EXPECT_NEAR(draws[1].positions[i], ring[i], 1e-4) << "value " << i;
        EXPECT_NEAR(draws[2].positions[i], ellipse[i], 1e-4) << "value " << i;
    }
    EXPECT_EQ(draws[1].positions[10], 0.0f);
    EXPECT_EQ(draws[1].positions[11], 0.0f);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP));
}

TEST_F(CCDrawingPrimitivesTest, CurvesEndExactlyOnTheirDestination)
{
    // Coordinates such as 0.3 and 33.3 have no exact float form. A last vertex computed from a
    // rounded t could miss the destination by a tiny amount, and the exact comparisons below would
    // catch that.
    const CCPoint origin(0.3f, 0.1f), c1(13.7f, 40.1f), c2(-7.9f, 3.3f), destination(33.3f, 17.7f);
    std::vector<DrawRecord> draws = recordedIn([&] {
        ccDrawQuadBezier(origin, c1, destination, 7);
        ccDrawCubicBezier(origin, c1, c2, destination, 11);
    });
    ASSERT_EQ(draws.size(), 2u);
    const int segments[2] = {7, 11};
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(draws[d].count, segments[d] + 1);
        EXPECT_EQ(draws[d].positions[0], origin.x);
        EXPECT_EQ(draws[d].positions[1], origin.y);
        // Vertex i sits at floats 2i and 2i + 1, and n segments have n + 1 vertices, so the end of
        // the 7-segment curve is at 14 and 15.
        EXPECT_EQ(draws[d].positions[2 * segments[d]], destination.x) << "curve " << d;
        EXPECT_EQ(draws[d].positions[2 * segments[d] + 1], destination.y) << "curve " << d;
    }
    // Halfway along the quadratic curve (t = 0.5 is no step of 7, so compare against t = 3/7).
    const float t = 3.0f / 7.0f;
    // Float 6 is the x of vertex 3, which is where t = 3/7 comes from. The weights (1 - t)², 2(1 -
    // t)t and t² are those of a quadratic Bezier curve.
    EXPECT_NEAR(draws[0].positions[6], (1 - t) * (1 - t) * origin.x + 2 * (1 - t) * t * c1.x + t * t * destination.x,
                1e-3);
}

TEST_F(CCDrawingPrimitivesTest, CardinalSplinePassesThroughItsControlPoints)
{
    const CCPoint p0(0, 0), p1(10, 0), p2(10, 10), p3(0, 10);
    struct Case
    {
        float tension, t;
        CCPoint expected;
    };
    // The curve runs from p1 to p2, while p0 and p3 only shape the tangents, scaled by (1 -
    // tension) / 2. At tension 0.5 that factor is 0.25, so the x tangents are 2.5 and -2.5.
    // Halfway each is weighted by 1/8, which gives 10 + 0.3125 + 0.3125 = 10.625. At tension 0 the
    // bulge doubles to 1.25.
    const Case cases[] = {
        {0.5f, 0, p1},
        {0.5f, 1, p2},
        {1.0f, 0.5f, ccp(10, 5)},             // zero tangents: the plain Hermite blend
        {0.5f, 0.5f, ccp(10.625f, 5)},        // Catmull-Rom bulges out along the neighbours
        {0.0f, 0.5f, ccp(11.25f, 5)},
    };
    for (const Case& c : cases) {
        const CCPoint at = ccCardinalSplineAt(p0, p1, p2, p3, c.tension, c.t);
        EXPECT_NEAR(at.x, c.expected.x, 1e-5) << "tension " << c.tension << " t " << c.t;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5) << "tension " << c.tension << " t " << c.t;
    }

    CCPointArray* points = CCPointArray::create(4);
    points->add(p0);
    points->add(p1);
    points->add(p2);
    CCPointArray* empty = CCPointArray::create(0);
    std::vector<DrawRecord> draws = recordedIn([&] {
        ccDrawCardinalSpline(points, 0.5f, 6);
        ccDrawCatmullRom(points, 6);
        ccDrawCardinalSpline(empty, 0.5f, 6);
        ccDrawCardinalSpline(points, 0.5f, 0);
    });
    ASSERT_EQ(draws.size(), 2u) << "no control points or no segments draw nothing";
    ASSERT_EQ(draws[0].count, 7);
    EXPECT_EQ(draws[0].positions, draws[1].positions) << "Catmull-Rom is tension 0.5";
    EXPECT_NEAR(draws[0].positions[0], p0.x, 1e-5);
    EXPECT_NEAR(draws[0].positions[1], p0.y, 1e-5);
    // Six segments make seven vertices, so floats 12 and 13 hold the last one, which must lie on
    // the final control point.
    EXPECT_NEAR(draws[0].positions[12], p2.x, 1e-5);
    EXPECT_NEAR(draws[0].positions[13], p2.y, 1e-5);
}

TEST_F(CCDrawingPrimitivesTest, DrawColourStaysThroughSolidDrawsAndPointSizeFollowsContentScale)
{
    std::vector<float> colourAfterLine, colourAfterSolid, colourAfterPoint, pointSize;
    director()->setContentScaleFactor(2);
    recordedIn([&] {
        ccDrawColor4B(255, 0, 0, 128);
        ccDrawLine(ccp(0, 0), ccp(1, 1));
        colourAfterLine = uniformOf("u_color", 4);
        // A null array with zero points has to be tolerated; the real triangle follows right
        // after.
        ccDrawSolidPoly(nullptr, 0, ccc4f(0, 1, 0, 1));
        const CCPoint triangle[3] = {ccp(0, 0), ccp(1, 0), ccp(0, 1)};
        ccDrawSolidPoly(triangle, 3, ccc4f(0, 1, 0, 1));
        colourAfterSolid = uniformOf("u_color", 4);
        ccPointSize(2);
        // The solid polygon has just put its own green into the shared u_color. Drawing a point
        // shows that the next primitive uploads the stored draw colour again.
        ccDrawPoint(ccp(3, 3));
        colourAfterPoint = uniformOf("u_color", 4);
        pointSize = uniformOf("u_pointSize", 1);
    });
    // Restored before the first ASSERT, since a failing one leaves the test at once and would pass
    // the scale of 2 on to later tests.
    director()->setContentScaleFactor(1);
    ASSERT_EQ(colourAfterLine.size(), 4u);
    EXPECT_FLOAT_EQ(colourAfterLine[0], 1.0f);
    EXPECT_FLOAT_EQ(colourAfterLine[1], 0.0f);
    // The alpha byte 128 becomes 128 / 255 = 0.50196.
    EXPECT_NEAR(colourAfterLine[3], 0.50196f, 1e-5);
    EXPECT_EQ(colourAfterSolid, (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(colourAfterPoint, colourAfterLine) << "the solid draw left the draw colour alone";
    // Size 2 times content scale 2 gives the 4 that the shader sees.
    EXPECT_EQ(pointSize, std::vector<float>{4});
}

TEST_F(CCDrawingPrimitivesTest, LineAndSolidRectangleReadBackWhereTheyWereDrawn)
{
    const std::vector<uint8_t> pixels = drawFrame(DrawHookNode::create([] {
        ccDrawColor4F(0, 0, 1, 1);
        // y = 40.5 is the centre of pixel row 40, so the line falls clearly on that row and not on
        // the border between two rows.
        ccDrawLine(ccp(0, 40.5f), ccp(64, 40.5f));
        ccDrawSolidRect(ccp(10, 10), ccp(30, 20), ccc4f(1, 0, 0, 1));
    }));
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probe(pixels, 11, 11, red), "");
    EXPECT_EQ(probe(pixels, 28, 18, red), "");
    // The rectangle ends at x = 30 and y = 20, so this pixel and the next one probed lie just past
    // its right and upper edges.
    EXPECT_EQ(probe(pixels, 31, 15, black), "");
    EXPECT_EQ(probe(pixels, 20, 21, black), "");
    EXPECT_EQ(probe(pixels, 5, 40, blue), "");
    EXPECT_EQ(probe(pixels, 50, 40, blue), "");
    EXPECT_EQ(probe(pixels, 50, 42, black), "");
}

} // namespace
} // namespace fennec_test
