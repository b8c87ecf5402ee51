// Free functions over points used as 2D vectors. Angles are radians. They mirror the
// CCPoint methods so that scripts and C-style callers share one vocabulary.
#ifndef FENNEC_SUPPORT_CCPOINTEXTENSION_H
#define FENNEC_SUPPORT_CCPOINTEXTENSION_H

#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

inline CCPoint ccpNeg(const CCPoint& v)
{
    return -v;
}

inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2)
{
    return v1 + v2;
}

inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2)
{
    return v1 - v2;
}

inline CCPoint ccpMult(const CCPoint& v, float s)
{
    return v * s;
}

inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2)
{
    return (v1 + v2) / 2.0f;
}

inline float ccpDot(const CCPoint& v1, const CCPoint& v2)
{
    return v1.dot(v2);
}

inline float ccpCross(const CCPoint& v1, const CCPoint& v2)
{
    return v1.cross(v2);
}

inline CCPoint ccpPerp(const CCPoint& v)
{
    return v.getPerp();
}

inline CCPoint ccpRPerp(const CCPoint& v)
{
    return v.getRPerp();
}

inline CCPoint ccpProject(const CCPoint& v1, const CCPoint& v2)
{
    return v1.project(v2);
}

inline CCPoint ccpRotate(const CCPoint& v1, const CCPoint& v2)
{
    return v1.rotate(v2);
}

inline CCPoint ccpUnrotate(const CCPoint& v1, const CCPoint& v2)
{
    return v1.unrotate(v2);
}

inline float ccpLengthSQ(const CCPoint& v)
{
    return v.getLengthSq();
}

inline float ccpDistanceSQ(const CCPoint& p1, const CCPoint& p2)
{
    return (p1 - p2).getLengthSq();
}

float ccpLength(const CCPoint& v);
float ccpDistance(const CCPoint& v1, const CCPoint& v2);

inline CCPoint ccpNormalize(const CCPoint& v)
{
    return v.normalize();
}

inline CCPoint ccpForAngle(float a)
{
    return CCPoint::forAngle(a);
}

float ccpToAngle(const CCPoint& v);

// The bounds may come in either order; a NaN value gives the upper bound.
float clampf(float value, float min_inclusive, float max_inclusive);
CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive);
CCPoint ccpFromSize(const CCSize& s);
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance);
CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b);
float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
// Unsigned angle from the rounded dot product of the unit vectors: a product that
// rounds above 1 gives NaN.
float ccpAngle(const CCPoint& a, const CCPoint& b);
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);

// Meeting point of the lines A->B and C->D: A + S(B - A) = C + T(D - C). Returns false
// for a degenerate line (A == B or C == D, S and T untouched) and for distinct parallel
// lines; lines lying on one another succeed with S = T = 0. S and T may be NULL.
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T);
// True when the lines meet with S and T both in [0, 1]; segments on one common line
// always count as intersecting.
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
// The meeting point of the lines, or (0, 0) when ccpLineIntersect fails.
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

NS_FN_END

#endif
