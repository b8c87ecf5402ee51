// The three matrix stacks: GL's push, pop and multiplication semantics, their
// independence, and the projections the director and grids build on them.
#include "kazmath/GL/matrix.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/MisuseCheck.h"

namespace {

// The matrix stacks are global state behind the kmGL calls, so the fixture frees them before and
// after each test: every test starts with one identity matrix per stack and model-view current,
// whatever ran earlier. Checks read a stack's top through top(), or send a point through it with
// apply(), which shows the combined effect of several calls in one easily computed result.
class kmGLMatrixTest : public ::testing::Test {
protected:
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }

    static kmMat4 top(kmGLEnum mode)
    {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }

    // Uses the top of the named stack alone, not projection times model-view, and leaves the
    // current mode untouched. kmVec3TransformCoord divides by w, so points sent through a
    // perspective matrix come out already divided.
    static kmVec3 apply(kmGLEnum mode, float x, float y, float z)
    {
        kmMat4 m = top(mode);
        kmVec3 in = {x, y, z};
        kmVec3 out;
        kmVec3TransformCoord(&out, &in, &m);
        return out;
    }
};

void expectVec3(float x, float y, float z, const kmVec3& v, float tolerance)
{
    EXPECT_NEAR(x, v.x, tolerance);
    EXPECT_NEAR(y, v.y, tolerance);
    EXPECT_NEAR(z, v.z, tolerance);
}

TEST_F(kmGLMatrixTest, StacksStartAsIdentityWithModelViewCurrent)
{
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE}) {
        kmMat4 m = top(mode);
        EXPECT_TRUE(kmMat4IsIdentity(&m)) << mode;
    }
    // No mode is selected first, so the translation lands on the stack that is current after a
    // reset. Finding it in model-view while projection stays identity proves which one that is.
    kmGLTranslatef(1, 2, 3);
    expectVec3(1, 2, 3, apply(KM_GL_MODELVIEW, 0, 0, 0), 0);
    kmMat4 projection = top(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4IsIdentity(&projection));
}

TEST_F(kmGLMatrixTest, PushPopRestoresTheTop)
{
    kmGLTranslatef(10, 0, 0);
    kmGLPushMatrix();
    kmGLScalef(2, 2, 2);
    kmGLRotatef(90, 0, 0, 1);
    kmGLPushMatrix();
    // Replaces only the pushed copy; the matrix saved beneath it must survive for the pop.
    kmGLLoadIdentity();
    expectVec3(1, 0, 0, apply(KM_GL_MODELVIEW, 1, 0, 0), 0);
    kmGLPopMatrix();
    // Translation, scale and rotation are back: (1, 0, 0) turns to (0, 1, 0), doubles to (0, 2, 0)
    // and moves to (10, 2, 0). The tolerance covers the rounding of the 90-degree sine and cosine.
    expectVec3(10, 2, 0, apply(KM_GL_MODELVIEW, 1, 0, 0), 1e-5f);
    kmGLPopMatrix();
    // Only the first translation is left, 1 + 10 = 11, and no rounding is involved, so the match
    // is exact.
    expectVec3(11, 0, 0, apply(KM_GL_MODELVIEW, 1, 0, 0), 0);
}

TEST_F(kmGLMatrixTest, MultiplicationOrderIsGLs)
{
    // As with glTranslatef followed by glScalef: the scale applies to vertices first.
    kmGLTranslatef(10, 0, 0);
    kmGLScalef(2, 3, 4);
    // x is 1 * 2 + 10 = 12. Translating first would give (1 + 10) * 2 = 22.
    expectVec3(12, 3, 4, apply(KM_GL_MODELVIEW, 1, 1, 1), 0);

    kmGLLoadIdentity();
    kmGLRotatef(90, 0, 0, 1);  // degrees, counter-clockwise
    kmGLTranslatef(1, 0, 0);
    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). In the other order the rotation
    // would leave it in place and the result would be (1, 0, 0).
    expectVec3(0, 1, 0, apply(KM_GL_MODELVIEW, 0, 0, 0), 1e-6f);

    kmMat4 m;
    kmMat4Scaling(&m, 5, 5, 5);
    kmGLLoadIdentity();
    kmGLTranslatef(0, 1, 0);
    kmGLMultMatrix(&m);
    // The new matrix is multiplied on the right: (1, 0, 0) scales to (5, 0, 0), then rises to y =
    // 1. On the left it would scale the translation too and give (5, 5, 0).
    expectVec3(5, 1, 0, apply(KM_GL_MODELVIEW, 1, 0, 0), 0);

    // Loading replaces the top instead of multiplying it, so the earlier translation in y
    // disappears.
    kmGLLoadMatrix(&m);
    expectVec3(5, 0, 0, apply(KM_GL_MODELVIEW, 1, 0, 0), 0);
}

// A node's transform goes on as an affine product; it must give exactly what the full 4x4
// product gives, on a top with perspective and depth where every column counts.
TEST_F(kmGLMatrixTest, AffineProductEqualsTheFullProduct)
{
    kmMat4 start;
    // The bottom row, elements 3, 7, 11 and 15, comes out as 1.48, 1.06, 0.64 and 5.92. A shortcut
    // that took this row for 0, 0, 0, 1 would therefore fail.
    for (int i = 0; i < 16; ++i) {
        start.mat[i] = 0.37f * float(i + 1) - float(i % 3) * 1.9f;
    }
    // Each row holds the arguments of kmGLMultAffine in order: the 2x2 part column by column, then
    // the translation in x, y and z.
    const float cases[][7] = {
        {1, 0, 0, 1, 0, 0, 0},                // identity
        {0.5f, 0.25f, -0.75f, 2, 13, -7, 0},  // rotation, scale and skew with a translation
        {-1, 0, 0, -1, 3.5f, 1e4f, 2.5f},     // flipped, with a vertex z
    };
    for (const auto& c : cases) {
        kmMat4 affine;
        kmMat4Identity(&affine);
        // Storage is column-major, element = column * 4 + row, so c[1] is row 1 of column 0 and
        // c[2] is row 0 of column 1. The elements not set here keep the identity's z axis and
        // bottom row.
        affine.mat[0] = c[0];
        affine.mat[1] = c[1];
        affine.mat[4] = c[2];
        affine.mat[5] = c[3];
        affine.mat[12] = c[4];
        affine.mat[13] = c[5];
        affine.mat[14] = c[6];
        kmMat4 expected;
        kmMat4Multiply(&expected, &start, &affine);

        // Reloaded for each case, since the previous product is still on the top.
        kmGLLoadMatrix(&start);
        kmGLMultAffine(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
        const kmMat4 got = top(KM_GL_MODELVIEW);
        for (int i = 0; i < 16; ++i) {
            // Compared without a tolerance: the affine path must also round like the full product,
            // so even a reordering of its sums can fail here.
            EXPECT_EQ(expected.mat[i], got.mat[i]) << "element " << i << " of case " << c[0] << "," << c[4];
        }
    }
}

TEST_F(kmGLMatrixTest, ModesAddressSeparateStacks)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLScalef(2, 2, 2);
    kmGLMatrixMode(KM_GL_TEXTURE);
    kmGLTranslatef(0, 0, 1);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLTranslatef(1, 0, 0);

    // Each stack got a different change, so one that leaked into another would shift one of these
    // three points.
    expectVec3(2, 2, 2, apply(KM_GL_PROJECTION, 1, 1, 1), 0);
    expectVec3(0, 0, 1, apply(KM_GL_TEXTURE, 0, 0, 0), 0);
    expectVec3(1, 0, 0, apply(KM_GL_MODELVIEW, 0, 0, 0), 0);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmMat4 projection = top(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4IsIdentity(&projection));
    expectVec3(1, 0, 0, apply(KM_GL_MODELVIEW, 0, 0, 0), 0);
}

TEST_F(kmGLMatrixTest, DeepNestingGrowsAndUnwinds)
{
    // Each push copies the top and the translation adds 1 to it, so x at the top equals the number
    // of pushes. A matrix lost or overwritten as the stack deepens shows up as a wrong count on
    // the way down.
    for (int depth = 1; depth <= 200; ++depth) {
        kmGLPushMatrix();
        kmGLTranslatef(1, 0, 0);
    }
    expectVec3(200, 0, 0, apply(KM_GL_MODELVIEW, 0, 0, 0), 0);
    for (int depth = 199; depth >= 0; --depth) {
        kmGLPopMatrix();
        ASSERT_EQ(static_cast<float>(depth), apply(KM_GL_MODELVIEW, 0, 0, 0).x);
    }
}

TEST_F(kmGLMatrixTest, FreeAllStartsOverFromIdentity)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLScalef(3, 3, 3);
    kmGLPushMatrix();
    // Called with projection current, scaled and two matrices deep, so contents, depth and mode
    // all differ from the starting state.
    kmGLFreeAll();
    kmMat4 projection = top(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4IsIdentity(&projection));
    // The mode is back to model-view, and each stack holds one matrix again.
    kmGLTranslatef(4, 0, 0);
    expectVec3(4, 0, 0, apply(KM_GL_MODELVIEW, 0, 0, 0), 0);
    projection = top(KM_GL_PROJECTION);
    EXPECT_TRUE(kmMat4IsIdentity(&projection));
}

// The director's 2D projection: the window corner lands on the clip-space corner, and
// the inverse of projection x model-view takes clip space back to window points.
TEST_F(kmGLMatrixTest, TwoDimensionalWindowProjection)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    kmMat4 projection = top(KM_GL_PROJECTION);
    kmMat4 modelview = top(KM_GL_MODELVIEW);
    kmMat4 mvp;
    kmMat4Multiply(&mvp, &projection, &modelview);
    kmVec3 corner = {480, 320, 0};
    kmVec3 clip;
    kmVec3TransformCoord(&clip, &corner, &mvp);
    // x is 2 * 480 / 480 - 1 = 1, and y likewise. Depth is 0 because z = 0 lies midway between the
    // planes at -1024 and 1024.
    expectVec3(1, 1, 0, clip, 1e-6f);

    kmMat4 inverse;
    ASSERT_NE(nullptr, kmMat4Inverse(&inverse, &mvp));
    kmVec3 clipPoint = {0.5f, -0.5f, 0};
    kmVec3 world;
    kmVec3TransformCoord(&world, &clipPoint, &inverse);
    // x is (0.5 + 1) / 2 * 480 = 360 and y is (-0.5 + 1) / 2 * 320 = 80.
    expectVec3(360, 80, 0, world, 1e-3f);
}

// The director's 3D projection: a 60-degree frustum whose eye sits so that the plane
// z = 0 fills the window (up to the rounding of its 1.1566 constant).
TEST_F(kmGLMatrixTest, ThreeDimensionalWindowProjection)
{
    const float w = 480;
    const float h = 320;
    // About 276.7. At that distance half the view height is 276.7 * tan(30 degrees), about 159.7
    // instead of 160, so the corners land near 1.0017; hence the 0.005 tolerance below.
    const float zeye = h / 1.1566f;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 perspective;
    kmMat4PerspectiveProjection(&perspective, 60, w / h, 0.1f, zeye * 2);
    kmGLMultMatrix(&perspective);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmVec3 eye = {w / 2, h / 2, zeye};
    kmVec3 centre = {w / 2, h / 2, 0};
    kmVec3 up = {0, 1, 0};
    kmMat4 lookAt;
    kmMat4LookAt(&lookAt, &eye, &centre, &up);
    kmGLMultMatrix(&lookAt);

    kmMat4 projection = top(KM_GL_PROJECTION);
    kmMat4 modelview = top(KM_GL_MODELVIEW);
    kmMat4 mvp;
    kmMat4Multiply(&mvp, &projection, &modelview);
    kmVec3 clip;
    kmVec3 corner = {w, h, 0};
    kmVec3TransformCoord(&clip, &corner, &mvp);
    EXPECT_NEAR(1, clip.x, 0.005f);
    EXPECT_NEAR(1, clip.y, 0.005f);
    kmVec3 origin = {0, 0, 0};
    kmVec3TransformCoord(&clip, &origin, &mvp);
    EXPECT_NEAR(-1, clip.x, 0.005f);
    EXPECT_NEAR(-1, clip.y, 0.005f);
    kmVec3 middle = {w / 2, h / 2, 0};
    kmVec3TransformCoord(&clip, &middle, &mvp);
    // The middle lies on the view axis, where the eye's distance has no influence, so the
    // tolerance can be tight.
    EXPECT_NEAR(0, clip.x, 1e-6f);
    EXPECT_NEAR(0, clip.y, 1e-6f);
}

using kmGLMatrixDeathTest = kmGLMatrixTest;

TEST_F(kmGLMatrixDeathTest, PoppingTheLastMatrixOrAnUnknownModeIsAMisuse)
{
    EXPECT_MISUSE(kmGLPopMatrix(), "kmGLPopMatrix: cannot pop the last matrix of the stack");
    // A push pays for exactly one pop, so the second pop is the one refused.
    EXPECT_MISUSE(
        {
            kmGLMatrixMode(KM_GL_TEXTURE);
            kmGLPushMatrix();
            kmGLPopMatrix();
            kmGLPopMatrix();
        },
        "kmGLPopMatrix: cannot pop the last matrix of the stack");
    EXPECT_MISUSE(kmGLMatrixMode(0x1234), "kmGLMatrixMode: invalid matrix mode");
    kmMat4 m;
    EXPECT_MISUSE(kmGLGetMatrix(0x1234, &m), "kmGLGetMatrix: invalid matrix mode");
}

} // namespace
