// The control base: states, control events reaching native targets and script handlers in
// bit order, registrations and removals, and the shared colour and rectangle helpers.
#include "extensions/GUI/CCControlExtension/CCControl.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Logs "<event>@<script calls made so far>" so that the order of native and script calls shows.
class OrderTarget : public CCObject
{
public:
    void onEvent(CCObject*, CCControlEvent event)
    {
        // The script count is read at the moment of the native call, so "32@1" says that one
        // script call had already been recorded when event 32 arrived. Without an engine the
        // second part is 0.
        log.push_back(std::to_string(event) + "@" + std::to_string(engine ? engine->count("executeEvent") : 0));
    }
    std::vector<std::string> log;
    fennec_test::RecordingScriptEngine* engine = nullptr;
};

class ControlBaseTest : public ::testing::Test
{
protected:
    // Controls from create() are autoreleased into this pool, so their raw pointers stay good for
    // the whole test body and are let go when TearDown pops it.
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(ControlBaseTest, EnablingSetsTheStateWhateverTheOtherFlags)
{
    CCControl* control = CCControl::create();
    EXPECT_EQ(control->getState(), CCControlStateNormal);
    EXPECT_TRUE(control->isEnabled());
    control->setSelected(true);
    control->setHighlighted(true);
    control->setEnabled(false);
    // Disabling puts the state at 4 although the selected and highlighted flags are set, and
    // enabling puts it at 1 while both still hold, so the state does not follow those flags here.
    EXPECT_EQ(control->getState(), 4u);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), 1u);
    EXPECT_TRUE(control->isSelected() && control->isHighlighted());
}

TEST_F(ControlBaseTest, AMaskRunsEachBitsInvocationsThenItsHandlerInAscendingOrder)
{
    fennec_test::ScopedRecordingEngine engine;
    CCControl* control = CCControl::create();
    OrderTarget target;
    target.engine = &engine.get();
    // The mask is 1 | 32 = 33 and registers the target under both bits, so this one call yields
    // two native calls when both events are sent.
    control->addTargetWithActionForControlEvents(&target, cccontrol_selector(OrderTarget::onEvent),
                                                 CCControlEventTouchDown | CCControlEventTouchUpInside);
    control->addHandleOfControlEvent(11, CCControlEventTouchDown);
    control->addHandleOfControlEvent(12, CCControlEventTouchUpInside);
    // Handler 13 is stored under the combined value 33. Sending 33 looks handlers up bit by bit,
    // first 1 and then 32, so it is not found.
    control->addHandleOfControlEvent(13, 33);

    control->sendActionsForControlEvents(33);
    // Bit 1 runs the native target while no script call has been made, then handler 11. Bit 32
    // runs the target after that one call, then handler 12.
    EXPECT_EQ(target.log, (std::vector<std::string>{"1@0", "32@1"}));
    ASSERT_EQ(engine->count("executeEvent"), 2u);
    EXPECT_EQ(engine->calls[0].handler, 11);
    EXPECT_EQ(engine->calls[0].text, "");
    EXPECT_EQ(engine->calls[0].object, control);
    EXPECT_EQ(engine->calls[1].handler, 12);

    // Nothing, or only bits above the nine, sends nothing; the handler under 33 answers no single bit.
    target.log.clear();
    engine->calls.clear();
    control->sendActionsForControlEvents(0);
    // The shifts bind tighter than the or, so this sends 512 + 4096 = 4608, while the highest of
    // the nine event bits is 1 << 8 = 256.
    control->sendActionsForControlEvents(1u << 9 | 1u << 12);
    EXPECT_TRUE(target.log.empty());
    EXPECT_TRUE(engine->calls.empty());
    control->removeHandleOfControlEvent(CCControlEventTouchDown);
    control->removeHandleOfControlEvent(CCControlEventTouchUpInside);
    // The native target is still registered for both bits, so the check below looks at the script
    // calls alone.
    control->sendActionsForControlEvents(1);
    control->sendActionsForControlEvents(32);
    EXPECT_EQ(engine->count("executeEvent"), 0u);
}

TEST_F(ControlBaseTest, ATargetRegisteredTwiceRunsTwiceAndOneRemovalRemovesBoth)
{
    CCControl* control = CCControl::create();
    OrderTarget target, other;
    const SEL_CCControlHandler action = cccontrol_selector(OrderTarget::onEvent);
    control->addTargetWithActionForControlEvents(&target, action, CCControlEventValueChanged);
    control->addTargetWithActionForControlEvents(&target, action, CCControlEventValueChanged);
    control->addTargetWithActionForControlEvents(&other, action, CCControlEventValueChanged);
    // The target has two entries and the other has one, so the logs now hold 2 and 1. The send
    // after the removal adds an entry to the other alone, which gives 2 and 2.
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(target.log.size(), 2u);

    // A target that matches nothing changes nothing; the right one removes both of its entries.
    OrderTarget stranger;
    control->removeTargetWithActionForControlEvents(&stranger, action, CCControlEventValueChanged);
    control->removeTargetWithActionForControlEvents(&target, action, CCControlEventValueChanged);
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(target.log.size(), 2u);
    EXPECT_EQ(other.log.size(), 2u);

    // Neither target nor action empties the lists of every bit named.
    control->addTargetWithActionForControlEvents(&target, action, CCControlEventTouchDown);
    // The logs hold 2 and 2 at this point. The sum of 4 checked below therefore shows that no
    // entry under either bit is left, including the touch-down one just added.
    control->removeTargetWithActionForControlEvents(NULL, NULL, CCControlEventValueChanged | CCControlEventTouchDown);
    control->sendActionsForControlEvents(CCControlEventValueChanged | CCControlEventTouchDown);
    EXPECT_EQ(target.log.size() + other.log.size(), 4u);
}

TEST_F(ControlBaseTest, AControlMadeWithoutAScriptEngineCallsNoScriptHandler)
{
    // The order matters: the control is made before the engine is installed. In the mask test
    // above the engine comes first, and there the handlers do run.
    CCControl* control = CCControl::create();
    fennec_test::ScopedRecordingEngine engine;
    control->addHandleOfControlEvent(11, CCControlEventValueChanged);
    control->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ(engine->count("executeEvent"), 0u);
}

TEST(ControlUtilsTest, HSVFromRGB)
{
    struct Row
    {
        double r, g, b;
        double h, s, v;
    };
    // Hue is in degrees. In the last row the largest channel is 0.5 and the smallest 0.25, so the
    // saturation is 0.25 / 0.5 = 0.5 and the value 0.5. Black is marked by a hue of -1.
    const Row rows[] = {
        {1, 0, 0, 0, 1, 1},       {0, 1, 0, 120, 1, 1},  {0, 0, 1, 240, 1, 1},
        {0, 0, 0, -1, 0, 0},      {1, 0, 1, 300, 1, 1},  {0.5, 0.25, 0.25, 0, 0.5, 0.5},
    };
    for (const Row& row : rows) {
        const HSV hsv = CCControlUtils::HSVfromRGB(RGBA{row.r, row.g, row.b, 1});
        EXPECT_NEAR(hsv.h, row.h, 1e-9) << row.r << "," << row.g << "," << row.b;
        EXPECT_NEAR(hsv.s, row.s, 1e-9) << row.r << "," << row.g << "," << row.b;
        EXPECT_NEAR(hsv.v, row.v, 1e-9) << row.r << "," << row.g << "," << row.b;
    }
    // A grey has no hue; converted back it is the same grey.
    const HSV grey = CCControlUtils::HSVfromRGB(RGBA{0.5, 0.5, 0.5, 1});
    // This case cannot be a row of the table, because NaN compares false with everything and
    // EXPECT_NEAR would fail on it.
    EXPECT_TRUE(std::isnan(grey.h));
    const RGBA back = CCControlUtils::RGBfromHSV(grey);
    EXPECT_DOUBLE_EQ(back.r, 0.5);
    EXPECT_DOUBLE_EQ(back.b, 0.5);
}

TEST(ControlUtilsTest, RGBFromHSV)
{
    struct Row
    {
        double h, s, v;
        double r, g, b;
    };
    // Hue 360 wraps round to the red of hue 0. The row {90, 0, 1} expects black for a numeric hue
    // without saturation, whereas the grey in the test above, with its NaN hue, came back as its
    // own value.
    const Row rows[] = {
        {360, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0},   {120, 1, 1, 0, 1, 0}, {240, 1, 0.5, 0, 0, 0.5},
        {60, 1, 1, 1, 1, 0},  {300, 1, 1, 1, 0, 1}, {90, 0, 1, 0, 0, 0},
    };
    for (const Row& row : rows) {
        const RGBA rgb = CCControlUtils::RGBfromHSV(HSV{row.h, row.s, row.v});
        EXPECT_NEAR(rgb.r, row.r, 1e-9) << "h " << row.h;
        EXPECT_NEAR(rgb.g, row.g, 1e-9) << "h " << row.h;
        EXPECT_NEAR(rgb.b, row.b, 1e-9) << "h " << row.h;
        // HSV carries no alpha, so the conversion has to supply an opaque one.
        EXPECT_EQ(rgb.a, 1);
    }
    // Black's hue of -1 and an undefined hue at full saturation stay within the byte range.
    const ccColor3B black = CCControlUtils::colourBytesFromRGBA(CCControlUtils::RGBfromHSV(HSV{-1, 1, 1}));
    EXPECT_EQ(black.r, 255);
    EXPECT_EQ(black.b, 0);
    const ccColor3B undefined = CCControlUtils::colourBytesFromRGBA(CCControlUtils::RGBfromHSV(HSV{NAN, 1, 1}));
    EXPECT_EQ(undefined.r, 255);
    EXPECT_EQ(undefined.g, 0);
}

TEST(ControlUtilsTest, RectUnion)
{
    struct Row
    {
        CCRect a, b, expected;
    };
    // In the first row the right edge is max(10, 30) = 30 and the top max(10, 15) = 15. In the
    // second the right edge is max(-3, 1) = 1, and 1 - (-5) gives the width 6.
    const Row rows[] = {
        {CCRectMake(0, 0, 10, 10), CCRectMake(20, 5, 10, 10), CCRectMake(0, 0, 30, 15)},
        {CCRectMake(-5, -5, 2, 2), CCRectMake(0, 0, 1, 1), CCRectMake(-5, -5, 6, 6)},
        // An empty rectangle at the origin counts as the point (0, 0).
        {CCRectZero, CCRectMake(10, 10, 5, 5), CCRectMake(0, 0, 15, 15)},
    };
    for (const Row& row : rows) {
        const CCRect r = CCControlUtils::CCRectUnion(row.a, row.b);
        EXPECT_TRUE(r.equals(row.expected)) << r.origin.x << "," << r.origin.y << " " << r.size.width << "x"
                                            << r.size.height;
    }
}

} // namespace
