// Three-component float vector of the matrix library.
#ifndef FENNEC_KAZMATH_VEC3_H
#define FENNEC_KAZMATH_VEC3_H

#include "kazmath/utility.h"

struct kmMat4;

typedef struct kmVec3 {
    kmScalar x;
    kmScalar y;
    kmScalar z;
} kmVec3;

#ifdef __cplusplus
extern "C" {
#endif

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3LengthSq(const kmVec3* pIn);
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s);
kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Zero(kmVec3* pOut);
kmBool kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2);
// (x, y, z, 1) times the matrix, without the perspective divide.
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
// (x, y, z, 1) times the matrix, divided by the resulting w.
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
// (x, y, z, 0) times the matrix: a direction, unaffected by translation.
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);

#ifdef __cplusplus
}
#endif

#endif
