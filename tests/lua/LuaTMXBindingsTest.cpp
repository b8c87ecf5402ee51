// TMX maps from scripts through the real bindings, over a game folder whose map, tileset file
// and tile image are written here: layers, cells, objects and properties read and changed,
// the constants, map infos made and parsed by scripts, and refused maps raised as Lua errors.
#include "lua/LuaEngineFixture.h"
#include "support/GLTestContext.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tilemap_parallax_nodes/TmxFixtures.h"

// Loads one small 3 x 2 orthogonal map by two routes: as a CCTMXTiledMap, whose visible layers
// become nodes, and as a CCTMXMapInfo, which holds the parsed data alone. The fixture writes the
// map, its external tileset and the tile image before each test, and the last test adds damaged
// maps that reuse the same image. Nearly all expectations are Lua asserts inside one chunk, with
// pcall around the calls that must fail, so an empty result from runLua means that every one of
// them held.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaTMXBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // Three 32 x 32 tiles side by side in red, green and blue, so gid 3 begins at x = 2 x 32 =
        // 64.
        game.write("maps/tiles.png", tileStripPng(32, 32, {{kTileRed, kTileRed}, {kTileGreen, kTileGreen}, {kTileBlue, kTileBlue}}));
        // Tile ids in a tileset file count from 0 and the map adds its firstgid of 1, so the
        // property on id 2 is found under gid 3.
        game.write("maps/tiles.tsx", "<?xml version=\"1.0\"?>\n" +
                                         tmxTileset(1, "tiles.png", 32, 32, 0, 0,
                                                    "  <tile id=\"2\"><properties>" + tmxProperty("solid", "yes") +
                                                        "</properties></tile>\n"));
        // Cells are listed row by row from the top: 1, 1, 2 and then 0, 3, 2, the last one flipped
        // vertically and the 0 empty. One layer is gzipped and the other uncompressed, so both
        // ways of decoding are used. The object's y is measured downwards from the top; scripts
        // see it from the bottom, as map height 64 - y 0 - object height 32 = 32.
        const std::string body =
            " <properties>" + tmxProperty("music", "calm") + "</properties>\n"
            " <tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n" +
            tmxLayer({"ground", 3, 2, {1, 1, 2, 0, 3, 2 | kCCTMXTileVerticalFlag}, TmxCompression::Gzip, "",
                      tmxProperty("speed", "2")}) +
            tmxLayer({"hidden", 3, 2, {1, 1, 1, 1, 1, 1}, TmxCompression::None, "visible=\"0\""}) +
            " <objectgroup name=\"spawns\">\n  <object name=\"player\" x=\"32\" y=\"0\" height=\"32\"/>\n"
            " </objectgroup>\n";
        game.write("maps/level.tmx", tmxMap("orthogonal", 3, 2, 32, 32, body));
    }
    void TearDown() override
    {
        LuaEngineFixture::TearDown();
        // Drops the cached tile image, so that the next test loads maps/tiles.png from the file
        // written for it.
        CCTextureCache::purgeSharedTextureCache();
    }
};

// The map has two layers but one child, as the invisible layer gets no node and layerNamed gives
// nil for it. Properties are looked up by the plain gid: the same tile with a flip flag added
// finds nothing, so a caller has to strip the flags first.
TEST_F(LuaTMXBindingsTest, ScriptsReadAndChangeAMapsCellsObjectsAndProperties)
{
    // Cell (2, 0) is in the top row, so its position is (2 x 32, (2 - 0 - 1) x 32) = (64, 32).
    // tileAt makes a sprite for a cell on first request and gives the same one after that; an
    // empty cell gives nil. setTileGID on an empty cell adds no child, so removing the requested
    // tile leaves no children. Column 3 is one past the last. releaseMap has to come at the end,
    // because it drops the cell array and the four calls after it are refused.
    EXPECT_EQ(runLua("local map = CCTMXTiledMap:create('maps/level.tmx')\n"
                     "assert(map, 'the map loads')\n"
                     "assert(map:getChildrenCount() == 1)\n"
                     "assert(map:getMapSize().width == 3 and map:getTileSize().height == 32)\n"
                     "assert(map:getMapOrientation() == CCTMXOrientationOrtho)\n"
                     "assert(map:layerNamed('hidden') == nil)\n"
                     "assert(map:propertyNamed('music'):getCString() == 'calm')\n"
                     "local solid = map:propertiesForGID(3)\n"
                     "assert(tolua.cast(solid:objectForKey('solid'), 'CCString'):getCString() == 'yes')\n"
                     "assert(map:propertiesForGID(3 + kCCTMXTileHorizontalFlag) == nil)\n"
                     "local player = map:objectGroupNamed('spawns'):objectNamed('player')\n"
                     "assert(tolua.cast(player:objectForKey('x'), 'CCString'):getCString() == '32')\n"
                     "assert(tolua.cast(player:objectForKey('y'), 'CCString'):getCString() == '32')\n"
                     "assert(map:getObjectGroups():count() == 1)\n"

                     "local layer = map:layerNamed('ground')\n"
                     "assert(layer:getLayerName() == 'ground')\n"
                     "assert(layer:getLayerSize().width == 3 and layer:getMapTileSize().width == 32)\n"
                     "assert(layer:getLayerOrientation() == CCTMXOrientationOrtho)\n"
                     "assert(layer:getTileSet():rectForGID(3).origin.x == 64)\n"
                     "assert(layer:propertyNamed('speed'):getCString() == '2')\n"
                     "assert(layer:getProperties():count() == 1)\n"
                     "assert(layer:tileGIDAt(ccp(2, 1)) == 2, 'flags removed')\n"
                     "assert(layer:tileAt(ccp(0, 1)) == nil)\n"
                     "local tile = layer:tileAt(ccp(2, 0))\n"
                     "assert(tile == layer:tileAt(ccp(2, 0)))\n"
                     "assert(not tile:isFlipY())\n"
                     "local at = layer:positionAt(ccp(2, 0))\n"
                     "assert(at.x == 64 and at.y == 32)\n"
                     "layer:setTileGID(3, ccp(0, 1))\n"
                     "assert(layer:tileGIDAt(ccp(0, 1)) == 3)\n"
                     "layer:removeTileAt(ccp(2, 0))\n"
                     "assert(layer:tileGIDAt(ccp(2, 0)) == 0 and layer:getChildrenCount() == 0)\n"
                     "local ok, err = pcall(function() layer:addChild(CCNode:create()) end)\n"
                     "assert(not ok and string.find(err, 'addChild: is not supported on CCTMXLayer. Instead use "
                     "setTileGID:at:/tileAt:', 1, true), err)\n"
                     "ok, err = pcall(function() layer:tileAt(ccp(3, 0)) end)\n"
                     "assert(not ok and string.find(err, 'TMXLayer: invalid position', 1, true), err)\n"
                     "layer:releaseMap()\n"
                     "for _, call in ipairs({function() layer:tileAt(ccp(0, 0)) end,\n"
                     "                       function() layer:tileGIDAt(ccp(0, 0)) end,\n"
                     "                       function() layer:setTileGID(1, ccp(0, 0)) end,\n"
                     "                       function() layer:removeTileAt(ccp(0, 0)) end}) do\n"
                     "  ok, err = pcall(call)\n"
                     "  assert(not ok and string.find(err, 'TMXLayer: the tiles map has been released', 1, true), err)\n"
                     "end"),
              "");
}

// The layer attributes are separate bits and can be added up, whereas the property kinds are plain
// consecutive numbers. The three flip flags are the top bits of a gid: together they make
// 0xE0000000, and the mask 0x1FFFFFFF is the rest, which holds the tile number.
TEST_F(LuaTMXBindingsTest, ConstantsAndMapInfosMadeByScripts)
{
    // The map info keeps both layers, the hidden one included. Its layer attributes are those of
    // the last layer parsed, 1 + 2 for uncompressed base64, without the gzip bit of the layer
    // before. The hidden layer's gid range is still the inverted 100000 to 0, as parsing alone
    // does not compute it. A CCTMXLayer can be made straight from the parsed parts and keeps the
    // given tileset. Broken XML gives nil and no error.
    EXPECT_EQ(runLua("assert(CCTMXOrientationOrtho == 0 and CCTMXOrientationHex == 1 and CCTMXOrientationIso == 2)\n"
                     "assert(TMXLayerAttribNone == 1 and TMXLayerAttribBase64 == 2 and TMXLayerAttribGzip == 4 "
                     "and TMXLayerAttribZlib == 8)\n"
                     "assert(TMXPropertyNone == 0 and TMXPropertyMap == 1 and TMXPropertyLayer == 2 and "
                     "TMXPropertyObjectGroup == 3 and TMXPropertyObject == 4 and TMXPropertyTile == 5)\n"
                     "assert(kCCTMXTileHorizontalFlag == 0x80000000 and kCCTMXTileVerticalFlag == 0x40000000 and "
                     "kCCTMXTileDiagonalFlag == 0x20000000)\n"
                     "assert(kCCFlipedAll == 0xE0000000 and kCCFlippedMask == 0x1FFFFFFF)\n"

                     "local info = CCTMXMapInfo:formatWithTMXFile('maps/level.tmx')\n"
                     "assert(info:getLayers():count() == 2 and info:getTilesets():count() == 1)\n"
                     "assert(string.find(info:getTMXFileName(), 'maps/level.tmx', 1, true))\n"
                     "assert(info:getParentElement() == TMXPropertyNone)\n"
                     "assert(info:getLayerAttribs() == TMXLayerAttribNone + TMXLayerAttribBase64)\n"
                     "local hidden = tolua.cast(info:getLayers():objectAtIndex(1), 'CCTMXLayerInfo')\n"
                     "assert(hidden.m_sName == 'hidden' and hidden.m_bVisible == false)\n"
                     "assert(hidden.m_tLayerSize.width == 3 and hidden.m_cOpacity == 255 and hidden.m_bOwnTiles)\n"
                     "assert(hidden.m_uMinGID == 100000 and hidden.m_uMaxGID == 0 and hidden.m_tOffset.x == 0)\n"
                     "assert(info:getTileProperties():count() == 1)\n"
                     "assert(info:getProperties():count() == 1)\n"

                     "local tileset = tolua.cast(info:getTilesets():objectAtIndex(0), 'CCTMXTilesetInfo')\n"
                     "local layer = CCTMXLayer:create(tileset, tolua.cast(info:getLayers():objectAtIndex(0), "
                     "'CCTMXLayerInfo'), info)\n"
                     "assert(layer:getLayerName() == 'ground' and layer:getTileSet() == tileset)\n"

                     "local blank = CCTMXMapInfo:new()\n"
                     "assert(blank:parseXMLString('<map version=\"1.0\" orientation=\"isometric\" width=\"2\" "
                     "height=\"2\" tilewidth=\"64\" tileheight=\"32\"/>'))\n"
                     "assert(blank:getOrientation() == CCTMXOrientationIso and blank:getMapSize().width == 2)\n"
                     "blank:setCurrentString('abc')\n"
                     "assert(blank:getCurrentString() == 'abc')\n"
                     "blank:setTMXFileName('x.tmx')\n"
                     "assert(blank:getTMXFileName() == 'x.tmx')\n"
                     "assert(not blank:getStoringCharacters() and blank:getParentGID() == 0)\n"
                     "local fresh = CCTMXLayerInfo:new()\n"
                     "fresh.m_sName = 'named'\n"
                     "assert(fresh.m_sName == 'named' and fresh:getProperties():count() == 0)\n"
                     "local own = CCTMXTilesetInfo:new()\n"
                     "assert(own:rectForGID(1).size.width == 0)\n"
                     "-- What a script makes with new is its own to release.\n"
                     "blank:release()\n"
                     "fresh:release()\n"
                     "own:release()\n"

                     "local group = CCTMXTiledMap:create('maps/level.tmx'):objectGroupNamed('spawns')\n"
                     "assert(group:getGroupName() == 'spawns' and group:getObjects():count() == 1)\n"
                     "group:setPositionOffset(ccp(4, 5))\n"
                     "assert(group:getPositionOffset().y == 5 and group:propertyNamed('none') == nil)\n"
                     "assert(group:getProperties():count() == 0)\n"
                     "assert(CCTMXMapInfo:formatWithXML('<map', '') == nil)"),
              "");
}

TEST_F(LuaTMXBindingsTest, RefusedMapsRaiseLuaErrorsAndGiveNoMap)
{
    // Parses as XML and has a valid tileset; the CSV encoding is its one defect.
    game.write("bad/csv.tmx", tmxMap("orthogonal", 1, 1, 32, 32,
                                     tmxTileset(1, "../maps/tiles.png", 32, 32) +
                                         " <layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"csv\">1</data>"
                                         "</layer>\n"));
    // Written out by hand to name a compression that the reader does not know. The data also holds
    // 3 gids for 4 cells, but the compression is what gets reported.
    game.write("bad/zip.tmx",
               tmxMap("orthogonal", 2, 2, 32, 32,
                      tmxTileset(1, "../maps/tiles.png", 32, 32) +
                          " <layer name=\"l\" width=\"2\" height=\"2\">\n" +
                          "  <data encoding=\"base64\" compression=\"lzma\">" + base64Text(gidBytes({1, 1, 1})) + "</data>\n" +
                          " </layer>\n"));
    // Layer 'l' inflates to 8 gids, 32 bytes, where its 2 x 2 cells take 16. Layer 'm' errs the
    // other way, with 3 gids or 12 bytes.
    game.write("bad/short.tmx", tmxMap("orthogonal", 2, 2, 32, 32,
                                       tmxTileset(1, "../maps/tiles.png", 32, 32) +
                                           tmxLayer({"l", 2, 2, {1, 1, 1, 1, 1, 1, 1, 1}, TmxCompression::Zlib}) +
                                           tmxLayer({"m", 2, 2, {1, 1, 1}, TmxCompression::None})));
    // The map file exists but its tileset file does not, which refuses the whole map with an
    // error. A map file that is itself absent gives nil instead, as checked further down.
    game.write("bad/lost.tmx", tmxMap("orthogonal", 1, 1, 32, 32, " <tileset firstgid=\"1\" source=\"gone.tsx\"/>\n"));
    // Gid 1 belongs to the first tileset and gid 2 to the second, so a single layer uses both.
    // That is refused even though the two share one image file.
    game.write("bad/mixed.tmx", tmxMap("orthogonal", 2, 1, 32, 32,
                                       tmxTileset(1, "../maps/tiles.png", 32, 32) +
                                           tmxTileset(2, "../maps/tiles.png", 32, 32) + tmxLayer({"l", 2, 1, {1, 2}})));
    // The variable map is declared outside the pcall, so the helper can check that a failed create
    // assigned nothing. The searches pass true for plain text, because the messages contain dots
    // and brackets that Lua would read as a pattern. The last case enlarges a parsed layer to 100
    // x 100 while its data still has 6 cells; creating the layer must refuse this, as filling it
    // would read far beyond the data.
    EXPECT_EQ(runLua("local function refused(file, message)\n"
                     "  local map\n"
                     "  local ok, err = pcall(function() map = CCTMXTiledMap:create(file) end)\n"
                     "  assert(not ok and map == nil, file)\n"
                     "  assert(string.find(err, message, 1, true), err)\n"
                     "end\n"
                     "refused('bad/csv.tmx', 'TMX tile map: Only base64 and/or gzip/zlib maps are supported (' .. "
                     "CCFileUtils:sharedFileUtils():fullPathForFilename('bad/csv.tmx') .. ': layer \\'l\\' holds CSV tile "
                     "data)')\n"
                     "refused('bad/zip.tmx', 'TMX: unsupported compression method')\n"
                     "refused('bad/short.tmx', 'TMX: the inflated tile data is not the layer')\n"
                     "refused('bad/lost.tmx', 'TMXTiledMap: Map not found. Please check the filename.')\n"
                     "refused('bad/mixed.tmx', 'TMX: Only 1 tileset per layer is supported')\n"
                     "local ok, err = pcall(function() CCTMXMapInfo:formatWithTMXFile('bad/csv.tmx') end)\n"
                     "assert(not ok and string.find(err, 'Only base64', 1, true), err)\n"
                     "assert(CCTMXTiledMap:create('bad/absent.tmx') == nil)\n"
                     "local info = CCTMXMapInfo:formatWithTMXFile('maps/level.tmx')\n"
                     "local layerInfo = tolua.cast(info:getLayers():objectAtIndex(0), 'CCTMXLayerInfo')\n"
                     "layerInfo.m_tLayerSize = CCSize(100, 100)\n"
                     "ok, err = pcall(function() CCTMXLayer:create(tolua.cast(info:getTilesets():objectAtIndex(0), "
                     "'CCTMXTilesetInfo'), layerInfo, info) end)\n"
                     "assert(not ok and string.find(err, 'TMXLayer: the layer size does not match its tile data', 1, "
                     "true), err)"),
              "");
}

}  // namespace
}  // namespace fennec_test
