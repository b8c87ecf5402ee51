// The matrix library against hand-computed matrices: projections, look-at, inversion,
// composition order and the transform of points with the perspective divide.
#include "kazmath/kazmath.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The expected values are listed column by column, as kmMat4 stores them: each group of four is a
// column, and a translation stands in elements 12 to 14. The array reference makes the compiler
// reject a list that is not 16 long.
void expectMatrix(const float (&expected)[16], const kmMat4& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(expected[i], actual.mat[i], tolerance) << "element " << i << " (column " << i / 4 << ", row "
                                                           << i % 4 << ")";
    }
}

void expectVec3(float x, float y, float z, const kmVec3& v, float tolerance)
{
    EXPECT_NEAR(x, v.x, tolerance);
    EXPECT_NEAR(y, v.y, tolerance);
    EXPECT_NEAR(z, v.z, tolerance);
}

// Includes the divide by w, so a point sent through a projection comes back in the -1 to 1 range
// of the view volume.
kmVec3 transformed(const kmMat4& m, float x, float y, float z)
{
    kmVec3 in = {x, y, z};
    kmVec3 out;
    kmVec3TransformCoord(&out, &in, &m);
    return out;
}

TEST(kmMat4Test, OrthographicProjectionOfTheWindow)
{
    kmMat4 ortho;
    ASSERT_EQ(&ortho, kmMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024));
    const float expected[16] = {2.0f / 480, 0, 0, 0, 0, 2.0f / 320, 0, 0, 0, 0, -2.0f / 2048, 0, -1, -1, 0, 1};
    expectMatrix(expected, ortho, 1e-7f);

    expectVec3(1, 1, 0, transformed(ortho, 480, 320, 0), 1e-6f);
    expectVec3(-1, -1, 0, transformed(ortho, 0, 0, 0), 1e-6f);
    // Positive z points towards the viewer, so depth falls as z grows: -2 / 2048 * 512 = -0.5.
    expectVec3(0, 0, -0.5f, transformed(ortho, 240, 160, 512), 1e-6f);

    // Asymmetric planes: glOrtho(-1, 3, 2, 4, 1, 5).
    kmMat4OrthographicProjection(&ortho, -1, 3, 2, 4, 1, 5);
    // For x the scale is 2 / (3 + 1) = 0.5 and the offset -(3 - 1) / 4 = -0.5; for y they are 2 /
    // 2 = 1 and -(4 + 2) / 2 = -3; for depth -2 / 4 = -0.5 and -(5 + 1) / 4 = -1.5.
    const float asymmetric[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -0.5f, -3, -1.5f, 1};
    expectMatrix(asymmetric, ortho, 1e-6f);
}

TEST(kmMat4Test, PerspectiveProjectionMatchesTheTextbookFormula)
{
    kmMat4 perspective;
    ASSERT_EQ(&perspective, kmMat4PerspectiveProjection(&perspective, 60, 1.5f, 0.1f, 100));
    const float f = 1.0f / std::tan(static_cast<float>(M_PI) / 6);  // cot(30 degrees)
    // The -1 in element 11 copies -z into w, which makes distant points shrink. Depth uses -(far +
    // near) / (far - near) and -2 * far * near / (far - near), here with far 100 and near 0.1.
    const float expected[16] = {f / 1.5f, 0, 0, 0, 0, f, 0, 0, 0, 0, -100.1f / 99.9f, -1, 0, 0, -20.0f / 99.9f, 0};
    expectMatrix(expected, perspective, 1e-5f);

    // The near plane maps to depth -1 and the far plane to +1.
    EXPECT_NEAR(-1, transformed(perspective, 0, 0, -0.1f).z, 1e-5f);
    // Before the divide the depth is (100.1 * 100 - 20) / 99.9 = 100, and w is 100 as well.
    EXPECT_NEAR(1, transformed(perspective, 0, 0, -100).z, 1e-4f);
}

TEST(kmMat4Test, LookAtMatchesTheTextbookFormula)
{
    kmMat4 view;
    kmVec3 eye = {5, 0, 0};
    kmVec3 centre = {0, 0, 0};
    kmVec3 up = {0, 1, 0};
    kmMat4LookAt(&view, &eye, &centre, &up);
    // Side (0, 0, -1), up (0, 1, 0), backward (1, 0, 0) as rows; then the eye moved to 0.
    const float expected[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -5, 1};
    expectMatrix(expected, view, 1e-6f);
    expectVec3(0, 0, 0, transformed(view, 5, 0, 0), 1e-6f);
    // The point looked at lies 5 units ahead of the eye, and ahead is negative z in view space.
    expectVec3(0, 0, -5, transformed(view, 0, 0, 0), 1e-6f);

    kmVec3 windowEye = {240, 160, 277.4f};
    kmVec3 windowCentre = {240, 160, 0};
    kmMat4LookAt(&view, &windowEye, &windowCentre, &up);
    // An eye looking straight along -z with y up needs no rotation, so only the negated eye
    // position remains in the last column.
    const float straightDown[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -240, -160, -277.4f, 1};
    expectMatrix(straightDown, view, 1e-4f);
}

TEST(kmMat4Test, MultiplyAppliesTheRightMatrixFirst)
{
    kmMat4 translation;
    kmMat4 scaling;
    kmMat4Translation(&translation, 10, 0, 0);
    kmMat4Scaling(&scaling, 2, 2, 2);
    kmMat4 product;
    kmMat4Multiply(&product, &translation, &scaling);
    // 1 * 2 + 10 = 12; with the factors swapped below, (1 + 10) * 2 = 22.
    expectVec3(12, 0, 0, transformed(product, 1, 0, 0), 0);
    kmMat4Multiply(&product, &scaling, &translation);
    expectVec3(22, 0, 0, transformed(product, 1, 0, 0), 0);

    // The output may be one of the inputs.
    kmMat4Multiply(&translation, &translation, &scaling);
    // The same 12 as with a separate output. A product that wrote elements while still reading
    // them from the same matrix would spoil the later ones.
    expectVec3(12, 0, 0, transformed(translation, 1, 0, 0), 0);
}

TEST(kmMat4Test, RotationAboutAnAxisIsCounterClockwise)
{
    kmMat4 rotation;
    kmVec3 longZ = {0, 0, 5};  // normalised by the function
    // The angle is in radians here, while kmGLRotatef takes degrees.
    kmMat4RotationAxisAngle(&rotation, &longZ, static_cast<float>(M_PI / 2));
    expectVec3(0, 1, 0, transformed(rotation, 1, 0, 0), 1e-6f);
    kmVec3 x = {1, 0, 0};
    kmMat4RotationAxisAngle(&rotation, &x, static_cast<float>(M_PI / 2));
    expectVec3(0, 0, 1, transformed(rotation, 0, 1, 0), 1e-6f);
    kmVec3 none = {0, 0, 0};
    // An axis of zero length has no direction to normalise, so the result is identity although the
    // angle is 1.
    kmMat4RotationAxisAngle(&rotation, &none, 1.0f);
    EXPECT_TRUE(kmMat4IsIdentity(&rotation));
}

TEST(kmMat4Test, InverseTimesMatrixIsIdentity)
{
    kmMat4 perspective;
    kmMat4 view;
    kmMat4 rotation;
    kmVec3 eye = {3, 4, 12};
    kmVec3 centre = {1, -2, 0};
    kmVec3 up = {0, 1, 0};
    kmVec3 axis = {1, 2, 3};
    kmMat4PerspectiveProjection(&perspective, 60, 480.0f / 320, 0.1f, 500);
    kmMat4LookAt(&view, &eye, &centre, &up);
    kmMat4RotationAxisAngle(&rotation, &axis, 0.7f);
    kmMat4 m;
    kmMat4Multiply(&m, &perspective, &view);
    // Output and first input are the same matrix, which relies on kmMat4Multiply allowing that.
    kmMat4Multiply(&m, &m, &rotation);

    kmMat4 inverse;
    ASSERT_EQ(&inverse, kmMat4Inverse(&inverse, &m));
    // The matrices hold entries from 0.001 to hundreds (the far plane is 500): float
    // rounding of their products allows a few 1e-5.
    kmMat4 product;
    kmMat4Multiply(&product, &inverse, &m);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrix(identity, product, 2e-4f);
    // Both orders are checked, because rounding falls on different elements in each.
    kmMat4Multiply(&product, &m, &inverse);
    expectMatrix(identity, product, 2e-4f);

    // A rigid motion with a scale inverts exactly enough for tight checks.
    kmMat4 move;
    kmMat4Translation(&move, 3, -2, 7);
    kmMat4 scale;
    kmMat4Scaling(&scale, 2, 0.5f, 4);
    kmMat4 rigid;
    kmMat4Multiply(&rigid, &move, &rotation);
    // The scale applies first, then the rotation, then the move. Without a perspective part the
    // entries stay small, which permits the tighter tolerance below.
    kmMat4Multiply(&rigid, &rigid, &scale);
    ASSERT_NE(nullptr, kmMat4Inverse(&inverse, &rigid));
    kmMat4Multiply(&product, &inverse, &rigid);
    expectMatrix(identity, product, 1e-6f);
}

TEST(kmMat4Test, SingularMatrixReportsFailure)
{
    kmMat4 flat;
    // A zero scale in y flattens space onto a plane: the determinant is 0 and no inverse exists.
    kmMat4Scaling(&flat, 1, 0, 1);
    kmMat4 out;
    // Filled with a recognisable translation, so that finding identity afterwards proves the
    // failing call wrote to it.
    kmMat4Translation(&out, 7, 7, 7);
    EXPECT_EQ(nullptr, kmMat4Inverse(&out, &flat));
    EXPECT_TRUE(kmMat4IsIdentity(&out));  // never left holding stale or partial values

    // Inverting in place keeps the matrix when it has no inverse.
    EXPECT_EQ(nullptr, kmMat4Inverse(&flat, &flat));
    // This element tells the two outcomes apart: it would be 1 if the failed call had stored
    // identity, as it does into a separate output.
    EXPECT_EQ(0.0f, flat.mat[5]);
    EXPECT_EQ(1.0f, flat.mat[0]);
}

TEST(kmMat4Test, ProjectionsWithoutAVolumeReportFailure)
{
    kmMat4 out;
    kmMat4Translation(&out, 1, 2, 3);
    // Left equals right, so the width that the x scale divides by is 0.
    EXPECT_EQ(nullptr, kmMat4OrthographicProjection(&out, 0, 0, 0, 320, -1, 1));
    EXPECT_TRUE(kmMat4IsIdentity(&out));
    kmMat4Translation(&out, 1, 2, 3);
    // An aspect ratio of 0 leaves no width, and the x scale would divide by it.
    EXPECT_EQ(nullptr, kmMat4PerspectiveProjection(&out, 60, 0, 0.1f, 100));
    EXPECT_TRUE(kmMat4IsIdentity(&out));
    // Near equals far, so the depth range is 0. Only the return value is checked for this case.
    EXPECT_EQ(nullptr, kmMat4PerspectiveProjection(&out, 60, 1, 5, 5));
}

TEST(kmMat4Test, TransformCoordDividesByW)
{
    kmMat4 m;
    kmMat4Identity(&m);
    m.mat[15] = 2;  // w = 2 for every point
    expectVec3(1, 2, 3, transformed(m, 2, 4, 6), 0);
    kmVec3 in = {2, 4, 6};
    kmVec3 out;
    // Unlike kmVec3TransformCoord, this leaves out the divide, so the same point keeps its
    // coordinates although w is 2.
    kmVec3Transform(&out, &in, &m);
    expectVec3(2, 4, 6, out, 0);
}

TEST(kmVec3Test, NormalizeCrossAndDot)
{
    kmVec3 v = {3, 0, 4};
    // Input and output are the same vector. Its length is 5, giving 3 / 5 and 4 / 5.
    kmVec3Normalize(&v, &v);
    expectVec3(0.6f, 0, 0.8f, v, 1e-7f);
    kmVec3 zero = {0, 0, 0};
    // v still holds (0.6, 0, 0.8) here, so zeros afterwards show that the output was written and
    // not just left alone.
    kmVec3Normalize(&v, &zero);
    expectVec3(0, 0, 0, v, 0);  // no direction, no NaN

    kmVec3 x = {1, 0, 0};
    kmVec3 y = {0, 1, 0};
    kmVec3 z;
    kmVec3Cross(&z, &x, &y);
    // x cross y is +z, the right-handed convention; swapped arguments would give -z.
    expectVec3(0, 0, 1, z, 0);
    EXPECT_EQ(0.0f, kmVec3Dot(&x, &y));
}

} // namespace
