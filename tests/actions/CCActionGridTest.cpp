// The grid action bases on real grids: starting (new grid, reuse, refused reuse, no grid),
// reversing and copying, the amplitude curves, stop and reuse, and a node that keeps drawing
// through its grid after the effect until the grid is stopped.
#include <functional>
#include <typeinfo>

#include <gtest/gtest.h>

#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "actions/CCActionTransform.h"
#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "effects/GridTestSupport.h"
#include "support/MisuseCheck.h"

// Starts grid effects directly on nodes and checks the grid each one leaves behind: its class, its
// active flag, its reuse count and its vertices. Starting an effect gives the node a grid and
// update moves that grid's vertices, so the helper in the fixture does both in that order, without
// the action manager. CCReuseGrid and CCStopGrid then act on the grid already on the node, which
// is why they come after an effect in these tests. The amplitude modifiers are checked through the
// rate they write into the wave effect they hold. The last test alone runs its effects through
// frames and reads pixels back.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t* kRed = kGridRed;
const uint8_t* kBlue = kGridBlue;

class CCActionGridTest : public DrawFrameTest
{
protected:
    // Starts the action on the node and brings it to progress t.
    static void runAt(CCActionInterval* action, CCNode* node, float t)
    {
        // The start has to come first, because it is what puts the grid on the node that update
        // then writes to. Progress goes straight to update, so the action's duration and its clock
        // play no part in the result.
        action->startWithTarget(node);
        action->update(t);
    }
};

TEST_F(CCActionGridTest, AmplitudeModifiersDriveTheInnerRateAlongTheirCurves)
{
    enum Kind { AccelDeccel, Accel, Deccel };
    struct Case
    {
        // Picks the modifier class to build. It is also printed as a plain number when a row
        // fails: 0, 1 or 2 in the order of the enum.
        Kind kind;
        // The rate is an exponent on the curve, t is the progress, and expected is the amplitude
        // rate the wave must end up with. Accel gives t to the power of rate, so 0.5 with rate 3
        // is 0.125. Deccel gives 1 - t to that power, so 0.5 with rate 2 is 0.25. AccelDeccel
        // rises to 1 at the middle and falls again: t 0.25 is halfway up, 0.5, and rate 2 squares
        // it to 0.25.
        float rate, t, expected;
    } cases[] = {
        {AccelDeccel, 1, 0, 0},     {AccelDeccel, 1, 0.25f, 0.5f}, {AccelDeccel, 1, 0.5f, 1},
        {AccelDeccel, 1, 0.75f, 0.5f}, {AccelDeccel, 1, 1, 0},     {AccelDeccel, 2, 0.25f, 0.25f},
        {Accel, 3, 0.5f, 0.125f},   {Accel, 1, 1, 1},              {Deccel, 1, 0, 1},
        {Deccel, 1, 1, 0},          {Deccel, 2, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        // Each row gets its own wave, so a rate left by an earlier row can't make a later one
        // pass.
        CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10);
        // The branches yield pointers to three different classes, and the conditional operator
        // needs one common type, hence the casts to the shared base.
        AmplitudeModifier* modifier =
            c.kind == AccelDeccel ? static_cast<AmplitudeModifier*>(CCAccelDeccelAmplitude::create(waves, 1))
            : c.kind == Accel     ? static_cast<AmplitudeModifier*>(CCAccelAmplitude::create(waves, 1))
                                  : static_cast<AmplitudeModifier*>(CCDeccelAmplitude::create(waves, 1));
        // A factory returns null for an effect it refuses, so the test stops here before the
        // modifier is used.
        ASSERT_NE(modifier, nullptr);
        EXPECT_EQ(modifier->getRate(), 1.0f);
        // The factories take no rate and start it at 1, so the exponent has to be set before the
        // update.
        modifier->setRate(c.rate);
        modifier->update(c.t);
        EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), c.expected) << "kind " << c.kind << " rate " << c.rate << " t " << c.t;
    }
}

TEST_F(CCActionGridTest, ModifiersScaleWhatTheEffectDoesToTheGrid)
{
    CCNode* node = CCNode::create();
    CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10);
    // The modifier is started in place of the wave, so the node's grid shows that it passes both
    // the start and the update on. With rate 1, progress 0.5 gives the wave an amplitude rate of
    // 0.5.
    runAt(CCAccelAmplitude::create(waves, 1), node, 0.5f);
    CCGrid3D* grid = static_cast<CCGrid3D*>(node->getGrid());
    // The height one wave of amplitude 10 has at half its time without a modifier. The phase is
    // then pi, and the inner vertex of the 2 x 2 grid lies at (32, 32), which adds 64 * 0.01 =
    // 0.64. The sine is about -0.597, so the full height is about -5.97 and the modifier must
    // leave about -2.99.
    const float full = sinf(3.1415927f + (32 + 32) * 0.01f) * 10;
    EXPECT_FLOAT_EQ(grid->vertex(ccp(1, 1)).z, full * 0.5f);
}

TEST_F(CCActionGridTest, ModifiersTakeOnlyEffectsWithAnAmplitude)
{
    CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10);
    testing::internal::CaptureStdout();
    // Five refusals: an action that uses no grid, a grid effect without an amplitude, no action, a
    // reversal around an unsuitable action, and a modifier inside a modifier. The fourth shows
    // that a reversal is judged by the action it wraps, and the fifth that a modifier is refused
    // even when it holds a suitable wave.
    EXPECT_EQ(CCAccelAmplitude::create(CCMoveBy::create(1, ccp(1, 1)), 1), nullptr);
    EXPECT_EQ(CCDeccelAmplitude::create(CCFlipX3D::create(1), 1), nullptr);
    EXPECT_EQ(CCAccelDeccelAmplitude::create(NULL, 1), nullptr);
    EXPECT_EQ(CCAccelAmplitude::create(CCReverseTime::create(CCMoveBy::create(1, ccp(1, 1))), 1), nullptr);
    EXPECT_EQ(CCAccelAmplitude::create(CCAccelAmplitude::create(waves, 1), 1), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    // The output is searched for one occurrence, so this shows that a refusal is logged, not that
    // each of the five is.
    EXPECT_NE(log.find("fennec: an amplitude modifier needs a grid effect with an amplitude"), std::string::npos);

    // A reversed effect keeps its amplitude, so a modifier reverses into a working modifier.
    CCActionInterval* reversed = CCAccelAmplitude::create(waves, 2)->reverse();
    ASSERT_NE(dynamic_cast<CCAccelAmplitude*>(reversed), nullptr);
    EXPECT_EQ(reversed->getDuration(), 2.0f);
    // The reversed modifier works on the same wave object, not on a copy, so the rate can be read
    // from the wave made at the top. Half the progress with rate 1 gives 0.5, and no start is
    // needed to set it.
    reversed->update(0.5f);
    EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), 0.5f);
    // The same holds for an effect on tiles, whose amplitude a modifier must also find after the
    // reversal.
    EXPECT_NE(CCDeccelAmplitude::create(CCJumpTiles3D::create(1, CCSizeMake(2, 2), 1, 1), 1)->reverse(), nullptr);
}

TEST_F(CCActionGridTest, SameSizeEffectsReplaceTheGridUnlessItWasMarkedForReuse)
{
    CCNode* node = CCNode::create();
    const CCSize size = CCSizeMake(2, 2);
    CCWaves3D* first = CCWaves3D::create(1, size, 1, 10);
    runAt(first, node, 0.5f);
    CCGrid3D* firstGrid = static_cast<CCGrid3D*>(node->getGrid());
    ASSERT_NE(firstGrid, nullptr);
    // The next effect makes the node drop this grid. Holding a reference keeps it alive so that
    // its active flag can still be read.
    firstGrid->retain();

    // Reuse count 0: a new grid, the old one switched off.
    runAt(CCWaves3D::create(1, size, 1, 10), node, 0.5f);
    CCGrid3D* second = static_cast<CCGrid3D*>(node->getGrid());
    // Equal size alone isn't enough to keep the grid, because its reuse count is 0.
    EXPECT_NE(second, firstGrid);
    EXPECT_FALSE(firstGrid->isActive());
    EXPECT_TRUE(second->isActive());
    firstGrid->release();

    // Reuse count 2: two effects build on the mesh, the third starts afresh.
    CCReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(second->getReuseGrid(), 2);
    // Taken by value before the next effect moves the vertex, since it is the height both checks
    // below start from.
    const ccVertex3F left = second->vertex(ccp(1, 1));
    runAt(CCWaves3D::create(1, size, 1, 10), node, 0.5f);
    EXPECT_EQ(node->getGrid(), second);
    EXPECT_EQ(second->originalVertex(ccp(1, 1)).z, left.z) << "the second effect starts from the first one's mesh";
    // The second wave has the same size and progress, so it adds the same height to a mesh that
    // already carries it: about -5.97 becomes about -11.94.
    EXPECT_FLOAT_EQ(second->vertex(ccp(1, 1)).z, 2 * left.z);
    runAt(CCWaves3D::create(1, size, 1, 10), node, 0.5f);
    EXPECT_EQ(node->getGrid(), second);
    // Each reuse takes one off the count, 2 to 1 to 0, so the effect after this one no longer
    // qualifies.
    EXPECT_EQ(second->getReuseGrid(), 0);
    runAt(CCWaves3D::create(1, size, 1, 10), node, 0.5f);
    EXPECT_NE(node->getGrid(), second);
}

TEST_F(CCActionGridTest, AReusableGridOfTheOtherKindIsReplaced)
{
    CCNode* node = CCNode::create();
    runAt(CCWavesTiles3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0.5f);
    // Size and reuse count both fit here, so the kind of grid is the only thing left to refuse. A
    // wave over a connected mesh can't work on separate tiles.
    CCReuseGrid::create(1)->startWithTarget(node);
    runAt(CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0.5f);
    EXPECT_NE(dynamic_cast<CCGrid3D*>(node->getGrid()), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());

    // The same refusal the other way round: a mesh is marked, and an effect on tiles comes next.
    CCReuseGrid::create(1)->startWithTarget(node);
    runAt(CCShakyTiles3D::create(1, CCSizeMake(2, 2), 1, false), node, 0.5f);
    EXPECT_NE(dynamic_cast<CCTiledGrid3D*>(node->getGrid()), nullptr);
}

// Outside a script (a sequence starting the effect during a frame) the effect goes on with a
// grid of its own size, and the log says why.
TEST_F(CCActionGridTest, AReuseThatDoesNotFitIsLoggedAndGetsANewGrid)
{
    CCNode* node = CCNode::create();
    runAt(CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0.5f);
    CCGridBase* reused = node->getGrid();
    // The mark is needed to reach the size check. With a count of 0 the next effect would simply
    // make its own grid, and nothing would be logged.
    CCReuseGrid::create(1)->startWithTarget(node);
    ::testing::internal::CaptureStdout();
    runAt(CCWaves3D::create(1, CCSizeMake(3, 2), 1, 10), node, 0.5f);
    // The whole output is compared, so the message must appear once and nothing else may be
    // printed. It names the size of the grid first, then that of the action.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Fennec: fennec: CCGridAction: the grid to reuse is 2 x 2, the action's 3 x 2; reuse a grid only with "
              "an action of its size (a new grid is made)\n");
    ASSERT_NE(node->getGrid(), reused);
    EXPECT_TRUE(node->getGrid()->isActive());
    // The width is the side that differs, so 3 shows the new grid follows the action and not the
    // grid it replaced.
    EXPECT_EQ(node->getGrid()->getGridSize().width, 3);
}

TEST_F(CCActionGridTest, StopAndReuseLeaveNodesWithoutAnActiveGridAlone)
{
    CCNode* bare = CCNode::create();
    // Neither action may fail on a node without a grid, and neither may make one.
    CCStopGrid::create()->startWithTarget(bare);
    CCReuseGrid::create(3)->startWithTarget(bare);
    EXPECT_EQ(bare->getGrid(), nullptr);

    CCNode* node = CCNode::create();
    runAt(CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0.5f);
    CCGridBase* grid = node->getGrid();
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    // The grid is still on the node but switched off, so the mark must not take: the count stays
    // 0. The second stop shows that stopping twice does no harm.
    CCReuseGrid::create(3)->startWithTarget(node);
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_FALSE(grid->isActive());
    // Stopping only switches the grid off. The node keeps the same object, so a grid that is
    // present is not necessarily an active one.
    EXPECT_EQ(node->getGrid(), grid);
}

TEST_F(CCActionGridTest, ReversingWrapsTheSameActionInATimeReversal)
{
    CCNode* node = CCNode::create();
    CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10);
    // Read before reversing. One more reference afterwards means the reversal holds this very
    // wave; a copy would leave the count as it was.
    const unsigned int held = waves->retainCount();
    CCActionInterval* reversed = waves->reverse();
    ASSERT_NE(dynamic_cast<CCReverseTime*>(reversed), nullptr);
    EXPECT_EQ(waves->retainCount(), held + 1);

    // At the reversal's end the effect shows its own start.
    runAt(reversed, node, 1);
    CCGrid3D* grid = static_cast<CCGrid3D*>(node->getGrid());
    // Progress 1 reaches the wave as 0, so the phase is only the 0.64 from the position and the
    // height is about 5.97. Running forwards to 1 would add a full turn of the sine instead.
    EXPECT_FLOAT_EQ(grid->vertex(ccp(1, 1)).z, sinf((32 + 32) * 0.01f) * 10);
}

TEST_F(CCActionGridTest, CopiesKeepTheirClassAndParameters)
{
    CCWaves3D* waves = CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10);
    CCAccelDeccelAmplitude* modifier = CCAccelDeccelAmplitude::create(waves, 2);
    // Set before any copy is made and different from the default of 1, so a copy that loses the
    // rate is noticed below.
    modifier->setRate(3);
    // The element type is the finite-time base because the list mixes interval actions with the
    // instant CCStopGrid and CCReuseGrid. The sides 3 and 4 differ so that a copy that swaps them
    // fails. An action class added to the grid effects belongs in this list.
    CCFiniteTimeAction* actions[] = {
        CCTiledGrid3DAction::create(1, CCSizeMake(3, 4)),
        waves,
        CCFlipX3D::create(1),
        CCFlipY3D::create(1),
        CCLens3D::create(1, CCSizeMake(3, 4), ccp(1, 2), 5),
        CCRipple3D::create(1, CCSizeMake(3, 4), ccp(1, 2), 5, 2, 3),
        CCShaky3D::create(1, CCSizeMake(3, 4), 2, true),
        CCLiquid::create(1, CCSizeMake(3, 4), 2, 3),
        CCWaves::create(1, CCSizeMake(3, 4), 2, 3, true, false),
        CCTwirl::create(1, CCSizeMake(3, 4), ccp(1, 2), 2, 3),
        CCPageTurn3D::create(1, CCSizeMake(3, 4)),
        CCShakyTiles3D::create(1, CCSizeMake(3, 4), 2, true),
        CCShatteredTiles3D::create(1, CCSizeMake(3, 4), 2, true),
        CCShuffleTiles::create(1, CCSizeMake(3, 4), 7),
        CCFadeOutTRTiles::create(1, CCSizeMake(3, 4)),
        CCFadeOutBLTiles::create(1, CCSizeMake(3, 4)),
        CCFadeOutUpTiles::create(1, CCSizeMake(3, 4)),
        CCFadeOutDownTiles::create(1, CCSizeMake(3, 4)),
        CCTurnOffTiles::create(1, CCSizeMake(3, 4), 7),
        CCWavesTiles3D::create(1, CCSizeMake(3, 4), 2, 3),
        CCJumpTiles3D::create(1, CCSizeMake(3, 4), 2, 3),
        CCSplitRows::create(1, 3),
        CCSplitCols::create(1, 3),
        modifier,
        CCAccelAmplitude::create(waves, 2),
        CCDeccelAmplitude::create(waves, 2),
        CCStopGrid::create(),
        CCReuseGrid::create(4),
    };
    for (CCFiniteTimeAction* action : actions) {
        // The caller owns what copy returns, so it goes to the autorelease pool at once and
        // nothing has to release it later.
        CCFiniteTimeAction* copy = static_cast<CCFiniteTimeAction*>(action->copy()->autorelease());
        // typeid on the dereferenced pointers gives the real classes. A class that doesn't make
        // its own copy would hand back an object of its parent class, and this comparison shows
        // it.
        EXPECT_EQ(typeid(*copy), typeid(*action)) << typeid(*action).name();
        EXPECT_EQ(copy->getDuration(), action->getDuration()) << typeid(*action).name();
        // The modifiers, CCStopGrid and CCReuseGrid have no grid size, so the cast gives null for
        // them and the size check is skipped.
        if (CCGridAction* grid = dynamic_cast<CCGridAction*>(action)) {
            EXPECT_TRUE(static_cast<CCGridAction*>(copy)->getGridSize().equals(grid->getGridSize()))
                << typeid(*action).name();
        }
    }

    // What the copies carry shows in what they do.
    CCAccelDeccelAmplitude* modifierCopy = static_cast<CCAccelDeccelAmplitude*>(modifier->copy()->autorelease());
    EXPECT_EQ(modifierCopy->getRate(), 3.0f);
    CCNode* node = CCNode::create();
    // Progress 0 is enough here; the effect is only needed to give the node an active grid for the
    // copies to act on.
    runAt(CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0);
    CCReuseGrid* reuse = static_cast<CCReuseGrid*>(CCReuseGrid::create(4)->copy()->autorelease());
    reuse->startWithTarget(node);
    EXPECT_EQ(node->getGrid()->getReuseGrid(), 4);
    CCStopGrid* stop = static_cast<CCStopGrid*>(CCStopGrid::create()->copy()->autorelease());
    stop->startWithTarget(node);
    EXPECT_FALSE(node->getGrid()->isActive());
}

TEST_F(CCActionGridTest, AnEffectWhoseGridCannotBeMadeChangesNothing)
{
    CCNode* node = CCNode::create();
    runAt(CCWaves3D::create(1, CCSizeMake(2, 2), 1, 10), node, 0.5f);
    CCGrid3D* grid = static_cast<CCGrid3D*>(node->getGrid());
    // Kept to prove below that the failed effects leave the mesh as the first wave shaped it.
    const float z = grid->vertex(ccp(1, 1)).z;

    struct Case
    {
        // Each row has a size no grid can be made from: zero, a fraction, a million by a million
        // tiles, a negative side, and a split into no rows.
        CCGridAction* effect;
    } cases[] = {
        {CCWaves3D::create(1, CCSizeMake(0, 0), 1, 10)},
        {CCWaves::create(1, CCSizeMake(2.5f, 2), 1, 10, true, true)},
        {CCShuffleTiles::create(1, CCSizeMake(1e6f, 1e6f), 3)},
        {CCTurnOffTiles::create(1, CCSizeMake(-2, 2))},
        {CCSplitRows::create(1, 0)},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // The helper calls update even though the start made no grid, so this also covers an
        // effect that is updated with nothing to work on.
        runAt(c.effect, node, 0.5f);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("could be made; the effect changes nothing"), std::string::npos) << log;
        // The grid of the earlier effect must survive each row: same object, still active, same
        // height. The rows share one node, so damage done by one would also show in the rows after
        // it.
        EXPECT_EQ(node->getGrid(), grid);
        EXPECT_TRUE(grid->isActive());
        EXPECT_EQ(grid->vertex(ccp(1, 1)).z, z);
    }
}

TEST_F(CCActionGridTest, TheNodeDrawsThroughItsGridAfterTheEffectUntilStopped)
{
    CCNode* node = redLeftBlueRight(kPixels);
    drawFrame(node);

    // Run by the node this time, so the effect ends and is removed as it would be in a scene. The
    // twelve ticks are there to carry it past its 0.1 seconds.
    node->runAction(CCFlipX3D::create(0.1f));
    for (int i = 0; i < 12; ++i) {
        frames.tick();
    }
    // The pixels only prove something once the action is gone: from here on, what swaps the sides
    // is the grid left on the node.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    std::vector<uint8_t> pixels = readFrame();
    // The probes sit near the left and right edges at mid height, and probe returns an empty
    // string when the colour matches. The node is red on the left, so blue there means it is drawn
    // flipped.
    EXPECT_EQ(probe(pixels, 4, 32, kBlue), "") << "flipped: the sides swap";
    EXPECT_EQ(probe(pixels, 60, 32, kRed), "");

    node->runAction(CCStopGrid::create());
    // An instant action needs a single tick to run. That same frame must already be drawn without
    // the grid, since the pixels are read right after it.
    frames.tick();
    pixels = readFrame();
    EXPECT_EQ(probe(pixels, 4, 32, kRed), "");
    EXPECT_EQ(probe(pixels, 60, 32, kBlue), "");
}

} // namespace
} // namespace fennec_test
