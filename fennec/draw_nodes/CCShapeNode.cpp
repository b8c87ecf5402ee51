// The shape nodes: a thin layer over the drawing primitives.
#include "draw_nodes/CCShapeNode.h"

#include <memory>

#include "cocoa/CCPointArray.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "support/CCPointExtension.h"
#include "shaders/ccGLStateCache.h"

// Each frame draw() runs three steps: beforeDraw sets the shared line width and colour, the
// subclass's drawProc hands its figure to a primitive, and afterDraw puts the defaults back. The
// centre is worked out anew on every draw, so a changed content size or shape property shows in
// the next frame without any rebuilding. The polygon alone keeps vertices, one list as given and
// one shifted to the centre.
NS_FN_BEGIN

// ---------------------------------------------------------------- base

CCShapeNode::CCShapeNode()
    : m_color(ccc4f(0.0f, 0.0f, 0.0f, 1.0f)), m_lineWidth(1.0f), m_lineStipple(0xFFFF), m_lineStippleEnabled(false)
{
}

CCShapeNode::~CCShapeNode() {}

// A content size of 100 x 60 gives (50, 30), in the node's own coordinates.
CCPoint CCShapeNode::getDrawPosition()
{
    const CCSize& size = getContentSize();
    return ccp(size.width / 2, size.height / 2);
}

void CCShapeNode::draw()
{
    beforeDraw();
    drawProc();
    afterDraw();
}

void CCShapeNode::beforeDraw()
{
    // Line width is GL state that applies to whatever is drawn next, so draws still waiting have
    // to go out before it changes.
    ccGLFlushPendingDraws();
    glLineWidth(m_lineWidth);
    ccDrawColor4F(m_color.r, m_color.g, m_color.b, m_color.a);
}

void CCShapeNode::afterDraw()
{
    ccGLFlushPendingDraws();
    glLineWidth(1.0f);
    ccDrawColor4F(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---------------------------------------------------------------- circle

CCCircleShape::CCCircleShape(float radius)
    : m_radius(radius), m_angle(0.0f), m_segments(32), m_drawLineToCenter(false), m_scaleX(1.0f), m_scaleY(1.0f)
{
}

// The shape is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
CCCircleShape* CCCircleShape::create(float radius)
{
    CCCircleShape* shape = new CCCircleShape(radius);
    shape->autorelease();
    return shape;
}

void CCCircleShape::setScaleX(float scaleX)
{
    m_scaleX = scaleX;
}

float CCCircleShape::getScaleX()
{
    return m_scaleX;
}

void CCCircleShape::setScaleY(float scaleY)
{
    m_scaleY = scaleY;
}

float CCCircleShape::getScaleY()
{
    return m_scaleY;
}

void CCCircleShape::drawProc()
{
    ccDrawCircle(getDrawPosition(), m_radius, m_angle, m_segments, m_drawLineToCenter, m_scaleX, m_scaleY);
}

// ---------------------------------------------------------------- rectangle

CCRectShape::CCRectShape(const CCSize& size) : m_size(size), m_fill(false) {}

CCRectShape* CCRectShape::create(const CCSize& size)
{
    CCRectShape* shape = new CCRectShape(size);
    shape->autorelease();
    return shape;
}

void CCRectShape::drawProc()
{
    const CCPoint center = getDrawPosition();
    const float w = m_size.width / 2;
    const float h = m_size.height / 2;
    // The y axis points up, so the top is center.y + h. A 40 x 20 rectangle around (50, 30) runs
    // from (30, 40) to (70, 20).
    const CCPoint topLeft(center.x - w, center.y + h);
    const CCPoint bottomRight(center.x + w, center.y - h);
    if (m_fill) {
        ccDrawSolidRect(topLeft, bottomRight, m_color);
    } else {
        ccDrawColor4F(m_color.r, m_color.g, m_color.b, m_color.a);
        ccDrawRect(topLeft, bottomRight);
    }
}

// ---------------------------------------------------------------- point

CCPointShape* CCPointShape::create()
{
    CCPointShape* shape = new CCPointShape();
    shape->autorelease();
    return shape;
}

void CCPointShape::drawProc()
{
    ccDrawPoint(getDrawPosition());
}

// ---------------------------------------------------------------- polygon

CCPolygonShape::CCPolygonShape() : m_fill(false), m_close(false) {}

CCPolygonShape* CCPolygonShape::create(CCPointArray* vertices)
{
    CCPolygonShape* shape = new CCPolygonShape();
    shape->initWithVertices(vertices);
    shape->autorelease();
    return shape;
}

bool CCPolygonShape::initWithVertices(CCPointArray* vertices)
{
    if (!vertices) {
        return initWithVertices(NULL, 0);
    }
    // The fetched array belongs to this function and is freed when it returns, after the other
    // overload has copied the points. If no array comes back, the count passed on is 0.
    std::unique_ptr<CCPoint[]> points(vertices->fetchPoints());
    return initWithVertices(points.get(), points ? vertices->count() : 0);
}

bool CCPolygonShape::initWithVertices(const CCPoint* vertices, unsigned int numVertices)
{
    // A null pointer with a count would make an invalid range; with 0 it becomes an empty one and
    // the shape has no points.
    if (!vertices) {
        numVertices = 0;
    }
    m_vertices.assign(vertices, vertices + numVertices);
    // Gives both lists the same length. drawProc writes to the second at the indices of the first
    // without a check, so code that changes one must resize the other.
    m_drawVertices = m_vertices;
    return true;
}

void CCPolygonShape::drawProc()
{
    const CCPoint center = getDrawPosition();
    // Starts from the relative points each time; shifting the drawn list in place would move the
    // polygon further on every frame.
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        m_drawVertices[i] = ccpAdd(m_vertices[i], center);
    }
    // May be 0 for an empty polygon, in which case both primitives return without drawing.
    const unsigned int count = getVertexCount();
    if (m_fill) {
        ccDrawSolidPoly(m_drawVertices.data(), count, m_color);
    } else {
        ccDrawColor4F(m_color.r, m_color.g, m_color.b, m_color.a);
        ccDrawPoly(m_drawVertices.data(), count, m_close);
    }
}

NS_FN_END
