// Thick-line strips and the line test that untwists them.
#include "support/CCVertex.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

USING_NS_FN;

namespace {

void expectVertices(const ccVertex2F* actual, std::initializer_list<ccVertex2F> expected, float tolerance)
{
    int i = 0;
    for (const ccVertex2F& v : expected) {
        EXPECT_NEAR(v.x, actual[i].x, tolerance) << "vertex " << i;
        EXPECT_NEAR(v.y, actual[i].y, tolerance) << "vertex " << i;
        ++i;
    }
}

TEST(CCVertexTest, StraightLineStripKeepsOneSideFirst)
{
    const CCPoint points[] = {ccp(0, 0), ccp(10, 0), ccp(20, 0)};
    ccVertex2F vertices[6];
    ccVertexLineToPolygon(points, 2, vertices, 0, 3);
    // The middle pair first comes out as (10, 1), (10, -1); the crossing fix swaps it
    // to match the first pair's order.
    expectVertices(vertices, {vertex2(0, -1), vertex2(0, 1), vertex2(10, -1), vertex2(10, 1), vertex2(20, -1),
                              vertex2(20, 1)},
                   0);
}

TEST(CCVertexTest, RightAngleCornerPairLiesOnTheBisector)
{
    const CCPoint points[] = {ccp(0, 0), ccp(10, 0), ccp(10, 10)};
    ccVertex2F vertices[6];
    ccVertexLineToPolygon(points, 2, vertices, 0, 3);
    const float h = sqrtf(0.5f);
    // The corner's pair lies on its bisector, through (10 - h, h) and (10 + h, -h); the
    // crossing fix puts the outer vertex first, on the same side as the first pair's (0, -1).
    expectVertices(vertices, {vertex2(0, -1), vertex2(0, 1), vertex2(10 + h, -h), vertex2(10 - h, h)}, 1e-5f);
    // The pairs stay untwisted: each quad's diagonals cross inside it.
    for (int i = 0; i < 2; ++i) {
        float s = -1;
        const ccVertex2F* q = vertices + 2 * i;
        ASSERT_TRUE(ccVertexLineIntersect(q[0].x, q[0].y, q[3].x, q[3].y, q[1].x, q[1].y, q[2].x, q[2].y, &s));
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 1.0f);
    }
}

TEST(CCVertexTest, SinglePointWritesNothing)
{
    const CCPoint points[] = {ccp(5, 5)};
    ccVertex2F vertices[2] = {vertex2(-7, -7), vertex2(-7, -7)};
    ccVertexLineToPolygon(points, 2, vertices, 0, 1);
    expectVertices(vertices, {vertex2(-7, -7), vertex2(-7, -7)}, 0);
}

TEST(CCVertexTest, AppendingPointsComputesOnlyTheNewOnes)
{
    const CCPoint points[] = {ccp(0, 0), ccp(10, 0), ccp(20, 0), ccp(30, 0)};
    ccVertex2F whole[8];
    ccVertexLineToPolygon(points, 4, whole, 0, 4);

    ccVertex2F incremental[8];
    ccVertexLineToPolygon(points, 4, incremental, 0, 2);
    // The first run treated point 1 as the last point; the second run recomputes from
    // point 2 on and fixes the join at point 1.
    incremental[6] = vertex2(-99, -99);
    ccVertexLineToPolygon(points, 4, incremental, 2, 2);
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(whole[i].x, incremental[i].x) << "vertex " << i;
        EXPECT_EQ(whole[i].y, incremental[i].y) << "vertex " << i;
    }
}

TEST(CCVertexTest, LineIntersectTable)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2, x3, y3, x4, y4;
        bool meets;
        float t;
    } cases[] = {
        {"perpendicular at the middle", 0, 0, 10, 0, 5, -1, 5, 1, true, 0.5f},
        {"parallel", 0, 0, 10, 0, 0, 1, 10, 1, false, 0},
        {"degenerate first", 1, 1, 1, 1, 0, 0, 1, 0, false, 0},
        {"degenerate second", 0, 0, 1, 0, 3, 3, 3, 3, false, 0},
        {"beyond the end", 0, 0, 10, 0, 20, -1, 20, 1, true, 2.0f},
        {"slanted", 0, 0, 4, 4, 0, 4, 4, 0, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -42;
        EXPECT_EQ(c.meets, ccVertexLineIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, &t));
        if (c.meets) {
            EXPECT_NEAR(c.t, t, 1e-6f);
        } else {
            EXPECT_EQ(-42, t);
        }
    }
}

} // namespace
