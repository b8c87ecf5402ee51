// One tile layer of a TMX map, drawn as a sprite batch over its tileset's image: every
// non-empty cell is one quad, written through a single reused sprite, and a real sprite exists
// only for cells a script asked for. The quads are kept in cell order (top row first).
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCTMXLAYER_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCTMXLAYER_H

#include <string>
#include <utility>
#include <vector>

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/data_support/ccCArray.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

NS_FN_BEGIN

class CCDictionary;
class CCSprite;
class CCString;

class CCTMXLayer : public CCSpriteBatchNode
{
public:
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXLayer();
    virtual ~CCTMXLayer();

    // Takes the layer info's tile array: from here on the layer frees it.
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    void setupTiles();

    // Frees the cells; what is drawn stays, but cells can no longer be read or changed.
    void releaseMap();

    CCSprite* tileAt(const CCPoint& tileCoordinate);
    unsigned int tileGIDAt(const CCPoint& tileCoordinate);
    unsigned int tileGIDAt(const CCPoint& tileCoordinate, ccTMXTileFlags* flags);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, ccTMXTileFlags flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* propertyName);

    // Tiles are cells, not children: only setTileGID and tileAt make them.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // Removing a tile sprite empties its cell.
    virtual void removeChild(CCNode* child, bool cleanup);
    // Every tile sprite goes the way removeChild takes it; cells without a sprite stay.
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Draws the quads of the cells that can be on screen, and those of the tile sprites.
    virtual void draw();

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const CCSize& size) { m_tLayerSize = size; }
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    virtual unsigned int* getTiles() { return m_pTiles; }
    virtual void setTiles(unsigned int* tiles) { m_pTiles = tiles; }
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    virtual void setTileSet(CCTMXTilesetInfo* tileSet);
    virtual unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    const char* getLayerName() { return m_sLayerName.c_str(); }
    void setLayerName(const char* layerName) { m_sLayerName = layerName ? layerName : ""; }
    unsigned int getMinGID() const { return m_uMinGID; }
    unsigned int getMaxGID() const { return m_uMaxGID; }
    // The atlas index array, one cell index per quad in ascending order (NULL once released).
    ccCArray* getAtlasIndexArray() { return m_pAtlasIndexArray; }

private:
    CCPoint calculateLayerOffset(const CCPoint& offset);
    CCPoint positionForOrthoAt(const CCPoint& tileCoordinate);
    CCPoint positionForIsoAt(const CCPoint& tileCoordinate);
    CCPoint positionForHexAt(const CCPoint& tileCoordinate);
    int vertexZForPos(const CCPoint& tileCoordinate);
    void parseInternalProperties();
    CCRect textureRectForGID(unsigned int gid);

    CCSprite* appendTileForGID(unsigned int gid, const CCPoint& tileCoordinate);
    CCSprite* insertTileForGID(unsigned int gid, const CCPoint& tileCoordinate);
    CCSprite* updateTileForGID(unsigned int gid, const CCPoint& tileCoordinate);
    CCSprite* reusedTileWithRect(const CCRect& rect);
    void setupTileSprite(CCSprite* sprite, const CCPoint& tileCoordinate, unsigned int gid);
    void shiftChildAtlasIndexes(unsigned int fromIndex, int by);

    // The atlas runs [first, end) of the cells that may show under the current matrices, with
    // every tile sprite's quad, in atlas order; false when the layer must be drawn whole.
    bool findVisibleRuns();
    bool visibleRect(CCRect* rect);
    void addCellRun(unsigned int firstCell, unsigned int lastCell);
    unsigned int atlasIndexAtOrAfterCell(unsigned int cell);

    unsigned int atlasIndexForExistantZ(unsigned int z);
    unsigned int atlasIndexForNewZ(int z);
    // Checks the coordinate and that the cells still exist; returns the cell index.
    unsigned int checkedCell(const CCPoint& tileCoordinate);

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    unsigned int* m_pTiles;
    CCTMXTilesetInfo* m_pTileSet;
    unsigned int m_uLayerOrientation;
    CCDictionary* m_pProperties;
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    CCSprite* m_pReusedTile;
    ccCArray* m_pAtlasIndexArray;
    float m_fContentScaleFactor;
    // Width and height in whole cells, fixed at initialisation.
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    // A draw's runs of visible quads, kept at their largest so a frame allocates nothing.
    std::vector<std::pair<unsigned int, unsigned int>> m_visibleRuns;
    std::vector<unsigned int> m_runBounds;
};

NS_FN_END

#endif
