// Reads TMX map documents (and the TSX tileset documents they name) into plain records: the
// map with its sizes and properties, each tileset with the arithmetic that finds a tile in its
// image, each tile layer with its decoded tile ids, and the object groups.
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCTMXXMLPARSER_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCTMXXMLPARSER_H

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCSAXParser.h"

NS_FN_BEGIN

class CCArray;
class CCDictionary;
class CCTMXObjectGroup;
class TMXAttributes;

enum {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Where a "property" element puts its value.
enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// The top three bits of a tile id flip the tile; the rest number it across all tilesets.
typedef enum ccTMXTileFlags_ : unsigned int {
    kCCTMXTileHorizontalFlag = 0x80000000u,
    kCCTMXTileVerticalFlag = 0x40000000u,
    kCCTMXTileDiagonalFlag = 0x20000000u,
    kCCFlipedAll = 0xE0000000u,
    kCCFlippedMask = 0x1FFFFFFFu,
} ccTMXTileFlags;

// Newer editors turn hexagonal tiles by 120 degrees with bit 28. The turn is not drawn, but
// the bit must not reach the tile number, or the tile's rectangle lies far outside the image.
const unsigned int kCCTMXTileRotatedHexFlag = 0x10000000u;
const unsigned int kCCTMXTileNumberMask = 0x0FFFFFFFu;

// The most cells a layer may declare: tile arrays, atlas index arrays and quads all grow with
// the cell count, so a hostile size must be refused before anything is allocated for it.
const unsigned int kCCTMXMaxLayerCells = 1u << 22;

// The tile map records hold their arrays and dictionaries retained: a setter retains the new
// value before it releases the old one, so setting the same object again keeps it alive.
template <typename T>
inline void ccTMXAssignRetained(T*& slot, T* value)
{
    if (value != nullptr) {
        value->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = value;
}

class CCString;
// The CCString stored under name in a property dictionary, or NULL.
CCString* ccTMXPropertyNamed(CCDictionary* properties, const char* name);

// Width x height of a layer in whole cells, or 0 when either is not positive or the product
// is over kCCTMXMaxLayerCells.
unsigned int ccTMXLayerCellCount(const CCSize& layerSize);

class CCTMXLayerInfo : public CCObject
{
public:
    CCTMXLayerInfo();
    virtual ~CCTMXLayerInfo();

    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // Hands over an array of exactly count tile ids (delete[] by whoever ends up owning it);
    // the previous array is freed when this info owned it.
    void setTileArray(unsigned int* tiles, unsigned int count);
    unsigned int getTileCount() const { return m_uTileCount; }
    // Gives the tile array to the caller, who frees it; the info keeps no pointer to it, so
    // nothing a script does to the info can free it twice.
    unsigned int* takeTiles();

private:
    CCDictionary* m_pProperties;

public:
    std::string m_sName;
    CCSize m_tLayerSize;
    unsigned int* m_pTiles;
    bool m_bVisible;
    unsigned char m_cOpacity;
    bool m_bOwnTiles;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    CCPoint m_tOffset;

private:
    unsigned int m_uTileCount;
};

class CCTMXTilesetInfo : public CCObject
{
public:
    CCTMXTilesetInfo();
    virtual ~CCTMXTilesetInfo();

    // The tile's rectangle in the tileset image, in pixels from the image's top-left corner;
    // empty when the image holds no whole column of tiles.
    CCRect rectForGID(unsigned int gid);

    std::string m_sName;
    unsigned int m_uFirstGid;
    CCSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    CCSize m_tImageSize;
};

class CCTMXMapInfo : public CCObject, public CCSAXDelegator
{
public:
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    CCTMXMapInfo();
    virtual ~CCTMXMapInfo();

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // CCSAXDelegator.
    virtual void startElement(void* ctx, const char* name, const char** atts);
    virtual void endElement(void* ctx, const char* name);
    virtual void textHandler(void* ctx, const char* ch, int len);

    const char* getCurrentString() { return m_sCurrentString.c_str(); }
    void setCurrentString(const char* currentString) { m_sCurrentString = currentString ? currentString : ""; }
    const char* getTMXFileName() { return m_sTMXFileName.c_str(); }
    void setTMXFileName(const char* fileName) { m_sTMXFileName = fileName ? fileName : ""; }
    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* tileProperties);

private:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    void ensureContainers();
    std::string pathNextToMap(const std::string& source, bool emptyResourcePathGivesSource) const;
    // The map's file, or where its text came from, as log lines and refusals name it.
    std::string mapDescription() const;
    // Logs a feature of the document that is read past and not drawn, naming the map.
    void logUnsupported(const std::string& what, const char* outcome = "") const;

    void startMap(const TMXAttributes& attributes);
    void startTileset(const TMXAttributes& attributes);
    void startTile(const TMXAttributes& attributes);
    void startLayer(const TMXAttributes& attributes);
    void startObjectGroup(const TMXAttributes& attributes);
    void startData(const TMXAttributes& attributes);
    void startObject(const TMXAttributes& attributes);
    void startProperty(const TMXAttributes& attributes);
    void startPolygon(const TMXAttributes& attributes);
    void startImage(const TMXAttributes& attributes);
    void startTileOffset(const TMXAttributes& attributes);
    void endData();
    void setLayerTiles(CCTMXLayerInfo* layer, const unsigned char* bytes, unsigned int cells);
    CCDictionary* lastObject();

    int m_nOrientation;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers;
    CCArray* m_pTilesets;
    CCArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    CCDictionary* m_pProperties;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    CCDictionary* m_pTileProperties;
    unsigned int m_uCurrentFirstGID;
    // How many tileset documents are being read inside the map document: a tileset document
    // that names another one (or itself) would otherwise be read without end.
    int m_nExternalTilesetDepth;
    // An infinite map keeps its cells in chunks of its own size, which no layer here can hold.
    bool m_bInfinite;
};

NS_FN_END

#endif
