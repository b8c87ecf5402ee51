// The tile effects on real tiled grids: shaking and shattering, the seeded shuffles (their
// properties, never one generator's exact orders), the fade-outs, tile waves and jumps, and
// the splits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "actions/CCActionTiledGrid.h"
#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"

// Runs the tile effects on grids that the actions create themselves and reads the resulting
// vertices. startAt() starts an action on a new node and sets one progress value directly, without
// a clock; corners() and hidden() then turn the grid into a list or a set that can be compared as
// a whole. For the random effects the tests compare runs with equal and different seeds, and they
// expect exact positions where arithmetic fixes them. The window is 64 points square unless a test
// changes it, so a 4 by 4 grid has cells of 16.
USING_NS_FN;

namespace fennec_test {
namespace {

const float kPi = 3.1415927f;

bool sameQuad(const ccQuad3& a, const ccQuad3& b)
{
    // The four corners are walked as an array from bl, which relies on ccQuad3 storing its
    // vertices one after another with bl first. The comparison has no tolerance, as an untouched
    // tile must equal its original exactly.
    const ccVertex3F* pa = &a.bl;
    const ccVertex3F* pb = &b.bl;
    for (int i = 0; i < 4; ++i) {
        if (pa[i].x != pb[i].x || pa[i].y != pb[i].y || pa[i].z != pb[i].z) {
            return false;
        }
    }
    return true;
}

// A hidden tile has all four corners at the origin; one squeezed flat elsewhere does not count.
bool collapsed(const ccQuad3& q)
{
    ccQuad3 zero;
    zero.bl = zero.br = zero.tl = zero.tr = vertex3(0, 0, 0);
    return sameQuad(q, zero);
}

class CCActionTiledGridTest : public DrawFrameTest
{
protected:
    CCTiledGrid3D* startAt(CCTiledGrid3DAction* action, float t)
    {
        // Each call replaces node, but tests go on reading grids from earlier calls, so the
        // earlier nodes have to stay alive until the test ends.
        node = CCNode::create();
        action->startWithTarget(node);
        action->update(t);
        return static_cast<CCTiledGrid3D*>(node->getGrid());
    }

    // Where every tile's bottom-left corner sits, in tile-number order.
    static std::vector<std::pair<float, float>> corners(CCTiledGrid3D* grid)
    {
        std::vector<std::pair<float, float>> result;
        const CCSize size = grid->getGridSize();
        for (int x = 0; x < size.width; ++x) {
            for (int y = 0; y < size.height; ++y) {
                const ccQuad3 q = grid->tile(ccp(x, y));
                result.emplace_back(q.bl.x, q.bl.y);
            }
        }
        return result;
    }

    // Tile numbers hidden by a turn-off effect at t.
    std::set<int> hidden(CCTurnOffTiles* effect, float t)
    {
        CCTiledGrid3D* grid = startAt(effect, t);
        std::set<int> result;
        const CCSize size = grid->getGridSize();
        for (int x = 0; x < size.width; ++x) {
            for (int y = 0; y < size.height; ++y) {
                if (collapsed(grid->tile(ccp(x, y)))) {
                    // Tiles are numbered column by column, as in corners(): in a 2 by 5 grid tile
                    // (1, 2) is number 1 * 5 + 2 = 7.
                    result.insert(x * int(size.height) + y);
                }
            }
        }
        return result;
    }

    CCNode* node = nullptr;
};

TEST_F(CCActionTiledGridTest, ShakingMovesEveryCornerByWholeOffsetsWithinTheRange)
{
    CCTiledGrid3D* grid = startAt(CCShakyTiles3D::create(1, CCSizeMake(3, 3), 1, true), 0.5f);
    std::set<float> offsets;
    for (int k = 0; k < 9; ++k) {
        const ccQuad3 q = grid->getVertices()[k];
        const ccQuad3 o = grid->originalTile(ccp(k / 3, k % 3));
        const ccVertex3F* pq = &q.bl;
        const ccVertex3F* po = &o.bl;
        for (int c = 0; c < 4; ++c) {
            offsets.insert(pq[c].x - po[c].x);
            offsets.insert(pq[c].y - po[c].y);
            offsets.insert(pq[c].z - po[c].z);
        }
    }
    // A range of 1 gives the offsets -1 and 0; +1 is left out, so the upper end is exclusive. The
    // 9 tiles give 108 samples, which makes it practically certain that both values turn up.
    EXPECT_EQ(offsets, (std::set<float>{-1, 0}));

    for (int range : {0, -2}) {
        CCTiledGrid3D* still = startAt(CCShakyTiles3D::create(1, CCSizeMake(2, 2), range, true), 0.5f);
        CCTiledGrid3D* shattered = startAt(CCShatteredTiles3D::create(1, CCSizeMake(2, 2), range, true), 0.5f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(sameQuad(still->getVertices()[k], still->originalTile(ccp(k / 2, k % 2)))) << range;
            EXPECT_TRUE(sameQuad(shattered->getVertices()[k], shattered->originalTile(ccp(k / 2, k % 2)))) << range;
        }
    }
}

TEST_F(CCActionTiledGridTest, ShatteringHappensOnceAndStays)
{
    CCShatteredTiles3D* shatter = CCShatteredTiles3D::create(1, CCSizeMake(4, 4), 5, false);
    CCTiledGrid3D* grid = startAt(shatter, 0.1f);
    const auto thrown = corners(grid);
    // The plain base action gives an undisturbed grid of the same size to compare with.
    EXPECT_NE(thrown, corners(startAt(CCTiledGrid3DAction::create(1, CCSizeMake(4, 4)), 0)));
    shatter->update(0.6f);
    shatter->update(1.0f);
    EXPECT_EQ(corners(grid), thrown);
}

TEST_F(CCActionTiledGridTest, AShuffleLandsEveryTileOnAnotherCellAndASeedRepeatsIt)
{
    const CCSize size = CCSizeMake(4, 4);
    const auto flat = corners(startAt(CCTiledGrid3DAction::create(1, size), 0));
    const auto seven = corners(startAt(CCShuffleTiles::create(1, size, 7), 1));
    using Places = std::set<std::pair<float, float>>;
    // Sets ignore order: 16 different corners that equal the 16 of the flat grid mean that no two
    // tiles share a cell. The next check then needs just one tile out of its place.
    EXPECT_EQ(Places(seven.begin(), seven.end()), Places(flat.begin(), flat.end()))
        << "at the end the tiles fill the cells exactly, one each";
    EXPECT_NE(seven, flat);
    EXPECT_EQ(corners(startAt(CCShuffleTiles::create(1, size, 7), 1)), seven);
    EXPECT_NE(corners(startAt(CCShuffleTiles::create(1, size, 8), 1)), seven);

    // -1 keeps the generator as it is: after reseeding with 7 by hand it repeats seed 7's
    // order, and run again right after it draws a fresh one.
    srand(7);
    // Nothing between srand() and the start may draw from rand(), or this run would no longer
    // match seed 7.
    CCShuffleTiles* unseeded = CCShuffleTiles::create(1, size, static_cast<unsigned int>(-1));
    EXPECT_EQ(corners(startAt(unseeded, 1)), seven);
    EXPECT_NE(corners(startAt(unseeded, 1)), seven);
}

TEST_F(CCActionTiledGridTest, AShuffledTileMovesByWholePointsOfItsCell)
{
    // 60 points over 4 tiles make a cell of 15, so that half a cell, 7.5, is not whole: it is cut
    // to 7, which moves the left edge from 0 to 7 and the right one from 15 to 22.
    view->setDesignResolutionSize(60, 60, kResolutionShowAll);
    CCShuffleTiles* shuffle = CCShuffleTiles::create(1, CCSizeMake(4, 4), 3);
    CCTiledGrid3D* grid = startAt(shuffle, 0);
    ASSERT_EQ(grid->getStep().x, 15.0f);
    Tile tile;
    tile.position = ccpMult(ccp(1, 0), 0.5f);
    shuffle->placeTile(ccp(0, 1), &tile);
    EXPECT_EQ(grid->tile(ccp(0, 1)).bl.x, 7.0f);
    EXPECT_EQ(grid->tile(ccp(0, 1)).tr.x, 22.0f);
    EXPECT_EQ(grid->tile(ccp(0, 1)).bl.y, 15.0f);

    // The deltas are whole cells from a tile to its target.
    CCSize delta = shuffle->getDelta(CCSizeMake(3, 2));
    EXPECT_EQ(delta.width, floorf(delta.width));
    // From column 3 of 4 a tile can go 3 to the left at most; from row 2 it can rise by 1 at most,
    // to row 3.
    EXPECT_GE(delta.width, -3);
    EXPECT_LE(delta.height, 1);
}

TEST_F(CCActionTiledGridTest, TurnOffHidesTheFirstShareOfAShuffledOrder)
{
    const CCSize ten = CCSizeMake(2, 5);
    EXPECT_EQ(hidden(CCTurnOffTiles::create(1, ten, 4), 0).size(), 0u);
    EXPECT_EQ(hidden(CCTurnOffTiles::create(1, ten, 4), 0.25f).size(), 2u) << "2.5 tiles, truncated";
    EXPECT_EQ(hidden(CCTurnOffTiles::create(1, ten, 4), 1).size(), 10u);

    const std::set<int> seedFour = hidden(CCTurnOffTiles::create(1, ten, 4), 0.5f);
    EXPECT_EQ(hidden(CCTurnOffTiles::create(1, ten, 4), 0.5f), seedFour);
    // A growing share: the tiles hidden at 0.5 stay hidden at 0.8.
    const std::set<int> later = hidden(CCTurnOffTiles::create(1, ten, 4), 0.8f);
    EXPECT_TRUE(std::includes(later.begin(), later.end(), seedFour.begin(), seedFour.end()));

    // Without a seed the order is seed 0's, whatever the generator went through before.
    const std::set<int> seedZero = hidden(CCTurnOffTiles::create(1, ten, 0), 0.5f);
    srand(12345);
    EXPECT_EQ(hidden(CCTurnOffTiles::create(1, ten), 0.5f), seedZero);
}

TEST_F(CCActionTiledGridTest, FadeOutsKeepTheirStartingCornerOrRow)
{
    const CCSize size = CCSizeMake(4, 4);
    for (float t : {0.0f, 0.3f, 0.6f, 0.9f, 1.0f}) {
        CCTiledGrid3D* bl = startAt(CCFadeOutBLTiles::create(1, size), t);
        EXPECT_TRUE(sameQuad(bl->tile(ccp(0, 0)), bl->originalTile(ccp(0, 0)))) << "BL at " << t;
        CCTiledGrid3D* down = startAt(CCFadeOutDownTiles::create(1, size), t);
        for (int x = 0; x < 4; ++x) {
            EXPECT_TRUE(sameQuad(down->tile(ccp(x, 0)), down->originalTile(ccp(x, 0)))) << "Down at " << t;
        }
    }

    CCTiledGrid3D* start = startAt(CCFadeOutTRTiles::create(1, size), 0);
    for (int k = 0; k < 16; ++k) {
        EXPECT_TRUE(sameQuad(start->getVertices()[k], start->originalTile(ccp(k / 4, k % 4)))) << k;
    }
    // Just after the start the corner where the fade begins is already gone, whereas at exactly 0
    // it was whole.
    EXPECT_TRUE(collapsed(startAt(CCFadeOutTRTiles::create(1, size), 0.01f)->tile(ccp(0, 0))));

    // Halfway: TR shrinks tile (1, 1) both ways; Up flattens row 1 vertically only, hides
    // row 0 and keeps row 3 whole.
    CCTiledGrid3D* tr = startAt(CCFadeOutTRTiles::create(1, size), 0.5f);
    const ccQuad3 shrunk = tr->tile(ccp(1, 1));
    // 8 is half a 16-point cell and (2/4)^6 is 1/64, so d is 7.875: the left edge moves from 16 to
    // 23.875, the top from 32 to 24.125, and a square of 0.25 is left.
    const float d = 8 * (1 - powf(2.0f / 4.0f, 6));
    EXPECT_FLOAT_EQ(shrunk.bl.x, 16 + d);
    EXPECT_FLOAT_EQ(shrunk.tr.y, 32 - d);
    CCTiledGrid3D* up = startAt(CCFadeOutUpTiles::create(1, size), 0.5f);
    const ccQuad3 flattened = up->tile(ccp(2, 1));
    EXPECT_EQ(flattened.bl.x, 32.0f);
    EXPECT_FLOAT_EQ(flattened.bl.y, 16 + 8 * (1 - powf(1.0f / 2.0f, 6)));
    EXPECT_TRUE(collapsed(up->tile(ccp(2, 0))));
    EXPECT_TRUE(sameQuad(up->tile(ccp(2, 3)), up->originalTile(ccp(2, 3))));
}

TEST_F(CCActionTiledGridTest, TileWavesReplaceZAndJumpsAlternateLikeACheckerboard)
{
    CCWavesTiles3D* waves = CCWavesTiles3D::create(1, CCSizeMake(2, 2), 1, 10);
    CCTiledGrid3D* grid = startAt(waves, 0);
    ccQuad3 raised = grid->originalTile(ccp(1, 0));
    raised.bl.z = raised.br.z = raised.tl.z = raised.tr.z = 50;
    grid->setTile(ccp(1, 0), raised);
    // reuse() takes the current vertices as the new originals, so the wave starts from a tile
    // whose original z is 50.
    grid->setReuseGrid(1);
    grid->reuse();
    waves->update(0.25f);
    // The phase comes from the tile's bottom-left corner, y 0 plus x 32, though tl is the corner
    // read: the whole tile has one height, here sin(1.5708 + 0.32) * 10, about 9.49.
    const float z = sinf(0.25f * kPi * 2 + (0 + 32) * 0.01f) * 10;
    EXPECT_FLOAT_EQ(grid->tile(ccp(1, 0)).tl.z, z) << "the original z is replaced, not added to";

    CCTiledGrid3D* jumps = startAt(CCJumpTiles3D::create(1, CCSizeMake(2, 2), 1, 10), 0.25f);
    // A quarter of the way through a single jump is the peak, so tiles with an even x + y stand at
    // 10 and the odd ones at -10.
    EXPECT_FLOAT_EQ(jumps->tile(ccp(0, 0)).tr.z, 10);
    EXPECT_FLOAT_EQ(jumps->tile(ccp(1, 1)).bl.z, 10);
    EXPECT_FLOAT_EQ(jumps->tile(ccp(1, 0)).br.z, -10);
    EXPECT_FLOAT_EQ(jumps->tile(ccp(0, 1)).tl.z, -10);
}

TEST_F(CCActionTiledGridTest, SplitsTravelTheWindowSizeInPixelsInAlternateDirections)
{
    director()->setContentScaleFactor(2);
    // 64 points times the scale factor 2. At progress 1 a row has moved the full 128, at 0.5 a
    // column 64; the even ones go negative, the odd ones positive.
    const float widthInPixels = 128;
    CCTiledGrid3D* rows = startAt(CCSplitRows::create(1, 3), 1);
    ASSERT_TRUE(rows->getGridSize().equals(CCSizeMake(1, 3)));
    const float moves[3] = {-widthInPixels, widthInPixels, -widthInPixels};
    for (int y = 0; y < 3; ++y) {
        EXPECT_FLOAT_EQ(rows->tile(ccp(0, y)).tr.x - rows->originalTile(ccp(0, y)).tr.x, moves[y]) << y;
        EXPECT_EQ(rows->tile(ccp(0, y)).tr.y, rows->originalTile(ccp(0, y)).tr.y);
    }
    CCTiledGrid3D* cols = startAt(CCSplitCols::create(1, 2), 0.5f);
    EXPECT_FLOAT_EQ(cols->tile(ccp(0, 0)).bl.y, -64);
    EXPECT_FLOAT_EQ(cols->tile(ccp(1, 0)).bl.y, 64);
}

} // namespace
} // namespace fennec_test
