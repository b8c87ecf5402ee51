// CCTileMapAtlas on real GL with TGA maps written here (24-bit raw and run-length encoded,
// either row order): cells become quads column by column, tile numbers pick the tile image's
// cells, changing and reading cells, releasing the map, and maps that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "tilemap_parallax_nodes/TileMapFixtures.h"

// Nodes are created from a small tile image and TGA maps in which a pixel's red value is the tile
// number and 0 marks an empty cell. The tests follow the link from cell to atlas index to quad,
// then change cells and drop the map data while the quads stay. A map that cannot be loaded ends
// the process, whereas an unsuitable pixel depth or tile size makes create return null.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCTileMapAtlasTest : public GLTextureTest
{
protected:
    void SetUp() override
    {
        GLTextureTest::SetUp();
        CCPoolManager::sharedPoolManager()->push();
        // 64x64: four 16x16 tiles a row.
        Bytes pixels(64 * 64 * 4, 255);
        const Bytes png = encodePng(pixels, 64, 64, 4);
        tiles = folder.write("tiles.png", std::string(png.begin(), png.end()));
    }
    // The order matters: popping the pool lets autoreleased maps drop their textures, the purge
    // then empties the shared cache, and the base goes last because freeing textures needs GL.
    void TearDown() override
    {
        CCPoolManager::sharedPoolManager()->pop();
        CCTextureCache::purgeSharedTextureCache();
        GLTextureTest::TearDown();
    }
    // The 3x2 map: red 1 at (0, 0), 5 at (2, 0), 9 at (1, 1).
    std::string threeByTwo(bool rle, bool topDown)
    {
        // The suffix gives the four variants separate files, for instance maprb.tga for run-length
        // encoded and bottom-up.
        return folder.write(std::string("map") + (rle ? "r" : "u") + (topDown ? "t" : "b") + ".tga",
                            tgaMap(3, 2, {1, 0, 5, 0, 9, 0}, rle, topDown));
    }
    TemporaryDirectory folder;
    std::string tiles;
};

// Columns are walked from the left and empty cells skipped, so (0, 0), (1, 1) and (2, 0) get 0, 1
// and 2. Going row by row would put (2, 0) before (1, 1). An empty cell answers -1.
TEST_F(CCTileMapAtlasTest, CellsBecomeQuadsColumnByColumnInEveryEncoding)
{
    for (bool rle : {false, true}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(rle) + std::to_string(topDown));
            CCTileMapAtlas* map = CCTileMapAtlas::create(tiles.c_str(), threeByTwo(rle, topDown).c_str(), 16, 16);
            ASSERT_NE(map, nullptr);
            EXPECT_FLOAT_EQ(map->getContentSize().width, 48);
            EXPECT_FLOAT_EQ(map->getContentSize().height, 32);
            EXPECT_EQ(map->getTextureAtlas()->getTotalQuads(), 3u);
            EXPECT_EQ(map->atlasIndexAt(0, 0), 0);
            EXPECT_EQ(map->atlasIndexAt(1, 1), 1);
            EXPECT_EQ(map->atlasIndexAt(2, 0), 2);
            EXPECT_EQ(map->atlasIndexAt(1, 0), -1);
            EXPECT_EQ(map->tileAt(ccp(2, 0)).r, 5);
            EXPECT_EQ(map->tileAt(ccp(2, 0)).g, 2);
            EXPECT_EQ(map->tileAt(ccp(1, 1)).r, 9);

            // Red 5 with four tiles a row: column 1, row 1 from the top.
            const ccV3F_C4B_T2F_Quad& quad = map->getTextureAtlas()->getQuads()[2];
            // One tile covers 16 / 64 = 0.25 of the texture. v grows downwards, so tl has the
            // smaller value, while vertex y grows upwards from bl.
            EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.25f);
            EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.25f);
            EXPECT_FLOAT_EQ(quad.br.texCoords.u, 0.5f);
            EXPECT_FLOAT_EQ(quad.br.texCoords.v, 0.5f);
            EXPECT_FLOAT_EQ(quad.bl.vertices.x, 32);
            EXPECT_FLOAT_EQ(quad.bl.vertices.y, 0);
            EXPECT_FLOAT_EQ(quad.tr.vertices.x, 48);
            EXPECT_FLOAT_EQ(quad.tr.vertices.y, 16);
        }
    }
}

// An empty cell has no quad to change, so setting it logs a line and leaves the cell and the quad
// count as they were.
TEST_F(CCTileMapAtlasTest, SetTileChangesShownCellsOnlyAndReleaseMapKeepsTheQuads)
{
    CCTileMapAtlas* map = CCTileMapAtlas::create(tiles.c_str(), threeByTwo(false, false).c_str(), 16, 16);
    ASSERT_NE(map, nullptr);
    {
        CapturedLog log;
        map->setTile(ccc3(2, 0, 0), ccp(1, 0));
        EXPECT_NE(log.text().find("fennec: Value.r must be non 0."), std::string::npos);
    }
    EXPECT_EQ(map->tileAt(ccp(1, 0)).r, 0);
    EXPECT_EQ(map->getTextureAtlas()->getTotalQuads(), 3u);

    // Tile 6 of the 1,1 cell: column 2 of row 1.
    map->setTile(ccc3(6, 0, 0), ccp(1, 1));
    EXPECT_EQ(map->tileAt(ccp(1, 1)).r, 6);
    // The cell keeps quad 1 and its texture coordinates move: 2 x 0.25 = 0.5 and 1 x 0.25 = 0.25.
    EXPECT_FLOAT_EQ(map->getTextureAtlas()->getQuads()[1].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(map->getTextureAtlas()->getQuads()[1].tl.texCoords.v, 0.25f);

    map->releaseMap();
    EXPECT_EQ(map->getTGAInfo(), nullptr);
    EXPECT_EQ(map->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_MISUSE(map->tileAt(ccp(0, 0)), "tgaInfo must not be nil");
}

// In a 3 x 2 map, x = 3 and y = 2 are the first positions past the edges. Red 0 is refused because
// it marks an empty cell.
TEST_F(CCTileMapAtlasTest, MisusedCellsAreRefused)
{
    CCTileMapAtlas* map = CCTileMapAtlas::create(tiles.c_str(), threeByTwo(false, false).c_str(), 16, 16);
    ASSERT_NE(map, nullptr);
    EXPECT_MISUSE(map->setTile(ccc3(0, 0, 0), ccp(0, 0)), "R component must be non 0");
    EXPECT_MISUSE(map->tileAt(ccp(3, 0)), "Invalid position.x");
    EXPECT_MISUSE(map->tileAt(ccp(0, 2)), "Invalid position.y");
    EXPECT_MISUSE(CCTileMapAtlas::create(tiles.c_str(), (folder.path() + "absent.tga").c_str(), 16, 16),
                  "TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file");
}

TEST_F(CCTileMapAtlasTest, AMapThatCannotBeLoadedIsNamedWithTheReason)
{
    std::string huge = tgaMap(1, 1, {1}, false, false);
    // Bytes 12 to 15 of a TGA header hold width and height, low byte first, so all 0xFF gives
    // 65535 for both.
    huge[12] = huge[13] = huge[14] = huge[15] = char(0xFF);
    std::string indexed = tgaMap(1, 1, {1}, false, false);
    // Byte 2 is the image type, and 1 means colour-mapped.
    indexed[2] = 1;
    struct Row {
        std::string name, bytes, reason;
    };
    // The short map needs an 18-byte header and 3 x 2 x 3 = 18 bytes of pixels, 36 in all, and is
    // cut to 30.
    const Row rows[] = {
        {"huge.tga", huge, "the header gives an unusable size of 65535 x 65535 pixels"},
        {"short.tga", tgaMap(3, 2, {1, 0, 5, 0, 9, 0}, false, false).substr(0, 30),
         "the file is shorter than its 3 x 2 pixels of 24 bits"},
        {"header.tga", std::string(10, '\0'), "the file is too short for its header"},
        {"indexed.tga", indexed, "colour-mapped images are not read"},
        {"absent.tga", "", "the file cannot be read"},
    };
    // A death test runs again in a child with its own folder, so the line is matched from the
    // file name on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row with empty bytes writes no file, so its path leads nowhere.
        const std::string path = row.bytes.empty() ? folder.path() + row.name : folder.write(row.name, row.bytes);
        EXPECT_DEATH(
            {
                routeStdoutToStderr();
                CCTileMapAtlas::create(tiles.c_str(), path.c_str(), 16, 16);
            },
            ::testing::AllOf(::testing::HasSubstr("/" + row.name + " cannot be loaded: " + row.reason + "\n"),
                             misuseOutput("TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file")));
    }
}

// Maps of 8 and 32 bits a pixel load as files but are not accepted as maps, so create returns null
// and the process goes on.
TEST_F(CCTileMapAtlasTest, GreyAndThirtyTwoBitMapsAndTooNarrowTilesFail)
{
    const std::string grey = folder.write("grey.tga", tgaMap(3, 2, {1, 0, 5, 0, 9, 0}, false, false, 8));
    const std::string wide = folder.write("rgba.tga", tgaMap(3, 2, {1, 0, 5, 0, 9, 0}, false, false, 32));
    EXPECT_EQ(CCTileMapAtlas::create(tiles.c_str(), grey.c_str(), 16, 16), nullptr);
    EXPECT_EQ(CCTileMapAtlas::create(tiles.c_str(), wide.c_str(), 16, 16), nullptr);
    // Tiles wider than the 64-pixel tile image leave no whole tile.
    EXPECT_EQ(CCTileMapAtlas::create(tiles.c_str(), threeByTwo(false, false).c_str(), 65, 16), nullptr);
}

}  // namespace
