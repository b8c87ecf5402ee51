/*
 * Turns a small TGA image into a grid of textured quads. Loading keeps the image, counts the cells
 * whose red byte is not 0, sizes the atlas to that count, then writes one quad per counted cell
 * and records the quad's number under the cell's "x,y" key. A later tile change looks up that
 * number, writes the new bytes into the image and rebuilds the one quad, so image and picture stay
 * in step. Reading or changing a cell therefore needs the image to be loaded still, and changing
 * one also needs the index.
 */
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

#include <cstdio>

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/image_support/TGAlib.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

NS_FN_BEGIN

namespace {

// Cells are read three bytes at a time: only 24-bit true-colour maps make sense.
const int kMapBytesPerCell = 3;

// The dictionary key of a cell: (3, 12) becomes "3,12". The comma keeps (1, 23) and (12, 3) apart.
struct CellKey
{
    // Two 32-bit numbers take at most 11 characters each, so with the comma and the end mark 24
    // are enough.
    char text[32];
    CellKey(int x, int y) { snprintf(text, sizeof(text), "%d,%d", x, y); }
};

}  // namespace

// The caller gets an autoreleased node and must retain it to keep it; after a failed load the pool
// frees it.
CCTileMapAtlas* CCTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    // Held by the pool from the start: a misuse check raised as a script error while loading
    // unwinds through here and must not leak the node.
    CCTileMapAtlas* atlas = new CCTileMapAtlas();
    atlas->autorelease();
    return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight) ? atlas : nullptr;
}

CCTileMapAtlas::CCTileMapAtlas() : m_pTGAInfo(nullptr), m_pPosToAtlasIndex(nullptr), m_nItemsToRender(0) {}

CCTileMapAtlas::~CCTileMapAtlas()
{
    releaseMap();
}

// Both pointers are null afterwards, so a second call does nothing. That matters because a new
// load, the caller and the destructor may each call it.
void CCTileMapAtlas::releaseMap()
{
    if (m_pTGAInfo != nullptr) {
        tgaDestroy(m_pTGAInfo);
        m_pTGAInfo = nullptr;
    }
    CC_SAFE_RELEASE_NULL(m_pPosToAtlasIndex);
}

// The node takes over the image at the very end, once status and depth have passed; on the earlier
// exits an image that was returned is destroyed here.
bool CCTileMapAtlas::loadTGAfile(const char* file)
{
    CCAssert(file != nullptr, "file must be non-nil");
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(file);
    sImageTGA* info = tgaLoad(path.c_str());
    if (info == nullptr || info->status != TGA_OK) {
        CCLog("fennec: CCTileMapAtlas: %s cannot be loaded: %s", file, tgaProblem(info).c_str());
        if (info != nullptr) {
            tgaDestroy(info);
        }
        // Comes after the image is freed, because a raised assertion would leave the method at
        // this point.
        CCAssert(false, "TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file");
        return false;
    }
    // cellAt steps three bytes per cell, so in a 32-bit image every cell after the first would be
    // read from the wrong place.
    if (info->pixelDepth != kMapBytesPerCell * 8) {
        CCLog("fennec: CCTileMapAtlas: %s is a %d-bit image; tile maps must be 24-bit true colour", file,
              int(info->pixelDepth));
        tgaDestroy(info);
        return false;
    }
    m_pTGAInfo = info;
    return true;
}

bool CCTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    releaseMap();
    if (!loadTGAfile(mapFile)) {
        return false;
    }
    // The count must be ready before the base class is set up, as it becomes the number of quads.
    // A 4 by 2 map with two empty cells needs 6.
    m_nItemsToRender = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            if (cellAt(x, y)[0] != 0) {
                ++m_nItemsToRender;
            }
        }
    }
    // The sizes are tested before the casts, since -1 would turn into a huge unsigned width.
    if (tileWidth <= 0 || tileHeight <= 0 ||
        !CCAtlasNode::initWithTileFile(tile, unsigned(tileWidth), unsigned(tileHeight), unsigned(m_nItemsToRender))) {
        return false;
    }
    // Must exist before updateAtlasValues, which stores into it without a null test.
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    // Empty cells count too: a 10 by 5 map of 32 by 32 tiles is 320 by 160.
    setContentSize(CCSizeMake(float(m_pTGAInfo->width * tileWidth), float(m_pTGAInfo->height * tileHeight)));
    return true;
}

// Cells lie row after row: in a map 10 wide, cell (3, 2) starts at byte (3 + 10 * 2) * 3 = 69.
// There is no range check, so callers must pass a cell inside the map.
const unsigned char* CCTileMapAtlas::cellAt(int x, int y) const
{
    return m_pTGAInfo->imageData + (size_t(x) + size_t(m_pTGAInfo->width) * size_t(y)) * kMapBytesPerCell;
}

// The position counts cells, not points, and fractions are cut off: 2.7 reads cell 2.
ccColor3B CCTileMapAtlas::tileAt(const CCPoint& position)
{
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must not be nil");
    const int x = int(position.x);
    const int y = int(position.y);
    // The lower bound tests the float, because int() cuts -0.5 to 0 and would let it pass.
    CCAssert(position.x >= 0 && x < m_pTGAInfo->width, "Invalid position.x");
    CCAssert(position.y >= 0 && y < m_pTGAInfo->height, "Invalid position.y");
    const unsigned char* cell = cellAt(x, y);
    return ccc3(cell[0], cell[1], cell[2]);
}

// Also gives -1 while there is no index, before loading or after releaseMap.
int CCTileMapAtlas::atlasIndexAt(int x, int y)
{
    if (m_pPosToAtlasIndex == nullptr) {
        return -1;
    }
    CCInteger* index = dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(CellKey(x, y).text));
    return index != nullptr ? index->getValue() : -1;
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const CCPoint& position)
{
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must not be nil");
    CCAssert(m_pPosToAtlasIndex != nullptr, "posToAtlasIndex must not be nil");
    const int x = int(position.x);
    const int y = int(position.y);
    CCAssert(position.x >= 0 && x < m_pTGAInfo->width, "Invalid position.x");
    CCAssert(position.y >= 0 && y < m_pTGAInfo->height, "Invalid position.y");
    // Red 0 marks an empty cell, but this one would keep its quad and its index entry.
    CCAssert(tile.r != 0, "R component must be non 0");

    unsigned char* cell = const_cast<unsigned char*>(cellAt(x, y));
    if (cell[0] == 0) {
        CCLog("fennec: Value.r must be non 0.");
        return;
    }
    // Looked up before the bytes are written, so a cell without a quad leaves the map unchanged.
    const int index = atlasIndexAt(x, y);
    if (index < 0) {
        return;
    }
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    updateAtlasValueAt(ccp(float(x), float(y)), tile, unsigned(index));
}

// Red alone picks the tile, counted from 0 along the rows of the tile image: with 8 tiles per row,
// red 10 is column 2, row 1. Green and blue do not affect the quad.
void CCTileMapAtlas::updateAtlasValueAt(const CCPoint& position, const ccColor3B& value, unsigned int index)
{
    CCAssert(index < m_pTextureAtlas->getCapacity(), "updateAtlasValueAt: Invalid index");
    // Guards the remainder and the division below against zero.
    if (m_uItemsPerRow == 0) {
        return;
    }
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    const float textureWide = float(texture->getPixelsWide());
    const float textureHigh = float(texture->getPixelsHigh());
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Item sizes are scaled up to pixels to match the texture: 32 points at scale 2 are 64 pixels,
    // or 0.125 of a 512-pixel texture.
    const float itemWide = float(m_uItemWidth) * scale;
    const float itemHigh = float(m_uItemHeight) * scale;

    const unsigned int column = value.r % m_uItemsPerRow;
    const unsigned int row = value.r / m_uItemsPerRow;
    const float left = float(column) * itemWide / textureWide;
    const float right = left + itemWide / textureWide;
    const float top = float(row) * itemHigh / textureHigh;
    const float bottom = top + itemHigh / textureHigh;

    const int x = int(position.x);
    const int y = int(position.y);
    const float w = float(m_uItemWidth);
    const float h = float(m_uItemHeight);
    ccV3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = tex2(left, top);
    quad.bl.texCoords = tex2(left, bottom);
    quad.tr.texCoords = tex2(right, top);
    quad.br.texCoords = tex2(right, bottom);
    // Vertices stay in unscaled points with y going up, so map row 0 is at the bottom. Cell (2, 1)
    // with 32 by 32 tiles spans 64 to 96 across and 32 to 64 up.
    quad.bl.vertices = vertex3(float(x) * w, float(y) * h, 0);
    quad.br.vertices = vertex3(float(x + 1) * w, float(y) * h, 0);
    quad.tl.vertices = vertex3(float(x) * w, float(y + 1) * h, 0);
    quad.tr.vertices = vertex3(float(x + 1) * w, float(y + 1) * h, 0);
    const ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    quad.tl.colors = color;
    quad.tr.colors = color;
    quad.bl.colors = color;
    quad.br.colors = color;
    m_pTextureAtlas->updateQuad(&quad, index);
}

// Quads are numbered column by column with empty cells skipped, so the numbers have no gaps.
void CCTileMapAtlas::updateAtlasValues()
{
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must be non-nil");
    int index = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        // The index test keeps writes within the number of quads the atlas was set up for, even if
        // the map now holds more filled cells.
        for (int y = 0; y < m_pTGAInfo->height && index < m_nItemsToRender; ++y) {
            const unsigned char* cell = cellAt(x, y);
            if (cell[0] == 0) {
                continue;
            }
            updateAtlasValueAt(ccp(float(x), float(y)), ccc3(cell[0], cell[1], cell[2]), unsigned(index));
            CCInteger* value = new CCInteger(index);
            m_pPosToAtlasIndex->setObject(value, CellKey(x, y).text);
            // The dictionary holds its own reference, so the one from new is given up.
            value->release();
            ++index;
        }
    }
}

NS_FN_END
