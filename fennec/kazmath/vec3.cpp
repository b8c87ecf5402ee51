// Three-component vector operations; outputs may alias inputs.
#include "kazmath/vec3.h"

#include "kazmath/mat4.h"

#include <cmath>

// Computes three-component vector arithmetic and applies 4 by 4 matrices to points and directions.
// Results are passed by value to kmVec3Fill, so the inputs are read in full before pOut is written
// and may share its storage. The three transforms share one helper and differ in the w they feed
// it and in what they do with the w that comes out.
kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmScalar kmVec3Length(const kmVec3* pIn)
{
    return std::sqrt(kmVec3LengthSq(pIn));
}

kmScalar kmVec3LengthSq(const kmVec3* pIn)
{
    return pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z;
}

kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn)
{
    kmScalar length = kmVec3Length(pIn);
    // A zero vector has no direction; it stays zero rather than turning into NaN.
    if (length == 0.0f) {
        return kmVec3Fill(pOut, pIn->x, pIn->y, pIn->z);
    }
    return kmVec3Fill(pOut, pIn->x / length, pIn->y / length, pIn->z / length);
}

kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    // The order of the operands sets the sign: x axis (1, 0, 0) cross y axis (0, 1, 0) gives (0,
    // 0, 1), and swapping them gives (0, 0, -1).
    return kmVec3Fill(pOut,
                      pV1->y * pV2->z - pV1->z * pV2->y,
                      pV1->z * pV2->x - pV1->x * pV2->z,
                      pV1->x * pV2->y - pV1->y * pV2->x);
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    return kmVec3Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z);
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s)
{
    return kmVec3Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s);
}

kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn)
{
    return kmVec3Fill(pOut, pIn->x, pIn->y, pIn->z);
}

kmVec3* kmVec3Zero(kmVec3* pOut)
{
    return kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f);
}

kmBool kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2)
{
    bool equal = kmAlmostEqual(p1->x, p2->x) && kmAlmostEqual(p1->y, p2->y) && kmAlmostEqual(p1->z, p2->z);
    return equal ? KM_TRUE : KM_FALSE;
}

// Column-major: element (row r, column c) lives at mat[c * 4 + r].
static void transformHomogeneous(const kmVec3* pV, kmScalar w, const kmMat4* pM, kmScalar out[4])
{
    const kmScalar* m = pM->mat;
    for (int row = 0; row < 4; ++row) {
        // The last column, mat[12] to mat[14], holds the translation and is multiplied by w: a w
        // of 1 adds it in full and a w of 0 leaves it out.
        out[row] = pV->x * m[row] + pV->y * m[4 + row] + pV->z * m[8 + row] + w * m[12 + row];
    }
}

kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmScalar out[4];
    transformHomogeneous(pV, 1.0f, pM, out);
    return kmVec3Fill(pOut, out[0], out[1], out[2]);
}

kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmScalar out[4];
    transformHomogeneous(pV, 1.0f, pM, out);
    // The resulting w must not be zero. An output of (4, 2, 6, 2) becomes (2, 1, 3).
    return kmVec3Fill(pOut, out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    kmScalar out[4];
    transformHomogeneous(pV, 0.0f, pM, out);
    return kmVec3Fill(pOut, out[0], out[1], out[2]);
}
