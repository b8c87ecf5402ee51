// The colour picker over the engine's own sprite sheet: colours set from outside, the hue ring
// and the square taking touches, a grey without a hue, and disabling.
#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

class ControlColourPickerTest : public fennec_test::ControlTest
{
protected:
    // Centred at (128, 128).
    CCControlColourPicker* picker()
    {
        CCControlColourPicker* p = CCControlColourPicker::create();
        EXPECT_NE(p, nullptr);
        p->setPosition(ccp(128, 128));
        scene->addChild(p);
        log.listen(p);
        return p;
    }
};

TEST_F(ControlColourPickerTest, TheSheetHoldsTheSixFramesInTheirLayout)
{
    CCControlColourPicker* p = picker();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const char* name : {"menuColourPanelBackground.png", "huePickerBackground.png", "colourPicker.png",
                             "colourPickerBackground.png", "colourPickerOverlay.png", "colourPickerShadow.png"}) {
        EXPECT_NE(cache->spriteFrameByName(name), nullptr) << name;
    }
    EXPECT_TRUE(p->getContentSize().equals(p->getBackground()->getContentSize()));
    // The ring and the square share the centre of the ring's touch band, (-10, 0).
    const CCPoint hueStart = p->getHuePicker()->getStartPos();
    const CCSize ring = p->getHuePicker()->getBackground()->getContentSize();
    EXPECT_TRUE(ccp(hueStart.x + ring.width / 2, hueStart.y + ring.height / 2).equals(ccp(-10, 0)));
    CCControlSaturationBrightnessPicker* square = p->getcolourPicker();
    const CCSize layers = square->getBackground()->getContentSize();
    EXPECT_TRUE(ccp(square->getStartPos().x + layers.width / 2, square->getStartPos().y + layers.height / 2)
                    .equals(ccp(-10, 0)));
}

TEST_F(ControlColourPickerTest, SettingRedPlacesBothDraggersWithoutAnEvent)
{
    CCControlColourPicker* p = picker();
    p->setColor(ccc3(255, 0, 0));
    EXPECT_DOUBLE_EQ(p->getHSV().h, 0);
    EXPECT_DOUBLE_EQ(p->getHSV().s, 1);
    EXPECT_DOUBLE_EQ(p->getHSV().v, 1);
    CCControlSaturationBrightnessPicker* square = p->getcolourPicker();
    const CCPoint start = square->getStartPos();
    EXPECT_TRUE(square->getSlider()->getPosition().equals(ccp(start.x + 35, start.y + 35 + square->getBoxSize())));
    EXPECT_FLOAT_EQ(square->getSaturation(), 1);
    EXPECT_FLOAT_EQ(square->getBrightness(), 1);
    // Hue 0 is left of the ring's centre.
    const CCPoint hue = p->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(hue.x, -80, 1e-3);
    EXPECT_NEAR(hue.y, 0, 1e-3);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ControlColourPickerTest, TouchingTheRingAtHue120MakesTheColourGreen)
{
    CCControlColourPicker* p = picker();
    p->setColor(ccc3(255, 0, 0));
    // Hue is the ring angle plus 180 degrees: 120 lies at -60 degrees, 70 points out.
    const float angle = -60.0f * float(M_PI) / 180;
    const float x = 128 - 10 + 70 * std::cos(angle);
    const float y = 128 + 70 * std::sin(angle);
    down(x, y);
    up(x, y);
    EXPECT_NEAR(p->getHuePicker()->getHue(), 120, 0.5);
    EXPECT_EQ(p->getColor().r, 0);
    EXPECT_GE(p->getColor().g, 252);
    EXPECT_EQ(p->getColor().b, 0);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));
    // The square shows the new pure hue.
    EXPECT_EQ(p->getcolourPicker()->getBackground()->getColor().r, 0);

    // A touch inside the square picks saturation and brightness.
    log.events.clear();
    CCControlSaturationBrightnessPicker* square = p->getcolourPicker();
    const CCPoint start = square->getStartPos();
    down(128 + start.x + 35, 128 + start.y + 35);
    EXPECT_NEAR(square->getBrightness(), 0, 1e-4);
    EXPECT_TRUE(ccc3BEqual(p->getColor(), ccc3(0, 0, 0)));
    up(128 + start.x + 35, 128 + start.y + 35);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));
}

TEST_F(ControlColourPickerTest, AGreyRestsTheHueDraggerAtHueZero)
{
    CCControlColourPicker* p = picker();
    p->setColor(ccc3(128, 128, 128));
    EXPECT_TRUE(std::isnan(p->getHSV().h));
    const CCPoint hue = p->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(hue.x, -80, 1e-3);
    EXPECT_NEAR(hue.y, 0, 1e-3);
    // The stored colour keeps its grey.
    EXPECT_EQ(p->getColor().g, 128);
}

TEST_F(ControlColourPickerTest, DisablingDimsBothDraggersAndRefusesTouches)
{
    CCControlColourPicker* p = picker();
    p->setEnabled(false);
    EXPECT_EQ(p->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(p->getcolourPicker()->getSlider()->getOpacity(), 128);
    // Where hue 120 lies on the ring.
    const float x = 128 - 10 + 35, y = 128 - 60.62f;
    down(x, y);
    up(x, y);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FLOAT_EQ(p->getHuePicker()->getHue(), 0);
}

} // namespace
