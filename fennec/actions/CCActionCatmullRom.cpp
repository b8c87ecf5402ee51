// The cardinal spline curve.
#include "actions/CCActionCatmullRom.h"

NS_FN_BEGIN

CCPoint ccCardinalSplineAt(const CCPoint& p0, const CCPoint& p1, const CCPoint& p2, const CCPoint& p3,
                           float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;

    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);

    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

NS_FN_END
