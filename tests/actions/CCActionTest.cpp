// The base action: its start/stop bookkeeping, tag, copy and the texts of its
// unimplemented operations.
#include <string>

#include <gtest/gtest.h>

#include "actions/CCAction.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/ProbeTarget.h"

using namespace fennec;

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
