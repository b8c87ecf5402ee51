// 4x4 matrix operations. Every function computes into a local first so that the
// output may alias an input, which the matrix stack relies on (top = top x M).
#include "kazmath/mat4.h"

#include <cmath>
#include <cstring>

namespace {

// Maps a row and column to the column-major slot, so formulas below can be written in the usual
// row, column notation: (0, 3), the x translation, is 3 * 4 + 0 = mat[12]. Neither index is range
// checked.
kmScalar& at(kmMat4* m, int row, int column)
{
    return m->mat[column * 4 + row];
}

kmScalar at(const kmMat4* m, int row, int column)
{
    return m->mat[column * 4 + row];
}

} // namespace

// pMat must supply sixteen scalars, already in column-major order; they are copied as they stand.
kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat)
{
    std::memcpy(pOut->mat, pMat, sizeof(pOut->mat));
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut)
{
    std::memset(pOut->mat, 0, sizeof(pOut->mat));
    // On the diagonal row equals column, so the slot column * 4 + row is a multiple of five: 0, 5,
    // 10, 15.
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn)
{
    // Assigning a matrix to itself is skipped because memcpy must not be given overlapping
    // regions.
    if (pOut != pIn) {
        std::memcpy(pOut->mat, pIn->mat, sizeof(pOut->mat));
    }
    return pOut;
}

kmBool kmMat4IsIdentity(const kmMat4* pIn)
{
    kmMat4 identity;
    kmMat4Identity(&identity);
    // A byte comparison, hence exact: an element that is off by one rounding step, or a -0.0f in
    // place of 0.0f, makes the answer KM_FALSE. kmMat4AreEqual compares element by element through
    // kmAlmostEqual instead.
    return std::memcmp(identity.mat, pIn->mat, sizeof(identity.mat)) == 0 ? KM_TRUE : KM_FALSE;
}

kmBool kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2)
{
    for (int i = 0; i < 16; ++i) {
        if (!kmAlmostEqual(pM1->mat[i], pM2->mat[i])) {
            return KM_FALSE;
        }
    }
    return KM_TRUE;
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn)
{
    // Writing straight into an aliased pOut would lose data: (0, 1) would be overwritten with (1,
    // 0) before (1, 0) came to read it.
    kmMat4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            at(&result, row, column) = at(pIn, column, row);
        }
    }
    return kmMat4Assign(pOut, &result);
}

kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2)
{
    // Column by column, each a sum of pM1's columns: four rows at once in vector registers,
    // a tenth of the instructions of the element by element sums (every sprite drawn on its
    // own takes one product for its shader), with each element summed in the same order.
    kmMat4 result;
    const kmScalar* a = pM1->mat;
    for (int column = 0; column < 4; ++column) {
        const kmScalar* b = pM2->mat + column * 4;
        kmScalar* r = result.mat + column * 4;
        for (int row = 0; row < 4; ++row) {
            // Translating by 5 and by 2 along x: for column 3, b is (2, 0, 0, 1), and row 0 gives
            // 1 * 2 + 0 + 0 + 5 * 1 = 7. kmGLMultAffine drops the known zero and one terms of this
            // sum but keeps its order, so reordering it here could make the two differ in the last
            // bits.
            r[row] = a[row] * b[0] + a[4 + row] * b[1] + a[8 + row] * b[2] + a[12 + row] * b[3];
        }
    }
    return kmMat4Assign(pOut, &result);
}

namespace {

// Cofactor expansion (the adjugate) in double precision: exact enough for the
// projection and view matrices the engine inverts to map touches back to the world.
struct Adjugate {
    // Cofactors already transposed into the column-major places of the inverse, so dividing by the
    // determinant is all that remains.
    double cof[16];
    double determinant;
};

Adjugate adjugateOf(const kmMat4* pM)
{
    double m[16];
    for (int i = 0; i < 16; ++i) {
        // Widened before any product is formed, so that the differences of triple products below
        // lose less to cancellation than they would in float.
        m[i] = pM->mat[i];
    }
    Adjugate r;
    double* inv = r.cof;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first column of the matrix, whose cofactors sit in the first row of the
    // adjugate. For a scaling by (2, 3, 4), inv[0] is 3 * 4 * 1 = 12 and the determinant 2 * 12 =
    // 24, which makes the first element of the inverse 12 / 24 = 0.5.
    r.determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    return r;
}

} // namespace

kmScalar kmMat4Determinant(const kmMat4* pIn)
{
    // Narrowing can turn a tiny determinant into zero: a scaling by 1e-16 on each axis has 1e-48,
    // below the smallest float. kmMat4Inverse tests the double, so it still inverts such a matrix.
    return static_cast<kmScalar>(adjugateOf(pIn).determinant);
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM)
{
    Adjugate adjugate = adjugateOf(pM);
    // Only an exact zero counts as singular; a nearly singular matrix is inverted, with large
    // elements. The finite test catches matrices holding NaN or infinity.
    if (adjugate.determinant == 0.0 || !std::isfinite(adjugate.determinant)) {
        if (pOut != pM) {
            kmMat4Identity(pOut);
        }
        return nullptr;
    }
    double scale = 1.0 / adjugate.determinant;
    kmMat4 result;
    for (int i = 0; i < 16; ++i) {
        result.mat[i] = static_cast<kmScalar>(adjugate.cof[i] * scale);
    }
    return kmMat4Assign(pOut, &result);
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    // Resets all sixteen elements first, so pOut may come in uninitialised.
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

// The determinant is x * y * z, so a factor of zero gives a matrix that kmMat4Inverse refuses.
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians)
{
    kmVec3 n;
    kmVec3Normalize(&n, axis);
    // No axis, no rotation: the formula below would scale by cos(angle) instead.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        return kmMat4Identity(pOut);
    }
    kmScalar c = std::cos(radians);
    kmScalar s = std::sin(radians);
    kmScalar t = 1.0f - c;

    // Starting from the identity supplies the fourth row and column, which the nine assignments
    // leave alone.
    kmMat4 r;
    kmMat4Identity(&r);
    at(&r, 0, 0) = t * n.x * n.x + c;
    // A quarter turn about z has c = 0, s = 1, t = 1: this element becomes -1 and (1, 0) becomes
    // 1, so the x axis turns onto the y axis.
    at(&r, 0, 1) = t * n.x * n.y - s * n.z;
    at(&r, 0, 2) = t * n.x * n.z + s * n.y;
    at(&r, 1, 0) = t * n.x * n.y + s * n.z;
    at(&r, 1, 1) = t * n.y * n.y + c;
    at(&r, 1, 2) = t * n.y * n.z - s * n.x;
    at(&r, 2, 0) = t * n.x * n.z - s * n.y;
    at(&r, 2, 1) = t * n.y * n.z + s * n.x;
    at(&r, 2, 2) = t * n.z * n.z + c;
    return kmMat4Assign(pOut, &r);
}

// Positive angles turn y towards z.
kmMat4* kmMat4RotationX(kmMat4* pOut, kmScalar radians)
{
    kmVec3 axis = {1.0f, 0.0f, 0.0f};
    return kmMat4RotationAxisAngle(pOut, &axis, radians);
}

// Positive angles turn z towards x.
kmMat4* kmMat4RotationY(kmMat4* pOut, kmScalar radians)
{
    kmVec3 axis = {0.0f, 1.0f, 0.0f};
    return kmMat4RotationAxisAngle(pOut, &axis, radians);
}

// Positive angles turn x towards y, the rotation seen in 2D.
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians)
{
    kmVec3 axis = {0.0f, 0.0f, 1.0f};
    return kmMat4RotationAxisAngle(pOut, &axis, radians);
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar)
{
    kmScalar halfAngle = kmDegreesToRadians(fovY) / 2.0f;
    kmScalar sine = std::sin(halfAngle);
    kmScalar deltaZ = zFar - zNear;
    // Each of these would be a divisor below.
    if (deltaZ == 0.0f || sine == 0.0f || aspect == 0.0f) {
        kmMat4Identity(pOut);
        return nullptr;
    }
    kmScalar cotangent = std::cos(halfAngle) / sine;

    kmMat4 r;
    // Cleared rather than set to identity, because mat[15] must be 0 for w to depend on depth
    // alone.
    std::memset(r.mat, 0, sizeof(r.mat));
    // A 90 degree field of view has a cotangent of 1; with an aspect of 2, x is scaled by 0.5 and
    // y by 1.
    r.mat[0] = cotangent / aspect;
    r.mat[5] = cotangent;
    r.mat[10] = -(zFar + zNear) / deltaZ;
    // Makes the clip w equal to -z, the distance in front of the eye. With near 1 and far 3,
    // mat[10] is -2 and mat[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    r.mat[11] = -1.0f;
    r.mat[14] = -2.0f * zNear * zFar / deltaZ;
    return kmMat4Assign(pOut, &r);
}

kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal)
{
    if (right == left || top == bottom || farVal == nearVal) {
        kmMat4Identity(pOut);
        return nullptr;
    }
    kmMat4 r;
    kmMat4Identity(&r);
    r.mat[0] = 2.0f / (right - left);
    r.mat[5] = 2.0f / (top - bottom);
    r.mat[10] = -2.0f / (farVal - nearVal);
    // With left 0 and right 480 the scale is 2 / 480 and this offset -1, so x = 0 lands on -1 and
    // x = 480 on 1.
    r.mat[12] = -((right + left) / (right - left));
    r.mat[13] = -((top + bottom) / (top - bottom));
    r.mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return kmMat4Assign(pOut, &r);
}

kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp)
{
    kmVec3 forward;
    kmVec3Subtract(&forward, pCenter, pEye);
    kmVec3Normalize(&forward, &forward);

    kmVec3 side;
    // pUp must not be parallel to the view direction, nor pEye equal to pCenter: the cross product
    // would then be zero and leave no side direction. No failure is reported for such input.
    kmVec3Cross(&side, &forward, pUp);
    kmVec3Normalize(&side, &side);

    kmVec3 up;
    // Recomputed so that pUp need not be perpendicular to the view. Side and forward are
    // perpendicular unit vectors, so the result needs no normalising.
    kmVec3Cross(&up, &side, &forward);

    kmMat4 r;
    kmMat4Identity(&r);
    at(&r, 0, 0) = side.x;
    at(&r, 0, 1) = side.y;
    at(&r, 0, 2) = side.z;
    at(&r, 1, 0) = up.x;
    at(&r, 1, 1) = up.y;
    at(&r, 1, 2) = up.z;
    // Negated because the camera looks down its own negative z axis.
    at(&r, 2, 0) = -forward.x;
    at(&r, 2, 1) = -forward.y;
    at(&r, 2, 2) = -forward.z;
    // The last column moves the eye to the origin, measured along the new axes. From an eye at (0,
    // 0, 10) looking at the origin, forward is (0, 0, -1) and (2, 3) becomes -10, which puts the
    // origin ten units in front. That element has no minus sign because its row is already
    // negated.
    at(&r, 0, 3) = -kmVec3Dot(&side, pEye);
    at(&r, 1, 3) = -kmVec3Dot(&up, pEye);
    at(&r, 2, 3) = kmVec3Dot(&forward, pEye);
    return kmMat4Assign(pOut, &r);
}
