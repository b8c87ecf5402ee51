// Parallax nodes and tile map atlases from scripts: the four-argument addChild next to the
// ordinary ones, and misuse raised as Lua errors that pcall catches.
#include "lua/LuaEngineFixture.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/TileMapFixtures.h"

// Each test runs one Lua script through runLua and expects an empty string, which means that no
// assert or uncaught error stopped it. Deliberate misuse is wrapped in pcall inside the script, so
// the error text can be checked there and the script still ends normally.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaTileMapParallaxBindingsTest : public LuaEngineFixture
{
};

TEST_F(LuaTileMapParallaxBindingsTest, ParallaxChildrenMoveAtTheirRatios)
{
    // The ratio takes effect in visit(), so the position is read only after it: -100 + 100 * 0.5 +
    // 0 = -50, which leaves far at 50 on screen, half the parent's movement. The true passed to
    // string.find asks for a plain search; otherwise the hyphen in 'non-nil' would be a pattern
    // character.
    EXPECT_EQ(runLua("local p = CCParallaxNode:create()\n"
                     "p:setPosition(ccp(100, 0))\n"
                     "local far = CCNode:create()\n"
                     "p:addChild(far, 0, ccp(0.5, 1), ccp(0, 0))\n"
                     "local plain = CCNode:create()\n"
                     "p:addChild(plain, 2)\n"
                     "assert(p:getChildrenCount() == 2)\n"
                     "p:visit()\n"
                     "assert(far:getPositionX() == -50, far:getPositionX())\n"
                     "local ok, err = pcall(function() p:addChild(nil, 0, ccp(1, 1), ccp(0, 0)) end)\n"
                     "assert(not ok)\n"
                     "assert(string.find(err, 'Argument must be non-nil', 1, true), err)"),
              "");
}

TEST_F(LuaTileMapParallaxBindingsTest, TileMapsReadChangeAndReleaseTheirCells)
{
    // Creating the atlas loads a texture, which needs a current GL surface.
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    const Bytes png = encodePng(Bytes(64 * 64 * 4, 255), 64, 64, 4);
    game.write("tiles.png", std::string(png.begin(), png.end()));
    // The map is 3 x 2 cells, so cell (2, 0) holds the third value, 5, and the content is 3 * 16 =
    // 48 wide.
    game.write("level.tga", tgaMap(3, 2, {1, 0, 5, 0, 9, 0}, true, false));
    EXPECT_EQ(runLua("local map = CCTileMapAtlas:create('tiles.png', 'level.tga', 16, 16)\n"
                     "assert(map, 'the map loads')\n"
                     "assert(map:tileAt(ccp(2, 0)).r == 5)\n"
                     "map:setTile(ccc3(7, 0, 0), ccp(2, 0))\n"
                     "assert(map:tileAt(ccp(2, 0)).r == 7)\n"
                     "assert(map:getContentSize().width == 48)\n"
                     "map:releaseMap()\n"
                     "local ok, err = pcall(function() map:tileAt(ccp(0, 0)) end)\n"
                     "assert(not ok and string.find(err, 'tgaInfo must not be nil', 1, true), err)\n"
                     "ok, err = pcall(function() CCTileMapAtlas:create('tiles.png', 'absent.tga', 16, 16) end)\n"
                     "assert(not ok and string.find(err, 'cannot load TGA file', 1, true), err)"),
              "");
    // The texture cache is shared, and this fixture doesn't empty it itself, so tiles.png would
    // otherwise stay cached for later tests.
    CCTextureCache::purgeSharedTextureCache();
}

}  // namespace
}  // namespace fennec_test
