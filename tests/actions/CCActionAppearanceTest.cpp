// Appearance actions on real nodes: blinking and its restored visibility.
#include <vector>

#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionAppearance.h"
#include "support/FrameFixture.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;

namespace {

class CCActionAppearanceTest : public fennec_test::DirectorTest
{
};

} // namespace

TEST_F(CCActionAppearanceTest, BlinkHidesThenShowsEachSliceAndRestoresVisibilityAtTheEnd)
{
    CCNode* node = CCNode::create();
    CCBlink* blink = CCBlink::create(1, 5);
    blink->startWithTarget(node);
    const struct { float t; bool visible; } samples[] = {
        {0, false}, {0.05f, false}, {0.15f, true}, {0.25f, false}, {0.35f, true}, {0.85f, false}, {0.95f, true},
    };
    for (const auto& sample : samples) {
        blink->update(sample.t);
        EXPECT_EQ(node->isVisible(), sample.visible) << "t = " << sample.t;
    }

    // Driven by the manager: the last step changes nothing and stop restores the start.
    CCNode* hidden = CCNode::create();
    hidden->setVisible(false);
    actionManager()->addAction(CCBlink::create(1, 3), hidden, false);
    int changes = 0;
    bool last = hidden->isVisible();
    for (int i = 0; i < 25; ++i) {
        actionFrame(0.05f);
        changes += hidden->isVisible() != last ? 1 : 0;
        last = hidden->isVisible();
    }
    EXPECT_GE(changes, 5);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(hidden), 0u);
}

TEST_F(CCActionAppearanceTest, BlinkWithNoBlinksKeepsTheNodeHiddenUntilItStops)
{
    CCNode* node = CCNode::create();
    CCBlink* blink = static_cast<CCBlink*>(CCBlink::create(1, 0)->copy()->autorelease());
    blink->startWithTarget(node);
    for (float t : {0.0f, 0.3f, 0.7f, 0.99f}) {
        blink->update(t);
        EXPECT_FALSE(node->isVisible()) << "t = " << t;
    }
    blink->stop();
    EXPECT_TRUE(node->isVisible());
}
