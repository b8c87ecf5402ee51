// The vertex effects' formulas on real grids, as tables of vertices where the formula makes
// a point (a 64 x 64 window: a 2 x 2 grid has 32-point cells).
#include <cmath>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "actions/CCActionGrid3D.h"
#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "support/MisuseCheck.h"

// Runs the 3D grid effects on real nodes and compares the vertices they leave behind with values
// worked out from the same formulas. The fixture's startAt makes a node, starts the action on it,
// applies one update and returns the node's grid; from there a test reads moved and original
// vertices side by side. Some tests go on updating the same action to see when it recomputes.
// Vertices are addressed by grid coordinates or by a flat index that runs up one column after
// another.
USING_NS_FN;

namespace fennec_test {
namespace {

const float kPi = 3.1415927f;

class CCActionGrid3DTest : public DrawFrameTest
{
protected:
    // Gives each action a new node, so no displacement carries over. The grid belongs to that
    // node, and the cast relies on the action being one that installs a CCGrid3D.
    CCGrid3D* startAt(CCGrid3DAction* action, float t)
    {
        node = CCNode::create();
        action->startWithTarget(node);
        action->update(t);
        return static_cast<CCGrid3D*>(node->getGrid());
    }

    CCNode* node = nullptr;
};

// The phase includes x + y, so the surface is already wavy at t = 0: the vertex at (16, 16) has z
// = sin(0.32) * 10, about 3.15.
TEST_F(CCActionGrid3DTest, Waves3DMovesZAlongTheDiagonalEvenAtTheStart)
{
    struct Case
    {
        float t, rate;
    } cases[] = {{0, 1}, {0.3f, 1}, {0.3f, 0.5f}};
    for (const Case& c : cases) {
        CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(4, 4), 2, 10);
        waves->setAmplitudeRate(c.rate);
        CCGrid3D* grid = startAt(waves, c.t);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                const ccVertex3F v = grid->vertex(ccp(i, j));
                // Reads x and y back from the grid, which works because this effect changes z
                // alone.
                const float expected = sinf(kPi * c.t * 2 * 2 + (v.y + v.x) * 0.01f) * 10 * c.rate;
                EXPECT_FLOAT_EQ(v.z, expected) << i << "," << j << " t " << c.t;
                EXPECT_EQ(v.x, i * 16.0f);
            }
        }
    }
}

TEST_F(CCActionGrid3DTest, LiquidMovesOnlyInnerVertices)
{
    // A 1 x 1 grid has nothing but border vertices, so the effect has nothing to move.
    CCGrid3D* one = startAt(CCLiquid::create(1, CCSizeMake(1, 1), 1, 20), 0.3f);
    for (int k = 0; k < 4; ++k) {
        const ccVertex3F v = one->getVertices()[k];
        // Turns the flat index into grid coordinates: with two vertices in a column, k = 2 is (1,
        // 0) and k = 3 is (1, 1).
        const ccVertex3F o = one->originalVertex(ccp(k / 2, k % 2));
        EXPECT_TRUE(v.x == o.x && v.y == o.y && v.z == o.z) << k;
    }
    CCGrid3D* grid = startAt(CCLiquid::create(1, CCSizeMake(2, 2), 1, 20), 0.3f);
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            const bool moved = grid->vertex(ccp(i, j)).x != grid->originalVertex(ccp(i, j)).x;
            EXPECT_EQ(moved, i == 1 && j == 1) << i << "," << j;
        }
    }
    const float phase = 0.3f * kPi * 2;
    // The inner vertex starts at x = 32, which adds 32 * 0.01 = 0.32 to the phase.
    EXPECT_FLOAT_EQ(grid->vertex(ccp(1, 1)).x, 32 + sinf(phase + 0.32f) * 20);
}

TEST_F(CCActionGrid3DTest, WavesInBothDirectionsTakeYFromTheMovedX)
{
    CCGrid3D* grid = startAt(CCWaves::create(1, CCSizeMake(2, 2), 1, 8, true, true), 0.2f);
    const float phase = 0.2f * kPi * 2;
    const float x = 32 + sinf(phase + 0.0f) * 8;
    // The x used here is the one already shifted by the line above; taking the original 32 would
    // give another height, so the order of the two steps is part of the result.
    const float y = 0 + sinf(phase + x * 0.01f) * 8;
    EXPECT_FLOAT_EQ(grid->vertex(ccp(1, 0)).x, x);
    EXPECT_FLOAT_EQ(grid->vertex(ccp(1, 0)).y, y);

    CCGrid3D* vertical = startAt(CCWaves::create(1, CCSizeMake(2, 2), 1, 8, false, true), 0.2f);
    EXPECT_EQ(vertical->vertex(ccp(1, 0)).y, 0.0f);
    EXPECT_FLOAT_EQ(vertical->vertex(ccp(1, 0)).x, x);
}

TEST_F(CCActionGrid3DTest, RippleLeavesVerticesOnAndBeyondTheRadius)
{
    // The vertex (1, 0) is exactly 32 from the centre and (1, 1) about 45, so both stay flat. The
    // centre itself is the full 32 inside the rim, which gives the 32 * 0.1 in its phase.
    CCGrid3D* grid = startAt(CCRipple3D::create(1, CCSizeMake(2, 2), ccp(0, 0), 32, 1, 10), 0.25f);
    EXPECT_EQ(grid->vertex(ccp(1, 0)).z, 0.0f) << "exactly on the radius";
    EXPECT_EQ(grid->vertex(ccp(1, 1)).z, 0.0f);
    EXPECT_FLOAT_EQ(grid->vertex(ccp(0, 0)).z, sinf(0.25f * kPi * 2 + 32 * 0.1f) * 10);
}

TEST_F(CCActionGrid3DTest, LensIsComputedOncePerPositionChange)
{
    CCLens3D* lens = CCLens3D::create(1, CCSizeMake(2, 2), ccp(32, 32), 20);
    CCGrid3D* grid = startAt(lens, 0.1f);
    // The centre: direction length 0, so no bulge; a vertex off the lens stays flat.
    EXPECT_EQ(grid->vertex(ccp(1, 1)).z, 0.0f);
    EXPECT_EQ(grid->vertex(ccp(0, 0)).z, 0.0f);

    lens->setPosition(ccp(40, 32));
    lens->update(0.2f);
    const float bulge = grid->vertex(ccp(1, 1)).z;
    // The vertex is now 8 from the lens centre, leaving (20 - 8) / 20 = 0.6 of the radius. 0.6^0.7
    // is about 0.70, and times 20 * 0.7 that makes a bulge of about 9.8.
    const float expected = expf(logf((20 - 8) / 20.0f) * 0.7f) * 20 * 0.7f;
    EXPECT_FLOAT_EQ(bulge, expected);

    // Plants a value the lens would not produce, so any recomputation shows as its loss.
    grid->setVertex(ccp(1, 1), vertex3(32, 32, -3));
    lens->update(0.3f);
    lens->setPosition(ccp(40, 32));
    lens->update(0.4f);
    EXPECT_EQ(grid->vertex(ccp(1, 1)).z, -3.0f) << "neither time nor the same position recompute it";
    lens->setPosition(ccp(41, 32));
    lens->update(0.5f);
    EXPECT_GT(grid->vertex(ccp(1, 1)).z, 0.0f);
}

TEST_F(CCActionGrid3DTest, FlipsMirrorTheQuadAtTheEnd)
{
    const float s = kPixels;
    CCGrid3D* start = startAt(CCFlipX3D::create(1), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(start->getVertices()[k].z, 0.0f);
        EXPECT_NEAR(start->getVertices()[k].x, start->originalVertex(ccp(k / 2, k % 2)).x, 1e-4);
    }
    CCGrid3D* endX = startAt(CCFlipX3D::create(1), 1);
    // After half a turn the sides have changed places, with a small tolerance for the float
    // cosine. The other axis is untouched and compared exactly.
    EXPECT_NEAR(endX->vertex(ccp(0, 0)).x, s, 1e-3);
    EXPECT_NEAR(endX->vertex(ccp(0, 1)).x, s, 1e-3);
    EXPECT_NEAR(endX->vertex(ccp(1, 0)).x, 0, 1e-3);
    EXPECT_EQ(endX->vertex(ccp(1, 1)).y, s);

    CCGrid3D* endY = startAt(CCFlipY3D::create(1), 1);
    EXPECT_NEAR(endY->vertex(ccp(0, 0)).y, s, 1e-3);
    EXPECT_NEAR(endY->vertex(ccp(1, 0)).y, s, 1e-3);
    EXPECT_NEAR(endY->vertex(ccp(0, 1)).y, 0, 1e-3);
    EXPECT_EQ(endY->vertex(ccp(1, 1)).x, s);

    EXPECT_TRUE(CCFlipY3D::create(1)->getGridSize().equals(CCSizeMake(1, 1)));
    // Built by hand because create takes just a duration and fixes the size at 1 x 1. The
    // autorelease comes before the refused init, so the object is still cleaned up.
    CCFlipX3D* flip = new CCFlipX3D();
    flip->autorelease();
    EXPECT_MISUSE(flip->initWithSize(CCSizeMake(2, 2), 1), "Grid size must be (1,1)");
}

TEST_F(CCActionGrid3DTest, ShakingMovesByWholeOffsetsWithinTheRange)
{
    CCGrid3D* grid = startAt(CCShaky3D::create(1, CCSizeMake(4, 4), 1, true), 0.5f);
    std::set<float> offsets;
    for (int k = 0; k < 25; ++k) {
        const ccVertex3F v = grid->getVertices()[k];
        const ccVertex3F o = grid->originalVertex(ccp(k / 5, k % 5));
        offsets.insert(v.x - o.x);
        offsets.insert(v.y - o.y);
        offsets.insert(v.z - o.z);
    }
    // Range 1 gives whole offsets from -1 up to but not including 1. With 75 draws, missing one of
    // the two values is practically impossible.
    EXPECT_EQ(offsets, (std::set<float>{-1, 0}));

    // Ranges below 1 have no offsets to draw: nothing moves (and nothing divides by zero).
    for (int range : {0, -4}) {
        CCGrid3D* still = startAt(CCShaky3D::create(1, CCSizeMake(2, 2), range, true), 0.5f);
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(still->getVertices()[k].x, still->originalVertex(ccp(k / 3, k % 3)).x) << range;
        }
    }
    std::set<int> wide;
    for (int k = 0; k < 2000; ++k) {
        // The largest int as range: doubling it in int arithmetic would overflow, yet the offsets
        // must stay within -range to range - 1.
        wide.insert(ccGridRandomOffset(2147483647));
    }
    EXPECT_GE(*wide.begin(), -2147483647);
    EXPECT_LE(*wide.rbegin(), 2147483646);
}

TEST_F(CCActionGrid3DTest, TwirlKeepsTheGridsMiddleVertex)
{
    // The position (10, 50) is deliberately off centre; the vertex at (32, 32) still stays put
    // while the corner moves.
    CCGrid3D* grid = startAt(CCTwirl::create(1, CCSizeMake(4, 4), ccp(10, 50), 1, 3), 0.3f);
    const ccVertex3F middle = grid->vertex(ccp(2, 2));
    EXPECT_NEAR(middle.x, 32, 1e-4);
    EXPECT_NEAR(middle.y, 32, 1e-4);
    EXPECT_GT(fabsf(grid->vertex(ccp(0, 0)).x - 0), 0.5f);
}

TEST_F(CCActionGrid3DTest, PageTurnLiesFlatAtTheStartAndStaysFiniteAtTheEnd)
{
    CCGrid3D* flat = startAt(CCPageTurn3D::create(1, CCSizeMake(4, 4)), 0);
    for (int k = 0; k < 25; ++k) {
        const ccVertex3F v = flat->getVertices()[k];
        const ccVertex3F o = flat->originalVertex(ccp(k / 5, k % 5));
        EXPECT_NEAR(v.x, o.x, 1e-3) << k;
        EXPECT_NEAR(v.y, o.y, 1e-3) << k;
        // Even the flat page sits at z = 0.5, the lowest height the later checks allow.
        EXPECT_EQ(v.z, 0.5f) << k;
    }
    for (float t : {0.5f, 0.999f, 1.0f}) {
        CCGrid3D* grid = startAt(CCPageTurn3D::create(1, CCSizeMake(4, 4)), t);
        for (int k = 0; k < 25; ++k) {
            const ccVertex3F v = grid->getVertices()[k];
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "t " << t << " vertex " << k;
            EXPECT_GE(v.z, 0.5f);
        }
    }
    CCGrid3D* folded = startAt(CCPageTurn3D::create(1, CCSizeMake(4, 4)), 1);
    EXPECT_EQ(folded->vertex(ccp(4, 0)).x, 0.0f);
    // On the spine: distance from the cone's apex, less its depth.
    EXPECT_FLOAT_EQ(folded->vertex(ccp(4, 0)).y, sqrtf(64 * 64 + 381.25f * 381.25f) - 381.25f);
}

} // namespace
} // namespace fennec_test
