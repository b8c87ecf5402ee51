// A small tile map drawn from a TGA image in which every pixel is one cell and its red byte
// the number of the tile drawn there (0 = nothing). One quad per non-empty cell.
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCTILEMAPATLAS_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCTILEMAPATLAS_H

#include "base_nodes/CCAtlasNode.h"

NS_FN_BEGIN

struct sImageTGA;
class CCDictionary;

class CCTileMapAtlas : public CCAtlasNode
{
public:
    static CCTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    CCTileMapAtlas();
    virtual ~CCTileMapAtlas();

    // False when the map is not a 24-bit true-colour TGA or the tile image cannot be used.
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    ccColor3B tileAt(const CCPoint& position);
    // Only a cell that already shows a tile can be changed: empty cells have no quad.
    void setTile(const ccColor3B& tile, const CCPoint& position);
    // Frees the map image and the cell index; what is drawn stays.
    void releaseMap();

    virtual void updateAtlasValues();
    virtual sImageTGA* getTGAInfo() { return m_pTGAInfo; }
    virtual void setTGAInfo(sImageTGA* info) { m_pTGAInfo = info; }

    // The atlas index of a cell's quad, or -1 when the cell has none.
    int atlasIndexAt(int x, int y);

private:
    bool loadTGAfile(const char* file);
    void updateAtlasValueAt(const CCPoint& position, const ccColor3B& value, unsigned int index);
    const unsigned char* cellAt(int x, int y) const;

    sImageTGA* m_pTGAInfo;
    CCDictionary* m_pPosToAtlasIndex;
    int m_nItemsToRender;
};

NS_FN_END

#endif
