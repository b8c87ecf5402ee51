// The link-position action through the action manager.
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCLinkPosition.h"
#include "support/FrameFixture.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;

namespace {

// Moves one node and checks that others linked to it take over its position on the next action
// frame. The leader is entered by hand, without a scene, because the action lasts as long as the
// leader is running.
class CCLinkPositionTest : public fennec_test::DirectorTest
{
};

} // namespace

TEST_F(CCLinkPositionTest, TheTargetFollowsTheNodeUntilItLeavesTheScene)
{
    CCNode* leader = CCNode::create();
    CCNode* follower = CCNode::create();
    CCNode* second = CCNode::create();
    leader->onEnter();

    CCLinkPosition* link = CCLinkPosition::create(leader);
    actionManager()->addAction(link, follower, false);
    // The copy is made after the original was added, and must follow the same leader with a target
    // of its own.
    actionManager()->addAction(static_cast<CCAction*>(link->copy()->autorelease()), second, false);
    leader->setPosition(ccp(12, 34));
    actionFrame(0.016f);
    EXPECT_EQ(follower->getPosition().x, 12);
    EXPECT_EQ(second->getPosition().y, 34);

    leader->setPosition(ccp(50, 60));
    leader->onExit();
    actionFrame(0.016f);
    // The last step still moved it; then the action ended.
    EXPECT_EQ(follower->getPosition().x, 50);
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(follower), 0u);
    // With the action gone, this move must not reach the follower.
    leader->setPosition(ccp(90, 90));
    actionFrame(0.016f);
    EXPECT_EQ(follower->getPosition().x, 50);
}
