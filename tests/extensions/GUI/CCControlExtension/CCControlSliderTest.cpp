// The slider: values from touch positions along the track, the thumb and the progress bar,
// range changes, the allowed range, disabled sliders and a cancelled touch.
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Places a slider on a known track, touches it and compares the value, sprites and sent events
// with the position touched. With the starting range of 0 to 1, a touch at x is expected to give
// (x - 20) / 200, clamped to the range. slider() attaches the log last, after the control is in
// the scene, and tests clear the log before the step whose events they check. Values set in code
// and values from touches are tested apart, because the allowed range limits just the latter.
class ControlSliderTest : public fennec_test::ControlTest
{
protected:
    // A 200-point track from x 20 to 220 at y 100..120.
    CCControlSlider* slider()
    {
        CCControlSlider* s = CCControlSlider::create(sprite(200, 20), sprite(200, 20), sprite(20, 20));
        s->setPosition(ccp(20, 100));
        scene->addChild(s);
        log.listen(s);
        return s;
    }
};

TEST_F(ControlSliderTest, ATouchSetsTheValueOfItsPlaceOnTheTrack)
{
    CCControlSlider* s = slider();
    EXPECT_TRUE(s->getContentSize().equals(CCSizeMake(200, 20)));
    struct Row
    {
        float x;
        float value;
    };
    // Left of the track (the thumb's half-width still counts) and on it.
    const Row rows[] = {{12, 0}, {70, 0.25f}, {120, 0.5f}, {220, 1}};
    // Worked through: x 12 lies before the track and clamps to 0, (70 - 20) / 200 = 0.25, (120 -
    // 20) / 200 = 0.5 and (220 - 20) / 200 = 1.
    for (const Row& row : rows) {
        log.events.clear();
        down(row.x, 110);
        EXPECT_FLOAT_EQ(s->getValue(), row.value) << "touch at " << row.x;
        EXPECT_TRUE(s->isSelected());
        up(row.x, 110);
        EXPECT_FALSE(s->isSelected());
        EXPECT_GE(log.count(CCControlEventValueChanged), 1u);
    }
    // Right of the track, over the thumb that sits at its end.
    down(228, 110);
    // This depends on the last row having left the value at 1: the thumb is then centred at x 220
    // and covers 210 to 230. The raw result of 1.04 clamps to 1.
    EXPECT_TRUE(s->isSelected());
    EXPECT_FLOAT_EQ(s->getValue(), 1);
    up(228, 110);
    down(70, 110);
    // Thumb and progress bar are measured from the slider's own left edge, so a touch at 70 gives
    // 70 - 20 = 50 for both.
    EXPECT_FLOAT_EQ(s->getThumbSprite()->getPositionX(), 50);
    EXPECT_FLOAT_EQ(s->getProgressSprite()->getTextureRect().size.width, 50);
    EXPECT_EQ(s->getThumbSprite()->getColor().r, 166);
    move(120, 110);
    EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
    up(120, 110);
    EXPECT_EQ(s->getThumbSprite()->getColor().r, 255);
}

TEST_F(ControlSliderTest, ValuesAreClampedAndStillSent)
{
    CCControlSlider* s = slider();
    log.events.clear();
    s->setValue(5);
    EXPECT_FLOAT_EQ(s->getValue(), 1);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));
    s->setValue(NAN);
    EXPECT_FLOAT_EQ(s->getValue(), 1);

    // A minimum above the maximum of 1 moves the maximum to 2 + 1 = 3, and the allowed minimum and
    // the value of 1 are raised to 2.
    s->setMinimumValue(2);
    EXPECT_FLOAT_EQ(s->getMinimumValue(), 2);
    EXPECT_FLOAT_EQ(s->getMaximumValue(), 3);
    EXPECT_FLOAT_EQ(s->getMinimumAllowedValue(), 2);
    EXPECT_FLOAT_EQ(s->getValue(), 2);
    // The mirrored case: a maximum below the minimum of 2 moves the minimum to 1 - 1 = 0, and the
    // value drops from 2 to 1.
    s->setMaximumValue(1);
    EXPECT_FLOAT_EQ(s->getMinimumValue(), 0);
    EXPECT_FLOAT_EQ(s->getValue(), 1);
}

TEST_F(ControlSliderTest, TheAllowedRangeBoundsTouchesOnly)
{
    CCControlSlider* s = slider();
    s->setMinimumAllowedValue(0.2f);
    s->setMaximumAllowedValue(0.8f);
    // The ends of the track would give 0 and 1; the allowed range cuts them to 0.2 and 0.8.
    down(20, 110);
    EXPECT_FLOAT_EQ(s->getValue(), 0.2f);
    move(220, 110);
    EXPECT_FLOAT_EQ(s->getValue(), 0.8f);
    up(220, 110);
    s->setValue(0);
    EXPECT_FLOAT_EQ(s->getValue(), 0);
}

TEST_F(ControlSliderTest, ADisabledSliderHasAHalfTransparentThumbAndRefusesTouches)
{
    CCControlSlider* s = slider();
    s->setEnabled(false);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 128);
    log.events.clear();
    down(120, 110);
    up(120, 110);
    EXPECT_TRUE(log.events.empty());
    s->setEnabled(true);
    EXPECT_EQ(s->getThumbSprite()->getOpacity(), 255);
}

TEST_F(ControlSliderTest, ACancelledTouchEndsTrackingWithoutChangingTheValue)
{
    CCControlSlider* s = slider();
    down(70, 110);
    log.events.clear();
    // The cancel comes at x 170, which would mean 0.75 if its position were used, so the value
    // staying at 0.25 shows that it is ignored.
    cancel(170, 110);
    EXPECT_FALSE(s->isSelected());
    EXPECT_EQ(s->getThumbSprite()->getColor().r, 255);
    EXPECT_FLOAT_EQ(s->getValue(), 0.25f);
    EXPECT_TRUE(log.events.empty());
}

using ControlSliderDeathTest = ControlSliderTest;

TEST_F(ControlSliderDeathTest, AMissingSpriteIsAMisuse)
{
    // The cast gives NULL the sprite pointer type, so the version of create() that takes sprites
    // is chosen.
    EXPECT_MISUSE(CCControlSlider::create(static_cast<CCSprite*>(NULL), CCSprite::create(), CCSprite::create()),
                  "Background sprite must be not nil");
    EXPECT_MISUSE(CCControlSlider::create(CCSprite::create(), CCSprite::create(), static_cast<CCSprite*>(NULL)),
                  "Thumb sprite must be not nil");
}

} // namespace
