// Immediate drawing of points, lines, rectangles, polygons, circles and curves in the current
// model-view space with one uniform colour. Each call is one GL draw (ccDrawRect: four) and
// counts in g_uNumberOfDraws. Main thread only.
#ifndef FENNEC_DRAW_NODES_CCDRAWINGPRIMITIVES_H
#define FENNEC_DRAW_NODES_CCDRAWINGPRIMITIVES_H

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

class CCPointArray;

// Takes the shared program on first use; every primitive does this by itself.
void ccDrawInit();
// Lets go of the shared program; the next primitive takes it again.
void ccDrawFree();

void ccDrawPoint(const CCPoint& point);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
void ccDrawRect(CCPoint origin, CCPoint destination);
// In the given colour; the draw colour stays as it was.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
// In the given colour; the draw colour stays as it was.
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
// The angle is in radians; the scales stretch the circle into an ellipse.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments);
void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments);
void ccDrawCatmullRom(CCPointArray* arrayOfControlPoints, unsigned int segments);
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);

// The colour of every later primitive but the two solid ones, until changed.
void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
// In points: multiplied by the content scale factor.
void ccPointSize(GLfloat pointSize);

NS_FN_END

#endif
