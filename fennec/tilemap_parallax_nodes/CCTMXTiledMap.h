// The node that shows a TMX map: one CCTMXLayer child per visible layer, in document order,
// and the map's object groups and properties kept for lookup by name or tile id.
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCTMXTILEDMAP_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCTMXTILEDMAP_H

#include "base_nodes/CCNode.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

NS_FN_BEGIN

class CCArray;
class CCDictionary;
class CCString;
class CCTMXLayer;

class CCTMXTiledMap : public CCNode
{
public:
    static CCTMXTiledMap* create(const char* tmxFile);
    // Images and tileset files the text names are looked for under resourcePath.
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);

    CCTMXTiledMap();
    virtual ~CCTMXTiledMap();

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    CCTMXLayer* layerNamed(const char* layerName);
    CCTMXObjectGroup* objectGroupNamed(const char* groupName);
    CCString* propertyNamed(const char* propertyName);
    // The tile's properties; the id is looked up as given, so flipped ids find nothing.
    CCDictionary* propertiesForGID(unsigned int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

private:
    bool buildFromParsedMap(CCTMXMapInfo* mapInfo);
    void buildWithMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    void setTileProperties(CCDictionary* tileProperties);

    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation;
    CCArray* m_pObjectGroups;
    CCDictionary* m_pProperties;
    CCDictionary* m_pTileProperties;
};

NS_FN_END

#endif
