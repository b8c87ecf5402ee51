// Two-component float vector of the matrix library.
#ifndef FENNEC_KAZMATH_VEC2_H
#define FENNEC_KAZMATH_VEC2_H

#include "kazmath/utility.h"

// Holds two floats and declares C-linkage functions on them that work through pointers, with the
// storage supplied by the caller.
typedef struct kmVec2 {
    kmScalar x;
    kmScalar y;
} kmVec2;

#ifdef __cplusplus
extern "C" {
#endif

// Functions with a pOut return that same pointer, so one call can serve as an argument of the
// next.
kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y);
kmScalar kmVec2Length(const kmVec2* pIn);
kmScalar kmVec2LengthSq(const kmVec2* pIn);
kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn);
kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, kmScalar s);
kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2);
kmBool kmVec2AreEqual(const kmVec2* p1, const kmVec2* p2);

#ifdef __cplusplus
}
#endif

#endif
