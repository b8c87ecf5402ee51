// Affine transforms: composition order, inversion, point/size/rect application and the
// 4x4 column-major form handed to the matrix stack.
#include "cocoa/CCAffineTransform.h"

#include <cmath>

#include <gtest/gtest.h>

// Exercises transforms stored as a, b, c, d, tx, ty, which map a point to x' = a*x + c*y + tx and
// y' = b*x + d*y + ty. Most tests push a known point, size or rectangle through a transform and
// compare it with a hand-computed result. Order is the recurring theme: concatenation applies its
// first argument first, whereas translate and rotate act before the transform they are given.
// Exact comparison is used where the numbers are representable, and a tolerance where rounding
// enters.
USING_NS_FN;

namespace {

// Compares field by field, so a failure names the coefficient that drifted.
void expectTransformNear(const CCAffineTransform& expected, const CCAffineTransform& actual, float tolerance)
{
    EXPECT_NEAR(expected.a, actual.a, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.c, actual.c, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance);
    EXPECT_NEAR(expected.tx, actual.tx, tolerance);
    EXPECT_NEAR(expected.ty, actual.ty, tolerance);
}

TEST(CCAffineTransformTest, InvertAndConcatWithInverseGivesIdentity)
{
    CCAffineTransform t = CCAffineTransformMake(2, 0, 0, 4, 10, 20);
    CCAffineTransform inverse = CCAffineTransformInvert(t);
    // The scales become 1/2 and 1/4 and the offsets -10/2 and -20/4, both -5. These are exact in
    // binary, so equality needs no tolerance.
    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformMake(0.5f, 0, 0, 0.25f, -5, -5), inverse));

    // With skew the determinant is 1.5*2 - 0.5*(-0.25) = 3.125, whose reciprocal 0.32 has no exact
    // float form, hence the tolerance. Both orders are checked because an inverse must cancel from
    // either side.
    CCAffineTransform skewed = CCAffineTransformMake(1.5f, 0.5f, -0.25f, 2, 7, -3);
    expectTransformNear(CCAffineTransformIdentity,
                        CCAffineTransformConcat(skewed, CCAffineTransformInvert(skewed)), 1e-6f);
    expectTransformNear(CCAffineTransformIdentity,
                        CCAffineTransformConcat(CCAffineTransformInvert(skewed), skewed), 1e-6f);
}

TEST(CCAffineTransformTest, InvertingASingularTransformGivesNonFiniteValues)
{
    // The determinant is 0, and inversion signals this only through its values. A caller that may
    // hold a collapsed transform has to test the result itself.
    CCAffineTransform inverse = CCAffineTransformInvert(CCAffineTransformMake(0, 0, 0, 0, 1, 1));
    EXPECT_FALSE(std::isfinite(inverse.a) && std::isfinite(inverse.tx) && std::isfinite(inverse.ty));
}

TEST(CCAffineTransformTest, ConcatAppliesTheFirstTransformFirst)
{
    CCAffineTransform scale = CCAffineTransformMake(2, 0, 0, 3, 0, 0);
    CCAffineTransform move = CCAffineTransformMake(1, 0, 0, 1, 10, 20);
    CCPoint p(1, 1);

    // Scaling first takes (1,1) to (2,3), then the move gives (12,23). In the other order the
    // point moves to (11,21) and scales to (22,63), so swapped arguments cannot pass.
    CCPoint scaledThenMoved = CCPointApplyAffineTransform(p, CCAffineTransformConcat(scale, move));
    EXPECT_TRUE(scaledThenMoved.equals(ccp(12, 23)));
    CCPoint movedThenScaled = CCPointApplyAffineTransform(p, CCAffineTransformConcat(move, scale));
    EXPECT_TRUE(movedThenScaled.equals(ccp(22, 63)));

    // Every coefficient is nonzero, so cross terms count too: a takes (1,1) to (8.25,-0.5), and b
    // takes that to (-0.875,0.375).
    CCAffineTransform a = CCAffineTransformMake(1.5f, 0.5f, -0.25f, 2, 7, -3);
    CCAffineTransform b = CCAffineTransformMake(0.5f, -1, 2, 0.75f, -4, 9);
    CCPoint viaConcat = CCPointApplyAffineTransform(p, CCAffineTransformConcat(a, b));
    CCPoint stepwise = CCPointApplyAffineTransform(CCPointApplyAffineTransform(p, a), b);
    EXPECT_TRUE(viaConcat.fuzzyEquals(stepwise, 1e-5f));
}

TEST(CCAffineTransformTest, TranslateAndRotateApplyBeforeTheTransform)
{
    CCAffineTransform moved = CCAffineTransformTranslate(CCAffineTransformIdentity, 5, 7);
    EXPECT_TRUE(CCPointApplyAffineTransform(ccp(1, 1), moved).equals(ccp(6, 8)));

    // The offset is applied ahead of the existing scale and is therefore doubled: 5 becomes 10 and
    // 7 becomes 14.
    CCAffineTransform scaledThenMoved = CCAffineTransformTranslate(CCAffineTransformMake(2, 0, 0, 2, 0, 0), 5, 7);
    EXPECT_EQ(10.0f, scaledThenMoved.tx);
    EXPECT_EQ(14.0f, scaledThenMoved.ty);

    CCAffineTransform turned = CCAffineTransformRotate(CCAffineTransformIdentity, static_cast<float>(M_PI / 2));
    EXPECT_TRUE(CCPointApplyAffineTransform(ccp(1, 0), turned).fuzzyEquals(ccp(0, 1), 1e-6f));

    // Rotation before a translation: the point turns about the origin, then moves.
    CCAffineTransform turnedThenMoved = CCAffineTransformRotate(CCAffineTransformMake(1, 0, 0, 1, 10, 0),
                                                                static_cast<float>(M_PI / 2));
    // The point (1,0) turns to (0,1) and then moves to (10,1). Moving first would give (11,0) and,
    // once turned, (0,11).
    EXPECT_TRUE(CCPointApplyAffineTransform(ccp(1, 0), turnedThenMoved).fuzzyEquals(ccp(10, 1), 1e-6f));
}

TEST(CCAffineTransformTest, RectangleBecomesTheBoxAroundItsTransformedCorners)
{
    CCRect r(1, 2, 3, 4);
    EXPECT_TRUE(CCRectApplyAffineTransform(r, CCAffineTransformIdentity).equals(r));
    // A negative width is normalised: the span from 10 back to 5 becomes origin 5 with width 5.
    EXPECT_TRUE(CCRectApplyAffineTransform(CCRect(10, 0, -5, 2), CCAffineTransformIdentity).equals(CCRect(5, 0, 5, 2)));

    const float quarterPi = static_cast<float>(M_PI / 4);
    CCAffineTransform turned = CCAffineTransformRotate(CCAffineTransformIdentity, quarterPi);
    // Turned by 45 degrees, the unit square has corners near (0,0), (0.707,0.707), (-0.707,0.707)
    // and (0,1.414), so the enclosing box measures the square root of 2 each way and stays centred
    // on the turned centre.
    CCRect box = CCRectApplyAffineTransform(CCRect(0, 0, 1, 1), turned);
    CCPoint centre = CCPointApplyAffineTransform(ccp(0.5f, 0.5f), turned);
    EXPECT_NEAR(sqrtf(2), box.size.width, 1e-6f);
    EXPECT_NEAR(sqrtf(2), box.size.height, 1e-6f);
    EXPECT_NEAR(centre.x, box.getMidX(), 1e-6f);
    EXPECT_NEAR(centre.y, box.getMidY(), 1e-6f);
}

TEST(CCAffineTransformTest, SizeIgnoresTheTranslation)
{
    // Gives 2*2 = 4 and 3*3 = 9; the offsets of 100 would be obvious if they leaked in.
    CCSize s = CCSizeApplyAffineTransform(CCSize(2, 3), CCAffineTransformMake(2, 0, 0, 3, 100, 100));
    EXPECT_TRUE(s.equals(CCSize(4, 9)));
}

TEST(CCAffineTransformTest, PointApplicationSumsInDouble)
{
    // 2^24 + 1 is not a float; in float arithmetic 16777216 + 1 + 1 stays 16777216,
    // while the double sum 16777218 is representable.
    CCAffineTransform t = CCAffineTransformMake(1, 0, 1, 1, 1, 0);
    CCPoint p = CCPointApplyAffineTransform(ccp(16777216.0f, 1), t);
    EXPECT_EQ(16777218.0f, p.x);
}

TEST(CCAffineTransformTest, GLMatrixFormAndBack)
{
    // Six different values, so any two swapped slots show up.
    CCAffineTransform t = CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    float m[16];
    for (float& v : m) {
        v = -1;  // every element must be written
    }
    CGAffineToGL(&t, m);
    // Each group of four is one column: (a,b,0,0), (c,d,0,0), (0,0,1,0) and (tx,ty,0,1). The
    // translation therefore sits in elements 12 and 13.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(expected[i], m[i]) << "element " << i;
    }
    CCAffineTransform back;
    GLToCGAffine(m, &back);
    EXPECT_TRUE(CCAffineTransformEqualToTransform(t, back));
    EXPECT_TRUE(CCAffineTransformEqualToTransform(CCAffineTransformMakeIdentity(), CCAffineTransformIdentity));
}

} // namespace
