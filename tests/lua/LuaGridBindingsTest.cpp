// Grid effects driven from scripts: every effect's factory, the refused amplitude modifier,
// the node's grid, and frames read back at known times showing waves on a sprite and a page
// turned halfway.
#include <gtest/gtest.h>

#include "lua/LuaDrawFrameTest.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryDirectory.h"

// Drives the grid effects through the Lua bindings and judges them by asserts inside the scripts
// and by pixels of drawn frames. A picture test first calls showQuadrantSprite, which leaves the
// Lua global `sprite` on screen; runFor then starts an effect on that global and ticks to a known
// moment, so it cannot come first. Probed points count y upwards from the bottom: (16, 48) lies in
// the red top-left quadrant. The quadrants meet at 32 in both directions, so a shifted or curled
// picture shows up as a changed colour near an edge.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kBlue[4] = {0, 0, 255, 255};
const uint8_t kWhite[4] = {255, 255, 255, 255};
// Opaque black, the colour read back where the sprite does not cover the window.
const uint8_t kClear[4] = {0, 0, 0, 255};

class LuaGridBindingsTest : public LuaDrawFrameTest
{
protected:
    // A window-sized sprite of four quadrants: red top-left, green top-right, blue
    // bottom-left, white bottom-right, shown alone in the running scene as `sprite`.
    void showQuadrantSprite()
    {
        // The script loads the picture by its path, so the file has to be written before the
        // snippet runs.
        const std::string path = folder.path() + "quadrants.png";
        writeFileBytes(path, encodePng(quadrantPixels(kPixels, kPixels, 4, kFourColours), kPixels, kPixels, 4));
        // `sprite` must be a global because runLua wraps each snippet in a function of its own,
        // and a local such as `scene` is gone when the next snippet runs. A failed ASSERT_EQ
        // leaves only this helper; the calling test still goes on.
        ASSERT_EQ(runLua("sprite = CCSprite:create('" + path + "')\n"
                         "sprite:setPosition(ccp(32, 32))\n"
                         "local scene = CCScene:create()\n"
                         "scene:addChild(sprite)\n"
                         "CCDirector:sharedDirector():runWithScene(scene)"),
                  "");
        frames.tick();
    }

    // Runs the effect on the sprite, then ticks until it has run `seconds` (the first frame
    // after the start shows progress 0).
    std::vector<uint8_t> runFor(const std::string& effect, int sixtieths)
    {
        EXPECT_EQ(runLua("sprite:runAction(" + effect + ")"), "");
        // The bound is inclusive: 15 sixtieths take 16 ticks, the first at progress 0 and the
        // other fifteen adding up to 15 / 60 = 0.25 seconds.
        for (int i = 0; i <= sixtieths; ++i) {
            frames.tick();
        }
        return readFrame();
    }

    // Belongs to one test, as gtest makes a new fixture object for each, so the pictures of two
    // tests never share a folder.
    TemporaryDirectory folder;
};

// The keys of `made` are the type names expected of their values, so a factory bound to the wrong
// class fails with both names in the message. The asserts after the loop cover the limits:
// reverse() comes back typed as CCFiniteTimeAction, and the amplitude modifiers answer a move, a
// flip or nil with nil instead of an error.
TEST_F(LuaGridBindingsTest, EveryEffectIsMadeFromScripts)
{
    // In the last check a call one argument short must raise an error. pcall takes
    // CCWaves3D.create as a plain function, so the class is passed by hand where the colon would
    // have supplied it.
    EXPECT_EQ(runLua("local size = CCSizeMake(4, 3)\n"
                     "local made = {\n"
                     "  CCTiledGrid3DAction = CCTiledGrid3DAction:create(1, size),\n"
                     "  CCAccelDeccelAmplitude = CCAccelDeccelAmplitude:create(CCWaves3D:create(1, size, 2, 5), 1),\n"
                     "  CCAccelAmplitude = CCAccelAmplitude:create(CCLiquid:create(1, size, 2, 5), 1),\n"
                     "  CCDeccelAmplitude = CCDeccelAmplitude:create(CCWavesTiles3D:create(1, size, 2, 5):reverse(), 1),\n"
                     "  CCStopGrid = CCStopGrid:create(),\n"
                     "  CCReuseGrid = CCReuseGrid:create(2),\n"
                     "  CCWaves3D = CCWaves3D:create(1, size, 2, 5),\n"
                     "  CCFlipX3D = CCFlipX3D:create(1),\n"
                     "  CCFlipY3D = CCFlipY3D:create(1),\n"
                     "  CCLens3D = CCLens3D:create(1, size, ccp(10, 10), 20),\n"
                     "  CCRipple3D = CCRipple3D:create(1, size, ccp(10, 10), 20, 2, 5),\n"
                     "  CCShaky3D = CCShaky3D:create(1, size, 2, true),\n"
                     "  CCLiquid = CCLiquid:create(1, size, 2, 5),\n"
                     "  CCWaves = CCWaves:create(1, size, 2, 5, true, false),\n"
                     "  CCTwirl = CCTwirl:create(1, size, ccp(10, 10), 2, 5),\n"
                     "  CCPageTurn3D = CCPageTurn3D:create(1, size),\n"
                     "  CCShakyTiles3D = CCShakyTiles3D:create(1, size, 2, false),\n"
                     "  CCShatteredTiles3D = CCShatteredTiles3D:create(1, size, 2, false),\n"
                     "  CCShuffleTiles = CCShuffleTiles:create(1, size, 3),\n"
                     "  CCFadeOutTRTiles = CCFadeOutTRTiles:create(1, size),\n"
                     "  CCFadeOutBLTiles = CCFadeOutBLTiles:create(1, size),\n"
                     "  CCFadeOutUpTiles = CCFadeOutUpTiles:create(1, size),\n"
                     "  CCFadeOutDownTiles = CCFadeOutDownTiles:create(1, size),\n"
                     "  CCTurnOffTiles = CCTurnOffTiles:create(1, size, 3),\n"
                     "  CCWavesTiles3D = CCWavesTiles3D:create(1, size, 2, 5),\n"
                     "  CCJumpTiles3D = CCJumpTiles3D:create(1, size, 2, 5),\n"
                     "  CCSplitRows = CCSplitRows:create(1, 3),\n"
                     "  CCSplitCols = CCSplitCols:create(1, 3),\n"
                     "}\n"
                     "for name, action in pairs(made) do\n"
                     "  assert(tolua.type(action) == name, name .. ' is ' .. tolua.type(action))\n"
                     "end\n"
                     "assert(tolua.type(CCTurnOffTiles:create(1, size)) == 'CCTurnOffTiles')\n"
                     "assert(tolua.type(CCWaves3D:create(1, size, 2, 5):reverse()) == 'CCFiniteTimeAction')\n"
                     "assert(CCAccelAmplitude:create(CCMoveBy:create(1, ccp(1, 1)), 1) == nil)\n"
                     "assert(CCDeccelAmplitude:create(CCFlipX3D:create(1), 1) == nil)\n"
                     "assert(CCAccelDeccelAmplitude:create(nil, 1) == nil)\n"
                     "local ok, err = pcall(CCWaves3D.create, CCWaves3D, 1, size, 2)\n"
                     "assert(not ok and err:find(\"error in function 'create'\", 1, true), err)"),
              "");
}

// Follows one grid object from the effect that makes it, through a second node, to its release.
TEST_F(LuaGridBindingsTest, ScriptsReadAndSetTheNodesGrid)
{
    showQuadrantSprite();
    EXPECT_EQ(runLua("assert(sprite:getGrid() == nil)\n"
                     "sprite:runAction(CCSequence:createWithTwoActions(CCShaky3D:create(0.05, CCSizeMake(2, 2), 1, false),"
                     " CCStopGrid:create()))"),
              "");
    frames.tick();
    // Reads the grid while the effect still runs. The retain keeps it alive after the sprite lets
    // go, and the global carries it to the later snippet, which must balance the retain with one
    // release.
    EXPECT_EQ(runLua("grid = sprite:getGrid()\n"
                     "assert(tolua.type(grid) == 'CCGridBase', tolua.type(grid))\n"
                     "grid:retain()"),
              "");
    // The effect lasts 0.05 seconds, or three frames of a sixtieth, so six ticks take the sequence
    // past its end and through CCStopGrid.
    for (int i = 0; i < 6; ++i) {
        frames.tick();
    }
    // Both nodes drop the grid before the script gives up its own share, so neither is left
    // holding it when release() is called.
    EXPECT_EQ(runLua("local other = CCNode:create()\n"
                     "other:setGrid(grid)\n"
                     "assert(other:getGrid() == grid)\n"
                     "sprite:setGrid(nil)\n"
                     "assert(sprite:getGrid() == nil)\n"
                     "other:setGrid(nil)\n"
                     "grid:release()"),
              "");
    // A frame drawn without a grid must show the flat picture again, with red and white back in
    // their own quadrants.
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_EQ(probe(pixels, 16, 48, kRed), "");
    EXPECT_EQ(probe(pixels, 48, 16, kWhite), "");
}

TEST_F(LuaGridBindingsTest, WavesBendASpriteAtAKnownFrame)
{
    showQuadrantSprite();
    // A quarter of a second into one wave: every column is pushed right by about 6 points
    // (6 cos(y / 100)), so the left edge uncovers and the colour boundary moves right.
    const std::vector<uint8_t> pixels = runFor("CCWaves:create(1, CCSizeMake(8, 8), 1, 6, false, true)", 15);
    // At y = 16 the shift is 6 cos(0.16), about 5.9, so the sprite starts near x = 5.9 and its
    // middle boundary moves from 32 to about 37.9. That leaves x = 2 uncovered, turns x = 34 from
    // white to blue and keeps x = 40 white. At y = 48 the shift is about 5.3, which still puts x =
    // 34 in red.
    EXPECT_EQ(probe(pixels, 2, 16, kClear), "");
    EXPECT_EQ(probe(pixels, 34, 16, kBlue), "") << "blue reaches past the middle";
    EXPECT_EQ(probe(pixels, 40, 16, kWhite), "");
    EXPECT_EQ(probe(pixels, 34, 48, kRed), "");
    EXPECT_EQ(probe(pixels, 50, 50, kGreen), "");
}

TEST_F(LuaGridBindingsTest, APageTurnedHalfwayUncoversTheRightEdge)
{
    showQuadrantSprite();
    const std::vector<uint8_t> pixels = runFor("CCPageTurn3D:create(1, CCSizeMake(8, 8))", 30);
    // Halfway the right edge has curled in by 4 to 9 points; the left half lies flat.
    EXPECT_EQ(probe(pixels, 62, 4, kClear), "");
    // A curl of 4 to 9 points leaves the page's edge between x = 55 and x = 60. The probes at 62
    // are therefore uncovered at the bottom, middle and top, while those at 40 and 48 still meet
    // the flat page.
    EXPECT_EQ(probe(pixels, 62, 32, kClear), "");
    EXPECT_EQ(probe(pixels, 62, 60, kClear), "");
    EXPECT_EQ(probe(pixels, 4, 60, kRed), "");
    EXPECT_EQ(probe(pixels, 16, 16, kBlue), "");
    EXPECT_EQ(probe(pixels, 40, 50, kGreen), "");
    EXPECT_EQ(probe(pixels, 48, 16, kWhite), "");
}

} // namespace
} // namespace fennec_test
