// The base action (its start/stop bookkeeping, tag, copy and the texts of its
// unimplemented operations), and the two actions without a duration: speed and follow.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCAction.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/ProbeTarget.h"

using namespace fennec;
using fennec_test::ProbeAction;
using fennec_test::runByHand;
using ::testing::ElementsAre;

// Checks actions one at a time and without a manager, by calling startWithTarget(), step() and
// stop() directly or through runByHand(), which returns the number of frames used until the action
// was done, or -1 if it did not finish. The speed tests wrap a probe that records the progress
// values it receives, so the scaling of time can be read off as numbers. The follow tests give the
// director a 480 by 320 window, move the followed player and read where one step puts the layer.
TEST(CCActionTest, StopForgetsTheTargetButKeepsTheOriginalOne)
{
    fennec_test::ProbeTarget node("n", nullptr);
    CCAction* action = new CCAction();
    EXPECT_EQ(kCCActionTagInvalid, action->getTag());
    EXPECT_EQ(nullptr, action->getTarget());

    action->startWithTarget(node.asNode());
    EXPECT_EQ(node.asNode(), action->getTarget());
    action->stop();
    EXPECT_EQ(nullptr, action->getTarget());
    EXPECT_EQ(node.asNode(), action->getOriginalTarget());
    EXPECT_TRUE(action->isDone());
    action->release();
}

TEST(CCActionTest, ACopyHasTheTagButHasNotRun)
{
    fennec_test::ProbeTarget node("n", nullptr);
    CCAction* action = new CCAction();
    action->setTag(12);
    action->startWithTarget(node.asNode());

    CCAction* copy = static_cast<CCAction*>(action->copy());
    EXPECT_NE(action, copy);
    EXPECT_EQ(12, copy->getTag());
    EXPECT_EQ(nullptr, copy->getOriginalTarget());
    // copy() hands the caller the one reference, so it is released here; the later tests pass the
    // result to autorelease() instead.
    EXPECT_EQ(1u, copy->retainCount());
    copy->release();
    action->release();
}

TEST(CCActionTest, BaseOperationsWithoutBodiesSaySo)
{
    CCAction* action = new CCAction();
    CCFiniteTimeAction* finite = new CCFiniteTimeAction();
    EXPECT_FLOAT_EQ(0.0f, finite->getDuration());

    ::testing::internal::CaptureStdout();
    action->step(0.1f);
    action->update(0.5f);
    EXPECT_EQ(nullptr, finite->reverse());
    EXPECT_EQ("Fennec: [Action step]. override me\n"
              "Fennec: [Action update]. override me\n"
              "Fennec: fennec: FiniteTimeAction#reverse: Implement me\n",
              ::testing::internal::GetCapturedStdout());
    finite->release();
    action->release();
}

namespace {

// The window size is the view's; without a view the follow tests give the director one.
struct WinSizeAccess : CCDirector
{
    // Naming the protected member through the derived struct is what makes the access legal; the
    // result is a pointer to a CCDirector member, so it works on the shared director even though
    // that is no WinSizeAccess.
    static void set(const CCSize& size) { CCDirector::sharedDirector()->*(&WinSizeAccess::m_obWinSizeInPoints) = size; }
};

class CCFollowTest : public fennec_test::DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        WinSizeAccess::set(CCSizeMake(480, 320));
        player = CCNode::create();
        layer = CCNode::create();
    }

    CCPoint followAt(CCFollow* follow, CCNode* target, const CCPoint& playerPosition)
    {
        player->setPosition(playerPosition);
        // One step is enough: the positions expected by the tests are reached at once, not
        // approached over several frames.
        follow->step(0.016f);
        return target->getPosition();
    }

    CCNode* player = nullptr;
    CCNode* layer = nullptr;
};

} // namespace

TEST(CCActionTest, SpeedScalesTheInnerActionsTime)
{
    ProbeAction* inner = ProbeAction::create(1, nullptr, "a");
    CCSpeed* fast = CCSpeed::create(inner, 2);
    // The first frame shows 0 whatever its time; the next two add 0.25 * 2 each, so the action is
    // done after 3 frames and the fourth is not used.
    EXPECT_EQ(runByHand(fast, nullptr, {0.25f, 0.25f, 0.25f, 0.25f}), 3);
    EXPECT_THAT(inner->updates, ElementsAre(0.0f, 0.5f, 1.0f));

    // Speed 0: the first tick still shows 0, then nothing advances.
    ProbeAction* frozen = ProbeAction::create(1, nullptr, "b");
    EXPECT_EQ(runByHand(CCSpeed::create(frozen, 0), nullptr, std::vector<float>(10, 1.0f)), -1);
    EXPECT_THAT(frozen->updates, ::testing::Each(0.0f));

    // Raised mid-run: faster from the next frame on, never backwards.
    ProbeAction* raised = ProbeAction::create(1, nullptr, "c");
    CCSpeed* speed = CCSpeed::create(raised, 1);
    speed->startWithTarget(nullptr);
    speed->step(0.1f);
    speed->step(0.1f);
    speed->setSpeed(4);
    speed->step(0.1f);
    // The new factor applies to the time after the change: 0.1 + 0.1 * 4 = 0.5, while the 0.1
    // already shown stays as it was.
    EXPECT_THAT(raised->updates, ElementsAre(0.0f, 0.1f, ::testing::FloatEq(0.5f)));
}

TEST(CCActionTest, SpeedCopiesAndReversesWithItsFactor)
{
    std::vector<std::string> log;
    CCSpeed* speed = CCSpeed::create(ProbeAction::create(1, &log, "a"), 3);
    speed->setTag(2);
    CCSpeed* copy = static_cast<CCSpeed*>(speed->copy()->autorelease());
    EXPECT_EQ(copy->getTag(), 2);
    EXPECT_FLOAT_EQ(copy->getSpeed(), 3);
    EXPECT_EQ(static_cast<ProbeAction*>(copy->getInnerAction())->name, "a#copy");

    CCSpeed* reversed = speed->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 3);
    EXPECT_EQ(static_cast<ProbeAction*>(reversed->getInnerAction())->name, "a'");

    runByHand(speed, nullptr, {0, 1});
    // runByHand() stops the action when it is done, and the speed passes that stop on to the inner
    // action.
    EXPECT_EQ(log.back(), "a:stop");
}

TEST(CCActionTest, SpeedAndFollowRefuseNull)
{
    EXPECT_DEATH(CCSpeed::create(NULL, 1), "Assertion `pAction != __null' failed");
    EXPECT_DEATH(CCFollow::create(NULL), "Assertion `pFollowedNode != __null' failed");
}

TEST_F(CCFollowTest, WithoutLimitsTheFollowedNodeStaysAtTheScreenCentre)
{
    CCFollow* follow = CCFollow::create(player);
    follow->startWithTarget(layer);
    EXPECT_FALSE(follow->isBoundarySet());
    CCPoint p = followAt(follow, layer, ccp(100, 50));
    // Half the window minus the player: 240 - 100 = 140 and 160 - 50 = 110.
    EXPECT_FLOAT_EQ(p.x, 140);
    EXPECT_FLOAT_EQ(p.y, 110);
}

TEST_F(CCFollowTest, AWorldWiderThanTheScreenClampsTheScroll)
{
    CCFollow* follow = CCFollow::create(player, CCRectMake(0, 0, 2000, 320));
    follow->startWithTarget(layer);
    EXPECT_TRUE(follow->isBoundarySet());
    // The layer may go left by 2000 - 480 = 1520 at most. Centring the player gives 240 - 1900 =
    // -1660, held at -1520; then 240 - 100 = 140, held at 0; and 240 - 1000 = -760, which is
    // within the limits. The world is as high as the window, so y has no room and stays 0.
    EXPECT_FLOAT_EQ(followAt(follow, layer, ccp(1900, 160)).x, -1520);
    EXPECT_FLOAT_EQ(followAt(follow, layer, ccp(100, 160)).x, 0);
    EXPECT_FLOAT_EQ(followAt(follow, layer, ccp(1000, 160)).x, -760);
    EXPECT_FLOAT_EQ(followAt(follow, layer, ccp(1000, 900)).y, 0);

    // A copy on another layer follows the same node within the same limits.
    CCNode* other = CCNode::create();
    CCFollow* copy = static_cast<CCFollow*>(follow->copy()->autorelease());
    copy->startWithTarget(other);
    EXPECT_FLOAT_EQ(followAt(copy, other, ccp(1900, 160)).x, -1520);
}

TEST_F(CCFollowTest, AWorldSmallerThanTheScreenNeverMovesTheTarget)
{
    CCFollow* follow = CCFollow::create(player, CCRectMake(10, 10, 100, 100));
    layer->setPosition(ccp(3, 4));
    follow->startWithTarget(layer);
    // Centring would ask for (-460, 460); as the world fits into the window both ways, the layer
    // keeps the position it had before the start.
    CCPoint p = followAt(follow, layer, ccp(700, -300));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);

    // Limits are never computed without a rectangle: switching the flag on holds (0, 0).
    CCFollow* unbounded = CCFollow::create(player);
    unbounded->setBoudarySet(true);
    unbounded->startWithTarget(layer);
    p = followAt(unbounded, layer, ccp(700, -300));
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST_F(CCFollowTest, IsDoneOnceTheFollowedNodeLeavesTheScene)
{
    CCFollow* follow = CCFollow::create(player);
    // onEnter() and onExit() are called by hand in place of a scene, and the follow need not be
    // started for isDone() to answer.
    player->onEnter();
    EXPECT_FALSE(follow->isDone());
    player->onExit();
    EXPECT_TRUE(follow->isDone());
}
