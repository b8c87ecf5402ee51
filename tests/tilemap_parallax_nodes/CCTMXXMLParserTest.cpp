// CCTMXMapInfo over maps written here: tile data in every encoding (and mixed across layers),
// layer, object, polygon and property rules, external tilesets and image paths, the tile
// rectangle arithmetic, and hostile documents that are refused without reading past a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"
#include "textures/TextureTestSupport.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tilemap_parallax_nodes/TmxFixtures.h"

// Small TMX documents, built in memory or in a temporary folder, go through CCTMXMapInfo, and the
// layers, tilesets, groups and log that come out are compared with hand-worked values. Bad input
// falls into two classes: damaged or misplaced parts are logged and the map is still returned,
// while unsupported or wrongly sized tile data in a finite map ends the process and is matched by
// death tests. Where the log matters, capture starts before the parse and its text is taken before
// the first assertion.
USING_NS_FN;
using namespace fennec_test;

namespace {

// Autoreleased maps live in the pool pushed by SetUp, so they stay valid until TearDown pops it
// and the tests do not release them by hand.
class CCTMXXMLParserTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    // The cast is unchecked: it relies on getLayers() holding CCTMXLayerInfo objects and on an
    // index below its count.
    static CCTMXLayerInfo* layerAt(CCTMXMapInfo* info, unsigned int index)
    {
        return static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(index));
    }
    static CCTMXTilesetInfo* tilesetAt(CCTMXMapInfo* info, unsigned int index)
    {
        return static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(index));
    }
    // Copies the ids so that a whole layer compares in one expectation. m_pTiles must not be null,
    // because the range is formed from it; tests of damaged layers look at the pointer instead.
    static std::vector<uint32_t> tilesOf(CCTMXLayerInfo* layer)
    {
        return std::vector<uint32_t>(layer->m_pTiles, layer->m_pTiles + layer->getTileCount());
    }
    // An absent key and a value of another type both give the placeholder, since dynamic_cast of
    // null is null. This keeps them apart from a key that holds an empty string.
    static std::string text(CCDictionary* dictionary, const char* key)
    {
        CCString* value = dynamic_cast<CCString*>(dictionary->objectForKey(key));
        return value != nullptr ? value->m_sString : "<missing>";
    }

    TemporaryDirectory folder;
};

// Bytes in every position of the id, the flip bits included, tell a byte-order mistake.
const std::vector<uint32_t> kGids = {1, 0x00000102, 0x80000003, 0x0B345678, 0, 0xE0000001};

// Five layers carry the same six ids, so a difference can only come from the encoding. The order
// puts a plain layer after each compressed kind and a compressed layer after each plain one.
TEST_F(CCTMXXMLParserTest, EveryEncodingGivesTheSameLittleEndianIdsEvenWhenLayersMixThem)
{
    // A plain layer after compressed ones must not be inflated, and compressed ones after a
    // plain one must be: every layer is decoded by its own attributes.
    std::string body = tmxTileset(1, "tiles.png", 32, 32);
    const TmxCompression order[] = {TmxCompression::Gzip, TmxCompression::None, TmxCompression::Zlib,
                                    TmxCompression::None, TmxCompression::Gzip};
    for (TmxCompression compression : order) {
        body += tmxLayer({"layer", 3, 2, kGids, compression});
    }
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(tmxMap("orthogonal", 3, 2, 32, 32, body).c_str(), "");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers()->count(), 5u);
    for (unsigned int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(layerAt(info, i)->m_pTiles, nullptr);
        EXPECT_EQ(tilesOf(layerAt(info, i)), kGids);
    }
    // The flags are those of the last layer read: a zlib layer came third, yet gzip is the one
    // compression in the expected value.
    EXPECT_EQ(info->getLayerAttribs(), TMXLayerAttribNone | TMXLayerAttribBase64 | TMXLayerAttribGzip);
    EXPECT_STREQ(info->getCurrentString(), "");
}

// Each row becomes one layer, so row i is checked against layer i. The layers are 1 x 1 in a 10 x
// 8 map, which shows that a layer's own size governs how much data it needs.
TEST_F(CCTMXXMLParserTest, MapAndLayerAttributes)
{
    struct Row {
        const char* attributes;
        bool visible;
        int opacity;
    };
    // The value 0 hides a layer, but the word false leaves it visible. Opacity is scaled by 255
    // and cut to a whole number, so 0.5 gives 127.5 and is stored as 127, and 7 is held at 255. An
    // opacity of 0 still leaves m_bVisible true.
    const Row rows[] = {
        {"visible=\"false\"", true, 255}, {"visible=\"0\"", false, 255}, {"opacity=\"1\"", true, 255},
        {"opacity=\"0.5\"", true, 127},   {"opacity=\"0\"", true, 0},    {"", true, 255},
        {"opacity=\"7\"", true, 255},
    };
    std::string body = tmxTileset(1, "tiles.png", 32, 32);
    for (const Row& row : rows) {
        body += tmxLayer({"l", 1, 1, {1}, TmxCompression::None, row.attributes});
    }
    // Added after the rows, so its index equals their number. Its offset is kept in tiles as
    // written, not multiplied by the 64 x 32 tile size.
    body += tmxLayer({"moved", 1, 1, {1}, TmxCompression::None, "x=\"2\" y=\"3.5\""});
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(tmxMap("isometric", 10, 8, 64, 32, body).c_str(), "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), CCTMXOrientationIso);
    EXPECT_FLOAT_EQ(info->getMapSize().width, 10);
    EXPECT_FLOAT_EQ(info->getMapSize().height, 8);
    EXPECT_FLOAT_EQ(info->getTileSize().width, 64);
    EXPECT_FLOAT_EQ(info->getTileSize().height, 32);
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        SCOPED_TRACE(rows[i].attributes);
        EXPECT_EQ(layerAt(info, unsigned(i))->m_bVisible, rows[i].visible);
        EXPECT_EQ(int(layerAt(info, unsigned(i))->m_cOpacity), rows[i].opacity);
    }
    CCTMXLayerInfo* moved = layerAt(info, unsigned(sizeof(rows) / sizeof(rows[0])));
    EXPECT_FLOAT_EQ(moved->m_tOffset.x, 2);
    EXPECT_FLOAT_EQ(moved->m_tOffset.y, 3.5f);
    // The id range stays inverted, minimum above maximum, although the layer holds id 1: parsing
    // does not narrow it.
    EXPECT_EQ(moved->m_uMinGID, 100000u);
    EXPECT_EQ(moved->m_uMaxGID, 0u);
}

// The map is 10 tiles of 32 high, so 320, and an object's y is flipped: 320 - (group offset + y) -
// height.
TEST_F(CCTMXXMLParserTest, ObjectsPolygonsAndPropertiesGoWhereTheirParentSays)
{
    // The map's properties come first: after a tile, properties go to the tile until the
    // next layer, group or map.
    const std::string body =
        " <properties>" + tmxProperty("mapKey", "mapValue") + "</properties>\n" +
        tmxTileset(1, "tiles.png", 32, 32, 0, 0,
                   "  <tile id=\"2\"><properties>" + tmxProperty("kind", "water") + "</properties></tile>\n" +
                       "  " + tmxProperty("late", "tile") + "\n") +
        tmxLayer({"ground", 1, 1, {1}, TmxCompression::None, "", tmxProperty("speed", "3")}) +
        " <objectgroup name=\"spawns\" x=\"1\" y=\"2\">\n"
        "  <properties>" + tmxProperty("team", "red") + "</properties>\n"
        "  <object/>\n"
        "  <object name=\"door\" type=\"exit\" x=\"0\" y=\"0\" width=\"16\" height=\"32\">\n"
        "   <properties>" + tmxProperty("name", "renamed") + tmxProperty("locked", "yes") + "</properties>\n"
        "   <polygon points=\"0,0 32,-8  4,5\"/>\n"
        "  </object>\n"
        "  " + tmxProperty("dropped", "x") + "\n"
        " </objectgroup>\n"
        " <objectgroup name=\"plain\">\n"
        "  <object x=\"0\" y=\"0\" height=\"32\"/>\n"
        " </objectgroup>\n";
    CapturedLog log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(tmxMap("orthogonal", 10, 10, 32, 32, body).c_str(), "");
    const std::string logged = log.text();
    ASSERT_NE(info, nullptr);

    EXPECT_EQ(text(info->getProperties(), "mapKey"), "mapValue");
    EXPECT_EQ(text(layerAt(info, 0)->getProperties(), "speed"), "3");
    // Tile properties are keyed by gid, not by the id inside the tileset: first gid 1 + tile id 2
    // = 3.
    CCDictionary* tile = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(intptr_t(3)));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(text(tile, "kind"), "water");
    // The tile's end does not end its hold on properties.
    EXPECT_EQ(text(tile, "late"), "tile");

    ASSERT_EQ(info->getObjectGroups()->count(), 2u);
    CCTMXObjectGroup* spawns = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ(spawns->getGroupName(), "spawns");
    // A group's x and y count tiles and are scaled by the tile size: 1 x 32 = 32 and 2 x 32 = 64.
    EXPECT_FLOAT_EQ(spawns->getPositionOffset().x, 32);
    EXPECT_FLOAT_EQ(spawns->getPositionOffset().y, 64);
    EXPECT_EQ(spawns->propertyNamed("team")->m_sString, "red");
    // Unlike a closing tile tag, a closing object tag leaves properties without a parent, so this
    // one does not fall back to the group and is logged instead.
    EXPECT_EQ(spawns->propertyNamed("dropped"), nullptr);
    EXPECT_NE(logged.find("TMX tile map: Parent element is unsupported. Cannot add property named 'dropped' with "
                          "value 'x'"),
              std::string::npos)
        << logged;

    ASSERT_EQ(spawns->getObjects()->count(), 2u);
    // This object was written without attributes. The text and size keys still exist as empty
    // strings, and the position is worked out as if x, y and height were 0, which leaves x at the
    // group's 32.
    CCDictionary* bare = static_cast<CCDictionary*>(spawns->getObjects()->objectAtIndex(0));
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        EXPECT_EQ(text(bare, key), "") << key;
    }
    EXPECT_EQ(text(bare, "x"), "32");
    EXPECT_EQ(text(bare, "y"), "256");  // 320 - 64

    CCDictionary* door = static_cast<CCDictionary*>(spawns->getObjects()->objectAtIndex(1));
    // The property called name replaces the attribute of that key, so lookups find the object
    // under its new name and no longer as door.
    EXPECT_EQ(spawns->objectNamed("renamed"), door);
    EXPECT_EQ(spawns->objectNamed("door"), nullptr);
    EXPECT_EQ(text(door, "type"), "exit");
    EXPECT_EQ(text(door, "locked"), "yes");
    EXPECT_EQ(text(door, "y"), "224");  // 320 - (0 + 64) - 32
    CCArray* points = dynamic_cast<CCArray*>(door->objectForKey("points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 4u);
    struct Point {
        const char* x;
        const char* y;
    };
    // Points are shifted by the group offset (32, 64), and their y is not flipped: 32,-8 becomes
    // 64,56 and 4,5 becomes 36,69. The double space before the last pair makes an empty entry,
    // which keeps its place as a point without coordinates.
    const Point expected[] = {{"32", "64"}, {"64", "56"}, {"<missing>", "<missing>"}, {"36", "69"}};
    for (unsigned int i = 0; i < 4; ++i) {
        CCDictionary* point = static_cast<CCDictionary*>(points->objectAtIndex(i));
        EXPECT_EQ(text(point, "x"), expected[i].x) << i;
        EXPECT_EQ(text(point, "y"), expected[i].y) << i;
    }

    CCTMXObjectGroup* plain = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    // Without a group offset the sum is 320 - 0 - 32 = 288; the missing width has no part in it.
    EXPECT_EQ(text(static_cast<CCDictionary*>(plain->getObjects()->objectAtIndex(0)), "y"), "288");
}

// The map's gid wins over the one in the tileset file: 5 replaces 9, and 40 replaces 1. A map gid
// of 0 counts as not given, so the second use of a.tsx keeps 9. The missing file adds no tileset
// and does not stop the parse, hence three tilesets from four references.
TEST_F(CCTMXXMLParserTest, ExternalTilesetsAreReadNextToTheMapAndKeepTheMapsFirstGid)
{
    folder.write("maps/a.tsx", "<?xml version=\"1.0\"?>\n" + tmxTileset(9, "a.png", 16, 16, 1, 2));
    // A tileset file that names itself is read once, not without end.
    folder.write("maps/loop.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"loop\" firstgid=\"1\" tilewidth=\"8\" "
                                  "tileheight=\"8\">\n <tileset source=\"loop.tsx\" firstgid=\"3\"/>\n</tileset>\n");
    const std::string map = folder.write(
        "maps/level.tmx", tmxMap("orthogonal", 1, 1, 16, 16,
                                 " <tileset firstgid=\"5\" source=\"a.tsx\"/>\n"
                                 " <tileset firstgid=\"0\" source=\"a.tsx\"/>\n"
                                 " <tileset firstgid=\"40\" source=\"loop.tsx\"/>\n"
                                 " <tileset firstgid=\"50\" source=\"missing.tsx\"/>\n" +
                                     tmxLayer({"l", 1, 1, {5}})));
    CapturedLog log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(map.c_str());
    const std::string logged = log.text();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->getTMXFileName()), map);
    ASSERT_EQ(info->getTilesets()->count(), 3u);
    EXPECT_EQ(tilesetAt(info, 0)->m_uFirstGid, 5u);
    EXPECT_EQ(tilesetAt(info, 0)->m_uSpacing, 1u);
    EXPECT_EQ(tilesetAt(info, 0)->m_uMargin, 2u);
    EXPECT_FLOAT_EQ(tilesetAt(info, 0)->m_tTileSize.width, 16);
    // The image path is built from the folder that holds the map and its tileset file. The image
    // is never created, as the parse records the path without needing the file.
    EXPECT_EQ(tilesetAt(info, 0)->m_sSourceImage, folder.path() + "maps/a.png");
    EXPECT_EQ(tilesetAt(info, 1)->m_uFirstGid, 9u);
    EXPECT_EQ(tilesetAt(info, 2)->m_uFirstGid, 40u);
    EXPECT_EQ(tilesetAt(info, 2)->m_sName, "loop");
    EXPECT_NE(logged.find("a tileset file cannot name another tileset file: loop.tsx"), std::string::npos) << logged;
}

// The same text is parsed twice, so the paths differ through the second argument alone. A slash is
// added after a resource path that lacks one; an empty path must not get one, or tiles.png would
// become an absolute path.
TEST_F(CCTMXXMLParserTest, ImagesOfMapTextAreFoundUnderTheResourcePath)
{
    const std::string map = tmxMap("orthogonal", 1, 1, 32, 32, tmxTileset(1, "tiles.png", 32, 32));
    CCTMXMapInfo* withPath = CCTMXMapInfo::formatWithXML(map.c_str(), "res/maps");
    CCTMXMapInfo* withoutPath = CCTMXMapInfo::formatWithXML(map.c_str(), "");
    ASSERT_NE(withPath, nullptr);
    ASSERT_NE(withoutPath, nullptr);
    EXPECT_EQ(tilesetAt(withPath, 0)->m_sSourceImage, "res/maps/tiles.png");
    EXPECT_EQ(tilesetAt(withoutPath, 0)->m_sSourceImage, "tiles.png");
    // Empty text, null text and an unreadable file give a null map instead of ending the process,
    // so callers have to test the result.
    EXPECT_EQ(CCTMXMapInfo::formatWithXML("", ""), nullptr);
    EXPECT_EQ(CCTMXMapInfo::formatWithXML(nullptr, ""), nullptr);
    EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile((folder.path() + "absent.tmx").c_str()), nullptr);
}

// Works on hand-built tilesets without a document. Image widths of 31 and 0 hold no whole 32-pixel
// column, and the expected answer is then a rect of zero width at the origin, not a division by
// zero.
TEST_F(CCTMXXMLParserTest, RectForGidCountsColumnsWithSpacingAndMargin)
{
    struct Row {
        float imageWidth;
        unsigned int spacing, margin, gid;
        float x, y, width;
    };
    // The first gid is 10, so 10 + 4 is index 4. A width of 104 holds three tiles: margin 2, 3 x
    // 32, two gaps of 2, margin 2. Index 4 is then column 1, row 1, and 2 + 1 x (32 + 2) = 36 on
    // both axes. Setting bit 31 or bit 28 must not change that. Without gaps, 64 holds two
    // columns, putting index 3 at 32, 32, and 32 holds one, putting it at 0, 96.
    const Row rows[] = {
        {104, 2, 2, 10 + 4, 36, 36, 32},       {104, 2, 2, (10 + 4) | 0x80000000u, 36, 36, 32},
        {104, 2, 2, (10 + 4) | 0x10000000u, 36, 36, 32},
        {104, 2, 2, 10, 2, 2, 32},             {64, 0, 0, 10 + 3, 32, 32, 32},
        {32, 0, 0, 10 + 3, 0, 96, 32},
        {31, 0, 0, 10 + 3, 0, 0, 0},           {0, 0, 0, 10, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.imageWidth) + " gid " + std::to_string(row.gid));
        CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
        tileset->m_uFirstGid = 10;
        tileset->m_tTileSize = CCSizeMake(32, 32);
        tileset->m_uSpacing = row.spacing;
        tileset->m_uMargin = row.margin;
        tileset->m_tImageSize = CCSizeMake(row.imageWidth, 104);
        const CCRect rect = tileset->rectForGID(row.gid);
        EXPECT_FLOAT_EQ(rect.origin.x, row.x);
        EXPECT_FLOAT_EQ(rect.origin.y, row.y);
        EXPECT_FLOAT_EQ(rect.size.width, row.width);
        // The tileset came from new and is not in the pool, so each pass drops its own reference.
        tileset->release();
    }
}

// Elements stand here before any parent that could take them, and a polygon has no object. The
// parse has to go on past them: the early image must not reach the tileset that follows, and the
// stray tile must not create tile properties. The unknown version and orientation are logged too,
// and the map stays orthogonal.
TEST_F(CCTMXXMLParserTest, OddDocumentsAreLoggedAndSkipped)
{
    const std::string body = " <image source=\"early.png\"/>\n <tile id=\"1\"/>\n"
                             " <data encoding=\"base64\">AQAAAA==</data>\n <object/>\n <polygon points=\"1,1\"/>\n" +
                             tmxTileset(1, "tiles.png", 32, 32) + " <objectgroup name=\"g\"><polygon/></objectgroup>\n";
    CapturedLog log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(tmxMap("diagonal", 4, 4, 32, 32, body, "0.9").c_str(), "");
    const std::string logged = log.text();
    ASSERT_NE(info, nullptr);
    for (const char* line : {"fennec: TMXFormat: Unsupported TMX version: 0.9",
                             "fennec: TMXFomat: Unsupported orientation: 0",
                             "<image> outside of its parent element is ignored",
                             "<tile> outside of its parent element is ignored",
                             "<data> outside of its parent element is ignored",
                             "<object> outside of its parent element is ignored"}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
    }
    EXPECT_EQ(info->getOrientation(), CCTMXOrientationOrtho);
    EXPECT_EQ(tilesetAt(info, 0)->m_sSourceImage, "tiles.png");
    EXPECT_EQ(info->getTileProperties()->count(), 0u);
}

// Data that cannot be decoded or inflated leaves its own layer with null tiles, while the map and
// the next layer are still read. Data that decodes but has the wrong length is treated
// differently: it stops the parse, as the refused documents further down show.
TEST_F(CCTMXXMLParserTest, DamagedDataLeavesTheLayerWithoutTiles)
{
    // Half of the gzip stream is still encoded as valid base64, so the failure comes from
    // inflating and not from decoding.
    const std::string gzip = compressedBytes(gidBytes({1, 2, 3, 4}), TmxCompression::Gzip);
    const std::string body = tmxTileset(1, "tiles.png", 32, 32) +
                             // A lone base64 digit after padding cannot form a byte.
                             " <layer name=\"badBase64\" width=\"2\" height=\"2\">\n  <data encoding=\"base64\">A=</data>\n"
                             " </layer>\n" +
                             " <layer name=\"truncated\" width=\"2\" height=\"2\">\n" +
                             "  <data encoding=\"base64\" compression=\"gzip\">" +
                             base64Text(gzip.substr(0, gzip.size() / 2)) + "</data>\n" +
                             " </layer>\n";
    CapturedLog log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(tmxMap("orthogonal", 2, 2, 32, 32, body).c_str(), "");
    const std::string logged = log.text();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(layerAt(info, 0)->m_pTiles, nullptr);
    EXPECT_EQ(layerAt(info, 1)->m_pTiles, nullptr);
    EXPECT_NE(logged.find("fennec: TiledMap: decode data error"), std::string::npos) << logged;
    EXPECT_NE(logged.find("fennec: TiledMap: inflate data error"), std::string::npos) << logged;
}

// The tileset and the map around the layer are valid, so a refusal can only be due to the layer.
std::string oneLayerMap(const std::string& layer)
{
    return tmxMap("orthogonal", 2, 2, 32, 32, tmxTileset(1, "tiles.png", 32, 32) + layer);
}

// A 2 x 2 layer needs exactly 16 bytes. Three ids give 12, plain or inflated, and 4096 ids inflate
// to 16384; both kinds of mismatch have to be refused.
TEST_F(CCTMXXMLParserTest, RefusedDocumentsStopTheParseWithTheirMessage)
{
    struct Row {
        std::string layer;
        const char* message;
    };
    const std::string layerStart = " <layer name=\"l\" width=\"2\" height=\"2\">\n";
    // The limit equals 2048 x 2048 cells. The rows keep pointers into this string, so it must stay
    // alive and unchanged while they are in use.
    const std::string sizeMessage = "TMX: a layer's width and height must be positive and its cells no more than 4194304";
    // The size rows aim at the arithmetic. -3 x -3 is a positive 9, so testing the product is not
    // enough; 100000 x 100000 does not fit in 32 bits; and 4294967296 is 2 to the power 32, which
    // turns into 0 when cut to 32 bits. The last two rows have no data element, so the layer's
    // attributes alone must cause the refusal.
    const Row rows[] = {
        {layerStart + "  <data encoding=\"csv\">1,2,3,4</data>\n </layer>\n",
         "TMX tile map: Only base64 and/or gzip/zlib maps are supported ((map text): layer 'l' holds CSV tile data)"},
        {layerStart + "  <data><tile gid=\"1\"/></data>\n </layer>\n",
         "TMX tile map: Only base64 and/or gzip/zlib maps are supported ((map text): layer 'l' holds XML tile data)"},
        {layerStart + "  <data encoding=\"base32\">AAAA</data>\n </layer>\n",
         "TMX tile map: Only base64 and/or gzip/zlib maps are supported ((map text): layer 'l' holds \"base32\" tile "
         "data)"},
        {layerStart + "  <data encoding=\"base64\" compression=\"bzip2\">AAAA</data>\n </layer>\n",
         "TMX: unsupported compression method ((map text): layer 'l' is compressed with \"bzip2\")"},
        {tmxLayer({"short", 2, 2, {1, 2, 3}}), "TMX: the tile data is shorter than the layer's width x height x 4 bytes"},
        {tmxLayer({"smallZip", 2, 2, {1, 2, 3}, TmxCompression::Zlib}),
         "TMX: the inflated tile data is not the layer's width x height x 4 bytes"},
        {tmxLayer({"bigZip", 2, 2, std::vector<uint32_t>(4096, 1), TmxCompression::Gzip}),
         "TMX: the inflated tile data is not the layer's width x height x 4 bytes"},
        {tmxLayer({"empty", 0, 2, {}}), sizeMessage.c_str()},
        {tmxLayer({"negative", -3, -3, {}}), sizeMessage.c_str()},
        {" <layer name=\"huge\" width=\"100000\" height=\"100000\"/>\n", sizeMessage.c_str()},
        {" <layer name=\"overflow\" width=\"4294967296\" height=\"4294967296\"/>\n", sizeMessage.c_str()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layer);
        EXPECT_MISUSE(CCTMXMapInfo::formatWithXML(oneLayerMap(row.layer).c_str(), ""), row.message);
    }
    // A map read from a file is named by its full path (the dying process makes its own folder).
    const std::string path =
        folder.write("maps/new.tmx", oneLayerMap(" <layer name=\"ground\" width=\"2\" height=\"2\">\n"
                                                 "  <data encoding=\"csv\">1,2,3,4</data>\n </layer>\n"));
    // EXPECT_DEATH matches what the child process writes to stderr, so stdout is routed there
    // first. The pattern leaves the folder open and escapes the brackets and the dot, which have a
    // meaning in a regular expression.
    EXPECT_DEATH(
        {
            routeStdoutToStderr();
            CCTMXMapInfo::formatWithTMXFile(path.c_str());
        },
        ::testing::ContainsRegex("Fennec: Assert failed: TMX tile map: Only base64 and/or gzip/zlib maps are "
                                 "supported \\(/[^ ]*/maps/new\\.tmx: layer 'ground' holds CSV tile data\\)\n"));
}

}  // namespace

namespace {

// Inserts just behind the five characters that open the map tag. The text must contain them, as
// the search result is used directly, and the new names must not repeat attributes tmxMap writes,
// since XML forbids duplicates.
std::string withMapAttributes(const std::string& map, const std::string& attributes)
{
    std::string out = map;
    out.insert(out.find("<map ") + 5, attributes + " ");
    return out;
}

TEST_F(CCTMXXMLParserTest, FeaturesOfNewerEditorsAreNamedWithTheirMapAndAttribute)
{
    const std::string tileset = tmxTileset(1, "tiles.png", 32, 32);
    const std::string layer = tmxLayer({"ground", 2, 2, {1, 2, 1, 2}});
    struct Row {
        const char* what;
        std::string map;
        const char* logged;  // after "<map file>: ", or NULL when nothing may be reported
    };
    // The two null rows are controls: staggering odd columns along x is the supported hexagonal
    // layout, so spelling it out must log nothing about support. In the last row 2 | 0x10000000
    // sets bit 28, which is reported and removed, leaving id 2. The three bits above it are kept,
    // as 0xE0000001 in kGids shows.
    const Row rows[] = {
        {"plain", tmxMap("orthogonal", 2, 2, 32, 32, tileset + layer), nullptr},
        {"hexagonal staggering odd columns", withMapAttributes(tmxMap("hexagonal", 2, 2, 32, 32, tileset + layer),
                                                               "staggeraxis=\"x\" staggerindex=\"odd\""),
         nullptr},
        {"staggered", tmxMap("staggered", 2, 2, 32, 32, tileset + layer), "orientation=\"staggered\" is not supported"},
        {"rows staggered", withMapAttributes(tmxMap("hexagonal", 2, 2, 32, 32, tileset + layer), "staggeraxis=\"y\""),
         "staggeraxis=\"y\" is not supported"},
        {"even columns staggered",
         withMapAttributes(tmxMap("hexagonal", 2, 2, 32, 32, tileset + layer), "staggerindex=\"even\""),
         "staggerindex=\"even\" is not supported"},
        {"tile offset",
         tmxMap("orthogonal", 2, 2, 32, 32,
                tmxTileset(1, "tiles.png", 32, 32, 0, 0, "  <tileoffset x=\"0\" y=\"16\"/>\n") + layer),
         "the tileoffset (0, 16) of tileset 'tiles' is not supported"},
        {"colour key",
         tmxMap("orthogonal", 2, 2, 32, 32,
                " <tileset name=\"keyed\" firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\">\n"
                "  <image source=\"tiles.png\" trans=\"ff00ff\"/>\n </tileset>\n" + layer),
         "the colour key trans=\"ff00ff\" of tileset 'keyed' is not supported"},
        {"turned hexagonal tile", tmxMap("orthogonal", 2, 2, 32, 32, tileset + tmxLayer({"ground", 2, 2, {1, 2 | 0x10000000, 1, 2}})),
         "turning tiles by 120 degrees (tile id bit 28) in layer 'ground' is not supported"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.write("level.tmx", row.map);
        // A new capture in each pass keeps the lines of earlier rows out of the newline count
        // below.
        CapturedLog log;
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
        const std::string logged = log.text();
        ASSERT_NE(info, nullptr);
        if (row.logged == nullptr) {
            EXPECT_EQ(logged.find("is not supported"), std::string::npos) << logged;
            continue;
        }
        // An unknown orientation's line begins with the design's own words; the others with
        // the reader's name. Either way one line says it.
        EXPECT_NE(logged.find(path + ": " + row.logged), std::string::npos) << logged;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        // What is read past still leaves the rest of the map as it is drawn today.
        EXPECT_EQ(tilesOf(layerAt(info, 0)), std::vector<uint32_t>({1, 2, 1, 2}));
    }
}

// Both layers hold data that would end the process in an ordinary map: 256 ids inflate to 1024
// bytes where a 2 x 2 layer needs 16, and the second layer is CSV. With infinite set to 1 neither
// refusal may happen.
TEST_F(CCTMXXMLParserTest, InfiniteMapsAreNamedAndTheirChunkedLayersLeftEmpty)
{
    // Chunks hold cells of their own size, so their data never matches the layer's.
    const std::string chunk = "  <data encoding=\"base64\" compression=\"zlib\">\n   <chunk x=\"0\" y=\"0\" width=\"16\" "
                              "height=\"16\">" +
                              base64Text(compressedBytes(gidBytes(std::vector<uint32_t>(256, 1)), TmxCompression::Zlib)) +
                              "</chunk>\n  </data>\n";
    const std::string csvChunk = "  <data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"1\" height=\"1\">1</chunk></data>\n";
    const std::string body = tmxTileset(1, "tiles.png", 32, 32) + " <layer name=\"a\" width=\"2\" height=\"2\">\n" + chunk +
                             " </layer>\n <layer name=\"b\" width=\"2\" height=\"2\">\n" + csvChunk + " </layer>\n";
    const std::string path = folder.write("endless.tmx", withMapAttributes(tmxMap("orthogonal", 2, 2, 32, 32, body), "infinite=\"1\""));
    CapturedLog log;
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(path.c_str());
    const std::string logged = log.text();
    ASSERT_NE(info, nullptr);
    EXPECT_NE(logged.find("fennec: TMXFormat: " + path + ": infinite=\"1\" is not supported; its layers are left without tiles"),
              std::string::npos)
        << logged;
    // The layers themselves are still listed, so code that walks them has to allow for null tiles.
    ASSERT_EQ(info->getLayers()->count(), 2u);
    EXPECT_EQ(layerAt(info, 0)->m_pTiles, nullptr);
    EXPECT_EQ(layerAt(info, 1)->m_pTiles, nullptr);
}

}  // namespace
