// Points, sizes and rectangles. The comparison rules are part of the engine's contract:
// sprite sheets and scripts written against them rely on the exact tolerance and on
// edges counting as inside; the operations themselves are inline in the header.
#include "cocoa/CCGeometry.h"

#include <cfloat>
#include <cmath>

NS_FN_BEGIN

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

const CCPoint CCPointZero(0.0f, 0.0f);
const CCSize CCSizeZero(0.0f, 0.0f);
const CCRect CCRectZero(0.0f, 0.0f, 0.0f, 0.0f);

NS_FN_END
