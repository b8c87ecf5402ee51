// The stepper: taps, the auto-repeat of a held part on the scheduler's fixed frames, the
// range with and without wrapping, the label colours, dragging out, a cancel and the checks.
#include "extensions/GUI/CCControlExtension/CCControlStepper.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Records the time of each value change, counted in frames of 1/60 s.
class TimedLog : public CCObject
{
public:
    // Reads the counter through the pointer when the event arrives, so now must be set before the
    // first event.
    void onChange(CCObject*, CCControlEvent) { frames.push_back(*now); }
    std::vector<int> frames;
    const int* now = nullptr;
};

class ControlStepperTest : public fennec_test::ControlTest
{
protected:
    // Two 40 x 30 parts with the stepper's corner at (20, 100): minus 20..60, plus 60..100.
    CCControlStepper* stepper()
    {
        // The minus sprite comes first and the plus sprite second.
        CCControlStepper* s = CCControlStepper::create(sprite(40, 30), sprite(40, 30));
        s->setPosition(ccp(20, 100));
        scene->addChild(s);
        log.listen(s);
        return s;
    }
    void frameTicks(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Counted before the tick, so an event sent during the n-th tick is recorded as frame
            // n.
            ++frame;
            frames.tick();
        }
    }
    int frame = 0;
};

TEST_F(ControlStepperTest, TwoPartsMakeOneStepperWithThePlusOnTheRight)
{
    CCControlStepper* s = stepper();
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(80, 30)));
    // Positions are the parts' centres: the plus starts after the 40-point minus, so its centre is
    // at 40 + 20 = 60, and half the height is 15.
    EXPECT_TRUE(s->getPlusSprite()->getPosition().equals(ccp(60, 15)));
    EXPECT_TRUE(s->getMinusSprite()->getPosition().equals(ccp(20, 15)));
    // At the minimum the minus label is dimmed.
    EXPECT_TRUE(ccc3BEqual(s->getMinusLabel()->getColor(), ccc3(147, 147, 147)));
    EXPECT_TRUE(ccc3BEqual(s->getPlusLabel()->getColor(), ccc3(55, 55, 55)));
}

TEST_F(ControlStepperTest, ATapStepsOnceOnRelease)
{
    CCControlStepper* s = stepper();
    down(80, 115);
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 166);
    // Pressing highlights the part but sends nothing yet; the step of a tap comes with the
    // release.
    EXPECT_TRUE(log.events.empty());
    up(80, 115);
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    down(30, 115);
    up(30, 115);
    EXPECT_EQ(s->getValue(), 0);
}

TEST_F(ControlStepperTest, HoldingStepsEveryThirdTickAtFirstThenEveryTick)
{
    CCControlStepper* s = stepper();
    TimedLog timed;
    timed.now = &frame;
    s->addTargetWithActionForControlEvents(&timed, cccontrol_selector(TimedLog::onChange), CCControlEventValueChanged);
    down(80, 115);
    frameTicks(150); // 2.5 s
    up(80, 115);
    // 0.45, 0.90, 1.35, 1.80 s, then every 0.15 s from 2.25 s; one more on release at 2.5 s.
    const int expected[] = {27, 54, 81, 108, 135, 144, 150};
    // An assertion that stops the test, because the loop below indexes into the list.
    ASSERT_EQ(timed.frames.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        // One frame of tolerance allows for rounding when frame times are added up.
        EXPECT_NEAR(timed.frames[i], expected[i], 1) << "step " << i;
    }
    EXPECT_EQ(s->getValue(), 7);
}

TEST_F(ControlStepperTest, DraggingOutStopsTheRepeatAndACancelStopsItToo)
{
    CCControlStepper* s = stepper();
    down(80, 115);
    move(80, 200);
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    // Sixty frames are enough for two steps, at about 27 and 54, if the repeat were still running.
    frameTicks(60);
    up(80, 200);
    EXPECT_EQ(s->getValue(), 0);

    down(80, 115);
    // Ten frames end well before the first repeat at about frame 27, so the cancel arrives while
    // no step has been made.
    frameTicks(10);
    cancel(80, 115);
    frameTicks(60);
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ControlStepperTest, AtTheMaximumThePlusIsDeadUnlessItWraps)
{
    CCControlStepper* s = stepper();
    s->setValue(100);
    EXPECT_TRUE(ccc3BEqual(s->getPlusLabel()->getColor(), ccc3(147, 147, 147)));
    down(80, 115);
    // At the limit the press is not even highlighted, and neither holding nor releasing changes
    // the value.
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    frameTicks(60);
    up(80, 115);
    EXPECT_EQ(s->getValue(), 100);

    // Turning wrapping on recolours the label at once, without a value change. A step beyond 100
    // then lands on 0, and a value below 0 lands on 100.
    s->setWraps(true);
    EXPECT_TRUE(ccc3BEqual(s->getPlusLabel()->getColor(), ccc3(55, 55, 55)));
    down(80, 115);
    up(80, 115);
    EXPECT_EQ(s->getValue(), 0);
    s->setValue(-1);
    EXPECT_EQ(s->getValue(), 100);
}

using ControlStepperDeathTest = ControlStepperTest;

TEST_F(ControlStepperDeathTest, BoundsAndStepAreChecked)
{
    CCControlStepper* s = CCControlStepper::create(CCSprite::create(), CCSprite::create());
    // The range starts as 0 to 100, so this minimum equals the maximum; equal bounds are refused
    // too, here and in the next check.
    EXPECT_MISUSE(s->setMinimumValue(100), "Must be numerically less than maximumValue.");
    EXPECT_MISUSE(s->setMaximumValue(0), "Must be numerically greater than minimumValue.");
    EXPECT_MISUSE(s->setStepValue(0), "Must be numerically greater than 0.");
    EXPECT_MISUSE(CCControlStepper::create(NULL, CCSprite::create()), "Minus sprite must be not nil");
}

} // namespace
