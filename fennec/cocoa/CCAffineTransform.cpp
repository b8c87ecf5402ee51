// Affine transform arithmetic. Point application widens to double so that deep node
// hierarchies accumulate less rounding than plain float would.
#include "cocoa/CCAffineTransform.h"

#include <algorithm>
#include <cmath>

// Builds, combines and applies 2D transforms in which x' = a*x + c*y + tx and y' = b*x + d*y + ty.
// Except for the two OpenGL converters, which write through a pointer, functions leave their
// inputs alone and return a new value. Translate, Scale and Rotate put the new step before the
// existing transform, so it acts in the local space; Concat joins two transforms in reading order.
NS_FN_BEGIN

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    CCAffineTransform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t)
{
    double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return CCPoint(static_cast<float>(x), static_cast<float>(y));
}

// A size has no position, so tx and ty are left out. The result may be negative: a quarter turn (a
// 0, b 1, c -1, d 0) takes 10 by 20 to -20 by 10.
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t)
{
    double width = static_cast<double>(t.a) * size.width + static_cast<double>(t.c) * size.height;
    double height = static_cast<double>(t.b) * size.width + static_cast<double>(t.d) * size.height;
    return CCSize(static_cast<float>(width), static_cast<float>(height));
}

CCAffineTransform CCAffineTransformMakeIdentity()
{
    return __CCAffineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

const CCAffineTransform CCAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Gives the upright box around the four moved corners, so a rotated rectangle grows: 10 by 10
// turned by 45 degrees becomes about 14.1 by 14.1.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform)
{
    float top = rect.getMinY();
    float left = rect.getMinX();
    float right = rect.getMaxX();
    float bottom = rect.getMaxY();

    CCPoint topLeft = CCPointApplyAffineTransform(CCPoint(left, top), anAffineTransform);
    CCPoint topRight = CCPointApplyAffineTransform(CCPoint(right, top), anAffineTransform);
    CCPoint bottomLeft = CCPointApplyAffineTransform(CCPoint(left, bottom), anAffineTransform);
    CCPoint bottomRight = CCPointApplyAffineTransform(CCPoint(right, bottom), anAffineTransform);

    // All four corners are compared because rotation or a negative scale can make any of them the
    // extreme one.
    float minX = std::min(std::min(topLeft.x, topRight.x), std::min(bottomLeft.x, bottomRight.x));
    float maxX = std::max(std::max(topLeft.x, topRight.x), std::max(bottomLeft.x, bottomRight.x));
    float minY = std::min(std::min(topLeft.y, topRight.y), std::min(bottomLeft.y, bottomRight.y));
    float maxY = std::max(std::max(topLeft.y, topRight.y), std::max(bottomLeft.y, bottomRight.y));

    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty)
{
    // The offset passes through t's own axes: under a scale of 2, moving by 3 adds 6 to tx.
    return __CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy)
{
    return __CCAffineTransformMake(t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty);
}

// The angle is in radians; on the identity the result is (cos, sin, -sin, cos), which turns the x
// axis toward the y axis.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle)
{
    float fSin = static_cast<float>(std::sin(static_cast<double>(anAngle)));
    float fCos = static_cast<float>(std::cos(static_cast<double>(anAngle)));

    return __CCAffineTransformMake(t.a * fCos + t.c * fSin, t.b * fCos + t.d * fSin, t.c * fCos - t.a * fSin,
                                   t.d * fCos - t.b * fSin, t.tx, t.ty);
}

// Applies t1 first, then t2, so order matters: moving by 10 and then scaling by 2 gives tx 20, the
// reverse gives 10.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2)
{
    return __CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                                   t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                                   t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// Exact comparison without tolerance, so equal-looking results of different arithmetic may differ.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2)
{
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t)
{
    // Holds the reciprocal of the determinant, which must not be 0; a scale of 0 on either axis
    // has no inverse. For scale 2 and tx 10 it is 0.25, giving scale 0.5 and tx -5.
    float determinant = 1.0f / (t.a * t.d - t.b * t.c);

    return __CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                                   determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty));
}

// Fills a column-major 4 by 4 matrix, so m needs room for 16 floats; the translation lands in 12
// and 13, and z passes through unchanged.
void CGAffineToGL(const CCAffineTransform* t, float* m)
{
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t->a;
    m[4] = t->c;
    m[12] = t->tx;
    m[1] = t->b;
    m[5] = t->d;
    m[13] = t->ty;
}

// Reads back just the six entries CGAffineToGL takes from a transform; anything else in the
// matrix, such as depth or perspective, is dropped.
void GLToCGAffine(const float* m, CCAffineTransform* t)
{
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

NS_FN_END
