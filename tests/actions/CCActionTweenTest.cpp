// The tween action and its delegate.
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionTween.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::runByHand;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Drives a tween by hand and checks the values it hands to its target. The node doubles as the
// delegate: each step of the action calls back into it, and it stores the value with its key for
// the tests to compare. The action finds the delegate through the node itself, so a plain node is
// refused when the action starts.
class TweenNode : public CCNode, public CCActionTweenDelegate
{
public:
    static TweenNode* create()
    {
        TweenNode* node = new TweenNode();
        node->init();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const char* key) override { values.emplace_back(value, key); }

    std::vector<std::pair<float, std::string>> values;
};

class CCActionTweenTest : public fennec_test::DirectorTest
{
};

} // namespace

TEST_F(CCActionTweenTest, TheDelegateReceivesEachValueWithTheKey)
{
    TweenNode* node = TweenNode::create();
    CCActionTween* tween = CCActionTween::create(1, "sliderXPosition", 0, 10);
    // The first step yields the start value whatever its length, so five steps of 0.25 give the
    // fractions 0, 0.25, 0.5, 0.75 and 1 of the way from 0 to 10.
    EXPECT_EQ(runByHand(tween, node, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}), 5);
    EXPECT_THAT(node->values, ElementsAre(Pair(0.0f, "sliderXPosition"), Pair(2.5f, "sliderXPosition"),
                                          Pair(5.0f, "sliderXPosition"), Pair(7.5f, "sliderXPosition"),
                                          Pair(10.0f, "sliderXPosition")));

    node->values.clear();
    // The reversed tween runs from 10 to 0 under the same key; fractions 0, 0.5 and 1 give 10, 5
    // and 0.
    runByHand(tween->reverse(), node, {0, 0.5f, 0.5f});
    EXPECT_THAT(node->values, ElementsAre(Pair(10.0f, "sliderXPosition"), Pair(5.0f, "sliderXPosition"),
                                          Pair(0.0f, "sliderXPosition")));

    node->values.clear();
    runByHand(static_cast<CCActionTween*>(tween->copy()->autorelease()), node, {0, 1});
    EXPECT_THAT(node->values, ElementsAre(Pair(0.0f, "sliderXPosition"), Pair(10.0f, "sliderXPosition")));
}

TEST_F(CCActionTweenTest, ATargetWithoutTheDelegateIsAMisuse)
{
    CCNode* plain = CCNode::create();
    EXPECT_MISUSE(CCActionTween::create(1, "x", 0, 1)->startWithTarget(plain),
                  "target must implement CCActionTweenDelegate");
}
