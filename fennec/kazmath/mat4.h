// 4x4 float matrices stored column-major, the layout glUniformMatrix4fv takes:
// element (row r, column c) is mat[c * 4 + r], so the translation sits in mat[12..14].
#ifndef FENNEC_KAZMATH_MAT4_H
#define FENNEC_KAZMATH_MAT4_H

#include "kazmath/utility.h"
#include "kazmath/vec3.h"

typedef struct kmMat4 {
    kmScalar mat[16];
} kmMat4;

#ifdef __cplusplus
extern "C" {
#endif

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat);
kmMat4* kmMat4Identity(kmMat4* pOut);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);
kmBool kmMat4IsIdentity(const kmMat4* pIn);
kmBool kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2);
kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn);
// pOut = pM1 x pM2 (pM2 applies to a point first); pOut may alias either input.
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);
// Returns NULL when the matrix has no inverse; pOut then holds the identity (so a caller
// that ignores the result never computes with uninitialised memory), unless pOut is pM,
// which then stays as it was.
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);
kmScalar kmMat4Determinant(const kmMat4* pIn);

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
// Counter-clockwise rotation by radians about the axis (normalised here), as glRotate;
// a zero axis gives the identity.
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians);
kmMat4* kmMat4RotationX(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4RotationY(kmMat4* pOut, kmScalar radians);
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians);

// gluPerspective: field of view in degrees. Returns NULL, with the identity in pOut, when
// the inputs describe no frustum (zero aspect, zero field of view or near equal to far).
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar);
// glOrtho. Returns NULL, with the identity in pOut, when a pair of planes coincides
// (a window of zero width or height).
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal);
// gluLookAt: the view from pEye towards pCenter with pUp pointing up.
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);

#ifdef __cplusplus
}
#endif

#endif
