// The potentiometer: turning a touch around the knob's centre, the short way across straight
// down, range changes that move the value, and touches outside its circle.
#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryDirectory.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Turns a knob with injected touches and reads back its value, progress, thumb and sent events.
// Its images are written as PNG files into the fixture's temporary directory, because the control
// is created from paths. knob() puts the control in the scene and attaches the log, so it has to
// run before touchAt(), which turns clock angles into scene points. With the starting range of 0
// to 1, a turn of d degrees is expected to change the value by d / 360.
std::string writeSolidPng(const fennec_test::TemporaryDirectory& dir, const char* name, uint32_t size)
{
    // The cast comes first so that the product is computed as size_t; a size of 100 gives 40000
    // bytes.
    const fennec_test::Bytes pixels(size_t(size) * size * 4, 200);
    const std::string path = dir.path() + name;
    fennec_test::writeFileBytes(path, fennec_test::encodePng(pixels, size, size, 4));
    return path;
}

class ControlPotentiometerTest : public fennec_test::ControlTest
{
protected:
    // A 100-point knob centred at (128, 128), so its circle has radius 50.
    CCControlPotentiometer* knob()
    {
        // The path strings are temporaries that last until the end of this statement, so their
        // c_str() pointers are valid during create() but not later.
        CCControlPotentiometer* k = CCControlPotentiometer::create(writeSolidPng(dir, "track.png", 100).c_str(),
                                                                   writeSolidPng(dir, "progress.png", 100).c_str(),
                                                                   writeSolidPng(dir, "thumb.png", 20).c_str());
        k->setPosition(ccp(128, 128));
        scene->addChild(k);
        log.listen(k);
        return k;
    }
    // A point at the given clock angle (degrees clockwise from up) and distance from the centre.
    void touchAt(fennec::InjectedTouchPhase phase, float degrees, float distance = 40)
    {
        // Sine goes with x and cosine with y to count clockwise from up: 0 degrees gives (128,
        // 168) and 90 degrees gives (168, 128).
        const float radians = degrees * float(M_PI) / 180;
        touch(phase, 128 + distance * std::sin(radians), 128 + distance * std::cos(radians));
    }

    fennec_test::TemporaryDirectory dir;
};

TEST_F(ControlPotentiometerTest, AQuarterTurnClockwiseAddsAQuarterOfTheRange)
{
    CCControlPotentiometer* k = knob();
    touchAt(InjectedTouchPhase::Began, 0);
    EXPECT_TRUE(k->isSelected());
    EXPECT_EQ(k->getThumbSprite()->getColor().r, 166);
    // The turn builds up from move to move: 45 + 45 degrees is 90 / 360 = 0.25 of the range.
    touchAt(InjectedTouchPhase::Moved, 45);
    touchAt(InjectedTouchPhase::Moved, 90);
    EXPECT_NEAR(k->getValue(), 0.25f, 1e-4);
    EXPECT_NEAR(k->getProgressTimer()->getPercentage(), 25, 1e-2);
    EXPECT_NEAR(k->getThumbSprite()->getRotation(), 90, 1e-2);
    touchAt(InjectedTouchPhase::Ended, 90);
    EXPECT_FALSE(k->isSelected());
    EXPECT_EQ(k->getThumbSprite()->getColor().r, 255);

    // Past the end the value stays there, and every move still sends.
    log.events.clear();
    // From 0.25 the moves lead to 0.5, 0.75 and about 0.986. The last one, from 355 to 80, is 85
    // degrees forward and would reach 1.22, so it is clamped to 1.
    touchAt(InjectedTouchPhase::Began, 90);
    touchAt(InjectedTouchPhase::Moved, 180);
    touchAt(InjectedTouchPhase::Moved, 270);
    touchAt(InjectedTouchPhase::Moved, 355);
    touchAt(InjectedTouchPhase::Moved, 80);
    EXPECT_FLOAT_EQ(k->getValue(), 1);
    EXPECT_EQ(log.count(CCControlEventValueChanged), 4u);
    touchAt(InjectedTouchPhase::Ended, 80);
}

TEST_F(ControlPotentiometerTest, CrossingStraightDownTakesTheShortWay)
{
    CCControlPotentiometer* k = knob();
    k->setValue(0.5f);
    touchAt(InjectedTouchPhase::Began, 175);
    touchAt(InjectedTouchPhase::Moved, 185);
    // Read as signed angles, 175 and 185 are 175 and -175, a difference of -350. The short way is
    // +10 degrees, which adds about 0.028.
    EXPECT_NEAR(k->getValue(), 0.5f + 10.0f / 360, 1e-3);
    touchAt(InjectedTouchPhase::Moved, 175);
    EXPECT_NEAR(k->getValue(), 0.5f, 1e-3);
    touchAt(InjectedTouchPhase::Ended, 175);
}

TEST_F(ControlPotentiometerTest, RangeChangesMoveTheValueToTheOtherEnd)
{
    CCControlPotentiometer* k = knob();
    k->setMaximumValue(10);
    EXPECT_FLOAT_EQ(k->getValue(), 0);
    k->setMinimumValue(0.5f);
    EXPECT_FLOAT_EQ(k->getValue(), 10);
    // A minimum above the maximum of 10 pushes the maximum to minimum + 1, which is 21.
    k->setMinimumValue(20);
    EXPECT_FLOAT_EQ(k->getMaximumValue(), 21);
    // NaN compares false with every number, so it must not get past the range check into the
    // value.
    k->setValue(NAN);
    EXPECT_FLOAT_EQ(k->getValue(), 21);
}

TEST_F(ControlPotentiometerTest, ATouchOutsideTheCircleIsRefusedAndACancelEndsTurning)
{
    CCControlPotentiometer* k = knob();
    // Inside the knob's box but 56 points from the centre.
    touch(InjectedTouchPhase::Began, 168, 168);
    EXPECT_FALSE(k->isSelected());
    touch(InjectedTouchPhase::Ended, 168, 168);

    touchAt(InjectedTouchPhase::Began, 0);
    EXPECT_TRUE(k->isSelected());
    touchAt(InjectedTouchPhase::Cancelled, 0);
    EXPECT_FALSE(k->isSelected());
    EXPECT_EQ(k->getThumbSprite()->getColor().r, 255);

    // The touch at 0 degrees that was accepted above is now refused, so the refusal comes from
    // disabling and not from the place.
    k->setEnabled(false);
    EXPECT_EQ(k->getThumbSprite()->getOpacity(), 128);
    touchAt(InjectedTouchPhase::Began, 0);
    EXPECT_FALSE(k->isSelected());
    touchAt(InjectedTouchPhase::Ended, 0);
}

TEST_F(ControlPotentiometerTest, AMissingImageGivesNoKnob)
{
    // The other two images do exist, so the null result comes from the missing track image alone.
    EXPECT_EQ(CCControlPotentiometer::create((dir.path() + "none.png").c_str(),
                                             writeSolidPng(dir, "progress.png", 10).c_str(),
                                             writeSolidPng(dir, "thumb.png", 10).c_str()),
              nullptr);
}

} // namespace
