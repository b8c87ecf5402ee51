#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

#include <algorithm>
#include <cstring>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"

NS_FN_BEGIN

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile)
{
    // Held by the pool from the start: a misuse check raised as a script error while the map
    // is built unwinds through here and must not leak it.
    CCTMXTiledMap* map = new CCTMXTiledMap();
    map->autorelease();
    return map->initWithTMXFile(tmxFile) ? map : nullptr;
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath)
{
    CCTMXTiledMap* map = new CCTMXTiledMap();
    map->autorelease();
    return map->initWithXML(tmxString, resourcePath) ? map : nullptr;
}

CCTMXTiledMap::CCTMXTiledMap()
    : m_tMapSize(CCSizeZero),
      m_tTileSize(CCSizeZero),
      m_nMapOrientation(CCTMXOrientationOrtho),
      m_pObjectGroups(nullptr),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr)
{
}

CCTMXTiledMap::~CCTMXTiledMap()
{
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    CCAssert(tmxFile != nullptr && tmxFile[0] != '\0', "TMXTiledMap: tmx file should not bi NULL");
    setContentSize(CCSizeZero);
    return buildFromParsedMap(CCTMXMapInfo::formatWithTMXFile(tmxFile));
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath)
{
    setContentSize(CCSizeZero);
    return buildFromParsedMap(CCTMXMapInfo::formatWithXML(tmxString, resourcePath));
}

bool CCTMXTiledMap::buildFromParsedMap(CCTMXMapInfo* mapInfo)
{
    if (mapInfo == nullptr) {
        return false;
    }
    // A document that parsed but names no tileset (a missing tileset file, or not a map at
    // all) has nothing to draw with.
    CCAssert(mapInfo->getTilesets() != nullptr && mapInfo->getTilesets()->count() > 0,
             "TMXTiledMap: Map not found. Please check the filename.");
    buildWithMapInfo(mapInfo);
    return true;
}

void CCTMXTiledMap::setObjectGroups(CCArray* groups)
{
    ccTMXAssignRetained(m_pObjectGroups, groups);
}

void CCTMXTiledMap::setProperties(CCDictionary* properties)
{
    ccTMXAssignRetained(m_pProperties, properties);
}

void CCTMXTiledMap::setTileProperties(CCDictionary* tileProperties)
{
    ccTMXAssignRetained(m_pTileProperties, tileProperties);
}

void CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    setTileProperties(mapInfo->getTileProperties());

    CCArray* layers = mapInfo->getLayers();
    int index = 0;
    for (unsigned int i = 0; layers != nullptr && i < layers->count(); ++i) {
        CCTMXLayerInfo* layerInfo = dynamic_cast<CCTMXLayerInfo*>(layers->objectAtIndex(i));
        if (layerInfo == nullptr || !layerInfo->m_bVisible) {
            continue;
        }
        CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
        // A layer without tiles has no tileset to draw from: it is skipped after its warning
        // and takes no index, so the children stay numbered without gaps.
        if (child == nullptr) {
            continue;
        }
        CCNode::addChild(child, index, index);
        const CCSize childSize = child->getContentSize();
        const CCSize current = getContentSize();
        setContentSize(CCSizeMake(std::max(current.width, childSize.width), std::max(current.height, childSize.height)));
        ++index;
    }
}

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (tileset == nullptr) {
        return nullptr;
    }
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr) {
        return nullptr;
    }
    layer->setupTiles();
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    const unsigned int cells = ccTMXLayerCellCount(layerInfo->m_tLayerSize);
    CCArray* tilesets = mapInfo->getTilesets();
    // A layer whose data failed to decode has no tiles to scan.
    if (layerInfo->m_pTiles != nullptr && layerInfo->getTileCount() == cells && tilesets != nullptr) {
        // The last tileset whose first id some cell reaches is the one the cells draw from.
        for (unsigned int t = tilesets->count(); t > 0; --t) {
            CCTMXTilesetInfo* tileset = dynamic_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(t - 1));
            if (tileset == nullptr) {
                continue;
            }
            for (unsigned int cell = 0; cell < cells; ++cell) {
                const unsigned int gid = layerInfo->m_pTiles[cell] & kCCFlippedMask;
                if (gid != 0 && gid >= tileset->m_uFirstGid) {
                    return tileset;
                }
            }
        }
    }
    CCLog("fennec: Warning: TMX Layer '%s' has no tiles", layerInfo->m_sName.c_str());
    return nullptr;
}

namespace {

const char* nameOf(CCTMXLayer* layer)
{
    return layer->getLayerName();
}

const char* nameOf(CCTMXObjectGroup* group)
{
    return group->getGroupName();
}

// The first item of that kind and exact name, in array order.
template <typename T>
T* firstNamed(CCArray* items, const char* name)
{
    for (unsigned int i = 0; items != nullptr && i < items->count(); ++i) {
        T* item = dynamic_cast<T*>(items->objectAtIndex(i));
        if (item != nullptr && strcmp(nameOf(item), name) == 0) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName)
{
    CCAssert(layerName != nullptr && layerName[0] != '\0', "Invalid layer name!");
    return firstNamed<CCTMXLayer>(m_pChildren, layerName);
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* groupName)
{
    CCAssert(groupName != nullptr && groupName[0] != '\0', "Invalid group name!");
    return firstNamed<CCTMXObjectGroup>(m_pObjectGroups, groupName);
}

CCString* CCTMXTiledMap::propertyNamed(const char* propertyName)
{
    return ccTMXPropertyNamed(m_pProperties, propertyName);
}

CCDictionary* CCTMXTiledMap::propertiesForGID(unsigned int gid)
{
    if (m_pTileProperties == nullptr) {
        return nullptr;
    }
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<intptr_t>(gid)));
}

NS_FN_END
