// Transform actions on real nodes: shortest-way rotation and skew, stackable moves,
// jumps, Bezier curves, reverses and copies.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionTransform.h"
#include "support/FrameFixture.h"
#include "support/CCPointExtension.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;
using fennec_test::runByHand;

namespace {

// Runs transform actions on real nodes and checks the values the nodes end up with. The tests
// drive an action directly, either with startWithTarget() and update() at a chosen progress or
// through runToEnd(), which expects the action to be done after exactly two frames; the stacking
// test goes through the shared action manager instead, because there several actions work on one
// node in turn. A run starts from the node's current values, so what the node was set to
// beforehand decides the numbers expected afterwards.
class CCActionTransformTest : public fennec_test::DirectorTest
{
protected:
    // Start, first frame (progress 0) and one frame that reaches the end.
    void runToEnd(CCFiniteTimeAction* action, CCNode* node)
    {
        ASSERT_EQ(runByHand(action, node, {0, action->getDuration() + 1}), 2);
    }
};

void expectPoint(const CCPoint& p, float x, float y, const std::string& what = "")
{
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

} // namespace

TEST_F(CCActionTransformTest, RotateToTurnsTheShortestWay)
{
    struct Row
    {
        float from;
        float to;
        // What update(0) shows: the start angle reduced to less than one turn with its sign kept,
        // so 720 becomes 0 and -350 stays.
        float startShown;
        float end;
    };
    // The difference is brought to at most half a turn and added to the reduced start, so the end
    // may name the target angle differently: 350 to 10 is -340, turned into +20, and ends at 370;
    // -350 already equals 10 and does not move; 200 to -170 is -370, so -10, and ends at 190.
    const std::vector<Row> rows = {
        {350, 10, 350, 370},
        {-350, 10, -350, -350},
        {720, 90, 0, 90},
        {0, 400, 0, 40},
        {-90, 180, -90, -180},
        {200, -170, 200, 190},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        CCNode* node = CCNode::create();
        node->setRotationX(row.from);
        node->setRotationY(row.from);
        CCRotateTo* rotate = CCRotateTo::create(1, row.to);
        rotate->startWithTarget(node);
        rotate->update(0);
        EXPECT_FLOAT_EQ(node->getRotationX(), row.startShown);
        rotate->update(1);
        EXPECT_FLOAT_EQ(node->getRotationX(), row.end);
        EXPECT_FLOAT_EQ(node->getRotationY(), row.end);
    }

    CCNode* node = CCNode::create();
    runToEnd(CCRotateTo::create(1, 30, -60), node);
    EXPECT_FLOAT_EQ(node->getRotationX(), 30);
    EXPECT_FLOAT_EQ(node->getRotationY(), -60);
}

TEST_F(CCActionTransformTest, SkewToReducesXByHalfATurnAndYByAWholeOne)
{
    CCNode* node = CCNode::create();
    node->setSkewX(270);
    node->setSkewY(270);
    CCSkewTo* skew = CCSkewTo::create(1, 0, 0);
    skew->startWithTarget(node);
    // 270 less 180 leaves 90 for x, while y stays at 270. To reach 0, x then goes back by 90, but
    // y, being over half a turn away, goes forward by 90 and ends at 360.
    skew->update(0);
    EXPECT_FLOAT_EQ(node->getSkewX(), 90);
    EXPECT_FLOAT_EQ(node->getSkewY(), 270);
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);
    EXPECT_FLOAT_EQ(node->getSkewY(), 360);

    // A skew-by starts from the reduced value too.
    node->setSkewX(200);
    node->setSkewY(0);
    runToEnd(CCSkewBy::create(1, 10, 5), node);
    EXPECT_FLOAT_EQ(node->getSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getSkewY(), 5);
}

TEST_F(CCActionTransformTest, PositionActionsKeepWhatOthersDoToTheNode)
{
    CCNode* node = CCNode::create();
    node->setPosition(ccp(10, 20));
    actionManager()->addAction(CCMoveBy::create(1, ccp(100, 0)), node, false);
    actionFrame(0);
    actionFrame(0.5f);
    // A script moves the node halfway through.
    node->setPosition(ccpAdd(node->getPosition(), ccp(0, 50)));
    actionFrame(0.5f);
    // Half the move brings the node to (60, 20), the script to (60, 70), and the second half adds
    // 50 to that instead of going back to the original line.
    expectPoint(node->getPosition(), 110, 70);
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(node), 0u);

    CCNode* both = CCNode::create();
    actionManager()->addAction(CCMoveBy::create(1, ccp(100, 0)), both, false);
    actionManager()->addAction(CCJumpBy::create(2, ccp(0, 100), 30, 3), both, false);
    actionManager()->addAction(CCMoveBy::create(0.5f, ccp(-20, -20)), both, false);
    // The first of the 6 frames counts as 0, leaving 2.5 seconds, enough for the longest action of
    // 2. The jump's height is back at 0 by then, so just the offsets add up: 100 - 20 for x and
    // for y.
    for (int i = 0; i < 6; ++i)
        actionFrame(0.5f);
    expectPoint(both->getPosition(), 80, 80);
}

TEST_F(CCActionTransformTest, JumpRisesToItsHeightAndLandsAtEachJumpsEnd)
{
    CCNode* node = CCNode::create();
    node->setPosition(ccp(5, 5));
    CCJumpBy* jump = CCJumpBy::create(1, CCPointZero, 50, 2);
    jump->startWithTarget(node);
    // Two jumps in one run, so 0.25 is the top of the first: 5 + 50. At 0.125 a quarter of that
    // jump is done: 50 * 4 * 0.25 * 0.75 = 37.5, plus 5. That sample comes after 1, so progress
    // also has to work backwards.
    const float samples[][2] = {{0.25f, 55}, {0.5f, 5}, {0.75f, 55}, {1, 5}, {0.125f, 42.5f}};
    for (const auto& sample : samples) {
        jump->update(sample[0]);
        expectPoint(node->getPosition(), 5, sample[1], "t = " + std::to_string(sample[0]));
    }

    // A jump-to lands on its destination every time it runs.
    CCJumpTo* jumpTo = CCJumpTo::create(1, ccp(100, 40), 20, 4);
    for (int run = 0; run < 2; ++run) {
        runToEnd(jumpTo, node);
        expectPoint(node->getPosition(), 100, 40, "run " + std::to_string(run));
        // A different start for the second run: the jump has to work out its distance anew when it
        // starts again.
        node->setPosition(ccp(-7, 3));
    }
}

TEST_F(CCActionTransformTest, BezierFollowsTheCurveAndBezierToEndsOnItsAbsolutePoint)
{
    ccBezierConfig config;
    config.controlPoint_1 = ccp(0, 100);
    config.controlPoint_2 = ccp(100, 100);
    config.endPosition = ccp(100, 0);

    CCNode* node = CCNode::create();
    node->setPosition(ccp(10, 10));
    CCBezierBy* by = CCBezierBy::create(1, config);
    by->startWithTarget(node);
    by->update(0.5f);
    // Midpoint of that curve: (0 + 3*0 + 3*100 + 100) / 8, (0 + 300 + 300 + 0) / 8.
    expectPoint(node->getPosition(), 60, 85);

    CCNode* still = CCNode::create();
    still->setPosition(ccp(3, 4));
    runToEnd(CCBezierBy::create(1, ccBezierConfig()), still);
    expectPoint(still->getPosition(), 3, 4);

    CCBezierTo* to = CCBezierTo::create(1, config);
    CCNode* a = CCNode::create();
    a->setPosition(ccp(-50, 30));
    runToEnd(to, a);
    expectPoint(a->getPosition(), 100, 0);
    CCNode* b = CCNode::create();
    b->setPosition(ccp(400, -30));
    // The copy is made after the first run, so it has to carry the absolute points and not ones
    // already made relative to a's start.
    runToEnd(static_cast<CCBezierTo*>(to->copy()->autorelease()), b);
    expectPoint(b->getPosition(), 100, 0);
}

TEST_F(CCActionTransformTest, ReversesOfByActionsUndoThem)
{
    ccBezierConfig config;
    config.controlPoint_1 = ccp(30, 90);
    config.controlPoint_2 = ccp(-40, 10);
    config.endPosition = ccp(70, -20);

    struct Row
    {
        const char* what;
        std::function<CCActionInterval*()> make;
    };
    const std::vector<Row> rows = {
        {"move-by", [] { return CCMoveBy::create(1, ccp(30, -12)); }},
        {"move-to", [] { return CCMoveTo::create(1, ccp(-60, 8)); }},
        {"rotate-by", [] { return CCRotateBy::create(1, 75, -20); }},
        {"scale-by", [] { return CCScaleBy::create(1, 2, 0.5f); }},
        {"skew-by", [] { return CCSkewBy::create(1, 15, -25); }},
        {"jump-by", [] { return CCJumpBy::create(1, ccp(40, 10), 25, 2); }},
        {"jump-to", [] { return CCJumpTo::create(1, ccp(-40, 60), 25, 2); }},
        {"bezier-by", [config] { return CCBezierBy::create(1, config); }},
        {"bezier-to", [config] { return CCBezierTo::create(1, config); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCNode* node = CCNode::create();
        node->setPosition(ccp(11, 13));
        node->setScale(1.5f);
        node->setRotation(10);
        CCActionInterval* action = row.make();
        runToEnd(action, node);
        // The reverse is taken after the run, since a to-action knows its distance once it has
        // started: move-to goes by (-71, -5) from (11, 13), and its reverse by (71, 5).
        runToEnd(action->reverse(), node);
        expectPoint(node->getPosition(), 11, 13);
        EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-5f);
        EXPECT_NEAR(node->getScaleY(), 1.5f, 1e-5f);
        EXPECT_NEAR(node->getRotationX(), 10, 1e-4f);
        EXPECT_NEAR(node->getSkewX(), 0, 1e-4f);
        EXPECT_NEAR(node->getSkewY(), 0, 1e-4f);
    }
}

TEST_F(CCActionTransformTest, ScaleByMultipliesTheStartScale)
{
    CCNode* node = CCNode::create();
    node->setScale(1.5f);
    CCScaleBy* scale = CCScaleBy::create(1, 2);
    runToEnd(scale, node);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    CCScaleBy* back = static_cast<CCScaleBy*>(scale->reverse());
    runToEnd(back, node);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.5f);

    runToEnd(CCScaleTo::create(1, 0), node);
    EXPECT_EQ(node->getScaleX(), 0);
}

TEST_F(CCActionTransformTest, CopiesCarryTheCreationArgumentsNotTheRunState)
{
    CCNode* node = CCNode::create();
    node->setSkewX(40);
    CCSkewBy* skew = CCSkewBy::create(2, 10, 20);
    runToEnd(skew, node);
    CCSkewBy* copy = static_cast<CCSkewBy*>(skew->copy()->autorelease());
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    CCNode* other = CCNode::create();
    runToEnd(copy, other);
    // Starting from 0 the copy ends at 10; had it taken over the first run's start of 40, it would
    // end at 50.
    EXPECT_FLOAT_EQ(other->getSkewX(), 10);
    EXPECT_FLOAT_EQ(other->getSkewY(), 20);

    CCMoveTo* moveTo = CCMoveTo::create(1, ccp(5, 6));
    runToEnd(static_cast<CCMoveTo*>(moveTo->copy()->autorelease()), other);
    expectPoint(other->getPosition(), 5, 6);
}

TEST_F(CCActionTransformTest, ToActionsHaveNoReverse)
{
    // Unlike move-to, jump-to and bezier-to, which the reverse table runs back to their start,
    // these three report misuse.
    EXPECT_MISUSE(CCRotateTo::create(1, 10)->reverse(), "CCIntervalAction: reverse not implemented.");
    EXPECT_MISUSE(CCScaleTo::create(1, 0)->reverse(), "CCIntervalAction: reverse not implemented.");
    EXPECT_MISUSE(CCSkewTo::create(1, 0, 0)->reverse(), "CCIntervalAction: reverse not implemented.");
}
