// Spline actions on real nodes: the curve through the control points, relative paths and
// their reverses, stacking with other movers, one-point and emptied arrays, copies.
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCPointArray.h"
#include "support/CCPointExtension.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::runByHand;

namespace {

// Checks the spline actions by driving them by hand: most tests start an action on a fresh node,
// push chosen progress values through update and read back the node's position. The To forms read
// their control points as absolute positions, the By forms as offsets from where the node stood at
// the start. Because startWithTarget captures that start, the order of calls matters: a reverse is
// run on the node the forward run has just moved. The arrays are shared between test and action,
// which several tests rely on when they edit, swap or count them.
class CCActionCatmullRomTest : public fennec_test::DirectorTest
{
};

// Builds an array that starts empty and grows by add, so an empty list gives an array without
// points.
CCPointArray* pointsOf(const std::vector<CCPoint>& points)
{
    CCPointArray* array = CCPointArray::create(0);
    for (const CCPoint& p : points)
        array->add(p);
    return array;
}

// Compares each axis within 0.001. A failure is reported at the lines of this helper, so the text
// in what has to tell which call or row it came from.
void expectPoint(const CCPoint& p, float x, float y, const std::string& what = "")
{
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

// Starts the action on the node and shows each progress in turn, returning the positions.
std::vector<CCPoint> positionsAt(CCActionInterval* action, CCNode* node, const std::vector<float>& progress)
{
    // Each call restarts the action, so a By takes the node's present position as its new origin;
    // a second call on the same node continues from where the last update left it.
    action->startWithTarget(node);
    std::vector<CCPoint> positions;
    for (float t : progress) {
        action->update(t);
        positions.push_back(node->getPosition());
    }
    return positions;
}

} // namespace

// With n points the progress is split into n - 1 equal segments. Four points make three, so t =
// 1/3 lands on the second point and t = 2/3 on the third. The control points are hit at tension 0
// as well as at 0.5, since tension changes just the stretch between them.
TEST_F(CCActionCatmullRomTest, ThePathPassesThroughEveryControlPoint)
{
    struct Row
    {
        std::vector<CCPoint> points;
        float tension;
        float t;
        CCPoint expected;
    };
    const std::vector<Row> rows = {
        {{ccp(0, 0), ccp(100, 50), ccp(200, 0)}, 0.5f, 0, ccp(0, 0)},
        {{ccp(0, 0), ccp(100, 50), ccp(200, 0)}, 0.5f, 0.5f, ccp(100, 50)},
        {{ccp(0, 0), ccp(100, 50), ccp(200, 0)}, 0.5f, 1, ccp(200, 0)},
        {{ccp(0, 0), ccp(100, 50), ccp(200, 0)}, 0, 0.5f, ccp(100, 50)},
        {{ccp(10, 20), ccp(30, 60)}, 0.5f, 1, ccp(30, 60)},
        {{ccp(0, 0), ccp(30, 0), ccp(60, 0), ccp(90, 0)}, 0.5f, 1.0f / 3, ccp(30, 0)},
        {{ccp(0, 0), ccp(30, 0), ccp(60, 0), ccp(90, 0)}, 0.5f, 2.0f / 3, ccp(60, 0)},
        // Tension 1 blends two points with zero tangents: the middle of a segment is halfway.
        {{ccp(0, 0), ccp(10, 20)}, 1, 0.5f, ccp(5, 10)},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        CCNode* node = CCNode::create();
        // Far off every path, so a row passes only if the To ignores where the node stood; at t =
        // 0 it must already be on the first point.
        node->setPosition(ccp(-500, -500));
        CCCardinalSplineTo* spline = CCCardinalSplineTo::create(2, pointsOf(row.points), row.tension);
        const CCPoint at = positionsAt(spline, node, {row.t})[0];
        expectPoint(at, row.expected.x, row.expected.y, "row " + std::to_string(i));
    }

    // Between the points a Catmull-Rom curve leaves the straight line: round a right angle
    // the first segment dips below it.
    CCNode* node = CCNode::create();
    // Two segments, so t = 0.25 is the middle of the first. The third point enters there with
    // weight -0.03125: y = 100 * -0.03125 = -3.125, while x = 100 * (0.53125 - 0.03125) = 50.
    const std::vector<CCPoint> curve =
        positionsAt(CCCatmullRomTo::create(1, pointsOf({ccp(0, 0), ccp(100, 0), ccp(100, 100)})), node, {0.25f});
    EXPECT_NEAR(curve[0].x, 50, 1e-3f);
    EXPECT_NEAR(curve[0].y, -3.125f, 1e-3f);
}

TEST_F(CCActionCatmullRomTest, ByRunsFromTheStartAndItsReverseComesBack)
{
    CCNode* node = CCNode::create();
    node->setPosition(ccp(100, 100));
    // The points are offsets: with the node at (100, 100), the middle one, (10, 0), is reached at
    // t = 0.5 as (110, 100).
    CCCardinalSplineBy* by = CCCatmullRomBy::create(1, pointsOf({ccp(0, 0), ccp(10, 0), ccp(10, 10)}));
    const std::vector<CCPoint> forward = positionsAt(by, node, {0, 0.5f, 1});
    expectPoint(forward[0], 100, 100, "start");
    expectPoint(forward[1], 110, 100, "middle");
    expectPoint(forward[2], 110, 110, "end");

    CCActionInterval* back = by->reverse();
    // Reversing a Catmull-Rom By gives the cardinal base class, so a caller must not cast the
    // result back to CCCatmullRomBy.
    EXPECT_EQ(typeid(*back), typeid(CCCardinalSplineBy));
    // The forward run left the node at (110, 110), and the reverse is measured from there.
    const std::vector<CCPoint> backward = positionsAt(back, node, {0, 0.5f, 1});
    expectPoint(backward[0], 110, 110, "reverse start");
    expectPoint(backward[1], 110, 100, "reverse middle");
    expectPoint(backward[2], 100, 100, "reverse end");

    // A path that does not begin at (0, 0) jumps to its first point, and the reverse still
    // ends where the forward action started.
    node->setPosition(ccp(0, 0));
    CCCardinalSplineBy* offset = CCCardinalSplineBy::create(1, pointsOf({ccp(5, 5), ccp(20, 5), ccp(20, 30)}), 0.3f);
    expectPoint(positionsAt(offset, node, {0, 1})[1], 20, 30, "offset end");
    // The node stands at (20, 30), so the reverse has to finish at offset (-20, -30). Undoing just
    // the steps between the points would give (-15, -25) and stop at (5, 5).
    expectPoint(positionsAt(offset->reverse(), node, {1})[0], 0, 0, "offset reverse end");
}

TEST_F(CCActionCatmullRomTest, ReversingAToRunsBackwardsOnANewArray)
{
    CCPointArray* points = pointsOf({ccp(0, 0), ccp(40, 10), ccp(80, 0)});
    CCCatmullRomTo* to = CCCatmullRomTo::create(1, points);
    CCActionInterval* back = to->reverse();
    EXPECT_EQ(typeid(*back), typeid(CCCardinalSplineTo));
    // Reversing in place would turn round the path of the action it came from, which still holds
    // this array; the next two checks confirm its ends are unchanged.
    EXPECT_NE(static_cast<CCCardinalSplineTo*>(back)->getPoints(), points);
    expectPoint(points->get(0), 0, 0, "own first point");
    expectPoint(points->get(2), 80, 0, "own last point");

    CCNode* node = CCNode::create();
    const std::vector<CCPoint> forward = positionsAt(to, node, {0.25f});
    // Progress 0.75 backwards is 0.25 forwards, a spot between control points, so the shape of the
    // curve is compared and not just its ends.
    const std::vector<CCPoint> backward = positionsAt(back, node, {0.75f});
    expectPoint(backward[0], forward[0].x, forward[0].y, "same curve");
}

TEST_F(CCActionCatmullRomTest, MovesByOthersStayInThePath)
{
    CCNode* node = CCNode::create();
    // At tension 1 the path between two points follows 3t² - 2t³: t = 0.25 gives x = 15.625 and t
    // = 0.5 gives 50.
    CCCardinalSplineTo* spline = CCCardinalSplineTo::create(1, pointsOf({ccp(0, 0), ccp(100, 0)}), 1);
    spline->startWithTarget(node);
    spline->update(0.25f);
    const CCPoint alone = node->getPosition();
    // Stands for another mover touching the node between two frames of the spline; the 5 must be
    // carried into the later positions instead of being overwritten.
    node->setPosition(ccpAdd(node->getPosition(), ccp(5, 0)));
    spline->update(0.5f);
    expectPoint(node->getPosition(), 50 + 5, 0, "the frame after the move");
    spline->update(1);
    expectPoint(node->getPosition(), 100 + 5, 0, "later frames keep the move");
    EXPECT_LT(alone.x, 50);

    // Another stackable action on the same node in the same frames: both take effect.
    node->setPosition(ccp(0, 0));
    CCCatmullRomBy* path = CCCatmullRomBy::create(1, pointsOf({ccp(0, 0), ccp(0, 40)}));
    CCMoveBy* move = CCMoveBy::create(1, ccp(30, 0));
    // Both start before either updates, so both take (0, 0) as their origin. The path then
    // supplies y = 40 and the move x = 30.
    path->startWithTarget(node);
    move->startWithTarget(node);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        path->update(t);
        move->update(t);
    }
    expectPoint(node->getPosition(), 30, 40, "spline and move together");
}

TEST_F(CCActionCatmullRomTest, OnePointHoldsTheNodeAndAnEmptiedArrayLeavesIt)
{
    CCNode* node = CCNode::create();
    node->setPosition(ccp(1, 2));
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const CCPoint to = positionsAt(CCCardinalSplineTo::create(1, pointsOf({ccp(7, 8)}), 0.5f), node, {t})[0];
        expectPoint(to, 7, 8, "To on its point at " + std::to_string(t));
    }
    node->setPosition(ccp(10, 10));
    expectPoint(positionsAt(CCCatmullRomBy::create(1, pointsOf({ccp(3, 4)})), node, {0.6f})[0], 13, 14, "By");

    // Scripts share the array: emptied while the action runs, the node stays where it is.
    CCPointArray* points = pointsOf({ccp(0, 0), ccp(50, 50)});
    CCCardinalSplineTo* spline = CCCardinalSplineTo::create(1, points, 0.5f);
    // The result -1 means the action was not finished after these steps: half of its one second
    // has passed.
    EXPECT_EQ(runByHand(spline, node, {0, 0.5f}), -1);
    const CCPoint before = node->getPosition();
    points->removeAll();
    // Goes through step, as a running action would, so the update meets the emptied array in the
    // middle of the path.
    spline->step(0.25f);
    expectPoint(node->getPosition(), before.x, before.y, "emptied");

    // Eases can drive the progress past both ends; the path extends smoothly there.
    CCCardinalSplineTo* eased = CCCardinalSplineTo::create(1, pointsOf({ccp(0, 0), ccp(10, 0), ccp(20, 0)}), 0.5f);
    // No exact position is asked for outside 0 to 1, just a finite one, even at 40 times the
    // duration.
    for (float t : {-0.2f, -3.0f, 1.1f, 40.0f}) {
        const CCPoint at = positionsAt(eased, node, {t})[0];
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << t;
    }
}

TEST_F(CCActionCatmullRomTest, CopiesKeepTheirClassAndShareThePoints)
{
    CCPointArray* points = pointsOf({ccp(0, 0), ccp(10, 0), ccp(10, 10)});
    std::vector<CCCardinalSplineTo*> actions = {
        CCCardinalSplineTo::create(2, points, 0.2f),
        CCCardinalSplineBy::create(2, points, 0.2f),
        CCCatmullRomTo::create(2, points),
        CCCatmullRomBy::create(2, points),
    };
    for (CCCardinalSplineTo* action : actions) {
        SCOPED_TRACE(typeid(*action).name());
        // The copy is handed to the autorelease pool, so the test has nothing to release.
        CCCardinalSplineTo* copy = static_cast<CCCardinalSplineTo*>(action->copy()->autorelease());
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getPoints(), points);
        EXPECT_FLOAT_EQ(copy->getDuration(), 2);

        CCNode* original = CCNode::create();
        CCNode* copied = CCNode::create();
        // Equal starting places matter for the By forms, whose result depends on them.
        original->setPosition(ccp(100, 100));
        copied->setPosition(ccp(100, 100));
        // t = 0.4 lies inside the first segment, where tension shapes the curve, so a copy that
        // lost its 0.2 would end up elsewhere.
        const CCPoint a = positionsAt(action, original, {0.4f})[0];
        const CCPoint b = positionsAt(copy, copied, {0.4f})[0];
        expectPoint(b, a.x, a.y, "copy runs the same path");
    }
    // Held by the actions above and by their copies; the array lives as long as they do.
    EXPECT_GT(points->retainCount(), 1u);
}

TEST_F(CCActionCatmullRomTest, SetPointsSwapsTheHeldArray)
{
    CCPointArray* first = pointsOf({ccp(0, 0), ccp(1, 1)});
    CCPointArray* second = pointsOf({ccp(5, 5), ccp(6, 6)});
    CCCardinalSplineTo* spline = CCCardinalSplineTo::create(1, first, 0.5f);
    // Read after create, so it includes the action's own hold; the check is on the difference,
    // whatever else holds the array.
    const unsigned int firstCount = first->retainCount();
    spline->setPoints(second);
    EXPECT_EQ(first->retainCount(), firstCount - 1);
    EXPECT_EQ(spline->getPoints(), second);
    // Setting the array already held must leave it in place; releasing it before retaining it
    // again could destroy an array with no other holder.
    spline->setPoints(second);
    EXPECT_EQ(spline->getPoints(), second);
    expectPoint(positionsAt(spline, CCNode::create(), {0})[0], 5, 5);
}

// An empty array and a NULL one are refused with the same message, from the cardinal and the
// Catmull-Rom create alike.
TEST_F(CCActionCatmullRomTest, AnArrayWithoutPointsIsRefused)
{
    EXPECT_MISUSE(CCCardinalSplineTo::create(1, CCPointArray::create(0), 0.5f),
                  "Invalid configuration. It must at least have one control point");
    EXPECT_MISUSE(CCCatmullRomBy::create(1, NULL), "Invalid configuration. It must at least have one control point");
}
