// Nodes that draw one vector figure with the drawing primitives every frame: a circle
// (ellipse, pie outline), a rectangle, a point or a polygon, centred on the middle of the
// node's content size (the node's origin when the content size is zero).
#ifndef FENNEC_DRAW_NODES_CCSHAPENODE_H
#define FENNEC_DRAW_NODES_CCSHAPENODE_H

#include <vector>

#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCPointArray;

class CCShapeNode : public CCNode
{
public:
    CCShapeNode();
    virtual ~CCShapeNode();

    // Sets the line width and the primitives' colour, draws, then puts back width 1 and
    // opaque white for whoever draws next.
    virtual void draw();

    const ccColor4F& getLineColor() const { return m_color; }
    void setLineColor(const ccColor4F& color) { m_color = color; }
    float getLineWidth() const { return m_lineWidth; }
    void setLineWidth(float width) { m_lineWidth = width; }
    // The stipple is kept for scripts; drawing does not use it.
    GLushort getLineStipple() const { return m_lineStipple; }
    void setLineStipple(GLushort pattern) { m_lineStipple = pattern; }
    bool isLineStippleEnabled() const { return m_lineStippleEnabled; }
    void setLineStippleEnabled(bool enabled) { m_lineStippleEnabled = enabled; }

    // The middle of the content size: where the figure is centred.
    CCPoint getDrawPosition();

protected:
    virtual void beforeDraw();
    virtual void drawProc() = 0;
    virtual void afterDraw();

    ccColor4F m_color;
    float m_lineWidth;
    GLushort m_lineStipple;
    bool m_lineStippleEnabled;
};

class CCCircleShape : public CCShapeNode
{
public:
    static CCCircleShape* create(float radius);

    float getRadius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }
    // Radians.
    float getAngle() const { return m_angle; }
    void setAngle(float angle) { m_angle = angle; }
    unsigned int getSegments() const { return m_segments; }
    void setSegments(unsigned int segments) { m_segments = segments; }
    bool isDrawLineToCenter() const { return m_drawLineToCenter; }
    void setDrawLineToCenter(bool drawLineToCenter) { m_drawLineToCenter = drawLineToCenter; }

    // The circle's own scales stretch the figure into an ellipse; the node's transform
    // scale stays as it is (setScale still sets that one).
    virtual void setScaleX(float scaleX);
    virtual float getScaleX();
    virtual void setScaleY(float scaleY);
    virtual float getScaleY();

protected:
    explicit CCCircleShape(float radius);
    virtual void drawProc();

    float m_radius;
    float m_angle;
    unsigned int m_segments;
    bool m_drawLineToCenter;
    float m_scaleX;
    float m_scaleY;
};

class CCRectShape : public CCShapeNode
{
public:
    static CCRectShape* create(const CCSize& size);

    const CCSize& getSize() const { return m_size; }
    void setSize(const CCSize& size) { m_size = size; }
    bool isFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }

protected:
    explicit CCRectShape(const CCSize& size);
    virtual void drawProc();

    CCSize m_size;
    bool m_fill;
};

class CCPointShape : public CCShapeNode
{
public:
    static CCPointShape* create();

protected:
    virtual void drawProc();
};

class CCPolygonShape : public CCShapeNode
{
public:
    // Copies the points: later changes of the array do not reach the shape.
    static CCPolygonShape* create(CCPointArray* vertices);

    bool initWithVertices(CCPointArray* vertices);
    bool initWithVertices(const CCPoint* vertices, unsigned int numVertices);

    bool isFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }
    bool isClose() const { return m_close; }
    void setClose(bool close) { m_close = close; }

    unsigned int getVertexCount() const { return static_cast<unsigned int>(m_vertices.size()); }

protected:
    CCPolygonShape();
    virtual void drawProc();

    // Relative to the draw position.
    std::vector<CCPoint> m_vertices;
    // The same moved to the draw position, rewritten every frame.
    std::vector<CCPoint> m_drawVertices;
    bool m_fill;
    bool m_close;
};

NS_FN_END

#endif
