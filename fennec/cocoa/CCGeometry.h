// The engine's 2D value types: points (also used as vectors), sizes and rectangles,
// all single-precision. Point and size equality allows an absolute FLT_EPSILON per
// component; a rectangle contains its edges and rectangles that only touch intersect.
#ifndef FENNEC_COCOA_CCGEOMETRY_H
#define FENNEC_COCOA_CCGEOMETRY_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CCSize;

class CCPoint {
public:
    float x;
    float y;

    constexpr CCPoint() : x(0.0f), y(0.0f) {}
    constexpr CCPoint(float x, float y) : x(x), y(y) {}
    constexpr CCPoint(const CCPoint& other) = default;
    explicit CCPoint(const CCSize& size);

    CCPoint& operator=(const CCPoint& other);
    CCPoint& operator=(const CCSize& size);
    CCPoint operator+(const CCPoint& right) const;
    CCPoint operator-(const CCPoint& right) const;
    CCPoint operator-() const;
    CCPoint operator*(float a) const;
    // Dividing by exactly 0 is a misuse check.
    CCPoint operator/(float a) const;

    void setPoint(float x, float y);
    bool equals(const CCPoint& target) const;
    // Bounds included: a point exactly `variance` away on an axis still matches.
    bool fuzzyEquals(const CCPoint& target, float variance) const;

    float getLength() const;
    float getLengthSq() const;
    float getDistanceSq(const CCPoint& other) const;
    float getDistance(const CCPoint& other) const;
    // Direction of this vector, radians.
    float getAngle() const;
    // Signed angle from this vector to `other`, positive counter-clockwise; exactly 0
    // when smaller than FLT_EPSILON.
    float getAngle(const CCPoint& other) const;
    float dot(const CCPoint& other) const;
    float cross(const CCPoint& other) const;
    // A quarter turn counter-clockwise.
    CCPoint getPerp() const;
    // A quarter turn clockwise.
    CCPoint getRPerp() const;
    // Projection onto `other`; a zero `other` gives NaN components.
    CCPoint project(const CCPoint& other) const;
    // Complex multiplication: rotates by `other`'s angle and scales by its length.
    CCPoint rotate(const CCPoint& other) const;
    CCPoint unrotate(const CCPoint& other) const;
    // Unit vector; the zero vector gives (1, 0).
    CCPoint normalize() const;
    CCPoint lerp(const CCPoint& other, float alpha) const;
    // This point turned about `pivot` by `angle` radians, counter-clockwise when positive.
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const;

    static CCPoint forAngle(float a);
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0.0f), height(0.0f) {}
    constexpr CCSize(float width, float height) : width(width), height(height) {}
    constexpr CCSize(const CCSize& other) = default;
    explicit constexpr CCSize(const CCPoint& point) : width(point.x), height(point.y) {}

    CCSize& operator=(const CCSize& other);
    CCSize& operator=(const CCPoint& point);

    void setSize(float width, float height);
    bool equals(const CCSize& target) const;
};

// Stores what it is given: a negative width or height is kept as it is.
class CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() {}
    constexpr CCRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr CCRect(const CCRect& other) = default;

    CCRect& operator=(const CCRect& other);
    void setRect(float x, float y, float width, float height);

    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;

    bool equals(const CCRect& rect) const;
    // All four edges belong to the rectangle.
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that share only an edge or a corner intersect.
    bool intersectsRect(const CCRect& rect) const;
};

inline CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

inline CCPoint CCPointMake(float x, float y)
{
    return CCPoint(x, y);
}

inline CCPoint ccp(float x, float y)
{
    return CCPoint(x, y);
}

inline CCSize CCSizeMake(float width, float height)
{
    return CCSize(width, height);
}

inline CCRect CCRectMake(float x, float y, float width, float height)
{
    return CCRect(x, y, width, height);
}

// Constant-initialised, so they are ready before any other static initialiser runs.
extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

NS_FN_END

#endif
