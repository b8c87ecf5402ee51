// The engine's 2D value types: points (also used as vectors), sizes and rectangles,
// all single-precision. Point and size equality allows an absolute FLT_EPSILON per
// component; a rectangle contains its edges and rectangles that only touch intersect.
// The small operations are defined here, inline: particles, actions and the scene's
// visit use them on every frame, many times over.
#ifndef FENNEC_COCOA_CCGEOMETRY_H
#define FENNEC_COCOA_CCGEOMETRY_H

#include "ccMacros.h"
#include "platform/CCPlatformMacros.h"

#include <cfloat>
#include <cmath>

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

    CCPoint& operator=(const CCPoint& other) = default;
    CCPoint& operator=(const CCSize& size);
    constexpr CCPoint operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }
    constexpr CCPoint operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }
    constexpr CCPoint operator-() const { return CCPoint(-x, -y); }
    constexpr CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
    // Dividing by exactly 0 is a misuse check.
    CCPoint operator/(float a) const
    {
        CCAssert(a != 0.0f, "CCPoint division by 0.");
        return CCPoint(x / a, y / a);
    }

    void setPoint(float x, float y)
    {
        this->x = x;
        this->y = y;
    }
    bool equals(const CCPoint& target) const;
    // Bounds included: a point exactly `variance` away on an axis still matches.
    constexpr bool fuzzyEquals(const CCPoint& target, float variance) const
    {
        return x - variance <= target.x && target.x <= x + variance && y - variance <= target.y &&
               target.y <= y + variance;
    }

    float getLength() const { return sqrtf(x * x + y * y); }
    constexpr float getLengthSq() const { return dot(*this); }
    constexpr float getDistanceSq(const CCPoint& other) const { return (*this - other).getLengthSq(); }
    float getDistance(const CCPoint& other) const { return (*this - other).getLength(); }
    // Direction of this vector, radians.
    float getAngle() const { return atan2f(y, x); }
    // Signed angle from this vector to `other`, positive counter-clockwise; exactly 0
    // when smaller than FLT_EPSILON.
    float getAngle(const CCPoint& other) const;
    constexpr float dot(const CCPoint& other) const { return x * other.x + y * other.y; }
    constexpr float cross(const CCPoint& other) const { return x * other.y - y * other.x; }
    // A quarter turn counter-clockwise.
    constexpr CCPoint getPerp() const { return CCPoint(-y, x); }
    // A quarter turn clockwise.
    constexpr CCPoint getRPerp() const { return CCPoint(y, -x); }
    // Projection onto `other`; a zero `other` gives NaN components.
    constexpr CCPoint project(const CCPoint& other) const { return other * (dot(other) / other.dot(other)); }
    // Complex multiplication: rotates by `other`'s angle and scales by its length.
    constexpr CCPoint rotate(const CCPoint& other) const
    {
        return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x);
    }
    constexpr CCPoint unrotate(const CCPoint& other) const
    {
        return CCPoint(x * other.x + y * other.y, y * other.x - x * other.y);
    }
    // Unit vector; the zero vector gives (1, 0).
    CCPoint normalize() const
    {
        const float length = getLength();
        // Answered before dividing, so normalising never reaches the division check.
        if (length == 0.0f)
            return CCPoint(1.0f, 0.0f);
        return CCPoint(x / length, y / length);
    }
    constexpr CCPoint lerp(const CCPoint& other, float alpha) const { return *this * (1.0f - alpha) + other * alpha; }
    // This point turned about `pivot` by `angle` radians, counter-clockwise when positive.
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const
    {
        return pivot + (*this - pivot).rotate(CCPoint::forAngle(angle));
    }

    static CCPoint forAngle(float a) { return CCPoint(cosf(a), sinf(a)); }
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0.0f), height(0.0f) {}
    constexpr CCSize(float width, float height) : width(width), height(height) {}
    constexpr CCSize(const CCSize& other) = default;
    explicit constexpr CCSize(const CCPoint& point) : width(point.x), height(point.y) {}

    CCSize& operator=(const CCSize& other) = default;
    CCSize& operator=(const CCPoint& point)
    {
        setSize(point.x, point.y);
        return *this;
    }

    void setSize(float width, float height)
    {
        this->width = width;
        this->height = height;
    }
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

    CCRect& operator=(const CCRect& other) = default;
    void setRect(float x, float y, float width, float height)
    {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }

    constexpr float getMinX() const { return origin.x; }
    // Halved in double precision, then rounded to float.
    constexpr float getMidX() const { return static_cast<float>(origin.x + size.width / 2.0); }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMidY() const { return static_cast<float>(origin.y + size.height / 2.0); }
    constexpr float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }
    // All four edges belong to the rectangle.
    constexpr bool containsPoint(const CCPoint& point) const
    {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }
    // Rectangles that share only an edge or a corner intersect.
    constexpr bool intersectsRect(const CCRect& rect) const
    {
        return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
                 rect.getMaxY() < getMinY());
    }
};

inline CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

inline CCPoint& CCPoint::operator=(const CCSize& size)
{
    setPoint(size.width, size.height);
    return *this;
}

namespace detail {

// The difference is taken in single precision and only then widened, so that two
// coordinates one float step apart at 0.5 (exactly FLT_EPSILON) compare unequal.
inline bool withinEpsilon(float a, float b)
{
    return std::fabs(static_cast<double>(a - b)) < FLT_EPSILON;
}

} // namespace detail

inline bool CCPoint::equals(const CCPoint& target) const
{
    return detail::withinEpsilon(x, target.x) && detail::withinEpsilon(y, target.y);
}

inline bool CCSize::equals(const CCSize& target) const
{
    return detail::withinEpsilon(width, target.width) && detail::withinEpsilon(height, target.height);
}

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
