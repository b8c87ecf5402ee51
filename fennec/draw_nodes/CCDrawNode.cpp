// The draw node: triangles appended to a growing memory array, uploaded whole after a
// change and drawn with one call.
#include "draw_nodes/CCDrawNode.h"

#include <cstdlib>
#include <memory>

#include "CCDirector.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"

// Collects dots, segments and polygons as plain triangles in one CPU array and draws them
// together. Each shape method reserves room with ensureCapacity, writes vertices through a cursor,
// then advances m_nBufferCount and sets m_bDirty. At draw time, render uploads the array if it is
// dirty and issues one glDrawArrays call, so shapes persist from frame to frame until clear.
// Texture coordinates hold no image position: they tell the shader how far a vertex lies from the
// centre or edge of its shape.
NS_FN_BEGIN

namespace {

ccV2F_C4B_T2F vertex(const CCPoint& position, const ccColor4B& color, const CCPoint& texCoord)
{
    ccV2F_C4B_T2F v;
    v.vertices.x = position.x;
    v.vertices.y = position.y;
    v.colors = color;
    v.texCoords.u = texCoord.x;
    v.texCoords.v = texCoord.y;
    return v;
}

// Appends one triangle at the end of the buffer.
void addTriangle(ccV2F_C4B_T2F*& cursor, const ccV2F_C4B_T2F& a, const ccV2F_C4B_T2F& b, const ccV2F_C4B_T2F& c)
{
    cursor[0] = a;
    cursor[1] = b;
    cursor[2] = c;
    cursor += 3;
}

} // namespace

CCDrawNode::CCDrawNode()
    : m_uVao(0), m_uVbo(0), m_uBufferCapacity(0), m_nBufferCount(0), m_pBuffer(NULL), m_bDirty(false)
{
    // The source colour is added unscaled and the background is scaled by 1 - alpha, which is the
    // blending for premultiplied colours.
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCDrawNode::~CCDrawNode()
{
    // The array comes from realloc, so it goes back through free. The GL names are still 0 if init
    // stopped early, and the checks below then skip them.
    free(m_pBuffer);
    m_pBuffer = NULL;
    if (m_uVbo != 0) {
        glDeleteBuffers(1, &m_uVbo);
    }
    if (m_uVao != 0) {
        glDeleteVertexArrays(1, &m_uVao);
    }
    ccGLBindVAO(0);
}

CCDrawNode* CCDrawNode::create()
{
    CCDrawNode* node = new CCDrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    CC_SAFE_DELETE(node);
    return NULL;
}

// Makes room for count more vertices beyond those in use, growing by the current capacity or by
// count, whichever is larger. With 512 allocated and 510 used, a request for 6 grows to 1024; a
// request for 600 grows to 1112. A false result leaves the array and its capacity as they were.
// Growth may move the array, so take pointers into it after this call.
bool CCDrawNode::ensureCapacity(unsigned int count)
{
    if (count <= m_uBufferCapacity - m_nBufferCount) {
        return true;
    }
    const unsigned int growth = count > m_uBufferCapacity ? count : m_uBufferCapacity;
    // Keeps the new size in bytes within 32 bits. Without this check the capacity sum could wrap
    // to a small number and later writes would run past the array.
    if (growth > 0xFFFFFFFFu / sizeof(ccV2F_C4B_T2F) - m_uBufferCapacity) {
        return false;
    }
    const unsigned int capacity = m_uBufferCapacity + growth;
    // The result goes into a separate pointer because a failed realloc leaves the old block
    // allocated, and m_pBuffer must still point to it.
    void* grown = realloc(m_pBuffer, size_t(capacity) * sizeof(ccV2F_C4B_T2F));
    if (!grown) {
        return false;
    }
    m_pBuffer = static_cast<ccV2F_C4B_T2F*>(grown);
    m_uBufferCapacity = capacity;
    return true;
}

void CCDrawNode::bindVertexLayout()
{
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    // glVertexAttribPointer ties each attribute to the buffer bound at that moment, so this bind
    // must come first. The buffer stays bound on return, and the callers unbind it.
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, vertices)));
    // GL_TRUE maps the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV2F_C4B_T2F, texCoords)));
}

bool CCDrawNode::init()
{
    m_sBlendFunc.src = GL_ONE;
    m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor));
    // Reserved before any GL object is made, so a failure here leaves none to delete when create
    // drops the node.
    if (!ensureCapacity(512)) {
        return false;
    }

    glGenVertexArrays(1, &m_uVao);
    ccGLBindVAO(m_uVao);
    glGenBuffers(1, &m_uVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer, GL_STREAM_DRAW);
    // With a vertex array object the layout is recorded once; without one it is set per draw.
    if (m_uVao != 0) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        bindVertexLayout();
    }
    // The array buffer binding is not part of the vertex array object, so unbinding it here does
    // not disturb the layout just recorded.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccGLBindVAO(0);
    CHECK_GL_ERROR_DEBUG();
    m_bDirty = true;
    return true;
}

void CCDrawNode::render()
{
    if (m_bDirty) {
        ccGLBindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        // Uploads the full capacity, not just the vertices in use, so the GL buffer grows along
        // with the memory array. The buffer name stays the same, which keeps a recorded vertex
        // layout valid.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                     GL_STREAM_DRAW);
        m_bDirty = false;
    }
    if (m_uVao != 0) {
        ccGLBindVAO(m_uVao);
    } else {
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        bindVertexLayout();
    }
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_nBufferCount));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    g_uNumberOfDraws++;
    CHECK_GL_ERROR_DRAW();
}

void CCDrawNode::draw()
{
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

// Draws a square of side 2 x radius as two triangles sharing the diagonal from lb to rt. Texture
// coordinates run from -1 to 1 across it, so their length is 1 at exactly one radius from pos and
// about 1.41 in the corners. If room cannot be reserved, the dot is left out.
void CCDrawNode::drawDot(const CCPoint& pos, float radius, const ccColor4F& color)
{
    if (!ensureCapacity(6)) {
        return;
    }
    const ccColor4B c = ccc4BFromccc4F(color);
    const ccV2F_C4B_T2F lb = vertex(ccp(pos.x - radius, pos.y - radius), c, ccp(-1, -1));
    const ccV2F_C4B_T2F lt = vertex(ccp(pos.x - radius, pos.y + radius), c, ccp(-1, 1));
    const ccV2F_C4B_T2F rt = vertex(ccp(pos.x + radius, pos.y + radius), c, ccp(1, 1));
    const ccV2F_C4B_T2F rb = vertex(ccp(pos.x + radius, pos.y - radius), c, ccp(1, -1));
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    addTriangle(cursor, lb, lt, rt);
    addTriangle(cursor, lb, rt, rb);
    m_nBufferCount += 6;
    m_bDirty = true;
}

// Builds a body and two end caps, 6 triangles or 18 vertices in all. The caps reach one radius
// past both end points, so the covered length is the segment plus 2 x radius.
void CCDrawNode::drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color)
{
    if (!ensureCapacity(18)) {
        return;
    }
    const ccColor4B c = ccc4BFromccc4F(color);
    const CCPoint a = from;
    const CCPoint b = to;

    // n is the unit normal of the segment and t points from b back towards a. For (0,0) to (10,0)
    // with radius 2, n is (0,1) and t is (-1,0). The cap corners v0 and v1 are then (12,-2) and
    // (12,2), the body corners v2 to v5 lie at x 10 and 0, and v6 and v7 are (-2,-2) and (-2,2).
    const CCPoint n = ccpNormalize(ccpPerp(ccpSub(b, a)));
    const CCPoint t = ccpPerp(n);
    const CCPoint nw = ccpMult(n, radius);
    const CCPoint tw = ccpMult(t, radius);
    const CCPoint v0 = ccpSub(b, ccpAdd(nw, tw));
    const CCPoint v1 = ccpAdd(b, ccpSub(nw, tw));
    const CCPoint v2 = ccpSub(b, nw);
    const CCPoint v3 = ccpAdd(b, nw);
    const CCPoint v4 = ccpSub(a, nw);
    const CCPoint v5 = ccpAdd(a, nw);
    const CCPoint v6 = ccpSub(a, ccpSub(nw, tw));
    const CCPoint v7 = ccpAdd(a, ccpAdd(nw, tw));

    // The texture coordinate of each vertex is its offset from the nearer end point divided by
    // radius. In the body the part along the segment is zero, so only the distance from the axis
    // counts there.
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;
    // The end cap at b.
    addTriangle(cursor, vertex(v0, c, ccpNeg(ccpAdd(n, t))), vertex(v1, c, ccpSub(n, t)), vertex(v2, c, ccpNeg(n)));
    addTriangle(cursor, vertex(v3, c, n), vertex(v1, c, ccpSub(n, t)), vertex(v2, c, ccpNeg(n)));
    // The body, 2 x radius wide.
    addTriangle(cursor, vertex(v3, c, n), vertex(v4, c, ccpNeg(n)), vertex(v2, c, ccpNeg(n)));
    addTriangle(cursor, vertex(v3, c, n), vertex(v4, c, ccpNeg(n)), vertex(v5, c, n));
    // The end cap at a.
    addTriangle(cursor, vertex(v6, c, ccpSub(t, n)), vertex(v4, c, ccpNeg(n)), vertex(v5, c, n));
    addTriangle(cursor, vertex(v6, c, ccpSub(t, n)), vertex(v7, c, ccpAdd(n, t)), vertex(v5, c, n));

    m_nBufferCount += 18;
    m_bDirty = true;
}

// Fills the polygon with a fan of count - 2 triangles and lays a strip of 2 triangles along each
// edge, giving 3 x count - 2 triangles. Four points take 10 triangles, or 30 vertices. The fan
// starts at verts[0], so it covers convex outlines correctly, while a concave one can be filled
// outside its edges.
void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                             const ccColor4F& borderColor)
{
    // Below two points the fan and the edge strips have nothing to span.
    if (!verts || count < 2) {
        return;
    }
    // The first test must come before the multiplication: it keeps 9 x count within 32 bits, so
    // the requested vertex count cannot wrap.
    if (count > 0xFFFFFFFFu / 9 || !ensureCapacity(3 * (3 * count - 2))) {
        return;
    }

    struct ExtrudeVerts
    {
        // The miter at this vertex for a width of 1; it is scaled by the wanted width below.
        CCPoint offset;
        // Unit normal of the edge that runs from this vertex to the next one.
        CCPoint n;
    };
    std::unique_ptr<ExtrudeVerts[]> extrude(new (std::nothrow) ExtrudeVerts[count]());
    if (!extrude) {
        return;
    }
    for (unsigned int i = 0; i < count; i++) {
        // Adding count brings the unsigned index back into range: for i = 0 and count 4, i - 1
        // wraps around and the sum comes to 3, the last vertex.
        const CCPoint v0 = verts[(i - 1 + count) % count];
        const CCPoint v1 = verts[i];
        const CCPoint v2 = verts[(i + 1) % count];
        const CCPoint n1 = ccpNormalize(ccpPerp(ccpSub(v1, v0)));
        const CCPoint n2 = ccpNormalize(ccpPerp(ccpSub(v2, v1)));
        // The miter: the offset that moves both adjacent edges out by one unit.
        const CCPoint offset = ccpMult(ccpAdd(n1, n2), 1.0f / (ccpDot(n1, n2) + 1.0f));
        // For normals (-1,0) and (0,1) the dot product is 0 and the offset is (-1,1), which moves
        // one unit along both normals. On a straight run the normals are equal, and halving their
        // sum gives the normal itself.
        extrude[i].offset = offset;
        extrude[i].n = n2;
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const ccColor4B fill = ccc4BFromccc4F(fillColor);
    const ccColor4B border = ccc4BFromccc4F(borderColor);
    const CCPoint noTex = CCPointZero;
    ccV2F_C4B_T2F* cursor = m_pBuffer + m_nBufferCount;

    // Without an outline the fill is pulled in by half a unit, and the edge strips cover the gap.
    // With an outline it reaches the true edge and the border is drawn over it.
    const float inset = outline ? 0.0f : 0.5f;
    // Written as i + 2 < count because count - 2 in unsigned arithmetic would wrap for small
    // counts.
    for (unsigned int i = 0; i + 2 < count; i++) {
        const CCPoint v0 = ccpSub(verts[0], ccpMult(extrude[0].offset, inset));
        const CCPoint v1 = ccpSub(verts[i + 1], ccpMult(extrude[i + 1].offset, inset));
        const CCPoint v2 = ccpSub(verts[i + 2], ccpMult(extrude[i + 2].offset, inset));
        addTriangle(cursor, vertex(v0, fill, noTex), vertex(v1, fill, noTex), vertex(v2, fill, noTex));
    }

    // The strip extends by width to both sides of the edge, so a border is 2 x borderWidth wide in
    // total. For a plain fill, 0.5 equals the inset above, so the inner side of the strip meets
    // the fan.
    const float width = outline ? borderWidth : 0.5f;
    const ccColor4B edgeColor = outline ? border : fill;
    for (unsigned int i = 0; i < count; i++) {
        const unsigned int j = (i + 1) % count;
        const CCPoint v0 = verts[i];
        const CCPoint v1 = verts[j];
        const CCPoint n0 = extrude[i].n;
        const CCPoint offset0 = extrude[i].offset;
        const CCPoint offset1 = extrude[j].offset;
        const CCPoint inner0 = ccpSub(v0, ccpMult(offset0, width));
        const CCPoint inner1 = ccpSub(v1, ccpMult(offset1, width));
        const CCPoint outer0 = ccpAdd(v0, ccpMult(offset0, width));
        const CCPoint outer1 = ccpAdd(v1, ccpMult(offset1, width));
        // A border is cut sharply on both sides; the rim of a plain fill fades outward only.
        const CCPoint innerTex = outline ? ccpNeg(n0) : noTex;
        // The two triangles share the diagonal from inner0 to outer1. Adjacent strips use the same
        // offset at their common vertex, so they join without a gap.
        addTriangle(cursor, vertex(inner0, edgeColor, innerTex), vertex(inner1, edgeColor, innerTex),
                    vertex(outer1, edgeColor, n0));
        addTriangle(cursor, vertex(inner0, edgeColor, innerTex), vertex(outer0, edgeColor, n0),
                    vertex(outer1, edgeColor, n0));
    }

    // This must equal the amount reserved at the top and the number of vertices written by the two
    // loops; a change to either loop has to change all three.
    m_nBufferCount += 3 * (3 * count - 2);
    m_bDirty = true;
}

// Drops the shapes but keeps the memory and its capacity, so refilling the node with as many
// vertices needs no new allocation.
void CCDrawNode::clear()
{
    m_nBufferCount = 0;
    m_bDirty = true;
}

NS_FN_END
