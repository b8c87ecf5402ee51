// The camera eye action on real nodes: relative and absolute moves, a given start, moves by
// others carried along, repeats and copies.
#include "external/luaproxy/CCCameraEyeAction.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCCamera.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "support/FrameFixture.h"

using namespace fennec;

namespace {

// Runs the camera eye action by hand on nodes with a known eye position: a test starts the action
// on a node, calls update with a fraction of the duration and compares the eye with worked-out
// values. No scheduler is involved, so the results depend only on the fractions passed in and on
// what else moves the eye in between.
class CCCameraEyeActionTest : public fennec_test::DirectorTest
{
};

ccVertex3F eyeOf(CCNode* node)
{
    ccVertex3F e;
    node->getCamera()->getEyeXYZ(&e.x, &e.y, &e.z);
    return e;
}

void expectEye(CCNode* node, float x, float y, float z, const std::string& what)
{
    const ccVertex3F e = eyeOf(node);
    EXPECT_FLOAT_EQ(e.x, x) << what;
    EXPECT_FLOAT_EQ(e.y, y) << what;
    EXPECT_FLOAT_EQ(e.z, z) << what;
}

CCNode* nodeWithEye(float x, float y, float z)
{
    CCNode* node = CCNode::create();
    node->getCamera()->setEyeXYZ(x, y, z);
    // Cleared so that the dirty flag checked after an update comes from the action and not from
    // this setup.
    node->getCamera()->setDirty(false);
    return node;
}

} // namespace

TEST_F(CCCameraEyeActionTest, TheEyeMovesAlongTheVector)
{
    struct Row
    {
        const char* what;
        bool relative;
        ccVertex3F vector;
        bool startGiven;
        ccVertex3F start;
        ccVertex3F half;
        ccVertex3F end;
    };
    // The eye starts at (0, 0, 5). A relative move adds the vector. An absolute one first adds the
    // starting eye to the vector, (10, 0, 0) + (0, 0, 5) = (10, 0, 5), and travels that far: to
    // (10, 0, 10), by way of (5, 0, 7.5). A given start replaces the node's eye, so the last row
    // begins at 0.
    const std::vector<Row> rows = {
        {"relative", true, {10, 0, 0}, false, {}, {5, 0, 5}, {10, 0, 5}},
        {"absolute adds the eye", false, {10, 0, 0}, false, {}, {5, 0, 7.5f}, {10, 0, 10}},
        {"given start", true, {0, 0, 10}, true, {0, 0, 0}, {0, 0, 5}, {0, 0, 10}},
    };
    for (const Row& row : rows) {
        CCNode* node = nodeWithEye(0, 0, 5);
        CCCameraEyeAction* action = CCCameraEyeAction::create(1, row.relative, row.vector);
        if (row.startGiven)
            action->setStart(row.start);
        action->startWithTarget(node);
        action->update(0.5f);
        expectEye(node, row.half.x, row.half.y, row.half.z, std::string(row.what) + " at 0.5");
        EXPECT_TRUE(node->getCamera()->isDirty()) << row.what;
        action->update(1);
        expectEye(node, row.end.x, row.end.y, row.end.z, std::string(row.what) + " at 1");
    }
}

TEST_F(CCCameraEyeActionTest, MovesByOthersAreCarriedAlong)
{
    CCNode* node = nodeWithEye(0, 0, 5);
    CCCameraEyeAction* action = CCCameraEyeAction::create(1, true, {10, 0, 0});
    action->startWithTarget(node);
    action->update(0.5f);
    const ccVertex3F e = eyeOf(node);
    node->getCamera()->setEyeXYZ(e.x, e.y + 1, e.z);
    // The eye was at (5, 0, 5) when the other move raised y by 1. The action keeps that offset and
    // goes on along x to 10 * 0.75 = 7.5.
    action->update(0.75f);
    expectEye(node, 7.5f, 1, 5, "the frame after");
    action->update(1);
    expectEye(node, 10, 1, 5, "end");
}

TEST_F(CCCameraEyeActionTest, RepeatsAndCopiesMoveTheSameWay)
{
    // Repeated, an absolute move starts again from wherever the eye is: each run adds the
    // vector and the eye it starts from, not the eyes of every run before.
    CCNode* node = nodeWithEye(0, 0, 1);
    CCCameraEyeAction* absolute = CCCameraEyeAction::create(1, false, {0, 0, 1});
    CCRepeat* twice = CCRepeat::create(absolute, 2);
    twice->startWithTarget(node);
    twice->update(0.5f);
    expectEye(node, 0, 0, 3, "first run");
    twice->update(1);
    // The first run goes from 1 by 1 + 1 to 3; the second starts at 3 and moves by 1 + 3 to 7.
    // Summing up the eyes of all runs would overshoot.
    expectEye(node, 0, 0, 3 + 4, "second run");

    CCCameraEyeAction* original = CCCameraEyeAction::create(2, true, {1, 2, 3});
    original->setStart({1, 1, 1});
    CCCameraEyeAction* copy = static_cast<CCCameraEyeAction*>(original->copy()->autorelease());
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    CCNode* other = nodeWithEye(9, 9, 9);
    copy->startWithTarget(other);
    copy->update(1);
    // The copy took the given start along: (1, 1, 1) + (1, 2, 3) = (2, 3, 4), and the node's own
    // eye at 9 plays no part.
    expectEye(other, 2, 3, 4, "copy");
}
