// Points, sizes and rectangles: the equality tolerance, rectangle edge rules and the
// point arithmetic that node transforms and hit tests build on.
#include "cocoa/CCGeometry.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "support/MisuseCheck.h"

// Pins down the numeric behaviour of points, sizes and rectangles, mostly through tables of inputs
// with expected answers. The table tests loop over their rows and tag each with its index, so a
// failure names the row. Comparisons are repeated with swapped operands where the operation should
// be symmetric. The remaining tests check single results worked out by hand, including what zero
// vectors and a zero divisor give.
USING_NS_FN;

namespace {

// One row serves points, sizes and rectangles alike: a and b supply the two components being
// compared, whatever type wraps them.
struct PointEqualityCase {
    CCPoint a;
    CCPoint b;
    bool equal;
};

TEST(CCGeometryTest, PointEqualityAllowsLessThanFltEpsilonPerComponent)
{
    const PointEqualityCase cases[] = {
        {CCPoint(0, 0), CCPoint(1e-8f, -1e-8f), true},
        {CCPoint(0, 0), CCPoint(2e-7f, 0), false},
        // The tolerance is absolute: one float step at 1e6 is far larger than it.
        {CCPoint(1e6f, 0), CCPoint(1e6f + 0.0625f, 0), false},
        {CCPoint(0.5f, 0), CCPoint(0.50000005f, 0), true},
        // 0.5000001f - 0.5f is exactly FLT_EPSILON: strict comparison makes it unequal.
        {CCPoint(0.5f, 0), CCPoint(0.5000001f, 0), false},
        {CCPoint(0, 0.5f), CCPoint(0, 0.5000001f), false},
        {CCPoint(-3, 7), CCPoint(-3, 7), true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const PointEqualityCase& c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(c.equal, c.a.equals(c.b));
        // Swapping the operands shows that the sign of the difference has no effect.
        EXPECT_EQ(c.equal, c.b.equals(c.a));
        EXPECT_EQ(c.equal, CCSize(c.a.x, c.a.y).equals(CCSize(c.b.x, c.b.y)));
        // The same pair is used first as origin and then as size, with the other half held equal,
        // so each half of a rectangle is shown to obey the point tolerance.
        EXPECT_EQ(c.equal, CCRect(c.a.x, c.a.y, 1, 1).equals(CCRect(c.b.x, c.b.y, 1, 1)));
        EXPECT_EQ(c.equal, CCRect(0, 0, c.a.x, c.a.y).equals(CCRect(0, 0, c.b.x, c.b.y)));
    }
}

TEST(CCGeometryTest, FuzzyEqualsIncludesTheVarianceBounds)
{
    const CCPoint p(1, 2);
    EXPECT_TRUE(p.fuzzyEquals(CCPoint(1, 2), 0));
    // 2.0000002f is the next float above 2, so a variance of 0 demands exact equality.
    EXPECT_FALSE(p.fuzzyEquals(CCPoint(1, 2.0000002f), 0));
    // Both components differ by exactly 0.5 and still match. The check is per component: the
    // straight-line distance, about 0.71, would exceed the variance.
    EXPECT_TRUE(p.fuzzyEquals(CCPoint(1.5f, 1.5f), 0.5f));
    EXPECT_FALSE(p.fuzzyEquals(CCPoint(1.5f, 1.4f), 0.5f));
}

struct ContainsCase {
    CCRect rect;
    CCPoint point;
    bool contains;
};

TEST(CCGeometryTest, RectangleContainsItsEdges)
{
    // Both bounds are inclusive on each axis, so a point matches when min <= value <= max. For the
    // negative width below, min is 10 and max is 5, which no x can satisfy.
    const ContainsCase cases[] = {
        {CCRect(0, 0, 10, 10), CCPoint(10, 10), true},
        {CCRect(0, 0, 10, 10), CCPoint(0, 0), true},
        {CCRect(0, 0, 10, 10), CCPoint(0, 10), true},
        {CCRect(0, 0, 10, 10), CCPoint(5, 5), true},
        {CCRect(0, 0, 10, 10), CCPoint(10.001f, 5), false},
        {CCRect(0, 0, 10, 10), CCPoint(5, -0.001f), false},
        // Negative width: max < min, nothing lies between them.
        {CCRect(10, 0, -5, 10), CCPoint(7, 5), false},
        {CCRect(10, 0, -5, 10), CCPoint(10, 5), false},
        {CCRect(10, 0, -5, 10), CCPoint(5, 5), false},
        // Zero width still holds its left edge.
        {CCRect(3, 0, 0, 10), CCPoint(3, 4), true},
        {CCRect(3, 0, 0, 10), CCPoint(3.001f, 4), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cases[i].contains, cases[i].rect.containsPoint(cases[i].point));
    }
}

struct IntersectCase {
    CCRect a;
    CCRect b;
    bool intersects;
};

TEST(CCGeometryTest, RectanglesThatOnlyTouchIntersect)
{
    // Ranges that share a single value count as overlapping. In the third row the other rectangle
    // spans y from -5 to 0 and meets this one at 0; in the sixth it ends at x = -1, leaving a gap.
    const IntersectCase cases[] = {
        {CCRect(0, 0, 10, 10), CCRect(10, 10, 5, 5), true},   // corner
        {CCRect(0, 0, 10, 10), CCRect(10, 3, 5, 5), true},    // right edge
        {CCRect(0, 0, 10, 10), CCRect(2, -5, 5, 5), true},    // bottom edge
        {CCRect(0, 0, 10, 10), CCRect(10.001f, 0, 5, 5), false},
        {CCRect(0, 0, 10, 10), CCRect(0, 10.001f, 5, 5), false},
        {CCRect(0, 0, 10, 10), CCRect(-6, 0, 5, 5), false},
        {CCRect(0, 0, 10, 10), CCRect(2, 2, 1, 1), true},     // inside
        {CCRect(0, 0, 10, 10), CCRect(-5, -5, 30, 30), true}, // around
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cases[i].intersects, cases[i].a.intersectsRect(cases[i].b));
        // The swapped call also turns the "inside" row into an "around" case and the reverse.
        EXPECT_EQ(cases[i].intersects, cases[i].b.intersectsRect(cases[i].a));
    }
}

TEST(CCGeometryTest, RectangleGettersAndStoredValues)
{
    // A negative width is stored as given, not normalised, so max x is 1 - 4 = -3, below min x,
    // and the middle is 1 - 2 = -1.
    CCRect r(1, 2, -4, 6);
    EXPECT_FLOAT_EQ(1, r.getMinX());
    EXPECT_FLOAT_EQ(-3, r.getMaxX());
    EXPECT_FLOAT_EQ(-1, r.getMidX());
    EXPECT_FLOAT_EQ(2, r.getMinY());
    EXPECT_FLOAT_EQ(8, r.getMaxY());
    EXPECT_FLOAT_EQ(5, r.getMidY());
    EXPECT_EQ(-4, r.size.width);

    // The midpoint is formed in double and rounded once: 16777216 + 1.5 rounds to
    // 16777218, where float steps would stop at 16777216.
    CCRect big(16777216.0f, 0, 3, 0);
    EXPECT_EQ(16777218.0f, big.getMidX());

    r.setRect(5, 6, 7, 8);
    EXPECT_TRUE(r.equals(CCRectMake(5, 6, 7, 8)));
    EXPECT_TRUE(CCRect().equals(CCRectZero));
    EXPECT_TRUE(CCSize().equals(CCSizeZero));
    EXPECT_TRUE(CCPoint().equals(CCPointZero));
}

TEST(CCGeometryTest, PointArithmeticAndConversions)
{
    // A 3-4-5 triangle keeps the expected lengths exact: 9 + 16 = 25, with root 5.
    CCPoint a(3, 4);
    EXPECT_TRUE((a + CCPoint(1, 1)).equals(CCPoint(4, 5)));
    EXPECT_TRUE((a - CCPoint(1, 1)).equals(CCPoint(2, 3)));
    EXPECT_TRUE((-a).equals(CCPoint(-3, -4)));
    EXPECT_TRUE((a * 2).equals(CCPoint(6, 8)));
    EXPECT_TRUE((a / 2).equals(CCPoint(1.5f, 2)));
    EXPECT_FLOAT_EQ(5, a.getLength());
    EXPECT_FLOAT_EQ(25, a.getLengthSq());
    EXPECT_FLOAT_EQ(5, a.getDistance(CCPointZero));
    EXPECT_FLOAT_EQ(25, a.getDistanceSq(CCPointZero));
    EXPECT_FLOAT_EQ(atan2f(4, 3), a.getAngle());
    // Dot is 3*1 + 4*2 = 11; cross is 3*2 - 4*1 = 2, so swapping its operands would flip the sign.
    EXPECT_FLOAT_EQ(11, a.dot(CCPoint(1, 2)));
    EXPECT_FLOAT_EQ(2, a.cross(CCPoint(1, 2)));
    EXPECT_TRUE(a.getPerp().equals(CCPoint(-4, 3)));
    EXPECT_TRUE(a.getRPerp().equals(CCPoint(4, -3)));
    // The dot product 6 over the squared length 4 gives a factor of 1.5, applied to (2, 0).
    EXPECT_TRUE(a.project(CCPoint(2, 0)).equals(CCPoint(3, 0)));
    // Works like complex multiplication: x = 3*0 - 4*1 and y = 3*1 + 4*0. A unit vector turns the
    // point without scaling it, here by a quarter turn.
    EXPECT_TRUE(a.rotate(CCPoint(0, 1)).equals(CCPoint(-4, 3)));
    EXPECT_TRUE(a.rotate(CCPoint(0, 1)).unrotate(CCPoint(0, 1)).equals(a));
    EXPECT_TRUE(a.lerp(CCPoint(5, 0), 0.5f).equals(CCPoint(4, 2)));
    // The offset from the pivot is (1, 0), which turns to (0, 1) and lands on (1, 2). A float
    // cannot hold pi/2 exactly, hence the wider tolerance.
    EXPECT_TRUE(CCPoint(2, 1).rotateByAngle(CCPoint(1, 1), static_cast<float>(M_PI / 2)).fuzzyEquals(CCPoint(1, 2), 1e-6f));
    EXPECT_TRUE(CCPoint::forAngle(0).equals(CCPoint(1, 0)));

    // Points and sizes convert both ways, by construction and by assignment, with x matching width
    // and y matching height.
    CCPoint fromSize(CCSize(7, 8));
    EXPECT_TRUE(fromSize.equals(CCPoint(7, 8)));
    CCSize fromPoint(CCPoint(9, 10));
    EXPECT_TRUE(fromPoint.equals(CCSize(9, 10)));
    fromPoint = CCPoint(1, 2);
    EXPECT_TRUE(fromPoint.equals(CCSizeMake(1, 2)));
    fromSize = CCSize(3, 4);
    EXPECT_TRUE(fromSize.equals(ccp(3, 4)));
}

TEST(CCGeometryTest, ProjectOntoZeroVectorGivesNaN)
{
    // The factor is 0 / 0, so both components become NaN. They are tested with isnan because NaN
    // compares unequal to everything, itself included.
    CCPoint p = CCPoint(1, 1).project(CCPointZero);
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_TRUE(std::isnan(p.y));
}

TEST(CCGeometryTest, NormalizeOfZeroIsTheXAxis)
{
    // A zero vector has no direction, so a fixed unit vector is returned instead of NaN.
    EXPECT_TRUE(CCPointZero.normalize().equals(CCPoint(1, 0)));
    CCPoint n = CCPoint(0, -3).normalize();
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(-1.0f, n.y);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep that suffix.
TEST(CCGeometryDeathTest, DivisionByZeroIsAMisuse)
{
    EXPECT_MISUSE(CCPoint(1, 2) / 0.0f, "CCPoint division by 0.");
}

} // namespace
