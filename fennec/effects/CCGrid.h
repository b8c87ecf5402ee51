// Off-screen grids: a node (with its children) is drawn into a window-sized texture, which is
// then drawn back as a mesh that the grid effects bend (one shared-vertex mesh) or break apart
// (independent tiles).
#ifndef FENNEC_EFFECTS_CCGRID_H
#define FENNEC_EFFECTS_CCGRID_H

#include "CCDirector.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCTexture2D;
class CCGrabber;
class CCGLProgram;
class CCNode;

class CCGridBase : public CCObject
{
public:
    CCGridBase();
    virtual ~CCGridBase();

    // Draws the mesh with the grid texture bound.
    virtual void blit();
    // Lets the next effect start from the mesh the last one left, while the reuse count lasts.
    virtual void reuse();
    // Builds the mesh, its texture coordinates and indices for the present grid size.
    virtual void calculateVertexPoints();

    // A grid over a new transparent texture the size of the window in pixels.
    bool initWithSize(const CCSize& gridSize);
    // Grid sizes are whole numbers of at least 1 whose mesh fits 16-bit indices; other sizes
    // are refused with a log line.
    bool initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    bool isActive() { return m_bActive; }
    // Switching off also sets the director's projection again: the grid changed it.
    void setActive(bool bActive);
    int getReuseGrid() { return m_nReuseGrid; }
    void setReuseGrid(int nReuseGrid) { m_nReuseGrid = nReuseGrid; }
    const CCSize& getGridSize() { return m_sGridSize; }
    const CCPoint& getStep() { return m_obStep; }
    bool isTextureFlipped() { return m_bIsTextureFlipped; }
    CCTexture2D* getTexture() { return m_pTexture; }

    // Around the owning node's drawing: before, the node draws into the grid texture with a
    // 2D projection; after, the projection comes back and the mesh is drawn with the texture.
    void beforeDraw();
    void afterDraw(CCNode* pTarget);
    void set2DProjection();

protected:
    // How many vertices the mesh of a grid of this size holds; the indices are 16 bits wide.
    virtual double vertexCountFor(const CCSize& gridSize) const = 0;
    bool acceptsGridSize(const CCSize& gridSize) const;
    // The check of the vertex and tile accessors: whole, not negative and inside the grid.
    void checkPosition(const CCPoint& pos, float maxX, float maxY) const;
    // Sets the position and texture-coordinate arrays and draws the indices as triangles.
    void drawMesh(const GLvoid* vertices, const GLvoid* texCoordinates, const GLushort* indices);

    bool m_bActive;
    int m_nReuseGrid;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture;
    CCPoint m_obStep;
    CCGrabber* m_pGrabber;
    bool m_bIsTextureFlipped;
    CCGLProgram* m_pShaderProgram;
    ccDirectorProjection m_directorProjection;
    // False until the concrete grid built its mesh; a grid without one cannot be used.
    bool m_bMeshBuilt;
};

// One continuous mesh of (W+1) x (H+1) vertices, stored column after column, each column
// bottom to top; two triangles per cell.
class CCGrid3D : public CCGridBase
{
public:
    CCGrid3D();
    virtual ~CCGrid3D();

    static CCGrid3D* create(const CCSize& gridSize);
    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    // Vertex (pos.x, pos.y) of the undistorted mesh.
    ccVertex3F originalVertex(const CCPoint& pos);
    // Vertex (pos.x, pos.y) of the mesh as drawn.
    ccVertex3F vertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

    virtual void blit() override;
    virtual void reuse() override;
    virtual void calculateVertexPoints() override;

    // The arrays as GL receives them (tests and tools read the mesh through these).
    const GLfloat* getTexCoordinates() const { return m_pTexCoordinates; }
    const ccVertex3F* getVertices() const { return m_pVertices; }
    const GLushort* getIndices() const { return m_pIndices; }

protected:
    virtual double vertexCountFor(const CCSize& gridSize) const override;
    unsigned int vertexIndex(const CCPoint& pos) const;
    void freeArrays();

    GLfloat* m_pTexCoordinates;
    ccVertex3F* m_pVertices;
    ccVertex3F* m_pOriginalVertices;
    GLushort* m_pIndices;
};

// W x H independent tiles of four corners each; tile (x, y) is quad x * H + y.
class CCTiledGrid3D : public CCGridBase
{
public:
    CCTiledGrid3D();
    virtual ~CCTiledGrid3D();

    static CCTiledGrid3D* create(const CCSize& gridSize);
    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    // Tile (pos.x, pos.y) of the undistorted mesh.
    ccQuad3 originalTile(const CCPoint& pos);
    // Tile (pos.x, pos.y) as drawn.
    ccQuad3 tile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    virtual void blit() override;
    virtual void reuse() override;
    virtual void calculateVertexPoints() override;

    const GLfloat* getTexCoordinates() const { return m_pTexCoordinates; }
    const ccQuad3* getVertices() const { return m_pVertices; }
    const GLushort* getIndices() const { return m_pIndices; }

protected:
    virtual double vertexCountFor(const CCSize& gridSize) const override;
    unsigned int tileIndex(const CCPoint& pos) const;
    void freeArrays();

    GLfloat* m_pTexCoordinates;
    ccQuad3* m_pVertices;
    ccQuad3* m_pOriginalVertices;
    GLushort* m_pIndices;
};

NS_FN_END

#endif
