// The free point helpers: angles, clamping and the line intersection rules that
// segment tests and motion streaks rely on.
#include "support/CCPointExtension.h"

#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

// Pins the results of the point helpers, mostly through tables whose rows are named by
// SCOPED_TRACE when one fails. The kind of comparison is part of each rule: exact where a helper
// promises an exact value, and with a tolerance where rounding enters. The intersection table puts
// the same four points through three functions, so that their answers must agree. The tests share
// no state and can run in any order.
USING_NS_FN;

namespace {

// Narrowed to float once, so expected values have the precision of the results.
const float kHalfPi = static_cast<float>(M_PI / 2);

TEST(CCPointExtensionTest, NormalizeAndSignedAngles)
{
    EXPECT_TRUE(ccpNormalize(CCPointZero).equals(ccp(1, 0)));
    EXPECT_TRUE(ccpNormalize(ccp(0, -3)).equals(ccp(0, -1)));

    // Counter-clockwise is positive: from (1, 0) to (0, 1) is a quarter turn up, and the reverse
    // is negative. Length plays no part, so (2, 3) and (4, 6) are 0 apart.
    struct Case {
        CCPoint a, b;
        float angle;
    } cases[] = {
        {ccp(1, 0), ccp(0, 1), kHalfPi},
        {ccp(0, 1), ccp(1, 0), -kHalfPi},
        {ccp(2, 3), ccp(4, 6), 0.0f},
        {ccp(1, 1), ccp(1, 1), 0.0f},
        {ccp(1, 0), ccp(-1, 0), static_cast<float>(M_PI)},
        {CCPointZero, ccp(0, 5), kHalfPi},  // zero normalises to (1, 0)
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        float angle = ccpAngleSigned(cases[i].a, cases[i].b);
        if (cases[i].angle == 0.0f) {
            EXPECT_EQ(0.0f, angle);  // exactly, not nearly
        } else {
            EXPECT_FLOAT_EQ(cases[i].angle, angle);
        }
    }
}

// An angle taken from a dot product suffers near 1. For (1, 1) with itself the product rounds to
// about 1 - 6e-8, and the arc cosine of that is about 0.00035. For (2, 3) NaN is expected, as for
// a product just above 1. The signed version gives exactly 0 for the (1, 1) pair.
TEST(CCPointExtensionTest, UnsignedAngleFollowsTheRoundedDotProduct)
{
    EXPECT_EQ(0.0f, ccpAngle(ccp(1, 0), ccp(5, 0)));
    EXPECT_NEAR(0.00035f, ccpAngle(ccp(1, 1), ccp(1, 1)), 0.00005f);
    EXPECT_TRUE(std::isnan(ccpAngle(ccp(2, 3), ccp(2, 3))));
    EXPECT_FLOAT_EQ(kHalfPi, ccpAngle(ccp(0, 2), ccp(3, 0)));
}

TEST(CCPointExtensionTest, ClampfTable)
{
    // NaN compares false with both bounds, so its row depends on the order of the comparisons in
    // clampf.
    const float nan = std::nanf("");
    struct Case {
        float value, min, max, expected;
    } cases[] = {
        {5, 10, 0, 5},    // bounds swapped
        {-1, 0, 10, 0},
        {10, 0, 10, 10},
        {11, 0, 10, 10},
        {3, 0, 10, 3},
        {-7, 10, 0, 0},   // swapped, below
        {nan, 0, 10, 10}, // NaN gives the upper bound
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cases[i].expected, clampf(cases[i].value, cases[i].min, cases[i].max));
    }
    // Each axis is clamped on its own: x goes from -5 up to 0, y from 50 down to 10.
    EXPECT_TRUE(ccpClamp(ccp(-5, 50), ccp(0, 0), ccp(10, 10)).equals(ccp(0, 10)));
}

TEST(CCPointExtensionTest, FuzzyEqualTable)
{
    // The variance is inclusive and both axes must pass: 1.3 is 0.3 away and fails at 0.25. With
    // variance 0, even the next float above 1 is unequal.
    struct Case {
        CCPoint a, b;
        float variance;
        bool equal;
    } cases[] = {
        {ccp(1, 1), ccp(1, 1), 0, true},
        {ccp(1, 1), ccp(1.0000001f, 1), 0, false},
        {ccp(1, 1), ccp(1.25f, 0.75f), 0.25f, true},  // exactly variance away on both axes
        {ccp(1, 1), ccp(1.25f, 1.3f), 0.25f, false},
        {ccp(-2, 3), ccp(-2.5f, 3), 1, true},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(cases[i].equal, ccpFuzzyEqual(cases[i].a, cases[i].b, cases[i].variance));
    }
}

// s and t are fractions along p1-p2 and p3-p4. With s = 3 on (0, 0)-(1, 0) the point is (3, 0).
// Rows that do not meet expect the point (0, 0).
struct LineCase {
    const char* name;
    CCPoint p1, p2, p3, p4;
    bool meets;
    float s, t;       // checked when meets
    bool segments;    // ccpSegmentIntersect
    CCPoint point;    // ccpIntersectPoint
};

TEST(CCPointExtensionTest, LineAndSegmentIntersectionTable)
{
    // Lines that coincide count as meeting at p1 with s = t = 0, so the segment test is true for
    // them even where the segments lie apart, as (0, 0)-(1, 0) and (5, 0)-(6, 0) do.
    const LineCase cases[] = {
        {"degenerate first line", ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), false, 0, 0, false, ccp(0, 0)},
        {"degenerate second line", ccp(0, 0), ccp(1, 0), ccp(2, 2), ccp(2, 2), false, 0, 0, false, ccp(0, 0)},
        {"parallel distinct", ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1), false, 0, 0, false, ccp(0, 0)},
        {"one common line", ccp(0, 0), ccp(1, 0), ccp(5, 0), ccp(6, 0), true, 0, 0, true, ccp(0, 0)},
        {"common line offset", ccp(2, 3), ccp(4, 3), ccp(7, 3), ccp(9, 3), true, 0, 0, true, ccp(2, 3)},
        {"unit square diagonals", ccp(0, 0), ccp(1, 1), ccp(0, 1), ccp(1, 0), true, 0.5f, 0.5f, true, ccp(0.5f, 0.5f)},
        {"lines cross beyond the segments", ccp(0, 0), ccp(1, 0), ccp(3, -1), ccp(3, 1), true, 3.0f, 0.5f, false,
         ccp(3, 0)},
        {"crossing at an end point", ccp(0, 0), ccp(2, 0), ccp(2, -1), ccp(2, 1), true, 1.0f, 0.5f, true, ccp(2, 0)},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -99, so an output left unwritten shows up.
        float s = -99.0f;
        float t = -99.0f;
        EXPECT_EQ(c.meets, ccpLineIntersect(c.p1, c.p2, c.p3, c.p4, &s, &t));
        if (c.meets) {
            EXPECT_FLOAT_EQ(c.s, s);
            EXPECT_FLOAT_EQ(c.t, t);
        }
        // True needs both s and t within 0 to 1, ends included: s = 1 passes, s = 3 does not.
        EXPECT_EQ(c.segments, ccpSegmentIntersect(c.p1, c.p2, c.p3, c.p4));
        EXPECT_TRUE(ccpIntersectPoint(c.p1, c.p2, c.p3, c.p4).equals(c.point));
    }
}

TEST(CCPointExtensionTest, LineIntersectLeavesOutputsAloneForDegenerateLines)
{
    // Two different values, so a write to either output is seen.
    float s = 42.0f;
    float t = 43.0f;
    EXPECT_FALSE(ccpLineIntersect(ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), &s, &t));
    EXPECT_EQ(42.0f, s);
    EXPECT_EQ(43.0f, t);
    // Callers that need only the answer may pass no outputs.
    EXPECT_TRUE(ccpLineIntersect(ccp(0, 0), ccp(1, 1), ccp(0, 1), ccp(1, 0), nullptr, nullptr));
}

TEST(CCPointExtensionTest, SimpleHelpersMatchThePointMethods)
{
    const CCPoint a(3, 4);
    const CCPoint b(-1, 2);
    EXPECT_TRUE(ccpMidpoint(a, b).equals(ccp(1, 3)));
    EXPECT_TRUE(ccpCompMult(a, b).equals(ccp(-3, 8)));
    EXPECT_TRUE(ccpFromSize(CCSize(5, 6)).equals(ccp(5, 6)));
    // A quarter of the way from a to b: 3 - 1 = 2 and 4 - 0.5 = 3.5.
    EXPECT_TRUE(ccpLerp(a, b, 0.25f).equals(ccp(2, 3.5f)));
    EXPECT_FLOAT_EQ(20, ccpDistanceSQ(a, b));
    EXPECT_FLOAT_EQ(sqrtf(20), ccpDistance(a, b));
    EXPECT_FLOAT_EQ(5, ccpLength(a));
    EXPECT_FLOAT_EQ(atan2f(4, 3), ccpToAngle(a));
    // The cosine of the float kHalfPi is not quite 0, hence the tolerance.
    EXPECT_TRUE(ccpRotateByAngle(ccp(2, 0), CCPointZero, kHalfPi).fuzzyEquals(ccp(0, 2), 1e-6f));
}

} // namespace
