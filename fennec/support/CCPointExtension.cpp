// The point helpers with more than one step, notably the line intersection whose
// handling of parallel lines callers (segment tests, motion streaks) depend on.
#include "support/CCPointExtension.h"

#include <cfloat>
#include <cmath>

// Forwards simple vector work to CCPoint or computes it per component, keeping no state between
// calls. The intersection functions are layered: ccpLineIntersect solves for the fractions S and T
// along both lines, ccpSegmentIntersect range-checks them, and ccpIntersectPoint turns S into a
// point.
NS_FN_BEGIN

float ccpLength(const CCPoint& v)
{
    return v.getLength();
}

float ccpDistance(const CCPoint& v1, const CCPoint& v2)
{
    return v1.getDistance(v2);
}

float ccpToAngle(const CCPoint& v)
{
    return atan2f(v.y, v.x);
}

float clampf(float value, float min_inclusive, float max_inclusive)
{
    if (min_inclusive > max_inclusive) {
        float swap = min_inclusive;
        min_inclusive = max_inclusive;
        max_inclusive = swap;
    }
    if (value < min_inclusive) {
        return min_inclusive;
    }
    // NaN fails this comparison and the one above, so it falls through to the upper bound.
    return value < max_inclusive ? value : max_inclusive;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive)
{
    return CCPoint(clampf(p.x, min_inclusive.x, max_inclusive.x), clampf(p.y, min_inclusive.y, max_inclusive.y));
}

CCPoint ccpFromSize(const CCSize& s)
{
    return CCPoint(s.width, s.height);
}

CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha)
{
    return a.lerp(b, alpha);
}

bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance)
{
    return a.fuzzyEquals(b, variance);
}

CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b)
{
    return CCPoint(a.x * b.x, a.y * b.y);
}

float ccpAngleSigned(const CCPoint& a, const CCPoint& b)
{
    return a.getAngle(b);
}

float ccpAngle(const CCPoint& a, const CCPoint& b)
{
    float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    // Snaps a tiny angle to exactly 0; NaN fails the test and is returned unchanged.
    if (std::fabs(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle)
{
    return v.rotateByAngle(pivot, angle);
}

bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // Cross product of the two directions, 0 when they are parallel. For A(0,0), B(4,0), C(1,-1),
    // D(1,3), denom is 16 and s and t are both 4, so both fractions become 0.25 and the lines meet
    // at (1,0).
    const float denom = DCy * BAx - DCx * BAy;
    float s = DCx * ACy - DCy * ACx;
    float t = BAx * ACy - BAy * ACx;

    // Parallel lines leave the undivided numerators behind: both are 0 exactly when
    // the lines lie on one another, which callers read as "meet at A".
    bool meet = true;
    if (denom == 0.0f) {
        meet = (s == 0.0f || t == 0.0f);
    } else {
        s /= denom;
        t /= denom;
    }
    // Written even when meet is false, so the result must be checked before S or T is used as a
    // fraction.
    if (S) {
        *S = s;
    }
    if (T) {
        *T = t;
    }
    return meet;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float s = 0.0f;
    float t = 0.0f;
    // The call has to come first: && guarantees that s and t are filled before the range tests
    // read them.
    return ccpLineIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float s = 0.0f;
    float t = 0.0f;
    if (!ccpLineIntersect(A, B, C, D, &s, &t)) {
        // (0, 0) can also be a genuine meeting point; only the result of ccpLineIntersect tells
        // the two apart.
        return CCPointZero;
    }
    return A + (B - A) * s;
}

NS_FN_END
