// The grids: the window texture they draw into, the projection switch around the node's
// drawing, and the two mesh layouts with their accessors.
#include "effects/CCGrid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CCCamera.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "effects/CCGrabber.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccUtils.h"
#include "textures/CCTexture2D.h"

// A grid captures a node's drawing in a texture and then draws that texture on a mesh whose
// vertices can be moved to distort the picture. Initialisation checks the size, takes the texture,
// attaches it to a grabber and has the subclass build its mesh, all of which must succeed before
// the first frame. In each frame beforeDraw redirects drawing into the texture, the node draws,
// and afterDraw restores the target and blits the mesh. Both layouts keep a current mesh, which is
// drawn and edited, and an original one to compute from, which reuse() can replace with the
// current one.
NS_FN_BEGIN

namespace {

// GL_UNSIGNED_SHORT indices reach 65,536 vertices.
const double kMaxMeshVertices = 65536.0;

// Raw memory without constructors, so the mesh builders must write every element. The byte count
// cannot overflow for meshes within the vertex limit that acceptsGridSize enforces.
template <typename T>
T* allocateArray(size_t count)
{
    return static_cast<T*>(malloc(count * sizeof(T)));
}

// Takes the pointers by reference and clears the caller's members, so freeing twice, or before
// anything was allocated, does nothing.
template <class Vertex>
void freeMesh(GLfloat*& texCoordinates, Vertex*& vertices, Vertex*& originalVertices, GLushort*& indices)
{
    free(texCoordinates);
    free(vertices);
    free(originalVertices);
    free(indices);
    texCoordinates = NULL;
    vertices = NULL;
    originalVertices = NULL;
    indices = NULL;
}

// The four arrays of a mesh, replacing any earlier ones; all or none.
template <class Vertex>
bool allocateMesh(size_t vertexCount, size_t texCoordinateCount, size_t indexCount, GLfloat*& texCoordinates,
                  Vertex*& vertices, Vertex*& originalVertices, GLushort*& indices)
{
    freeMesh(texCoordinates, vertices, originalVertices, indices);
    vertices = allocateArray<Vertex>(vertexCount);
    originalVertices = allocateArray<Vertex>(vertexCount);
    texCoordinates = allocateArray<GLfloat>(texCoordinateCount);
    indices = allocateArray<GLushort>(indexCount);
    // One check after all four requests: whatever was obtained is freed again, and the caller is
    // left with four null pointers instead of half a mesh.
    if (!vertices || !originalVertices || !texCoordinates || !indices) {
        CCLog("fennec: CCGrid: not enough memory.");
        freeMesh(texCoordinates, vertices, originalVertices, indices);
        return false;
    }
    return true;
}

// The arguments choose which initWithSize overload runs. A new object starts with one reference,
// so the release on failure destroys it, while on success the autorelease pool takes that
// reference over.
template <class Grid, class... Args>
Grid* createGrid(Args... args)
{
    Grid* pRet = new Grid();
    if (pRet->initWithSize(args...)) {
        pRet->autorelease();
        return pRet;
    }
    pRet->release();
    return NULL;
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCGridBase

CCGridBase::CCGridBase()
: m_bActive(false)
, m_nReuseGrid(0)
, m_pTexture(NULL)
, m_pGrabber(NULL)
, m_bIsTextureFlipped(false)
, m_pShaderProgram(NULL)
, m_directorProjection(kCCDirectorProjection2D)
, m_bMeshBuilt(false)
{
}

CCGridBase::~CCGridBase()
{
    // The shader program is not released here because it was never retained; the grid only borrows
    // it from the cache.
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pGrabber);
}

// The base class has no mesh, so this, reuse and calculateVertexPoints stop with an assertion
// unless a subclass overrides them.
void CCGridBase::blit()
{
    CCAssert(0, "");
}

void CCGridBase::reuse()
{
    CCAssert(0, "");
}

void CCGridBase::calculateVertexPoints()
{
    CCAssert(0, "");
}

// Needs whole numbers of at least 1 and a mesh that 16-bit indices can address. For CCGrid3D 255 x
// 255 gives 256 x 256 = 65,536 vertices and passes, while 256 x 255 gives 65,792 and is refused.
// Infinity equals its own floor but fails on the vertex count. The count is virtual, so this must
// not be called from a constructor.
bool CCGridBase::acceptsGridSize(const CCSize& gridSize) const
{
    const float w = gridSize.width;
    const float h = gridSize.height;
    // Written so that NaN fails too.
    const bool whole = w >= 1 && h >= 1 && std::floor(w) == w && std::floor(h) == h;
    if (!whole || vertexCountFor(gridSize) > kMaxMeshVertices) {
        CCLog("fennec: CCGrid: invalid grid size %g x %g", w, h);
        return false;
    }
    return true;
}

bool CCGridBase::initWithSize(const CCSize& gridSize)
{
    if (!acceptsGridSize(gridSize)) {
        return false;
    }
    const CCSize winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
    // Each side is rounded up to a power of two, so a 960 x 640 window gets a 1024 x 1024 texture.
    // The window size is passed along as the content size, which marks the part in use.
    const unsigned int POTWide = ccNextPOT(static_cast<unsigned int>(winSize.width));
    const unsigned int POTHigh = ccNextPOT(static_cast<unsigned int>(winSize.height));

    // Four bytes for each RGBA pixel, zeroed so that the texture starts transparent. The first
    // factor is widened so that the product is not computed in 32 bits on 64-bit systems.
    void* data = calloc(size_t(POTWide) * POTHigh, 4);
    if (!data) {
        CCLog("fennec: CCGrid: not enough memory.");
        return false;
    }
    CCTexture2D* texture = new CCTexture2D();
    const bool made = texture->initWithData(data, kCCTexture2DPixelFormat_RGBA8888, POTWide, POTHigh, winSize);
    free(data);
    if (!made) {
        CCLog("fennec: CCGrid: error creating texture");
        texture->release();
        return false;
    }
    // The other overload takes its own reference, so the release below gives up only this
    // function's. If that overload refuses the grid before retaining, the release frees the
    // texture.
    const bool ret = initWithSize(gridSize, texture, false);
    texture->release();
    return ret;
}

bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    // Checked again because callers can reach this overload directly with a texture of their own.
    if (!acceptsGridSize(gridSize) || pTexture == NULL) {
        return false;
    }
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;

    // Retained before the old one is released: if the same texture is passed again, the other
    // order could destroy it in between.
    pTexture->retain();
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = pTexture;
    m_bIsTextureFlipped = bFlipped;

    const CCSize texSize = m_pTexture->getContentSize();
    // The size of one cell: a 480 x 320 texture under a 12 x 8 grid gives steps of 40 x 40.
    m_obStep.x = texSize.width / m_sGridSize.width;
    m_obStep.y = texSize.height / m_sGridSize.height;

    CC_SAFE_RELEASE(m_pGrabber);
    m_pGrabber = new CCGrabber();
    // Attaching once is enough; in each frame beforeRender only binds the framebuffer that already
    // holds this texture.
    m_pGrabber->grab(m_pTexture);

    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // Comes last because the builders read the texture, the flip flag, the grid size and the step
    // set above. They report through m_bMeshBuilt, since the method returns nothing.
    calculateVertexPoints();
    return m_bMeshBuilt;
}

void CCGridBase::setActive(bool bActive)
{
    m_bActive = bActive;
    if (!bActive) {
        CCDirector* pDirector = CCDirector::sharedDirector();
        // Setting the projection to the value it already has is deliberate: as in afterDraw, it
        // replaces the matrices that set2DProjection loaded behind the director's back.
        pDirector->setProjection(pDirector->getProjection());
    }
}

void CCGridBase::set2DProjection()
{
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    // The grid's texture may be larger than the window: the viewport keeps no guard band.
    ccGLViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), false);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    // One unit is one pixel, with the origin at the bottom left. The identity is loaded first
    // because the matrix is multiplied onto whatever is on the stack.
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    // The model-view stack stays selected, so the transforms of the node drawn next go there and
    // not into the projection.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();
}

// Must be paired with afterDraw, which puts back the projection remembered here and the
// framebuffer that the grabber saves.
void CCGridBase::beforeDraw()
{
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

void CCGridBase::afterDraw(CCNode* pTarget)
{
    // Restoring the framebuffer comes first: the mesh must land in the caller's target, not in the
    // texture it is about to sample.
    m_pGrabber->afterRender(m_pTexture);
    CCDirector::sharedDirector()->setProjection(m_directorProjection);

    // The node's transform left its camera out while the grid was active: the camera turns
    // the drawn mesh, around the node's anchor point.
    if (pTarget->getCamera()->isDirty()) {
        const CCPoint offset = pTarget->getAnchorPointInPoints();
        // Matrix calls multiply on the right, so a vertex meets them in reverse: it is moved so
        // that the anchor lies at the origin, turned by the camera, then moved back.
        kmGLTranslatef(offset.x, offset.y, 0);
        pTarget->getCamera()->locate();
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

// Both limits are inclusive. Vertex lookups pass the full grid size, because a row of n cells has
// n + 1 corners; tile lookups pass one less.
void CCGridBase::checkPosition(const CCPoint& pos, float maxX, float maxY) const
{
    CCAssert(pos.x >= 0 && pos.y >= 0 && std::floor(pos.x) == pos.x && std::floor(pos.y) == pos.y,
             "Numbers must be integers");
    CCAssert(pos.x <= maxX && pos.y <= maxY, "Position must be inside the grid");
}

// Serves both layouts, since each cell has six indices, two triangles, whether or not its corners
// are shared: a 12 x 8 grid draws 576. Positions are read as packed groups of three floats,
// texture coordinates as groups of two.
void CCGridBase::drawMesh(const GLvoid* vertices, const GLvoid* texCoordinates, const GLushort* indices)
{
    const GLsizei n = static_cast<GLsizei>(m_sGridSize.width * m_sGridSize.height);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoordinates);
    glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, indices);
    CHECK_GL_ERROR_DEBUG();
    g_uNumberOfDraws++;
}

// ---------------------------------------------------------------------------------------
// CCGrid3D

CCGrid3D::CCGrid3D()
: m_pTexCoordinates(NULL)
, m_pVertices(NULL)
, m_pOriginalVertices(NULL)
, m_pIndices(NULL)
{
}

CCGrid3D::~CCGrid3D()
{
    freeArrays();
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize)
{
    return createGrid<CCGrid3D>(gridSize);
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    return createGrid<CCGrid3D>(gridSize, pTexture, bFlipped);
}

double CCGrid3D::vertexCountFor(const CCSize& gridSize) const
{
    // One more vertex than cells in each direction, so a 2 x 3 grid has 3 x 4 = 12. Computed in
    // double so that a huge size shows up as too large instead of overflowing.
    return (double(gridSize.width) + 1) * (double(gridSize.height) + 1);
}

void CCGrid3D::freeArrays()
{
    freeMesh(m_pTexCoordinates, m_pVertices, m_pOriginalVertices, m_pIndices);
}

// Builds a mesh in which neighbouring cells share their corners, so moving one vertex stretches
// every cell that touches it. Vertices are numbered up each column, H + 1 to a column.
void CCGrid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageH = m_pTexture->getContentSizeInPixels().height;
    const unsigned int W = static_cast<unsigned int>(m_sGridSize.width);
    const unsigned int H = static_cast<unsigned int>(m_sGridSize.height);
    const size_t vertexCount = size_t(W + 1) * (H + 1);

    // Two texture floats for each vertex and six indices for each cell. Earlier arrays are freed
    // first, so pointers into the old mesh become invalid.
    m_bMeshBuilt = allocateMesh(vertexCount, vertexCount * 2, size_t(W) * H * 6, m_pTexCoordinates, m_pVertices,
                                m_pOriginalVertices, m_pIndices);
    if (!m_bMeshBuilt) {
        return;
    }

    for (unsigned int x = 0; x < W; ++x) {
        for (unsigned int y = 0; y < H; ++y) {
            const float x1 = x * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y;
            const float y2 = y1 + m_obStep.y;

            // Corners run counter-clockwise from the bottom left. With H = 3, cell (1, 2) gets a =
            // 6, b = 10, c = 11 and d = 7. The casts lose nothing, because the vertex limit keeps
            // the highest index at 65,535.
            const GLushort a = static_cast<GLushort>(x * (H + 1) + y);
            const GLushort b = static_cast<GLushort>((x + 1) * (H + 1) + y);
            const GLushort c = static_cast<GLushort>((x + 1) * (H + 1) + (y + 1));
            const GLushort d = static_cast<GLushort>(x * (H + 1) + (y + 1));

            // Cells are visited column by column, but their indices go in row order.
            GLushort* idx = &m_pIndices[(size_t(y) * W + x) * 6];
            // Two triangles that share the diagonal from b to d.
            const GLushort tempidx[6] = {a, b, d, b, c, d};
            memcpy(idx, tempidx, sizeof tempidx);

            const GLushort corners[4] = {a, b, c, d};
            const ccVertex3F positions[4] = {vertex3(x1, y1, 0), vertex3(x2, y1, 0), vertex3(x2, y2, 0),
                                             vertex3(x1, y2, 0)};
            for (int i = 0; i < 4; ++i) {
                const ccVertex3F& p = positions[i];
                // An inner vertex is written by all four cells around it, each time at the same
                // place up to rounding.
                m_pVertices[corners[i]] = p;
                // Divided by the full texture size, not by the part in use: 960 used pixels of
                // 1024 end at 0.9375. When flipped, the vertical coordinate counts down from the
                // top of the image, so 640 used rows of 1024 start at 0.625 and end at 0.
                m_pTexCoordinates[corners[i] * 2] = p.x / width;
                m_pTexCoordinates[corners[i] * 2 + 1] = (m_bIsTextureFlipped ? imageH - p.y : p.y) / height;
            }
        }
    }
    // The mesh starts undistorted, with original and current vertices alike.
    memcpy(m_pOriginalVertices, m_pVertices, vertexCount * sizeof(ccVertex3F));
}

unsigned int CCGrid3D::vertexIndex(const CCPoint& pos) const
{
    checkPosition(pos, m_sGridSize.width, m_sGridSize.height);
    // Must match the numbering in calculateVertexPoints: with a height of 3, position (1, 2) is 1
    // x 4 + 2 = 6.
    return static_cast<unsigned int>(pos.x * (m_sGridSize.height + 1) + pos.y);
}

ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos)
{
    return m_pOriginalVertices[vertexIndex(pos)];
}

ccVertex3F CCGrid3D::vertex(const CCPoint& pos)
{
    return m_pVertices[vertexIndex(pos)];
}

void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex)
{
    // Changes the current mesh alone, so an effect can keep computing from originalVertex without
    // adding up its own earlier moves.
    m_pVertices[vertexIndex(pos)] = vertex;
}

void CCGrid3D::blit()
{
    drawMesh(m_pVertices, m_pTexCoordinates, m_pIndices);
}

// Makes the present shape the new starting point, so that a following effect continues from it.
// Each call uses up one requested reuse; with none left the original stays as it is.
void CCGrid3D::reuse()
{
    if (m_nReuseGrid > 0) {
        const size_t vertexCount = size_t(vertexCountFor(m_sGridSize));
        memcpy(m_pOriginalVertices, m_pVertices, vertexCount * sizeof(ccVertex3F));
        --m_nReuseGrid;
    }
}

// ---------------------------------------------------------------------------------------
// CCTiledGrid3D

CCTiledGrid3D::CCTiledGrid3D()
: m_pTexCoordinates(NULL)
, m_pVertices(NULL)
, m_pOriginalVertices(NULL)
, m_pIndices(NULL)
{
}

CCTiledGrid3D::~CCTiledGrid3D()
{
    freeArrays();
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize)
{
    return createGrid<CCTiledGrid3D>(gridSize);
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    return createGrid<CCTiledGrid3D>(gridSize, pTexture, bFlipped);
}

double CCTiledGrid3D::vertexCountFor(const CCSize& gridSize) const
{
    // Four vertices for each tile with none shared, so 128 x 128 tiles reach exactly 65,536.
    return double(gridSize.width) * double(gridSize.height) * 4;
}

void CCTiledGrid3D::freeArrays()
{
    freeMesh(m_pTexCoordinates, m_pVertices, m_pOriginalVertices, m_pIndices);
}

// Builds separate quads, so a tile can move or turn without pulling its neighbours along. Each
// takes one ccQuad3, eight texture floats and six indices.
void CCTiledGrid3D::calculateVertexPoints()
{
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageH = m_pTexture->getContentSizeInPixels().height;
    const unsigned int W = static_cast<unsigned int>(m_sGridSize.width);
    const unsigned int H = static_cast<unsigned int>(m_sGridSize.height);
    const size_t numQuads = size_t(W) * H;

    m_bMeshBuilt = allocateMesh(numQuads, numQuads * 8, numQuads * 6, m_pTexCoordinates, m_pVertices,
                                m_pOriginalVertices, m_pIndices);
    if (!m_bMeshBuilt) {
        return;
    }

    size_t q = 0;
    for (unsigned int x = 0; x < W; ++x) {
        // q runs on through all columns, so it equals x * H + y, the number that tileIndex
        // computes.
        for (unsigned int y = 0; y < H; ++y, ++q) {
            const float x1 = x * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = y * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            m_pVertices[q].bl = vertex3(x1, y1, 0);
            m_pVertices[q].br = vertex3(x2, y1, 0);
            m_pVertices[q].tl = vertex3(x1, y2, 0);
            m_pVertices[q].tr = vertex3(x2, y2, 0);

            const float t1 = m_bIsTextureFlipped ? imageH - y1 : y1;
            const float t2 = m_bIsTextureFlipped ? imageH - y2 : y2;
            // The corners go bottom left, bottom right, top left, top right. This must be the
            // order in which ccQuad3 holds them, because GL pairs positions and texture
            // coordinates by index.
            const GLfloat texCoords[8] = {x1 / width, t1 / height, x2 / width, t1 / height,
                                          x1 / width, t2 / height, x2 / width, t2 / height};
            memcpy(&m_pTexCoordinates[q * 8], texCoords, sizeof texCoords);
        }
    }
    for (size_t i = 0; i < numQuads; ++i) {
        // Tile 2 starts at vertex 8 and gets 8, 9, 10 and 9, 10, 11: two triangles that meet along
        // the edge from bottom right to top left.
        const GLushort first = static_cast<GLushort>(i * 4);
        const GLushort quadIndices[6] = {first, GLushort(first + 1), GLushort(first + 2),
                                         GLushort(first + 1), GLushort(first + 2), GLushort(first + 3)};
        memcpy(&m_pIndices[i * 6], quadIndices, sizeof quadIndices);
    }
    memcpy(m_pOriginalVertices, m_pVertices, numQuads * sizeof(ccQuad3));
}

unsigned int CCTiledGrid3D::tileIndex(const CCPoint& pos) const
{
    checkPosition(pos, m_sGridSize.width - 1, m_sGridSize.height - 1);
    // Here a column holds height tiles, not height + 1 as in CCGrid3D: with a height of 3,
    // position (1, 2) is tile 5.
    return static_cast<unsigned int>(m_sGridSize.height * pos.x + pos.y);
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos)
{
    return m_pOriginalVertices[tileIndex(pos)];
}

ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos)
{
    return m_pVertices[tileIndex(pos)];
}

void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords)
{
    // Replaces all four corners at once; the original tile stays available through originalTile.
    m_pVertices[tileIndex(pos)] = coords;
}

void CCTiledGrid3D::blit()
{
    // The array of quads is read as a plain run of three-float positions, four to a tile.
    drawMesh(m_pVertices, m_pTexCoordinates, m_pIndices);
}

void CCTiledGrid3D::reuse()
{
    if (m_nReuseGrid > 0) {
        const size_t numQuads = size_t(m_sGridSize.width * m_sGridSize.height);
        // Counts whole quads, not vertices, since each element holds the four corners of a tile.
        memcpy(m_pOriginalVertices, m_pVertices, numQuads * sizeof(ccQuad3));
        --m_nReuseGrid;
    }
}

NS_FN_END
