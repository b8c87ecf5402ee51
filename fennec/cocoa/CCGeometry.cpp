// Points, sizes and rectangles. The comparison rules are part of the engine's contract:
// sprite sheets and scripts written against them rely on the exact tolerance and on
// edges counting as inside.
#include "cocoa/CCGeometry.h"

#include "ccMacros.h"

#include <cfloat>
#include <cmath>

NS_FN_BEGIN

namespace {

// The difference is taken in single precision and only then widened, so that two
// coordinates one float step apart at 0.5 (exactly FLT_EPSILON) compare unequal.
bool withinEpsilon(float a, float b)
{
    return std::fabs(static_cast<double>(a - b)) < FLT_EPSILON;
}

} // namespace

// CCPoint

CCPoint& CCPoint::operator=(const CCPoint& other)
{
    setPoint(other.x, other.y);
    return *this;
}

CCPoint& CCPoint::operator=(const CCSize& size)
{
    setPoint(size.width, size.height);
    return *this;
}

CCPoint CCPoint::operator+(const CCPoint& right) const
{
    return CCPoint(x + right.x, y + right.y);
}

CCPoint CCPoint::operator-(const CCPoint& right) const
{
    return CCPoint(x - right.x, y - right.y);
}

CCPoint CCPoint::operator-() const
{
    return CCPoint(-x, -y);
}

CCPoint CCPoint::operator*(float a) const
{
    return CCPoint(x * a, y * a);
}

CCPoint CCPoint::operator/(float a) const
{
    CCAssert(a != 0.0f, "CCPoint division by 0.");
    return CCPoint(x / a, y / a);
}

void CCPoint::setPoint(float x, float y)
{
    this->x = x;
    this->y = y;
}

bool CCPoint::equals(const CCPoint& target) const
{
    return withinEpsilon(x, target.x) && withinEpsilon(y, target.y);
}

bool CCPoint::fuzzyEquals(const CCPoint& b, float variance) const
{
    return x - variance <= b.x && b.x <= x + variance && y - variance <= b.y && b.y <= y + variance;
}

float CCPoint::getLength() const
{
    return sqrtf(x * x + y * y);
}

float CCPoint::getLengthSq() const
{
    return dot(*this);
}

float CCPoint::getDistanceSq(const CCPoint& other) const
{
    return (*this - other).getLengthSq();
}

float CCPoint::getDistance(const CCPoint& other) const
{
    return (*this - other).getLength();
}

float CCPoint::getAngle() const
{
    return atan2f(y, x);
}

float CCPoint::getAngle(const CCPoint& other) const
{
    CCPoint a = normalize();
    CCPoint b = other.normalize();
    float angle = atan2f(a.cross(b), a.dot(b));
    if (std::fabs(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

float CCPoint::dot(const CCPoint& other) const
{
    return x * other.x + y * other.y;
}

float CCPoint::cross(const CCPoint& other) const
{
    return x * other.y - y * other.x;
}

CCPoint CCPoint::getPerp() const
{
    return CCPoint(-y, x);
}

CCPoint CCPoint::getRPerp() const
{
    return CCPoint(y, -x);
}

CCPoint CCPoint::project(const CCPoint& other) const
{
    return other * (dot(other) / other.dot(other));
}

CCPoint CCPoint::rotate(const CCPoint& other) const
{
    return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x);
}

CCPoint CCPoint::unrotate(const CCPoint& other) const
{
    return CCPoint(x * other.x + y * other.y, y * other.x - x * other.y);
}

CCPoint CCPoint::normalize() const
{
    float length = getLength();
    // Answered before dividing, so normalising never reaches the division check.
    if (length == 0.0f) {
        return CCPoint(1.0f, 0.0f);
    }
    return CCPoint(x / length, y / length);
}

CCPoint CCPoint::lerp(const CCPoint& other, float alpha) const
{
    return *this * (1.0f - alpha) + other * alpha;
}

CCPoint CCPoint::rotateByAngle(const CCPoint& pivot, float angle) const
{
    return pivot + (*this - pivot).rotate(CCPoint::forAngle(angle));
}

CCPoint CCPoint::forAngle(float a)
{
    return CCPoint(cosf(a), sinf(a));
}

// CCSize

CCSize& CCSize::operator=(const CCSize& other)
{
    setSize(other.width, other.height);
    return *this;
}

CCSize& CCSize::operator=(const CCPoint& point)
{
    setSize(point.x, point.y);
    return *this;
}

void CCSize::setSize(float width, float height)
{
    this->width = width;
    this->height = height;
}

bool CCSize::equals(const CCSize& target) const
{
    return withinEpsilon(width, target.width) && withinEpsilon(height, target.height);
}

// CCRect

CCRect& CCRect::operator=(const CCRect& other)
{
    setRect(other.origin.x, other.origin.y, other.size.width, other.size.height);
    return *this;
}

void CCRect::setRect(float x, float y, float width, float height)
{
    origin.setPoint(x, y);
    size.setSize(width, height);
}

float CCRect::getMinX() const
{
    return origin.x;
}

float CCRect::getMidX() const
{
    return static_cast<float>(origin.x + size.width / 2.0);
}

float CCRect::getMaxX() const
{
    return origin.x + size.width;
}

float CCRect::getMinY() const
{
    return origin.y;
}

float CCRect::getMidY() const
{
    return static_cast<float>(origin.y + size.height / 2.0);
}

float CCRect::getMaxY() const
{
    return origin.y + size.height;
}

bool CCRect::equals(const CCRect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool CCRect::containsPoint(const CCPoint& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const
{
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

const CCPoint CCPointZero(0.0f, 0.0f);
const CCSize CCSizeZero(0.0f, 0.0f);
const CCRect CCRectZero(0.0f, 0.0f, 0.0f, 0.0f);

NS_FN_END
