// Thick polylines as triangle strips, for ribbons such as the motion streak.
#ifndef FENNEC_SUPPORT_CCVERTEX_H
#define FENNEC_SUPPORT_CCVERTEX_H

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

// Writes two vertices per point (the strip's left and right edge) for points
// offset .. offset + nuPoints - 1, `stroke` wide. The two vertices of the point before
// `offset` may be swapped so that the strip stays untwisted where old and new points
// join. `vertices` must hold 2 * (offset + nuPoints) entries, `points` offset + nuPoints.
void ccVertexLineToPolygon(const CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int nuPoints);

// Whether the line through (x3, y3)-(x4, y4) meets the line through (x1, y1)-(x2, y2);
// *T receives the meeting point's position along the first line as a fraction of its
// length. A degenerate or parallel pair returns false and leaves *T alone. T may be NULL.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                           float* T);

NS_FN_END

#endif
