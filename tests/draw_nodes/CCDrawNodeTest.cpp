// The draw node: what each shape appends, how the buffer grows, one draw per frame, and the
// shapes on the screen.
#include <gtest/gtest.h>

#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/DrawTestSupport.h"
#include "support/GLCallCounter.h"
#include "support/CCPointExtension.h"
#include "support/MisuseCheck.h"

// Follows CCDrawNode from the shape calls that append triangles to its vertex buffer, through the
// growth of that buffer, to the pixels a frame leaves behind. The geometry tests read counts,
// capacity and vertices without rendering; the pixel tests hand the node to drawFrame and check
// single pixels with probe. Shapes pile up in the node until clear, so the tests either compare
// differences in the count or start from a new node.
USING_NS_FN;

namespace fennec_test {
namespace {

using CCDrawNodeTest = DrawFrameTest;

const ccColor4F kRed = {1, 0, 0, 1};
const ccColor4F kGreen = {0, 1, 0, 1};

TEST_F(CCDrawNodeTest, EachShapeAppendsItsTriangles)
{
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getVertexCapacity(), 512u);
    EXPECT_EQ(node->getVertexCount(), 0u);

    const CCPoint square[4] = {ccp(0, 0), ccp(10, 0), ccp(10, 10), ccp(0, 10)};
    const CCPoint triangle[3] = {ccp(0, 0), ccp(10, 0), ccp(0, 10)};
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        unsigned int added;
    };
    // The polygon counts follow 9n - 6 for n points: 12 for two, 21 for three, 30 for four. Border
    // width plays no part, as the triangle with width 0 shows. Below two points, or with a null
    // array, nothing is appended.
    const Case cases[] = {
        {"dot", [&] { node->drawDot(ccp(1, 1), 2, kRed); }, 6},
        {"segment", [&] { node->drawSegment(ccp(0, 0), ccp(5, 5), 1, kRed); }, 18},
        {"triangle", [&] { node->drawPolygon(triangle, 3, kRed, 0, kGreen); }, 21},
        {"bordered square", [&] { node->drawPolygon(square, 4, kRed, 1, kGreen); }, 30},
        {"two points", [&] { node->drawPolygon(square, 2, kRed, 1, kGreen); }, 12},
        {"one point", [&] { node->drawPolygon(square, 1, kRed, 1, kGreen); }, 0},
        {"no points", [&] { node->drawPolygon(nullptr, 5, kRed, 1, kGreen); }, 0},
    };
    for (const Case& c : cases) {
        const unsigned int before = node->getVertexCount();
        c.draw();
        EXPECT_EQ(node->getVertexCount() - before, c.added) << c.name;
    }
    // The cases add 6 + 18 + 21 + 30 + 12 = 87 vertices in all, so the initial 512 never has to
    // grow.
    EXPECT_EQ(node->getVertexCapacity(), 512u);
}

TEST_F(CCDrawNodeTest, DotCornersAndColourBytes)
{
    CCDrawNode* node = CCDrawNode::create();
    node->drawDot(ccp(10, 20), 3, ccc4f(0.5f, 1.0f, 0.0f, 0.999f));
    // Take the pointer after the append, since a growing buffer may move.
    const ccV2F_C4B_T2F* v = node->getVertices();
    // (LB, LT, RT) and (LB, RT, RB), the texture coordinates at the unit square's corners.
    const float expected[6][4] = {{7, 17, -1, -1}, {7, 23, -1, 1},  {13, 23, 1, 1},
                                  {7, 17, -1, -1}, {13, 23, 1, 1}, {13, 17, 1, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].vertices.x, expected[i][0]) << "vertex " << i;
        EXPECT_EQ(v[i].vertices.y, expected[i][1]) << "vertex " << i;
        EXPECT_EQ(v[i].texCoords.u, expected[i][2]) << "vertex " << i;
        EXPECT_EQ(v[i].texCoords.v, expected[i][3]) << "vertex " << i;
    }
    // 0.5 * 255 = 127.5 becomes 127, and 0.999 * 255 = 254.7 becomes 254.
    EXPECT_EQ(v[0].colors.r, 127);
    EXPECT_EQ(v[0].colors.g, 255);
    EXPECT_EQ(v[0].colors.b, 0);
    EXPECT_EQ(v[0].colors.a, 254) << "truncated, not rounded";
}

TEST_F(CCDrawNodeTest, GrowsByTheLargerOfCapacityAndNeedAndClearKeepsTheMemory)
{
    CCDrawNode* node = CCDrawNode::create();
    // A dot takes 6 vertices, so 85 dots fill 510 of the 512 and the 86th forces the growth. The
    // need of 6 is smaller than the capacity of 512, so 512 are added.
    for (int i = 0; i < 100; ++i) {
        node->drawDot(ccp(i, i), 1, kRed);
    }
    EXPECT_EQ(node->getVertexCapacity(), 1024u) << "small appends double the capacity";
    EXPECT_EQ(node->getVertexCount(), 600u);

    // 67 points need 597 vertices in one go: more than the capacity of a new node.
    std::vector<CCPoint> ring;
    for (int i = 0; i < 67; ++i) {
        // The last angle is 66 * 0.0937 = 6.18, just short of a full turn, so the ring does not
        // overlap itself.
        ring.push_back(ccpForAngle(i * 0.0937f) * 20);
    }
    CCDrawNode* big = CCDrawNode::create();
    big->drawPolygon(ring.data(), 67, kRed, 0, kRed);
    EXPECT_EQ(big->getVertexCount(), 597u);
    // Here the need of 597 exceeds the capacity of 512, so the buffer grows by the need, to 1109.
    EXPECT_EQ(big->getVertexCapacity(), 512u + 597u);

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    EXPECT_EQ(node->getVertexCapacity(), 1024u);
    node->drawDot(ccp(40, 40), 1, kGreen);
    // The new dot's left edge is 40 - 1 = 39; the first dot of the loop had its left edge at -1.
    EXPECT_EQ(node->getVertices()[0].vertices.x, 39.0f) << "after clear the shapes start at vertex 0";
}

TEST_F(CCDrawNodeTest, OneDrawPerFrameWhateverTheShapesAndClearEmptiesTheNextFrame)
{
    CCDrawNode* node = CCDrawNode::create();
    node->drawDot(ccp(32, 32), 10, kRed);
    node->drawSegment(ccp(0, 5), ccp(64, 5), 2, kGreen);
    const CCPoint square[4] = {ccp(45, 45), ccp(60, 45), ccp(60, 60), ccp(45, 60)};
    node->drawPolygon(square, 4, kGreen, 0, kRed);

    // Reset right before the frame, so that the count covers this frame alone.
    resetGLCallCounts();
    std::vector<uint8_t> pixels = drawFrame(node);
    EXPECT_EQ(glCallCounts().drawArrays, 1);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probe(pixels, 32, 32, red), "") << "the dot's centre";
    EXPECT_EQ(probe(pixels, 32, 40, red), "");
    // The dot's square runs from 22 to 42, so this pixel lies inside the triangles, but it is
    // about 12 from the centre and the radius is 10. It stays black only if the round shape is cut
    // out when drawing.
    EXPECT_EQ(probe(pixels, 23, 23, black), "") << "a corner of the dot's square stays empty";
    EXPECT_EQ(probe(pixels, 41, 41, black), "");
    EXPECT_EQ(probe(pixels, 20, 5, green), "") << "the segment";
    // A segment of radius 2 around y = 5 reaches up to 7, so row 9 is clear of it.
    EXPECT_EQ(probe(pixels, 20, 9, black), "");
    EXPECT_EQ(probe(pixels, 52, 52, green), "") << "the polygon";

    node->clear();
    // The node is not handed over again, so the black pixels come from its emptied buffer.
    frames.tick();
    pixels = readFrame();
    EXPECT_EQ(probe(pixels, 32, 32, black), "");
    EXPECT_EQ(probe(pixels, 52, 52, black), "");
}

TEST_F(CCDrawNodeTest, BorderStraddlesTheOutline)
{
    CCDrawNode* node = CCDrawNode::create();
    const CCPoint square[4] = {ccp(20, 20), ccp(44, 20), ccp(44, 44), ccp(20, 44)};
    // The lower edge of the square lies at y = 20. Rows 21 and 18 probe the border on either side
    // of it, and row 15 lies beyond the border.
    node->drawPolygon(square, 4, kGreen, 3, kRed);
    const std::vector<uint8_t> pixels = drawFrame(node);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probe(pixels, 32, 32, green), "");
    EXPECT_EQ(probe(pixels, 32, 21, red), "") << "inside the outline";
    EXPECT_EQ(probe(pixels, 32, 18, red), "") << "outside the outline";
    EXPECT_EQ(probe(pixels, 32, 15, black), "");
}

TEST_F(CCDrawNodeTest, DrawingWithoutAProgramIsAMisuse)
{
    CCDrawNode* node = CCDrawNode::create();
    node->setShaderProgram(nullptr);
    // The check sits in draw itself, so a direct call reaches it without a frame.
    EXPECT_MISUSE(node->draw(), "No shader program set for this node");
}

} // namespace
} // namespace fennec_test
