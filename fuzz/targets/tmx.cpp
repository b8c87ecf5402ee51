// TMX maps as a game loads them by name: map, tileset (inline or from a .tsx file), layers in
// base64 with or without zlib/gzip, object groups with polygons, and properties. The input
// is both the map and the external tileset it may name.
#include "fuzz/NamedFileReader.h"

#include "cocoa/CCArray.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

namespace {

void readMap()
{
    fennec::CCTMXMapInfo* map = fennec::CCTMXMapInfo::formatWithTMXFile("map.tmx");
    if (map == nullptr) {
        return;
    }
    fennec::CCArray* tilesets = map->getTilesets();
    fennec::CCArray* layers = map->getLayers();
    for (unsigned int i = 0; layers != nullptr && i < layers->count(); ++i) {
        auto* layer = static_cast<fennec::CCTMXLayerInfo*>(layers->objectAtIndex(i));
        // A layer's tiles are read through every tileset, as the layer node does.
        for (unsigned int t = 0; t < layer->getTileCount(); ++t) {
            const unsigned int gid = layer->m_pTiles[t] & 0x1fffffff;
            for (unsigned int s = 0; tilesets != nullptr && s < tilesets->count(); ++s) {
                static_cast<fennec::CCTMXTilesetInfo*>(tilesets->objectAtIndex(s))->rectForGID(gid);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseNamedFileReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fennec::fuzz::readNamedFile(data, size, 64 * 1024, { "map.tmx", "tiles.tsx" }, readMap);
    return 0;
}
