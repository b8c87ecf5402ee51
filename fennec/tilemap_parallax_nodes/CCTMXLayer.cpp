// The tile layer: cells and their quads in cell order, tile sprites made on request, cells
// changed at run time, and a draw limited to the cells that can be on screen.
#include "tilemap_parallax_nodes/CCTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CCDirector.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

NS_FN_BEGIN

namespace {

// The atlas index array holds cell indexes as plain integers in pointer-sized slots.
inline unsigned int cellAtSlot(const ccCArray* array, unsigned int slot)
{
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(array->arr[slot]));
}

// Cell 0 becomes a null pointer here, which is an ordinary entry of the array: slots are never
// dereferenced, only turned back by cellAtSlot.
inline void* slotOf(unsigned int cell)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(cell));
}

// Map files count pixels; nodes count points.
inline float contentScale()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

inline CCPoint pixelsToPoints(const CCPoint& pixels)
{
    return ccp(pixels.x / contentScale(), pixels.y / contentScale());
}

inline CCSize pixelsToPoints(const CCSize& pixels)
{
    return CCSizeMake(pixels.width / contentScale(), pixels.height / contentScale());
}

inline CCRect pixelsToPoints(const CCRect& pixels)
{
    const float scale = contentScale();
    return CCRectMake(pixels.origin.x / scale, pixels.origin.y / scale, pixels.size.width / scale,
                      pixels.size.height / scale);
}

}  // namespace

// The result is autoreleased, so a caller that wants to keep the layer must retain it. It has no
// quads yet; setupTiles makes them from the cells.
CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    // Held by the pool from the start: a misuse check raised as a script error while the
    // layer is built unwinds through here and must not leak it.
    CCTMXLayer* layer = new CCTMXLayer();
    layer->autorelease();
    return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo) ? layer : nullptr;
}

CCTMXLayer::CCTMXLayer()
    : m_tLayerSize(CCSizeZero),
      m_tMapTileSize(CCSizeZero),
      m_pTiles(nullptr),
      m_pTileSet(nullptr),
      m_uLayerOrientation(CCTMXOrientationOrtho),
      m_pProperties(nullptr),
      m_cOpacity(255),
      m_uMinGID(0),
      m_uMaxGID(0),
      m_nVertexZvalue(0),
      m_bUseAutomaticVertexZ(false),
      m_pReusedTile(nullptr),
      m_pAtlasIndexArray(nullptr),
      m_fContentScaleFactor(1.0f),
      m_uWidth(0),
      m_uHeight(0)
{
}

CCTMXLayer::~CCTMXLayer()
{
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(m_pReusedTile);
    CC_SAFE_RELEASE(m_pProperties);
    releaseMap();
}

// Loads the cells and the geometry but makes no quads, so setupTiles has to follow. When the batch
// node cannot be set up it returns false before the layer's own fields change, though the tile
// sprites of an earlier use are gone by then.
bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCAssert(layerInfo != nullptr && mapInfo != nullptr, "TMXLayer: layer info and map info must not be NULL");
    const unsigned int cells = ccTMXLayerCellCount(layerInfo->m_tLayerSize);
    CCAssert(cells != 0, "TMX: a layer's width and height must be positive and its cells no more than 4194304");
    // The size a script may have changed since the tiles were decoded must still describe them.
    CCAssert(layerInfo->m_pTiles == nullptr || layerInfo->getTileCount() == cells,
             "TMXLayer: the layer size does not match its tile data");

    const float totalNumberOfTiles = layerInfo->m_tLayerSize.width * layerInfo->m_tLayerSize.height;
    // The starting size of the atlas assumes that about a third of the cells hold a tile: 100
    // cells give room for 36 quads.
    const unsigned int capacity = static_cast<unsigned int>(totalNumberOfTiles * 0.35f + 1);

    CCTexture2D* texture = nullptr;
    if (tilesetInfo != nullptr) {
        texture = CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
    }
    // A layer initialised again (scripts can) starts without the tile sprites of its old atlas.
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        // The batch node's version is enough here, without clearing cells one by one, since the
        // cell table and the atlas index array are both replaced below.
        CCSpriteBatchNode::removeAllChildrenWithCleanup(true);
    }
    if (!initWithTexture(texture, capacity)) {
        return false;
    }

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = layerInfo->m_tLayerSize;
    m_uWidth = static_cast<unsigned int>(m_tLayerSize.width);
    m_uHeight = static_cast<unsigned int>(m_tLayerSize.height);
    delete[] m_pTiles;
    // The layer owns the array from here on and frees it with delete[], here when it is
    // initialised again or in releaseMap.
    m_pTiles = layerInfo->takeTiles();
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(CCDictionary::createWithDictionary(layerInfo->getProperties()));
    m_fContentScaleFactor = CCDirector::sharedDirector()->getContentScaleFactor();

    setTileSet(tilesetInfo);
    // Tile size and orientation have to be stored before the offset and the content size are
    // worked out, as both calculations read these fields.
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    const CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(pixelsToPoints(offset));

    if (m_pAtlasIndexArray != nullptr) {
        ccCArrayFree(m_pAtlasIndexArray);
    }
    // One entry per cell is the most the array can need, because a cell has at most one quad.
    m_pAtlasIndexArray = ccCArrayNew(cells);

    setContentSize(pixelsToPoints(
        CCSizeMake(m_tLayerSize.width * m_tMapTileSize.width, m_tLayerSize.height * m_tMapTileSize.height)));

    // Clears the depth settings of an earlier use; parseInternalProperties sets them again from
    // the layer's properties.
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

// Frees the cell table and the atlas index array while the quads stay in the atlas. Afterwards the
// layer still draws, but whole, since findVisibleRuns has nothing to search, and calls that read
// or change a cell fail the check in checkedCell. The pointers are cleared, so the destructor can
// call this again.
void CCTMXLayer::releaseMap()
{
    delete[] m_pTiles;
    m_pTiles = nullptr;
    if (m_pAtlasIndexArray != nullptr) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileSet)
{
    ccTMXAssignRetained(m_pTileSet, tileSet);
}

void CCTMXLayer::setProperties(CCDictionary* properties)
{
    ccTMXAssignRetained(m_pProperties, properties);
}

CCString* CCTMXLayer::propertyNamed(const char* propertyName)
{
    return ccTMXPropertyNamed(m_pProperties, propertyName);
}

// ---------------------------------------------------------------- setup

void CCTMXLayer::setupTiles()
{
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    if (m_pTileSet != nullptr) {
        m_pTileSet->m_tImageSize = texture->getContentSizeInPixels();
    }
    // Nearest-pixel sampling keeps the colours of neighbouring tiles in the tileset image from
    // blending in along tile edges.
    texture->setAliasTexParameters();

    // Has to run before the first tile is appended, because each quad takes its vertex z from the
    // settings read here.
    parseInternalProperties();

    if (m_pTiles == nullptr || m_pAtlasIndexArray == nullptr) {
        return;
    }
    // Rows outside and columns inside visit the cells in rising index order. appendTileForGID puts
    // each entry at the end, so this order alone makes the atlas index array sorted, and the
    // bisections rely on that. Empty cells get neither a quad nor an entry.
    for (unsigned int y = 0; y < m_uHeight; ++y) {
        for (unsigned int x = 0; x < m_uWidth; ++x) {
            const unsigned int gid = m_pTiles[x + y * m_uWidth];
            if (gid == 0) {
                continue;
            }
            appendTileForGID(gid, ccp(float(x), float(y)));
            m_uMinGID = gid < m_uMinGID ? gid : m_uMinGID;
            m_uMaxGID = gid > m_uMaxGID ? gid : m_uMaxGID;
        }
    }
    const unsigned int firstGid = m_pTileSet != nullptr ? m_pTileSet->m_uFirstGid : 0;
    CCAssert(m_uMaxGID >= firstGid && m_uMinGID >= firstGid, "TMX: Only 1 tileset per layer is supported");
}

// The property cc_vertexz either holds the word automatic, which gives each tile a depth from its
// cell, or a whole number used for the entire layer. Without the property the depth stays 0.
void CCTMXLayer::parseInternalProperties()
{
    CCString* vertexZ = propertyNamed("cc_vertexz");
    if (vertexZ == nullptr) {
        return;
    }
    if (vertexZ->m_sString == "automatic") {
        m_bUseAutomaticVertexZ = true;
        CCString* alphaFunc = propertyNamed("cc_alpha_func");
        const float alphaFuncValue = alphaFunc != nullptr ? alphaFunc->floatValue() : 0.0f;
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        // With depths of their own, tiles hide one another through the depth buffer. The alpha
        // test discards pixels, so see-through parts of a tile write no depth and do not cut holes
        // into tiles behind them.
        setShaderProgram(program);
        if (program != nullptr) {
            const GLint alphaValueLocation = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
            // A uniform is set on the program in use, so the program must be made current first.
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, alphaFuncValue);
        }
    } else {
        m_nVertexZvalue = vertexZ->intValue();
    }
}

// ---------------------------------------------------------------- drawing

void CCTMXLayer::draw()
{
    if (!prepareToDraw()) {
        return;
    }
    // False means that the visible part could not be worked out, not that nothing is visible, so
    // every quad is drawn.
    if (!findVisibleRuns()) {
        m_pobTextureAtlas->drawQuads();
        return;
    }
    // A single run from 0 to the total is the whole atlas and takes the plain draw call. With no
    // runs at all the layer is off screen and nothing is drawn.
    if (m_runBounds.size() == 2 && m_runBounds[0] == 0 && m_runBounds[1] == m_pobTextureAtlas->getTotalQuads()) {
        m_pobTextureAtlas->drawQuads();
    } else if (!m_runBounds.empty()) {
        m_pobTextureAtlas->drawQuadRuns(m_runBounds.data(), static_cast<unsigned int>(m_runBounds.size() / 2));
    }
}

// Finds the box, in the layer's own points, around the part of its plane that the screen shows. It
// works backwards: the four screen corners are taken through the inverse of the current projection
// and modelview. False means that no such box can be given and that the caller must not leave
// anything out.
bool CCTMXLayer::visibleRect(CCRect* rect)
{
    kmMat4 projection;
    kmMat4 modelview;
    kmMat4 mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    // The matrix is stored by columns, so elements 8, 9 and 11 are what z adds to the clip x, y
    // and w.
    const float* m = mvp.mat;
    // The layer's plane z = vertex z reaches the screen through a plane-to-plane map, affine
    // under an orthographic projection and projective under a perspective. When each tile has
    // a depth of its own and depth moves a point on the screen, no one map holds: the whole
    // layer is drawn.
    const float tolerance = 1e-6f;
    const bool depthMovesTiles =
        std::fabs(m[8]) > tolerance || std::fabs(m[9]) > tolerance || std::fabs(m[11]) > tolerance;
    if (depthMovesTiles && m_bUseAutomaticVertexZ) {
        return false;
    }
    const double z = m_bUseAutomaticVertexZ ? 0 : m_nVertexZvalue;
    // Layer (x, y, 1) to clip (x, y, w): the rows of the map.
    const double h[3][3] = {{m[0], m[4], m[12] + m[8] * z},
                            {m[1], m[5], m[13] + m[9] * z},
                            {m[3], m[7], m[15] + m[11] * z}};
    // Its adjugate takes a screen point back to the layer, up to a factor of 1 / determinant.
    const double adjugate[3][3] = {
        {h[1][1] * h[2][2] - h[1][2] * h[2][1], h[0][2] * h[2][1] - h[0][1] * h[2][2], h[0][1] * h[1][2] - h[0][2] * h[1][1]},
        {h[1][2] * h[2][0] - h[1][0] * h[2][2], h[0][0] * h[2][2] - h[0][2] * h[2][0], h[0][2] * h[1][0] - h[0][0] * h[1][2]},
        {h[1][0] * h[2][1] - h[1][1] * h[2][0], h[0][1] * h[2][0] - h[0][0] * h[2][1], h[0][0] * h[1][1] - h[0][1] * h[1][0]}};
    // Expands along the first row, reusing the adjugate's first column, which holds that row's
    // cofactors.
    const double determinant = h[0][0] * adjugate[0][0] + h[0][1] * adjugate[1][0] + h[0][2] * adjugate[2][0];
    // Near zero, the plane is seen edge-on or squashed flat and has no inverse. The negated
    // comparison also catches a NaN, which a plain less-or-equal test would let through.
    if (!(std::fabs(determinant) > 1e-12)) {
        return false;
    }
    // The screen is [-1, 1] on both axes after the projection. Where each of its corners
    // shows a point of the plane in front of the eye, what shows is the four-sided figure of
    // those points; a corner above the horizon leaves the visible plane unbounded.
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (int corner = 0; corner < 4; ++corner) {
        const double screen[3] = {(corner & 1) ? 1.0 : -1.0, (corner & 2) ? 1.0 : -1.0, 1.0};
        double layer[3];
        for (int row = 0; row < 3; ++row) {
            layer[row] = adjugate[row][0] * screen[0] + adjugate[row][1] * screen[1] + adjugate[row][2] * screen[2];
        }
        // Divided by the determinant, the third component is 1 / w of the point on the plane. It
        // has to be positive for the point to lie in front of the eye.
        if (!(layer[2] / determinant > 1e-12)) {
            return false;
        }
        // The adjugate's extra factor, the determinant, is in both terms and cancels in the
        // division.
        const double x = layer[0] / layer[2];
        const double y = layer[1] / layer[2];
        // Seen from that far, the whole layer shows anyway.
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) {
            return false;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    *rect = CCRectMake(float(minX), float(minY), float(maxX - minX), float(maxY - minY));
    return true;
}

// Returns an atlas index, not a cell. With entries for the cells 2, 5 and 9, cell 5 gives 1, cell
// 6 gives 2 and cell 10 gives 3, the number of entries.
unsigned int CCTMXLayer::atlasIndexAtOrAfterCell(unsigned int cell)
{
    // The atlas index array is sorted by cell: the first entry not below the cell.
    unsigned int low = 0;
    unsigned int high = m_pAtlasIndexArray->num;
    while (low < high) {
        const unsigned int middle = low + (high - low) / 2;
        if (cellAtSlot(m_pAtlasIndexArray, middle) < cell) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Turns an inclusive range of cells into a half-open range of atlas indexes. Empty cells have no
// entry, so a range with no tiles gives first equal to end and adds nothing.
void CCTMXLayer::addCellRun(unsigned int firstCell, unsigned int lastCell)
{
    const unsigned int first = atlasIndexAtOrAfterCell(firstCell);
    const unsigned int end = atlasIndexAtOrAfterCell(lastCell + 1);
    if (first >= end) {
        return;
    }
    // Rows arrive in rising order, so only the last run can touch the new one. When the end of one
    // row and the start of the next have no quad between them, they merge into one run, which
    // saves a draw range.
    if (!m_visibleRuns.empty() && m_visibleRuns.back().second >= first) {
        m_visibleRuns.back().second = std::max(m_visibleRuns.back().second, end);
        return;
    }
    m_visibleRuns.push_back(std::make_pair(first, end));
}

// Fills m_runBounds with the start and end of each run of quads to draw, in atlas order. It first
// collects cell runs row by row in m_visibleRuns, then adds the quads of the tile sprites, and
// finally merges the two. False asks draw for the whole atlas.
bool CCTMXLayer::findVisibleRuns()
{
    const unsigned int quads = m_pobTextureAtlas->getTotalQuads();
    // Without the cells (released), or with quads the cells do not account for, nothing tells
    // where a quad is.
    if (m_pAtlasIndexArray == nullptr || m_pAtlasIndexArray->num != quads || m_uWidth == 0 || m_uHeight == 0) {
        return false;
    }
    CCRect screen;
    if (!visibleRect(&screen)) {
        return false;
    }
    // A tile's quad starts at its cell's corner and reaches the size of the tileset's tiles,
    // turned about its centre when flipped diagonally; hexagonal columns sit half a tile apart.
    // A margin of every size involved takes in any quad that reaches the screen.
    const float scale = m_fContentScaleFactor;
    const CCSize tile = m_pTileSet != nullptr ? m_pTileSet->m_tTileSize : CCSizeZero;
    // With 32 x 32 tiles in both the map and the tileset at scale 1, the box grows by 128 points
    // on each side.
    const float margin =
        (std::fabs(tile.width) + std::fabs(tile.height) + std::fabs(m_tMapTileSize.width) + std::fabs(m_tMapTileSize.height)) /
        scale;
    const double left = double(screen.getMinX()) - margin;
    const double right = double(screen.getMaxX()) + margin;
    const double bottom = double(screen.getMinY()) - margin;
    const double top = double(screen.getMaxY()) + margin;

    // A cell's corner is origin + x * across + y * down, in every orientation (hexagonal
    // columns aside, which the margin covers).
    auto cornerOf = [this, scale](float x, float y) {
        CCPoint pixels;
        switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            pixels = positionForOrthoAt(ccp(x, y));
            break;
        case CCTMXOrientationIso:
            pixels = positionForIsoAt(ccp(x, y));
            break;
        case CCTMXOrientationHex:
            pixels = positionForHexAt(ccp(x, y));
            break;
        default:
            pixels = CCPointZero;
            break;
        }
        return ccp(pixels.x / scale, pixels.y / scale);
    };
    const CCPoint origin = cornerOf(0, 0);
    // Two columns are measured and halved because in a hexagonal layer column 1 is shifted by half
    // a tile while columns 0 and 2 are level. One column alone would give a false slope.
    const CCPoint twoAcross = cornerOf(2, 0);
    const CCPoint down = cornerOf(0, 1);
    const double acrossX = (double(twoAcross.x) - origin.x) / 2;
    const double acrossY = (double(twoAcross.y) - origin.y) / 2;
    const double downX = double(down.x) - origin.x;
    const double downY = double(down.y) - origin.y;

    // At most a run a row and one a tile sprite: room for them all, made once.
    ccArray* descendants = m_pobDescendants->data;
    // Each run needs one pair in the first vector and two numbers in the second. Both keep their
    // memory between frames, so drawing allocates again only when the layer gains rows or sprites.
    const size_t mostRuns = size_t(m_uHeight) + descendants->num;
    if (m_visibleRuns.capacity() < mostRuns) {
        m_visibleRuns.reserve(mostRuns);
        m_runBounds.reserve(2 * mostRuns);
    }
    m_visibleRuns.clear();
    for (unsigned int y = 0; y < m_uHeight; ++y) {
        const double rowX = origin.x + downX * y;
        const double rowY = origin.y + downY * y;
        // The columns whose corner is inside the rect: one interval per axis.
        double low = -HUGE_VAL;
        double high = HUGE_VAL;
        const double axes[2][4] = {{acrossX, rowX, left, right}, {acrossY, rowY, bottom, top}};
        bool empty = false;
        for (const auto& axis : axes) {
            const double step = axis[0];
            const double start = axis[1];
            // The corner does not move along this axis as x grows, as for the vertical axis of an
            // orthogonal layer. The whole row is then in or out by its start, and dividing by the
            // step would be meaningless.
            if (std::fabs(step) < 1e-9) {
                empty = empty || start < axis[2] || start > axis[3];
                continue;
            }
            // A negative step swaps the two ends, hence the min and max that follow. For a step of
            // 32, a row start of 0 and bounds of -128 and 608, the columns run from -4 to 19.
            const double from = (axis[2] - start) / step;
            const double to = (axis[3] - start) / step;
            low = std::max(low, std::min(from, to));
            high = std::min(high, std::max(from, to));
        }
        if (empty || low > high) {
            continue;
        }
        // The interval may lie partly or wholly beyond the row, so it is cut to real columns
        // before the conversion to unsigned, where a negative number would not survive.
        const double firstColumn = std::max(0.0, std::ceil(low));
        const double lastColumn = std::min(double(m_uWidth - 1), std::floor(high));
        if (firstColumn > lastColumn) {
            continue;
        }
        // In a layer 10 cells wide, columns 2 to 5 of row 3 are the cells 32 to 35.
        addCellRun(y * m_uWidth + unsigned(firstColumn), y * m_uWidth + unsigned(lastColumn));
    }

    // Tile sprites may have been moved anywhere: their quads are always drawn.
    const size_t cellRuns = m_visibleRuns.size();
    for (unsigned int i = 0; i < descendants->num; ++i) {
        const unsigned int index = static_cast<CCSprite*>(descendants->arr[i])->getAtlasIndex();
        // Keeps an index outside the atlas from reaching the draw call.
        if (index < quads) {
            m_visibleRuns.push_back(std::make_pair(index, index + 1));
        }
    }
    // The cell runs are already in order, so sorting is needed only when sprite quads were added
    // behind them.
    if (m_visibleRuns.size() > cellRuns) {
        std::sort(m_visibleRuns.begin(), m_visibleRuns.end());
    }
    // Drawn in atlas order, overlapping runs once.
    m_runBounds.clear();
    for (const auto& run : m_visibleRuns) {
        // The last number is the end of the run before. The runs (0, 5), (3, 4) and (5, 8) come
        // out as the single pair 0, 8, since touching runs are joined as well as overlapping ones.
        if (!m_runBounds.empty() && m_runBounds.back() >= run.first) {
            m_runBounds.back() = std::max(m_runBounds.back(), run.second);
        } else {
            m_runBounds.push_back(run.first);
            m_runBounds.push_back(run.second);
        }
    }
    return true;
}

// ---------------------------------------------------------------- positions

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& offset)
{
    const float tw = m_tMapTileSize.width;
    const float th = m_tMapTileSize.height;
    switch (m_uLayerOrientation) {
    case CCTMXOrientationOrtho:
        // Offsets count tiles with y pointing down, while node positions have y pointing up, hence
        // the minus sign. With 32 x 32 tiles, (2, 3) gives (64, -96) pixels.
        return ccp(offset.x * tw, -offset.y * th);
    case CCTMXOrientationIso:
        // A step in x moves half a tile right and half a tile down, and a step in y half a tile
        // left and half a tile down.
        return ccp(tw / 2 * (offset.x - offset.y), th / 2 * (-offset.x - offset.y));
    case CCTMXOrientationHex:
        CCAssert(offset.x == 0 && offset.y == 0, "offset for hexagonal map not implemented yet");
        return CCPointZero;
    default:
        return CCPointZero;
    }
}

// The per-orientation helpers answer in pixels and this method in points, so code that places
// sprites has to use this one. An unknown orientation puts each tile at the origin.
CCPoint CCTMXLayer::positionAt(const CCPoint& tileCoordinate)
{
    CCPoint position;
    switch (m_uLayerOrientation) {
    case CCTMXOrientationOrtho:
        position = positionForOrthoAt(tileCoordinate);
        break;
    case CCTMXOrientationIso:
        position = positionForIsoAt(tileCoordinate);
        break;
    case CCTMXOrientationHex:
        position = positionForHexAt(tileCoordinate);
        break;
    default:
        position = CCPointZero;
        break;
    }
    return pixelsToPoints(position);
}

// Row 0 is the top row of the map, so the row number is turned over. In a layer 10 rows high with
// tiles 32 pixels high, row 0 starts at 288 and row 9 at 0.
CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos)
{
    return ccp(pos.x * m_tMapTileSize.width, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
}

// The added sizes keep the cells at positive coordinates. In a 10 x 10 layer with 64 x 32 tiles,
// cell (0, 0) is at (288, 288), the middle of the top edge, and cell (9, 9) at (288, 0).
CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos)
{
    return ccp(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
               m_tMapTileSize.height / 2 * ((m_tLayerSize.height * 2 - pos.x - pos.y) - 2));
}

CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos)
{
    // Odd columns sit half a tile lower so the hexagons interlock.
    const float diffY = (static_cast<int>(pos.x) % 2 == 1) ? -m_tMapTileSize.height / 2 : 0;
    // Neighbouring columns overlap by a quarter of a tile: with tiles 64 pixels wide, column 1
    // starts at 48.
    return ccp(pos.x * m_tMapTileSize.width * 3 / 4, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height + diffY);
}

// Automatic depth makes tiles lower on the screen nearer, so that they cover those behind them.
// Hexagonal layers support only a fixed depth and fail the check here.
int CCTMXLayer::vertexZForPos(const CCPoint& pos)
{
    if (!m_bUseAutomaticVertexZ) {
        return m_nVertexZvalue;
    }
    switch (m_uLayerOrientation) {
    case CCTMXOrientationIso: {
        const unsigned int maxVal = static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height);
        // In a 10 x 10 layer cell (3, 4) gets -(20 - 7) = -13, and cell (9, 9), the lowest, gets
        // -2.
        return static_cast<int>(-(float(maxVal) - (pos.x + pos.y)));
    }
    case CCTMXOrientationOrtho:
        // In a layer 10 rows high, row 0 gets -10 and row 9 gets -1.
        return static_cast<int>(-(m_tLayerSize.height - pos.y));
    case CCTMXOrientationHex:
        CCAssert(false, "TMX Hexa zOrder not supported");
        return 0;
    default:
        CCAssert(false, "TMX invalid value");
        return 0;
    }
}

// ---------------------------------------------------------------- tile sprites

CCRect CCTMXLayer::textureRectForGID(unsigned int gid)
{
    CCRect rect = m_pTileSet != nullptr ? m_pTileSet->rectForGID(gid) : CCRectZero;
    return pixelsToPoints(rect);
}

// Makes quads for cells without a sprite node per cell: one sprite, owned by the layer but not
// among its children, is set up again for each tile. The pointer handed out describes the last
// tile only until the next call, so callers must not keep it to refer to a cell.
CCSprite* CCTMXLayer::reusedTileWithRect(const CCRect& rect)
{
    if (m_pReusedTile == nullptr) {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTexture(m_pobTextureAtlas->getTexture(), rect, false);
        m_pReusedTile->setBatchNode(this);
    } else {
        // Without a batch node the rectangle change cannot write over the last cell's quad.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
        m_pReusedTile->setBatchNode(this);
    }
    return m_pReusedTile;
}

// The sprite may carry the state of another tile, so position, depth, anchor, opacity, flips and
// rotation are all set afresh before the flags in the gid are applied. The texture rectangle has
// to be in place already, because the diagonal case reads the content size.
void CCTMXLayer::setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid)
{
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(float(vertexZForPos(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);

    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(ccp(0, 0));

    if ((gid & kCCTMXTileDiagonalFlag) != 0) {
        // A diagonal flip is a turn about the centre, so the sprite pivots there.
        sprite->setAnchorPoint(ccp(0.5f, 0.5f));
        const CCSize size = sprite->getContentSize();
        const CCPoint corner = positionAt(pos);
        // A quarter turn swaps width and height, so the centre uses them crosswise. A tile 32 wide
        // and 48 high covers 48 x 32 once turned, and its centre lies at the corner plus (24, 16).
        sprite->setPosition(ccp(corner.x + size.height / 2, corner.y + size.width / 2));

        const unsigned int flag = gid & (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag);
        // A diagonal flip mirrors the tile across its diagonal. Joined with one other flip it is a
        // pure quarter turn; alone or with both it needs a mirroring as well.
        if (flag == kCCTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kCCTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kCCTMXTileVerticalFlag | kCCTMXTileHorizontalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if ((gid & kCCTMXTileHorizontalFlag) != 0) {
            sprite->setFlipX(true);
        }
        if ((gid & kCCTMXTileVerticalFlag) != 0) {
            sprite->setFlipY(true);
        }
    }
}

// Only for filling the layer in rising cell order, as setupTiles does. It adds at the end without
// searching and leaves the cell table alone, because the gid came from there.
CCSprite* CCTMXLayer::appendTileForGID(unsigned int gid, const CCPoint& pos)
{
    CCSprite* tile = reusedTileWithRect(textureRectForGID(gid));
    setupTileSprite(tile, pos, gid);

    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) * m_uWidth;
    const unsigned int indexForZ = m_pAtlasIndexArray->num;
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, slotOf(z), indexForZ);
    return tile;
}

// Fills a cell that was empty. The atlas, the atlas index array, the children's atlas indexes and
// the cell table have to change together, or later lookups would name the wrong quad.
CCSprite* CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos)
{
    CCSprite* tile = reusedTileWithRect(textureRectForGID(gid));
    setupTileSprite(tile, pos, gid);

    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) * m_uWidth;
    const unsigned int indexForZ = atlasIndexForNewZ(static_cast<int>(z));
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, slotOf(z), indexForZ);
    // The tile sprites behind the new quad now draw one slot later.
    shiftChildAtlasIndexes(indexForZ, +1);
    m_pTiles[z] = gid;
    return tile;
}

// Changes a filled cell that has no sprite of its own. The quad is overwritten in place, so no
// index moves.
CCSprite* CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos)
{
    CCSprite* tile = reusedTileWithRect(textureRectForGID(gid));
    setupTileSprite(tile, pos, gid);

    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) * m_uWidth;
    // The shared sprite is pointed at the cell's quad first; marking it dirty then makes
    // updateTransform write the new corners there.
    tile->setAtlasIndex(atlasIndexForExistantZ(z));
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
    return tile;
}

// Keeps the tile sprites on their own quads after one was added or removed in front of them. With
// an insertion at 5 the sprite at 5 moves to 6; with a removal at 5 the sprite at 6 moves to 5.
// Cells without a sprite need nothing, as their place in the atlas index array is their atlas
// index.
void CCTMXLayer::shiftChildAtlasIndexes(unsigned int fromIndex, int by)
{
    if (m_pChildren == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCSprite* child = dynamic_cast<CCSprite*>(m_pChildren->objectAtIndex(i));
        if (child != nullptr && child->getAtlasIndex() >= fromIndex) {
            child->setAtlasIndex(child->getAtlasIndex() + by);
        }
    }
}

// Expects a cell that holds a tile. Callers check the gid first, since an empty cell has no entry
// and fails the check at the end.
unsigned int CCTMXLayer::atlasIndexForExistantZ(unsigned int z)
{
    // The array is kept ascending, so a bisection finds the cell's slot.
    unsigned int low = 0;
    unsigned int high = m_pAtlasIndexArray->num;
    while (low < high) {
        const unsigned int middle = low + (high - low) / 2;
        const unsigned int value = cellAtSlot(m_pAtlasIndexArray, middle);
        if (value == z) {
            return middle;
        }
        if (value < z) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    CCAssert(false, "TMX atlas index not found. Shall not happen");
    return 0;
}

// Returns the place of the first entry with a larger cell, or the end if there is none, so
// inserting there keeps the array sorted. With entries 2, 5 and 9, cell 6 goes to index 2.
unsigned int CCTMXLayer::atlasIndexForNewZ(int z)
{
    unsigned int i = 0;
    for (; i < m_pAtlasIndexArray->num; ++i) {
        if (static_cast<int>(cellAtSlot(m_pAtlasIndexArray, i)) > z) {
            break;
        }
    }
    return i;
}

// ---------------------------------------------------------------- cells

unsigned int CCTMXLayer::checkedCell(const CCPoint& pos)
{
    CCAssert(pos.x >= 0 && pos.x < m_tLayerSize.width && pos.y >= 0 && pos.y < m_tLayerSize.height,
             "TMXLayer: invalid position");
    CCAssert(m_pTiles != nullptr && m_pAtlasIndexArray != nullptr, "TMXLayer: the tiles map has been released");
    // Fractions are cut off: in a layer 10 cells wide, (2.7, 3) names cell 32.
    return static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) * m_uWidth;
}

// Gives the cell a real sprite on first request and returns the same one afterwards, found by its
// tag, which is the cell index. An empty cell gives null. The sprite belongs to the layer, so the
// caller borrows it.
CCSprite* CCTMXLayer::tileAt(const CCPoint& pos)
{
    const unsigned int z = checkedCell(pos);
    const unsigned int gid = tileGIDAt(pos);
    if (gid == 0) {
        return nullptr;
    }
    CCSprite* tile = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (tile != nullptr) {
        return tile;
    }
    const CCRect rect = textureRectForGID(gid);
    tile = new CCSprite();
    tile->initWithTexture(getTexture(), rect);
    tile->setBatchNode(this);
    tile->setPosition(positionAt(pos));
    tile->setVertexZ(float(vertexZForPos(pos)));
    tile->setAnchorPoint(CCPointZero);
    tile->setOpacity(m_cOpacity);

    // The cell already has a quad, so the sprite takes that one over; nothing is inserted into the
    // atlas or the atlas index array.
    const unsigned int indexForZ = atlasIndexForExistantZ(z);
    addSpriteWithoutQuad(tile, indexForZ, static_cast<int>(z));
    // A layer as deep as the node tree may grow can't take its tiles as children.
    const bool taken = tile->getParent() == this;
    // Drops the reference from new; a sprite that was taken lives on through the layer's child
    // list.
    tile->release();
    return taken ? tile : nullptr;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos)
{
    return tileGIDAt(pos, nullptr);
}

// A cell keeps the tile number and the flip flags in one integer. The masks part them, so the
// returned number can be compared with a tileset's first gid.
unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos, ccTMXTileFlags* flags)
{
    const unsigned int z = checkedCell(pos);
    const unsigned int tile = m_pTiles[z];
    if (flags != nullptr) {
        *flags = static_cast<ccTMXTileFlags>(tile & kCCFlipedAll);
    }
    return tile & kCCFlippedMask;
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos)
{
    setTileGID(gid, pos, static_cast<ccTMXTileFlags>(0));
}

// Picks the route by what the cell holds now: a gid of 0 removes the tile, an empty cell gets a
// new quad, and a filled one is changed in place, through its sprite if it has one or else through
// the shared sprite.
void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos, ccTMXTileFlags flags)
{
    const unsigned int z = checkedCell(pos);
    CCAssert(gid == 0 || (m_pTileSet != nullptr && gid >= m_pTileSet->m_uFirstGid), "TMXLayer: invalid gid");

    ccTMXTileFlags currentFlags;
    const unsigned int currentGID = tileGIDAt(pos, &currentFlags);
    // Asking for what is already there changes nothing, which spares the atlas an update.
    if (currentGID == gid && currentFlags == flags) {
        return;
    }
    const unsigned int gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else {
        CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
        if (sprite != nullptr) {
            const CCRect rect = textureRectForGID(gid);
            sprite->setTextureRect(rect, false, rect.size);
            if (flags != 0) {
                setupTileSprite(sprite, pos, gidAndFlags);
            }
            m_pTiles[z] = gidAndFlags;
        } else {
            updateTileForGID(gidAndFlags, pos);
        }
    }
}

// Empties a cell, with or without a sprite, and does nothing if it is empty already.
void CCTMXLayer::removeTileAt(const CCPoint& pos)
{
    const unsigned int z = checkedCell(pos);
    const unsigned int gid = tileGIDAt(pos);
    if (gid == 0) {
        return;
    }
    // The lookup has to come before the entry is removed, as it searches for that very entry.
    const unsigned int atlasIndex = atlasIndexForExistantZ(z);
    m_pTiles[z] = 0;
    ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, atlasIndex);

    CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (sprite != nullptr) {
        // Calls the batch node's version directly, since the entry is already gone. The layer's
        // own removeChild would look up the sprite's atlas index again, find the next tile's entry
        // there and clear that cell too.
        CCSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
        // With no sprite to remove, the layer itself has to move the sprites behind the quad.
        shiftChildAtlasIndexes(atlasIndex, -1);
    }
}

// ---------------------------------------------------------------- children

void CCTMXLayer::addChild(CCNode* child)
{
    CC_UNUSED_PARAM(child);
    // Children are tied to cells and quads, so sprites enter only through tileAt, which registers
    // them under their cell.
    CCAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

void CCTMXLayer::addChild(CCNode* child, int zOrder)
{
    CC_UNUSED_PARAM(child);
    CC_UNUSED_PARAM(zOrder);
    CCAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

void CCTMXLayer::addChild(CCNode* child, int zOrder, int tag)
{
    CC_UNUSED_PARAM(child);
    CC_UNUSED_PARAM(zOrder);
    CC_UNUSED_PARAM(tag);
    CCAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

// Removing a tile sprite also empties its cell. A null child is ignored, and one that is not a
// sprite of this layer fails the check.
void CCTMXLayer::removeChild(CCNode* child, bool cleanup)
{
    if (child == nullptr) {
        return;
    }
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    CCAssert(sprite != nullptr && m_pChildren != nullptr && m_pChildren->containsObject(sprite),
             "Tile does not belong to TMXLayer");
    const unsigned int atlasIndex = sprite->getAtlasIndex();
    // Once the cells are released only the drawn quad goes.
    if (m_pTiles != nullptr && m_pAtlasIndexArray != nullptr && atlasIndex < m_pAtlasIndexArray->num) {
        // Entries and quads share their order, so the sprite's atlas index leads straight to its
        // cell without a search.
        const unsigned int cell = cellAtSlot(m_pAtlasIndexArray, atlasIndex);
        m_pTiles[cell] = 0;
        ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, atlasIndex);
    }
    // Comes last because the atlas index read above holds only while the sprite still has its
    // quad.
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

void CCTMXLayer::removeAllChildrenWithCleanup(bool cleanup)
{
    // The batch node's own version drops every quad, those of cells without a sprite too,
    // and the atlas index array would then name quads that are gone.
    while (m_pChildren != nullptr && m_pChildren->count() > 0) {
        // Each call takes one child off the list, which ends the loop. Cells whose tiles never got
        // a sprite keep their quads and entries, so the layer still draws them.
        removeChild(static_cast<CCNode*>(m_pChildren->lastObject()), cleanup);
    }
}

NS_FN_END
