// A node that collects filled dots, thick segments and polygons as coloured triangles in one
// vertex buffer and draws them all with a single draw call each frame until cleared. The
// fragment program cuts every triangle at distance 1 of its texture coordinates, which
// rounds dots and segment ends without multisampling.
#ifndef FENNEC_DRAW_NODES_CCDRAWNODE_H
#define FENNEC_DRAW_NODES_CCDRAWNODE_H

#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_FN_BEGIN

class CCDrawNode : public CCNode
{
public:
    CCDrawNode();
    virtual ~CCDrawNode();

    static CCDrawNode* create();
    virtual bool init();
    virtual void draw();

    void drawDot(const CCPoint& pos, float radius, const ccColor4F& color);
    // A segment of width 2 x radius with round ends.
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    // Filled as a fan from the first point; a border of width 2 x borderWidth straddles the
    // outline when the border is visible. Fewer than two points draw nothing.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                     const ccColor4F& borderColor);
    // The shapes go at the next frame; memory and GL objects stay.
    void clear();

    ccBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc) { m_sBlendFunc = blendFunc; }

    unsigned int getVertexCapacity() const { return m_uBufferCapacity; }
    unsigned int getVertexCount() const { return m_nBufferCount; }
    const ccV2F_C4B_T2F* getVertices() const { return m_pBuffer; }

    // Uploads the vertices when they changed and draws them; the caller set up the program.
    void render();

protected:
    // False when the memory for count more vertices cannot be had.
    bool ensureCapacity(unsigned int count);
    void bindVertexLayout();

    GLuint m_uVao;
    GLuint m_uVbo;
    unsigned int m_uBufferCapacity;
    unsigned int m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
    bool m_bDirty;
};

NS_FN_END

#endif
