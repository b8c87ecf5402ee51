// The cardinal spline curve shared by the spline drawing primitive and the spline actions.
#ifndef FENNEC_ACTIONS_CCACTIONCATMULLROM_H
#define FENNEC_ACTIONS_CCACTIONCATMULLROM_H

#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

// The point of the curve segment from p1 to p2 at t (0..1): p1 at 0, p2 at 1. Tension 0.5 is
// the Catmull-Rom curve, tension 1 blends p1 and p2 with zero tangents.
CCPoint ccCardinalSplineAt(const CCPoint& p0, const CCPoint& p1, const CCPoint& p2, const CCPoint& p3,
                           float tension, float t);

NS_FN_END

#endif
