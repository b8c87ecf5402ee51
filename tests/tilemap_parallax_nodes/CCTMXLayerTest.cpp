// CCTMXLayer on real GL over maps and tile images written here: cell positions in every
// orientation and content scale, vertex z, the flip flags on the quads, tile sprites, cells
// changed, inserted and removed with the atlas kept in cell order, the released state, and a
// draw limited to the cells on screen that gives the picture of the whole layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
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

namespace {

// The frame the drawing tests read back: 64 x 64 points, one pixel each.
void projectFrame(bool perspective)
{
    kmMat4 projection;
    if (perspective) {
        kmMat4 look;
        kmMat4PerspectiveProjection(&projection, 60, 1, 0.5f, 1500);
        kmVec3 eye = {32, 32, 55.4256f};
        kmVec3 centre = {32, 32, 0};
        kmVec3 up = {0, 1, 0};
        kmMat4LookAt(&look, &eye, &centre, &up);
        kmMat4Multiply(&projection, &projection, &look);
    } else {
        kmMat4OrthographicProjection(&projection, 0, 64, 0, 64, -1024, 1024);
    }
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMultMatrix(&projection);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
}

// The layer as its own draw leaves it.
std::vector<uint8_t> drawnByTheLayer(const ScratchFramebuffer& frame, CCTMXTiledMap* map)
{
    glClear(GL_COLOR_BUFFER_BIT);
    map->visit();
    return frame.read();
}

// Every quad of the layer's atlas drawn where the layer stands.
std::vector<uint8_t> drawnWhole(const ScratchFramebuffer& frame, CCTMXLayer* layer)
{
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    const CCAffineTransform t = layer->nodeToWorldTransform();
    kmGLMultAffine(t.a, t.b, t.c, t.d, t.tx, t.ty, 0);
    layer->getShaderProgram()->use();
    layer->getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(layer->getBlendFunc().src, layer->getBlendFunc().dst);
    layer->getTextureAtlas()->drawQuads();
    kmGLPopMatrix();
    return frame.read();
}

size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        count += std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i) ? 0 : 1;
    }
    return count;
}

size_t blackPixels(const std::vector<uint8_t>& pixels)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        count += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
    }
    return count;
}

std::vector<uint32_t> patterned(int width, int height)
{
    std::vector<uint32_t> gids;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            gids.push_back(uint32_t(1 + (x * 7 + y * 13) % 4));
        }
    }
    return gids;
}

} // namespace

// A layer draws only the cells that can be on screen, and the picture is the one the whole
// layer gives: for maps moved, turned and scaled in every orientation, under an orthographic
// projection and a perspective, with the layer at a depth of its own or a depth a tile.
TEST_F(CCTMXLayerTest, ALayerDrawsWhatIsOnScreenAsTheWholeLayerWould)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    // Deep enough under a perspective that much more of the layer shows than at depth 0.
    const std::string deep = tmxProperty("cc_vertexz", "-300");
    const std::string automatic = tmxProperty("cc_vertexz", "automatic") + tmxProperty("cc_alpha_func", "0.5");
    const struct
    {
        const char* orientation;
        int tileWidth, tileHeight;
        float x, y, rotation, scale;
        bool perspective;
        std::string properties;
    } rows[] = {
        {"orthogonal", 32, 32, 0, 0, 0, 1, false, ""},
        {"orthogonal", 32, 32, 300, -200, 0, 1, false, ""},
        {"orthogonal", 32, 32, -150, 100, 30, 1, false, ""},
        {"orthogonal", 32, 32, 40, -60, -75, 0.25f, false, ""},
        {"orthogonal", 32, 32, -500, 420, 10, 2.5f, false, ""},
        {"isometric", 64, 32, 200, -100, 0, 1, false, ""},
        {"isometric", 64, 32, -60, 40, 45, 0.5f, false, ""},
        {"hexagonal", 32, 32, 250, 200, 0, 1, false, ""},
        {"hexagonal", 32, 32, -100, -300, 200, 1.5f, false, ""},
        {"orthogonal", 32, 32, 300, -200, 0, 1, false, deep},
        {"orthogonal", 32, 32, 300, -200, 0, 1, false, automatic},
        {"orthogonal", 32, 32, 300, -200, 0, 1, true, ""},
        {"orthogonal", 32, 32, -150, 100, 30, 0.5f, true, ""},
        {"isometric", 64, 32, -60, 40, 45, 1.5f, true, ""},
        {"hexagonal", 32, 32, 250, 200, 100, 1, true, ""},
        {"orthogonal", 32, 32, 300, -200, 20, 1, true, deep},
        {"isometric", 64, 32, 200, -100, 0, 1, true, automatic},
        // The far corner of the map, at depth -60, shows near the top edge of the frame.
        {"isometric", 64, 32, 0, 0, 0, 0.125f, true, automatic},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.orientation) + " at " + std::to_string(row.x) + "," + std::to_string(row.y) +
                     " turned " + std::to_string(row.rotation) + " scaled " + std::to_string(row.scale) +
                     (row.perspective ? " in perspective " : " ") + row.properties);
        CCTMXTiledMap* map = mapOf(row.orientation, 30, 30, row.tileWidth, row.tileHeight, patterned(30, 30), row.properties);
        ASSERT_NE(map, nullptr);
        // Turned and scaled about its centre, which sits (x, y) from the frame's centre.
        map->setAnchorPoint(ccp(0.5f, 0.5f));
        map->setPosition(ccp(32 + row.x, 32 + row.y));
        map->setRotation(row.rotation);
        map->setScale(row.scale);
        projectFrame(row.perspective);
        const std::vector<uint8_t> drawn = drawnByTheLayer(frame, map);
        EXPECT_EQ(differingPixels(drawn, drawnWhole(frame, onlyLayer(map))), 0u);
        EXPECT_LT(blackPixels(drawn), drawn.size() / 4) << "the map covers the frame";
    }
}

// What the draw leaves out is what is off screen, and what scripts change is drawn: cells
// scrolled out of the frame and back, a tile sprite moved from a far cell into view (drawn
// after the cells under it), a cell given another tile, and a cell emptied.
TEST_F(CCTMXLayerTest, CellsOffScreenAreLeftOutAndChangesOnScreenDrawn)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    for (bool perspective : {false, true}) {
        SCOPED_TRACE(perspective ? "in perspective" : "orthographic");
        CCTMXTiledMap* map = mapOf("orthogonal", 30, 30, 32, 32, patterned(30, 30));
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = onlyLayer(map);
        projectFrame(perspective);

        // The last cell's quad, far off screen, made to cover everything: were it drawn, the
        // frame would be one colour. The map scrolls away from the first cells and back.
        ccV3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
        ccV3F_C4B_T2F_Quad& last = quads[layer->getTextureAtlas()->getTotalQuads() - 1];
        const ccV3F_C4B_T2F_Quad kept = last;
        for (const CCPoint& at : {ccp(0, 0), ccp(-250, -310), ccp(-600, -40), ccp(-100, -700), ccp(0, 0)}) {
            map->setPosition(at);
            last = kept;
            const std::vector<uint8_t> whole = drawnWhole(frame, layer);
            last.bl.vertices = vertex3(-1e5f, -1e5f, 0);
            last.br.vertices = vertex3(1e5f, -1e5f, 0);
            last.tl.vertices = vertex3(-1e5f, 1e5f, 0);
            last.tr.vertices = vertex3(1e5f, 1e5f, 0);
            EXPECT_EQ(differingPixels(drawnByTheLayer(frame, map), whole), 0u) << at.x << "," << at.y;
        }
        last = kept;
        map->setPosition(ccp(-250, -310));
        const std::vector<uint8_t> before = drawnByTheLayer(frame, map);

        // Cell (29, 28) is at (928, 32) in the layer, far to the right of the frame, and its
        // quad is drawn after those of the cells in view; its sprite moved to the layer point
        // that shows at the frame's centre.
        CCSprite* far = layer->tileAt(ccp(29, 28));
        ASSERT_NE(far, nullptr);
        far->setPosition(ccp(250 + 16, 310 + 16));
        std::vector<uint8_t> drawn = drawnByTheLayer(frame, map);
        EXPECT_EQ(differingPixels(drawn, drawnWhole(frame, layer)), 0u);
        EXPECT_GT(differingPixels(drawn, before), 0u) << "the moved tile shows";

        // A cell in view given another tile, then emptied.
        const CCPoint inView = ccp(8, 19);
        layer->setTileGID(layer->tileGIDAt(inView) % 4 + 1, inView);
        const std::vector<uint8_t> changed = drawnByTheLayer(frame, map);
        EXPECT_EQ(differingPixels(changed, drawnWhole(frame, layer)), 0u);
        EXPECT_GT(differingPixels(changed, drawn), 0u) << "the changed cell shows";
        layer->removeTileAt(inView);
        const std::vector<uint8_t> removed = drawnByTheLayer(frame, map);
        EXPECT_EQ(differingPixels(removed, drawnWhole(frame, layer)), 0u);
        EXPECT_GT(blackPixels(removed), blackPixels(changed)) << "the emptied cell shows the background";
    }
}
