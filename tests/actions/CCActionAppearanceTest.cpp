// Appearance actions on real nodes: blinking and its restored visibility, fades and tints.
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionAppearance.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;

namespace {

// Checks blink, fade and tint actions by the visibility, opacity and colour they leave on real
// nodes. Most cases call startWithTarget and then update with a progress from 0 to 1, so the
// expected value follows by plain interpolation. Others go through runByHand or the action
// manager, where time arrives as frame steps and stop runs at the end. Starting must come after
// the node's initial state is set, because the actions take their starting values from it.
class CCActionAppearanceTest : public fennec_test::DirectorTest
{
};

} // namespace

TEST_F(CCActionAppearanceTest, BlinkHidesThenShowsEachSliceAndRestoresVisibilityAtTheEnd)
{
    CCNode* node = CCNode::create();
    CCBlink* blink = CCBlink::create(1, 5);
    blink->startWithTarget(node);
    // Five blinks give slices of 0.2, hidden for the first 0.1 and shown for the rest. The samples
    // sit mid-half, away from rounding at the edges: 0.25 is 0.05 into the second slice, so
    // hidden.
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
    // 25 frames of 0.05 make 1.25 seconds, enough to finish the one-second blink and have it
    // removed.
    for (int i = 0; i < 25; ++i) {
        actionFrame(0.05f);
        changes += hidden->isVisible() != last ? 1 : 0;
        last = hidden->isVisible();
    }
    // Three hidden-then-shown slices entered from a hidden node flip it 5 times before stop hides
    // it again.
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

TEST_F(CCActionAppearanceTest, FadesSetTheNodesOwnOpacity)
{
    CCNode* node = CCNode::create();
    EXPECT_EQ(node->getOpacity(), 255);
    CCFadeIn* fadeIn = CCFadeIn::create(1);
    fadeIn->startWithTarget(node);
    // The first step only starts the clock, so its 0.1 is not counted and opacity is 0, not 25.
    fadeIn->step(0.1f);
    EXPECT_EQ(node->getOpacity(), 0);

    CCFadeTo* fadeTo = CCFadeTo::create(1, 0);
    node->setOpacity(255);
    fadeTo->startWithTarget(node);
    fadeTo->update(0.5f);
    // Halfway from 255 to 0 is 127.5, truncated to 127.
    EXPECT_EQ(node->getOpacity(), 127);
    fadeTo->update(1);
    EXPECT_EQ(node->getOpacity(), 0);

    // Fade-to runs from wherever the node is when it starts: downwards too.
    node->setOpacity(80);
    CCFadeTo* up = CCFadeTo::create(1, 200);
    // The 0 frame uses up the first step, so 0.5 is real progress: 80 + 120 * 0.5 = 140.
    fennec_test::runByHand(up, node, {0, 0.5f});
    EXPECT_EQ(node->getOpacity(), 140);

    CCActionInterval* out = CCFadeIn::create(2)->reverse();
    EXPECT_EQ(typeid(*out), typeid(CCFadeOut));
    EXPECT_FLOAT_EQ(out->getDuration(), 2);
    out->startWithTarget(node);
    out->update(0.2f);
    // Fade-out starts from 255 whatever the node has: 255 * 0.8 = 204, where starting from the
    // current 140 would give 112.
    EXPECT_EQ(node->getOpacity(), 204);
    EXPECT_EQ(typeid(*out->reverse()), typeid(CCFadeIn));
}

TEST_F(CCActionAppearanceTest, TintsChangeTheNodesOwnColour)
{
    CCNode* node = CCNode::create();
    node->setColor(ccc3(200, 100, 0));
    CCTintTo* tintTo = CCTintTo::create(1, 0, 200, 50);
    tintTo->startWithTarget(node);
    tintTo->update(0.5f);
    EXPECT_EQ(node->getColor().r, 100);
    EXPECT_EQ(node->getColor().g, 150);
    EXPECT_EQ(node->getColor().b, 25);

    // A tint-by past either end holds at the end instead of wrapping around.
    node->setColor(ccc3(200, 30, 128));
    CCTintBy* tintBy = CCTintBy::create(1, 100, -50, 10);
    // Red reaches 300 and green -20, which a byte would wrap to 44 and 236.
    fennec_test::runByHand(tintBy, node, {0, 1});
    EXPECT_EQ(node->getColor().r, 255);
    EXPECT_EQ(node->getColor().g, 0);
    EXPECT_EQ(node->getColor().b, 138);

    node->setColor(ccc3(100, 100, 100));
    CCTintBy* darker = CCTintBy::create(1, -50, 0, 0);
    // The copy must carry the deltas itself, taking red from 100 to 50; the reverse then adds 50
    // to the colour it finds.
    fennec_test::runByHand(static_cast<CCTintBy*>(darker->copy()->autorelease()), node, {0, 1});
    EXPECT_EQ(node->getColor().r, 50);
    fennec_test::runByHand(darker->reverse(), node, {0, 1});
    EXPECT_EQ(node->getColor().r, 100);
}

TEST_F(CCActionAppearanceTest, FadeToAndTintToHaveNoReverse)
{
    // A "to" action holds only its end value and reads the start from the node when run, so it has
    // no opposite to build beforehand.
    EXPECT_MISUSE(CCFadeTo::create(1, 0)->reverse(), "CCIntervalAction: reverse not implemented.");
    EXPECT_MISUSE(CCTintTo::create(1, 0, 0, 0)->reverse(), "CCIntervalAction: reverse not implemented.");
}
