// CCTMXTiledMap over maps written here: one child per visible layer, lookups by name and tile
// id, the tileset each layer draws from, maps that are refused, and a two-layer map drawn
// headless and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"
#include "support/GLCallCounter.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/TmxFixtures.h"

// Map text is assembled from small TMX helpers and turned into a CCTMXTiledMap, which is then
// checked in two ways. The first fixture parses the text directly and inspects the resulting
// children, lookups, sizes and quads; the second writes a map file, runs it as a scene and probes
// the pixels read back. In both, the tile images have to be in the temporary folder before the map
// is created, because the tilesets name them by file. Textures go through the shared cache, so
// each fixture purges it on the way out.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCTMXTiledMapTest : public GLTextureTest
{
protected:
    void SetUp() override
    {
        GLTextureTest::SetUp();
        // Maps made in a test body are autoreleased into this pool and stay valid until TearDown
        // pops it, so tests hold plain pointers and release nothing.
        CCPoolManager::sharedPoolManager()->push();
        folder.write("tiles.png", tileStripPng(32, 32, {{kTileRed, kTileRed}, {kTileGreen, kTileGreen}}));
        // Two 16-pixel tiles side by side, so the image is 32 pixels wide; the tileset test relies
        // on that width.
        folder.write("more.png", tileStripPng(16, 16, {{kTileBlue, kTileBlue}, {kTileWhite, kTileWhite}}));
    }
    void TearDown() override
    {
        // The pool goes first: popping it frees the maps and their hold on the textures, then the
        // cache drops its own, and only then does the base fixture tear down.
        CCPoolManager::sharedPoolManager()->pop();
        CCTextureCache::purgeSharedTextureCache();
        GLTextureTest::TearDown();
    }
    // Width and height are the map's size in cells. Layers in the body state their own sizes and
    // may be smaller or larger than the map.
    CCTMXTiledMap* fromText(const std::string& body, int width = 4, int height = 4)
    {
        const std::string text = tmxMap("orthogonal", width, height, 32, 32, body);
        return CCTMXTiledMap::createWithXML(text.c_str(), resourcePathOf(folder.path()).c_str());
    }
    TemporaryDirectory folder;
};

TEST_F(CCTMXTiledMapTest, VisibleLayersBecomeNumberedChildrenAndLookupsFindTheFirst)
{
    // The hidden layer is 6x6, larger than every visible one, so counting it by mistake would
    // change the content size. Tile properties are keyed by the id within the tileset: id 1 in a
    // tileset starting at 1 is global id 2.
    const std::string body = " <properties>" + tmxProperty("music", "calm") + "</properties>\n" +
                             tmxTileset(1, "tiles.png", 32, 32, 0, 0,
                                        "  <tile id=\"1\"><properties>" + tmxProperty("solid", "1") +
                                            "</properties></tile>\n") +
                             tmxLayer({"back", 2, 3, std::vector<uint32_t>(6, 1)}) +
                             tmxLayer({"hidden", 6, 6, std::vector<uint32_t>(36, 2), TmxCompression::None,
                                       "visible=\"0\""}) +
                             tmxLayer({"front", 4, 2, std::vector<uint32_t>(8, 2), TmxCompression::Gzip}) +
                             tmxLayer({"back", 1, 1, {2}}) +
                             " <objectgroup name=\"spawns\"><object name=\"a\"/></objectgroup>\n"
                             " <objectgroup name=\"spawns\"><object name=\"b\"/></objectgroup>\n";
    CCTMXTiledMap* map = fromText(body);
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->getMapSize().width, 4);
    EXPECT_FLOAT_EQ(map->getTileSize().height, 32);
    EXPECT_EQ(map->getMapOrientation(), CCTMXOrientationOrtho);
    ASSERT_EQ(map->getChildrenCount(), 3u);
    // File order is back, hidden, front, back. The hidden layer uses up no number, so front gets z
    // order and tag 1, not 2.
    const char* names[] = {"back", "front", "back"};
    for (int i = 0; i < 3; ++i) {
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(map->getChildren()->objectAtIndex(unsigned(i)));
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->getLayerName(), names[i]);
        EXPECT_EQ(layer->getZOrder(), i);
        EXPECT_EQ(layer->getTag(), i);
    }
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);
    // Two children carry this name; the lookup returns the earlier one.
    EXPECT_EQ(map->layerNamed("back"), map->getChildren()->objectAtIndex(0));
    EXPECT_EQ(map->layerNamed("missing"), nullptr);
    // The largest layer in each direction: 2x3 and 4x2 tiles of 32 pixels.
    EXPECT_FLOAT_EQ(map->getContentSize().width, 128);
    // Three rows of 32 give 96. The map's own 4x4 cells would give 128 and the hidden layer 192,
    // so this height can come only from the visible layers.
    EXPECT_FLOAT_EQ(map->getContentSize().height, 96);

    ASSERT_NE(map->objectGroupNamed("spawns"), nullptr);
    // Only the first of the two groups named spawns holds object a, which shows which group was
    // returned.
    EXPECT_NE(map->objectGroupNamed("spawns")->objectNamed("a"), nullptr);
    EXPECT_EQ(map->objectGroupNamed("nothing"), nullptr);
    EXPECT_EQ(map->getObjectGroups()->count(), 2u);
    ASSERT_NE(map->propertyNamed("music"), nullptr);
    EXPECT_EQ(map->propertyNamed("music")->m_sString, "calm");
    EXPECT_EQ(map->getProperties()->count(), 1u);
    ASSERT_NE(map->propertiesForGID(2), nullptr);
    EXPECT_NE(map->propertiesForGID(2)->objectForKey("solid"), nullptr);
    // The lookup takes the id as it stands and strips no flip flags, so a caller holding a raw
    // cell value must mask them off first.
    EXPECT_EQ(map->propertiesForGID(2 | kCCTMXTileHorizontalFlag), nullptr);
    EXPECT_EQ(map->propertiesForGID(1), nullptr);

    // An empty or null name counts as misuse, whereas a well-formed name that matches nothing just
    // returns NULL.
    EXPECT_MISUSE(map->layerNamed(""), "Invalid layer name!");
    EXPECT_MISUSE(map->objectGroupNamed(nullptr), "Invalid group name!");
}

TEST_F(CCTMXTiledMapTest, EachLayerDrawsFromTheLastTilesetItReaches)
{
    const std::string tilesets = tmxTileset(1, "tiles.png", 32, 32) + tmxTileset(3, "more.png", 16, 16);
    CCTMXTiledMap* map = fromText(tilesets + tmxLayer({"first", 2, 1, {1, 2}}) +
                                  tmxLayer({"second", 2, 1, {0, 4 | kCCTMXTileVerticalFlag}}));
    ASSERT_NE(map, nullptr);
    CCTMXLayer* first = map->layerNamed("first");
    CCTMXLayer* second = map->layerNamed("second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getTileSet()->m_uFirstGid, 1u);
    // The empty cell has no say in the choice, and the flip flag on tile 4 does not disturb it.
    EXPECT_EQ(second->getTileSet()->m_uFirstGid, 3u);
    // The layer measures the image it draws from.
    EXPECT_FLOAT_EQ(second->getTileSet()->m_tImageSize.width, 32);
    // The empty first cell has no quad, so quad 0 belongs to the second cell. Global id 4 is tile
    // 4 - 3 = 1 of its tileset, which starts at pixel 16 of 32, hence u = 0.5.
    EXPECT_FLOAT_EQ(second->getTextureAtlas()->getQuads()[0].bl.texCoords.u, 0.5f);

    // Id 3 selects the second tileset, and id 1 lies below that tileset's first id, so no single
    // tileset can serve the layer.
    EXPECT_MISUSE(fromText(tilesets + tmxLayer({"mixed", 2, 1, {1, 3}})), "TMX: Only 1 tileset per layer is supported");
}

TEST_F(CCTMXTiledMapTest, LayersWithoutTilesAreSkippedAndMissingMapsRefused)
{
    {
        CapturedLog log;
        // The layer named undecoded ends in the same warning as the one full of zeros: bad cell
        // data costs the map that layer, not the whole load.
        CCTMXTiledMap* map = fromText(tmxTileset(1, "tiles.png", 32, 32) + tmxLayer({"empty", 2, 2, {0, 0, 0, 0}}) +
                                      " <layer name=\"undecoded\" width=\"1\" height=\"1\">\n"
                                      "  <data encoding=\"base64\" compression=\"zlib\">AAAA</data>\n </layer>\n" +
                                      tmxLayer({"real", 1, 1, {1}}));
        const std::string logged = log.text();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getChildrenCount(), 1u);
        // Skipped layers take no number, so the third layer in the file is child 0.
        EXPECT_EQ(map->layerNamed("real")->getTag(), 0);
        EXPECT_NE(logged.find("fennec: Warning: TMX Layer 'empty' has no tiles"), std::string::npos) << logged;
        EXPECT_NE(logged.find("fennec: Warning: TMX Layer 'undecoded' has no tiles"), std::string::npos) << logged;
    }
    // Every layer hidden: no child and no size.
    CCTMXTiledMap* hidden = fromText(tmxTileset(1, "tiles.png", 32, 32) +
                                     tmxLayer({"h", 2, 2, {1, 1, 1, 1}, TmxCompression::None, "visible=\"0\""}));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(hidden->getContentSize().width, 0);

    // An absent file and empty XML text both give NULL without a misuse report, unlike the two
    // cases below.
    EXPECT_EQ(CCTMXTiledMap::create((folder.path() + "absent.tmx").c_str()), nullptr);
    EXPECT_EQ(CCTMXTiledMap::createWithXML("", ""), nullptr);
    const std::string onlyMissingTsx = folder.write(
        "lost.tmx", tmxMap("orthogonal", 1, 1, 32, 32, " <tileset firstgid=\"1\" source=\"gone.tsx\"/>\n" +
                                                            tmxLayer({"l", 1, 1, {1}})));
    // The map file itself exists here; what is missing is the external tileset it refers to, which
    // leaves the map with no tileset to use.
    EXPECT_MISUSE(CCTMXTiledMap::create(onlyMissingTsx.c_str()), "TMXTiledMap: Map not found. Please check the filename.");
    EXPECT_MISUSE(CCTMXTiledMap::create(""), "TMXTiledMap: tmx file should not bi NULL");
}

// ---------------------------------------------------------------- on screen

class CCTMXTiledMapSceneTest : public HeadlessViewTest
{
protected:
    void TearDown() override
    {
        recordDraws(false);
        // The cache outlives the test, so it is emptied before the base fixture takes its own
        // state down.
        CCTextureCache::purgeSharedTextureCache();
        HeadlessViewTest::TearDown();
    }
    // The map file as the running scene, drawn twice; NULL when it cannot be built.
    CCTMXTiledMap* show(const std::string& map)
    {
        CCTMXTiledMap* tiled = CCTMXTiledMap::create(map.c_str());
        if (tiled == nullptr) {
            return nullptr;
        }
        CCScene* scene = CCScene::create();
        // The scene retains the map, so the returned pointer stays usable while that scene is
        // running.
        scene->addChild(tiled);
        director()->runWithScene(scene);
        frames.tick();
        frames.tick();
        return tiled;
    }
    TemporaryDirectory folder;
};

TEST_F(CCTMXTiledMapSceneTest, TwoLayersShowEachTileInItsCellAndFlippedTilesMirrored)
{
    // Tile 4: red on its left half, white on its right.
    const std::string tiles =
        folder.write("tiles.png", tileStripPng(32, 32, {{kTileRed, kTileRed}, {kTileGreen, kTileGreen}, {kTileBlue, kTileBlue}, {kTileRed, kTileWhite}}));
    // A 64x64 view holds the 2x2 map of 32-pixel tiles exactly.
    const std::string map = folder.write(
        "level.tmx", tmxMap("orthogonal", 2, 2, 32, 32,
                            tmxTileset(1, "tiles.png", 32, 32) + tmxLayer({"ground", 2, 2, {3, 3, 3, 3}}) +
                                tmxLayer({"top", 2, 2, {4, 4 | kCCTMXTileHorizontalFlag, 2, 0}, TmxCompression::Gzip})));
    // Cells are listed from the top row down, while pixels are read from the bottom up: the first
    // two values of a layer land at y 32 to 63 and the last two at y 0 to 31.
    CCTMXTiledMap* tiled = show(map);
    ASSERT_NE(tiled, nullptr);

    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    const uint8_t white[4] = {255, 255, 255, 255};
    // Probes at x 8, 24, 40 and 56 hit the middle of each 16-pixel tile half, well away from the
    // edges where colours meet. An empty string from probe means the pixel matched.
    std::vector<uint8_t> pixels = readFrame();
    // GL coordinates: the top row of cells spans y 32..63.
    EXPECT_EQ(probe(pixels, 8, 48, red), "");     // cell (0, 0), tile 4 as drawn: red left
    EXPECT_EQ(probe(pixels, 24, 48, white), "");  //                               white right
    EXPECT_EQ(probe(pixels, 40, 48, white), "");  // cell (1, 0), mirrored: white left
    EXPECT_EQ(probe(pixels, 56, 48, red), "");    //                        red right
    // The ground layer is blue here too, so green also shows that the later layer is drawn on top.
    EXPECT_EQ(probe(pixels, 16, 16, green), "");  // cell (0, 1)
    EXPECT_EQ(probe(pixels, 48, 16, blue), "");   // cell (1, 1): only the ground layer

    // Released cells still draw, each layer in one call.
    static_cast<CCTMXLayer*>(tiled->layerNamed("top"))->releaseMap();
    // Counts are cleared just before the tick so that only this one frame is measured; anything
    // else drawing in the scene would raise the total above the two layers.
    resetGLCallCounts();
    frames.tick();
    EXPECT_EQ(glCallCounts().drawElements, 2);
    pixels = readFrame();
    EXPECT_EQ(probe(pixels, 40, 48, white), "");
    EXPECT_EQ(probe(pixels, 48, 16, blue), "");
}

}  // namespace

namespace {

TEST_F(CCTMXTiledMapSceneTest, ACellTurnedForHexagonsDrawsItsOwnTile)
{
    // Three tiles in a row: with the turn bit taken for part of the tile number, tile 1's
    // rectangle falls in another column, far below the image.
    folder.write("tiles.png", tileStripPng(32, 32, {{kTileRed, kTileRed}, {kTileGreen, kTileGreen}, {kTileBlue, kTileBlue}}));
    // Three columns matter because 0x10000000 divides evenly by 2 or 4, which would hide a wrong
    // column. Modulo 3 it leaves 1, so tile index 0 would land in column 1. Both cells of the left
    // column carry the bit; the right column does not and is not probed.
    const std::string map = folder.write(
        "turned.tmx", tmxMap("orthogonal", 2, 2, 32, 32,
                             tmxTileset(1, "tiles.png", 32, 32) +
                                 tmxLayer({"ground", 2, 2, {1 | 0x10000000u, 3, 3 | 0x10000000u, 1}, TmxCompression::Zlib})));
    CCTMXTiledMap* tiled = show(map);
    ASSERT_NE(tiled, nullptr);

    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    const std::vector<uint8_t> pixels = readFrame();
    // Heights 36 to 60 lie in the top cell, and 32 less gives 4 to 28 in the bottom one. The tiles
    // are single colours, so this proves which tile is drawn, not how it is turned.
    for (int y : {36, 48, 60}) {
        for (int x : {4, 16, 28}) {
            EXPECT_EQ(probe(pixels, x, y, red), "") << x << "," << y;       // cell (0, 0)
            EXPECT_EQ(probe(pixels, x, y - 32, blue), "") << x << "," << y;  // cell (0, 1)
        }
    }
    // The id comes back without the turn bit, so callers can compare it with plain tile numbers.
    EXPECT_EQ(static_cast<CCTMXLayer*>(tiled->layerNamed("ground"))->tileGIDAt(ccp(0, 0)), 1u);
}

}  // namespace
