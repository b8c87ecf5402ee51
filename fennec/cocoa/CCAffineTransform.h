// The 2D affine transform the scene graph composes for every node, and its conversion
// to and from the column-major 4x4 matrices of the matrix stacks.
#ifndef FENNEC_COCOA_CCAFFINETRANSFORM_H
#define FENNEC_COCOA_CCAFFINETRANSFORM_H

#include "cocoa/CCGeometry.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
// Each coefficient product and the sums are formed in double, rounded once per component.
CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
// The linear part only: a size is a distance, so the translation does not apply.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);

inline CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return __CCAffineTransformMake(a, b, c, d, tx, ty);
}

inline CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t)
{
    return __CCPointApplyAffineTransform(point, t);
}

inline CCSize CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t)
{
    return __CCSizeApplyAffineTransform(size, t);
}

CCAffineTransform CCAffineTransformMakeIdentity();
// The axis-aligned box around the transformed rectangle.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform);

// Each of these applies the new step before t: a point goes through the translation
// or rotation first and then through t.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& aTransform, float anAngle);
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// t1 first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform is not detected: the result holds infinities or NaN.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// Fills the 16 floats of a column-major 4x4 matrix; z passes through unchanged.
void CGAffineToGL(const CCAffineTransform* t, float* m);
// Reads the 2D part back from a column-major 4x4 matrix.
void GLToCGAffine(const float* m, CCAffineTransform* t);

extern const CCAffineTransform CCAffineTransformIdentity;

NS_FN_END

#endif
