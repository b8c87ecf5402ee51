// Thick-line strip construction. Each point gets a pair of vertices across the line;
// the crossing fix afterwards keeps consecutive pairs in the same left/right order so
// that the strip never folds over itself.
#include "support/CCVertex.h"

#include "support/CCPointExtension.h"

#include <cmath>

NS_FN_BEGIN

namespace {

const float kSharpCorner = 1.2217305f; // 70 degrees
const float kNearlyStraight = 2.9670596f; // 170 degrees

// Direction, not yet scaled, from point i to its left edge vertex.
CCPoint edgeDirection(const CCPoint* points, unsigned int i, unsigned int last)
{
    const CCPoint& p1 = points[i];
    if (i == 0) {
        return ccpPerp(ccpNormalize(ccpSub(p1, points[1])));
    }
    if (i == last) {
        return ccpPerp(ccpNormalize(ccpSub(points[i - 1], p1)));
    }
    const CCPoint& p0 = points[i - 1];
    const CCPoint& p2 = points[i + 1];
    CCPoint toNext = ccpNormalize(ccpSub(p2, p1));
    CCPoint toPrevious = ccpNormalize(ccpSub(p0, p1));
    float angle = acosf(ccpDot(toNext, toPrevious));
    if (angle < kSharpCorner) {
        return ccpPerp(ccpNormalize(ccpMidpoint(toNext, toPrevious)));
    }
    if (angle < kNearlyStraight) {
        return ccpNormalize(ccpMidpoint(toNext, toPrevious));
    }
    return ccpPerp(ccpNormalize(ccpSub(p2, p0)));
}

} // namespace

void ccVertexLineToPolygon(const CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int nuPoints)
{
    const unsigned int count = offset + nuPoints;
    if (count <= 1) {
        return;
    }
    const float halfStroke = stroke * 0.5f;
    const unsigned int last = count - 1;

    for (unsigned int i = offset; i < count; ++i) {
        const CCPoint& p1 = points[i];
        CCPoint d = ccpMult(edgeDirection(points, i, last), halfStroke);
        vertices[i * 2] = vertex2(p1.x + d.x, p1.y + d.y);
        vertices[i * 2 + 1] = vertex2(p1.x - d.x, p1.y - d.y);
    }

    // Starting one point early fixes the join between previously built and new points;
    // a swap is read by the next step, so a correction carries along the strip.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const ccVertex2F q1 = vertices[i * 2];
        const ccVertex2F q2 = vertices[i * 2 + 1];
        const ccVertex2F q3 = vertices[i * 2 + 2];
        const ccVertex2F q4 = vertices[i * 2 + 3];
        float s = 0.0f;
        bool twisted = !ccVertexLineIntersect(q1.x, q1.y, q4.x, q4.y, q2.x, q2.y, q3.x, q3.y, &s) || s < 0.0f ||
                       s > 1.0f;
        if (twisted) {
            vertices[i * 2 + 2] = q4;
            vertices[i * 2 + 3] = q3;
        }
    }
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                           float* T)
{
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) {
        return false;
    }

    // Move A to the origin and turn A->B onto the positive x axis; the meeting point is
    // then where C->D crosses y = 0.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = sqrtf(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;

    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    if (Cy == Dy) {
        return false;
    }
    if (T) {
        *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    }
    return true;
}

NS_FN_END
