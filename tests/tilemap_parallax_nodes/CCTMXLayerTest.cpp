// CCTMXLayer on real GL over maps and tile images written here: cell positions in every
// orientation and content scale, vertex z, the flip flags on the quads, tile sprites, cells
// changed, inserted and removed with the atlas kept in cell order, and the released state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/TmxFixtures.h"

USING_NS_FN;
using namespace fennec_test;

namespace {

class CCTMXLayerTest : public GLTextureTest
{
protected:
    void SetUp() override
    {
        GLTextureTest::SetUp();
        CCPoolManager::sharedPoolManager()->push();
        // Tiles 1 to 4 of 32x32: red, green, blue, and red on the left with white on the right.
        folder.write("tiles.png", tileStripPng(32, 32, {{kTileRed, kTileRed}, {kTileGreen, kTileGreen}, {kTileBlue, kTileBlue}, {kTileRed, kTileWhite}}));
    }
    void TearDown() override
    {
        CCPoolManager::sharedPoolManager()->pop();
        CCDirector::sharedDirector()->setContentScaleFactor(1.0f);
        CCTextureCache::purgeSharedTextureCache();
        GLTextureTest::TearDown();
    }

    std::string resources() const { return resourcePathOf(folder.path()); }

    CCTMXTiledMap* mapOf(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                         const std::vector<uint32_t>& gids, const std::string& properties = "")
    {
        const std::string text =
            tmxMap(orientation, width, height, tileWidth, tileHeight,
                   tmxTileset(1, "tiles.png", 32, 32) +
                       tmxLayer({"layer", width, height, gids, TmxCompression::Zlib, "", properties}));
        return CCTMXTiledMap::createWithXML(text.c_str(), resources().c_str());
    }

    static CCTMXLayer* onlyLayer(CCTMXTiledMap* map) { return map ? map->layerNamed("layer") : nullptr; }

    static const ccV3F_C4B_T2F_Quad& quadAt(CCTMXLayer* layer, unsigned int index)
    {
        return layer->getTextureAtlas()->getQuads()[index];
    }

    static std::vector<unsigned int> atlasCells(CCTMXLayer* layer)
    {
        std::vector<unsigned int> cells;
        ccCArray* array = layer->getAtlasIndexArray();
        for (unsigned int i = 0; i < array->num; ++i) {
            cells.push_back(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(array->arr[i])));
        }
        return cells;
    }

    TemporaryDirectory folder;
};

std::vector<uint32_t> filled(int cells, uint32_t gid)
{
    return std::vector<uint32_t>(size_t(cells), gid);
}

TEST_F(CCTMXLayerTest, CellsArePlacedByOrientationAndContentScale)
{
    CCTMXLayer* ortho = onlyLayer(mapOf("orthogonal", 10, 10, 32, 32, filled(100, 1)));
    ASSERT_NE(ortho, nullptr);
    struct Row {
        CCTMXLayer* layer;
        float cellX, cellY, x, y;
    };
    CCTMXLayer* iso = onlyLayer(mapOf("isometric", 10, 10, 64, 32, filled(100, 1)));
    CCTMXLayer* hex = onlyLayer(mapOf("hexagonal", 4, 4, 32, 32, filled(16, 1)));
    ASSERT_NE(iso, nullptr);
    ASSERT_NE(hex, nullptr);
    const Row rows[] = {
        {ortho, 0, 0, 0, 288}, {ortho, 3, 9, 96, 0},  {iso, 0, 0, 288, 288}, {iso, 9, 9, 288, 0},
        {hex, 0, 0, 0, 96},    {hex, 1, 0, 24, 80},   {hex, 2, 0, 48, 96},   {hex, 3, 1, 72, 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cellX) + "," + std::to_string(row.cellY));
        const CCPoint at = row.layer->positionAt(ccp(row.cellX, row.cellY));
        EXPECT_FLOAT_EQ(at.x, row.x);
        EXPECT_FLOAT_EQ(at.y, row.y);
    }
    // The quads sit where the cells are: cell (3, 9) is the 94th quad in cell order.
    EXPECT_FLOAT_EQ(quadAt(ortho, 93).bl.vertices.x, 96);
    EXPECT_FLOAT_EQ(quadAt(ortho, 93).bl.vertices.y, 0);
    EXPECT_FLOAT_EQ(quadAt(ortho, 93).tr.vertices.x, 128);
    EXPECT_FLOAT_EQ(quadAt(ortho, 93).tr.vertices.y, 32);
    EXPECT_FLOAT_EQ(ortho->getContentSize().width, 320);

    CCDirector::sharedDirector()->setContentScaleFactor(2.0f);
    const CCPoint halved = ortho->positionAt(ccp(0, 0));
    EXPECT_FLOAT_EQ(halved.x, 0);
    EXPECT_FLOAT_EQ(halved.y, 144);
    CCTMXLayer* scaled = onlyLayer(mapOf("orthogonal", 10, 10, 32, 32, filled(100, 1)));
    ASSERT_NE(scaled, nullptr);
    EXPECT_FLOAT_EQ(scaled->getContentSize().width, 160);
    EXPECT_FLOAT_EQ(quadAt(scaled, 93).tr.vertices.x, 64);
}

TEST_F(CCTMXLayerTest, AutomaticVertexZFollowsTheRowsAndSwitchesToAlphaTesting)
{
    const std::string automatic = tmxProperty("cc_vertexz", "automatic") + tmxProperty("cc_alpha_func", "0.5");
    CCTMXLayer* ortho = onlyLayer(mapOf("orthogonal", 10, 10, 32, 32, filled(100, 1), automatic));
    CCTMXLayer* iso = onlyLayer(mapOf("isometric", 10, 10, 64, 32, filled(100, 1), automatic));
    CCTMXLayer* fixed = onlyLayer(mapOf("orthogonal", 2, 2, 32, 32, filled(4, 1), tmxProperty("cc_vertexz", "7")));
    CCTMXLayer* plain = onlyLayer(mapOf("orthogonal", 2, 2, 32, 32, filled(4, 1)));
    ASSERT_TRUE(ortho && iso && fixed && plain);
    EXPECT_FLOAT_EQ(quadAt(ortho, 0).bl.vertices.z, -10);
    EXPECT_FLOAT_EQ(quadAt(ortho, 99).bl.vertices.z, -1);
    EXPECT_FLOAT_EQ(quadAt(iso, 0).bl.vertices.z, -20);
    EXPECT_FLOAT_EQ(quadAt(iso, 99).bl.vertices.z, -2);
    EXPECT_FLOAT_EQ(quadAt(fixed, 3).tr.vertices.z, 7);
    EXPECT_FLOAT_EQ(quadAt(plain, 3).tr.vertices.z, 0);

    CCGLProgram* alphaTest = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
    ASSERT_NE(alphaTest, nullptr);
    EXPECT_EQ(ortho->getShaderProgram(), alphaTest);
    EXPECT_NE(plain->getShaderProgram(), alphaTest);
    GLfloat alphaValue = -1;
    glGetUniformfv(alphaTest->getProgram(), glGetUniformLocation(alphaTest->getProgram(), kCCUniformAlphaTestValue),
                   &alphaValue);
    EXPECT_FLOAT_EQ(alphaValue, 0.5f);

    EXPECT_MISUSE(mapOf("hexagonal", 2, 2, 32, 32, filled(4, 1), automatic), "TMX Hexa zOrder not supported");
}

TEST_F(CCTMXLayerTest, FlipFlagsMirrorOrTurnTheTileQuads)
{
    // A 2x1 map: cell (0, 0) is the quad at 0..32, cell (1, 0) at 32..64.
    const std::vector<uint32_t> rows[] = {{1, 4}, {1, 4 | kCCTMXTileHorizontalFlag},
                                          {1, 4 | kCCTMXTileHorizontalFlag | kCCTMXTileDiagonalFlag},
                                          {1, 4 | kCCTMXTileVerticalFlag}};
    std::vector<ccV3F_C4B_T2F_Quad> quads;
    for (const auto& gids : rows) {
        CCTMXLayer* layer = onlyLayer(mapOf("orthogonal", 2, 1, 32, 32, gids));
        ASSERT_NE(layer, nullptr);
        quads.push_back(quadAt(layer, 1));
    }
    const ccV3F_C4B_T2F_Quad& plain = quads[0];
    const ccV3F_C4B_T2F_Quad& horizontal = quads[1];
    const ccV3F_C4B_T2F_Quad& turned = quads[2];
    const ccV3F_C4B_T2F_Quad& vertical = quads[3];
    EXPECT_LT(plain.bl.texCoords.u, plain.br.texCoords.u);
    // Mirrored in x only: the same corners, the texture read right to left.
    EXPECT_FLOAT_EQ(horizontal.bl.texCoords.u, plain.br.texCoords.u);
    EXPECT_FLOAT_EQ(horizontal.br.texCoords.u, plain.bl.texCoords.u);
    EXPECT_FLOAT_EQ(horizontal.bl.texCoords.v, plain.bl.texCoords.v);
    EXPECT_FLOAT_EQ(horizontal.bl.vertices.x, 32);
    EXPECT_FLOAT_EQ(horizontal.bl.vertices.y, 0);
    // Mirrored in y only.
    EXPECT_FLOAT_EQ(vertical.bl.texCoords.v, plain.tl.texCoords.v);
    EXPECT_FLOAT_EQ(vertical.bl.texCoords.u, plain.bl.texCoords.u);
    // Horizontal and diagonal: turned a quarter clockwise about the cell's centre, not
    // mirrored: the image's bottom-left corner lands on the cell's top-left.
    EXPECT_FLOAT_EQ(turned.bl.texCoords.u, plain.bl.texCoords.u);
    EXPECT_FLOAT_EQ(turned.br.texCoords.u, plain.br.texCoords.u);
    EXPECT_NEAR(turned.bl.vertices.x, 32, 1e-3);
    EXPECT_NEAR(turned.bl.vertices.y, 32, 1e-3);
    EXPECT_NEAR(turned.tr.vertices.x, 64, 1e-3);
    EXPECT_NEAR(turned.tr.vertices.y, 0, 1e-3);
}

TEST_F(CCTMXLayerTest, TileSpritesAreMadeOnceAndShareTheCellsQuad)
{
    CCTMXLayer* layer = onlyLayer(mapOf("orthogonal", 3, 2, 32, 32, {1, 0, 2 | kCCTMXTileHorizontalFlag, 0, 3, 0}));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->tileAt(ccp(1, 0)), nullptr);
    CCSprite* flipped = layer->tileAt(ccp(2, 0));
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(layer->tileAt(ccp(2, 0)), flipped);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(flipped->getTag(), 2);
    EXPECT_EQ(flipped->getAtlasIndex(), 1u);
    EXPECT_FALSE(flipped->isFlipX());
    EXPECT_FLOAT_EQ(flipped->getRotation(), 0);
    EXPECT_FLOAT_EQ(flipped->getPosition().x, 64);
    EXPECT_FLOAT_EQ(flipped->getPosition().y, 32);

    ccTMXTileFlags flags;
    EXPECT_EQ(layer->tileGIDAt(ccp(2, 0), &flags), 2u);
    EXPECT_EQ(flags, kCCTMXTileHorizontalFlag);
    EXPECT_EQ(layer->getMinGID(), 1u);
    EXPECT_EQ(layer->getMaxGID(), 2u | kCCTMXTileHorizontalFlag);

    // The sprite now owns the cell's quad: moving it moves the quad.
    flipped->setPosition(ccp(70, 40));
    flipped->updateTransform();
    EXPECT_FLOAT_EQ(quadAt(layer, 1).bl.vertices.x, 70);
}

TEST_F(CCTMXLayerTest, SetTileGidChangesInsertsAndEmptiesCellsInCellOrder)
{
    CCTMXLayer* layer = onlyLayer(mapOf("orthogonal", 3, 2, 32, 32, {1, 0, 2, 0, 3, 0}));
    ASSERT_NE(layer, nullptr);
    CCSprite* last = layer->tileAt(ccp(1, 1));
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->getAtlasIndex(), 2u);
    const ccV3F_C4B_T2F_Quad before = quadAt(layer, 1);

    // The cell's own value: nothing changes.
    layer->setTileGID(2, ccp(2, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(memcmp(&before, &quadAt(layer, 1), sizeof(before)), 0);

    // Another tile on a filled cell rewrites its quad in place.
    layer->setTileGID(3, ccp(2, 0));
    EXPECT_EQ(layer->tileGIDAt(ccp(2, 0)), 3u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_FLOAT_EQ(quadAt(layer, 1).bl.texCoords.u, 0.5f);

    // An empty cell between others: its quad goes in cell order and later sprites move up.
    layer->setTileGID(2, ccp(1, 0));
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{0, 1, 2, 4}));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);
    EXPECT_FLOAT_EQ(quadAt(layer, 1).bl.vertices.x, 32);
    EXPECT_FLOAT_EQ(quadAt(layer, 1).bl.texCoords.u, 0.25f);
    EXPECT_EQ(last->getAtlasIndex(), 3u);

    // Flags on an inserted cell reach its quad.
    layer->setTileGID(4, ccp(2, 1), kCCTMXTileHorizontalFlag);
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{0, 1, 2, 4, 5}));
    EXPECT_GT(quadAt(layer, 4).bl.texCoords.u, quadAt(layer, 4).br.texCoords.u);

    // 0 empties the cell; the sprite behind moves back down.
    layer->setTileGID(0, ccp(0, 0));
    EXPECT_EQ(layer->tileGIDAt(ccp(0, 0)), 0u);
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{1, 2, 4, 5}));
    EXPECT_EQ(last->getAtlasIndex(), 2u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);
    EXPECT_FLOAT_EQ(quadAt(layer, 0).bl.vertices.x, 32);
}

TEST_F(CCTMXLayerTest, RemovingCellsAndTheirSprites)
{
    CCTMXLayer* layer = onlyLayer(mapOf("orthogonal", 3, 2, 32, 32, {1, 0, 2, 0, 3, 1}));
    ASSERT_NE(layer, nullptr);
    CCSprite* middle = layer->tileAt(ccp(2, 0));
    CCSprite* last = layer->tileAt(ccp(2, 1));
    ASSERT_TRUE(middle && last);

    layer->removeTileAt(ccp(1, 0));  // empty: nothing happens
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);

    layer->removeTileAt(ccp(2, 0));
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(layer->tileGIDAt(ccp(2, 0)), 0u);
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{0, 4, 5}));
    EXPECT_EQ(last->getAtlasIndex(), 2u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);

    // Removing a tile sprite as a child empties its cell too.
    layer->removeChild(last, true);
    EXPECT_EQ(layer->tileGIDAt(ccp(2, 1)), 0u);
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{0, 4}));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
    layer->removeChild(nullptr, true);

    // Removing every child takes the tile sprites' cells and leaves the other cells drawn.
    ASSERT_NE(layer->tileAt(ccp(1, 1)), nullptr);
    layer->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(atlasCells(layer), (std::vector<unsigned int>{0}));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 1u);
    layer->setTileGID(2, ccp(2, 1));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
}

TEST_F(CCTMXLayerTest, IdsPastTheTilesetImageAreDrawnFromOutsideItWithoutReadingPastAnyArray)
{
    CCTMXLayer* layer = onlyLayer(mapOf("orthogonal", 2, 1, 32, 32, {kCCTMXTileNumberMask, 5 | kCCFlipedAll}));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
    // Tile 5 of a one-row image of four tiles lies in a second row, below the image.
    const ccV3F_C4B_T2F_Quad& past = quadAt(layer, 1);
    EXPECT_FLOAT_EQ(std::min({past.bl.texCoords.v, past.br.texCoords.v, past.tl.texCoords.v, past.tr.texCoords.v}), 1.0f);
    EXPECT_EQ(layer->tileGIDAt(ccp(0, 0)), kCCTMXTileNumberMask);
    ASSERT_NE(layer->tileAt(ccp(0, 0)), nullptr);
    layer->setTileGID(kCCFlippedMask - 1, ccp(1, 0));
    EXPECT_EQ(layer->tileGIDAt(ccp(1, 0)), kCCFlippedMask - 1);
}

TEST_F(CCTMXLayerTest, MisusedCellsAndChildrenAreRefused)
{
    const std::string text = tmxMap("orthogonal", 2, 2, 32, 32,
                                    tmxTileset(5, "tiles.png", 32, 32) + tmxLayer({"layer", 2, 2, {5, 6, 0, 7}}));
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(text.c_str(), resources().c_str());
    CCTMXLayer* layer = onlyLayer(map);
    ASSERT_NE(layer, nullptr);
    const char* kAddChild = "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:";
    EXPECT_MISUSE(layer->addChild(CCNode::create()), kAddChild);
    EXPECT_MISUSE(layer->addChild(CCSprite::create(), 1, 2), kAddChild);
    EXPECT_MISUSE(layer->tileAt(ccp(2, 0)), "TMXLayer: invalid position");
    EXPECT_MISUSE(layer->tileGIDAt(ccp(0, -1)), "TMXLayer: invalid position");
    EXPECT_MISUSE(layer->setTileGID(3, ccp(0, 0)), "TMXLayer: invalid gid");
    EXPECT_MISUSE(layer->removeChild(CCSprite::create(), true), "Tile does not belong to TMXLayer");

    layer->releaseMap();
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(call);
        EXPECT_MISUSE(
            {
                switch (call) {
                case 0: layer->tileAt(ccp(0, 0)); break;
                case 1: layer->tileGIDAt(ccp(0, 0)); break;
                case 2: layer->setTileGID(5, ccp(0, 0)); break;
                default: layer->removeTileAt(ccp(0, 0)); break;
                }
            },
            "TMXLayer: the tiles map has been released");
    }
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3u);

    const std::string hexagonal = tmxMap("hexagonal", 2, 2, 32, 32,
                                         tmxTileset(1, "tiles.png", 32, 32) +
                                             tmxLayer({"layer", 2, 2, {1, 1, 1, 1}, TmxCompression::None, "x=\"1\""}));
    EXPECT_MISUSE(CCTMXTiledMap::createWithXML(hexagonal.c_str(), resources().c_str()),
                  "offset for hexagonal map not implemented yet");
}

TEST_F(CCTMXLayerTest, InitialisingALayerAgainDropsItsOldTileSprites)
{
    const std::string text = tmxMap("orthogonal", 2, 1, 32, 32, tmxTileset(1, "tiles.png", 32, 32) +
                                                                   tmxLayer({"layer", 2, 1, {1, 2}}));
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), resources().c_str());
    ASSERT_NE(info, nullptr);
    CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
    CCTMXLayerInfo* layerInfo = static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, info);
    ASSERT_NE(layer, nullptr);
    layer->setupTiles();
    EXPECT_EQ(layerInfo->m_pTiles, nullptr);  // the layer took them
    ASSERT_NE(layer->tileAt(ccp(1, 0)), nullptr);

    ASSERT_TRUE(layer->initWithTilesetInfo(tileset, layerInfo, info));
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0u);
    layer->visit();
    EXPECT_MISUSE(layer->tileAt(ccp(0, 0)), "TMXLayer: the tiles map has been released");
}

}  // namespace
