// The switch: a tap toggles it with a slide, a drag decides by where it is released, the
// slider stays between its ends, a disabled switch refuses, and a read-back shows the images
// cut to the mask.
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// 40 x 20: the left half opaque, the right half fully transparent.
CCSprite* halfMask()
{
    // All bytes start at 255, opaque white; the loops then clear just the alpha byte, at offset 3
    // of each pixel, for x 20 to 39.
    std::vector<uint8_t> pixels(40 * 20 * 4, 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            pixels[(size_t(y) * 40 + x) * 4 + 3] = 0;
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 40, 20, CCSizeMake(40, 20));
    // Gives up the reference from new to the autorelease pool, so the sprite's own reference is
    // what keeps the texture alive.
    texture->autorelease();
    return CCSprite::createWithTexture(texture);
}

// A free function calls the fixture's sprite(), which is why the fixture makes that method public
// with a using declaration.
template <class Fixture>
CCControlSwitch* makeSwitch(Fixture* test, CCScene* scene, float x, float y)
{
    // The order is mask, on image (red), off image (blue) and thumb.
    CCControlSwitch* s = CCControlSwitch::create(halfMask(), test->sprite(40, 20, 0xFF0000FF),
                                                 test->sprite(40, 20, 0x0000FFFF), test->sprite(20, 20));
    s->setPosition(ccp(x, y));
    scene->addChild(s);
    return s;
}

class ControlSwitchTest : public fennec_test::ControlTest
{
public:
    using ControlTest::sprite;

protected:
    // Centred at (128, 128): x 108..148, its middle at 128.
    CCControlSwitch* control()
    {
        CCControlSwitch* s = makeSwitch(this, scene, 128, 128);
        log.listen(s);
        return s;
    }
    float slider(CCControlSwitch* s) { return s->getSwitchSprite()->getSliderXPosition(); }
};

TEST_F(ControlSwitchTest, ATapTogglesWithASlideAndOneEvent)
{
    CCControlSwitch* s = control();
    EXPECT_TRUE(s->isOn());
    // The slider runs from 0 when on to -30 when off: the 40-point image width less half of the
    // 20-point thumb.
    EXPECT_FLOAT_EQ(s->getSwitchSprite()->getOffPosition(), -30);
    down(128, 128);
    EXPECT_EQ(s->getSwitchSprite()->getThumbSprite()->getColor().r, 166);
    up(128, 128);
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));

    ::testing::internal::CaptureStdout();
    // The state has already changed at release, while the slider follows over the next ticks:
    // still between its ends after 6, arrived after 14.
    ticks(6);
    const float halfway = slider(s);
    ticks(8);
    // Ends the capture before the checks, so that their failure messages reach the real output.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_LT(halfway, 0);
    EXPECT_GT(halfway, -30);
    EXPECT_FLOAT_EQ(slider(s), -30);
    EXPECT_NE(output.find("key = sliderXPosition, value = "), std::string::npos) << output;
    EXPECT_NE(output.find("value = -30.000000"), std::string::npos) << output;

    down(128, 128);
    up(128, 128);
    ticks(14);
    EXPECT_TRUE(s->isOn());
    EXPECT_FLOAT_EQ(slider(s), 0);
}

TEST_F(ControlSwitchTest, AfterADragTheReleaseSideDecides)
{
    CCControlSwitch* s = control();
    down(140, 128);
    move(115, 128);
    // The slider follows the touch's travel: 115 - 140 = -25 from its start at 0.
    EXPECT_FLOAT_EQ(slider(s), -25);
    EXPECT_TRUE(s->hasMoved());
    // Released at x 115, left of the middle at 128, so the switch goes off although the slider has
    // not reached -30.
    up(115, 128);
    EXPECT_FALSE(s->isOn());

    // Far past either end the slider stays at that end; right of the middle keeps it on and
    // still sends the change.
    s->setOn(true);
    // setOn() sends an event as well, so the log is emptied before the drag.
    log.events.clear();
    down(140, 128);
    // The travel of -140 would put the slider far below -30, and the later move to 250 would put
    // it at 110; both are clamped.
    move(0, 128);
    EXPECT_FLOAT_EQ(slider(s), -30);
    move(250, 128);
    EXPECT_FLOAT_EQ(slider(s), 0);
    move(135, 128);
    up(135, 128);
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(log.events, (std::vector<unsigned int>{CCControlEventValueChanged}));
}

TEST_F(ControlSwitchTest, SetOnWithoutAnimationMovesAtOnceAndAlwaysSends)
{
    CCControlSwitch* s = control();
    s->setOn(false);
    // Read without a tick in between, so the slider must have moved inside the call. The second
    // setOn(true) changes nothing but is still counted among the three events.
    EXPECT_FLOAT_EQ(slider(s), -30);
    s->setOn(true);
    s->setOn(true);
    EXPECT_EQ(log.count(CCControlEventValueChanged), 3u);
}

TEST_F(ControlSwitchTest, ADisabledSwitchRefusesAndDimsButKeepsItsState)
{
    CCControlSwitch* s = control();
    s->setEnabled(false);
    EXPECT_EQ(s->getSwitchSprite()->getOpacity(), 128);
    // Disabling dims the sprite but leaves the control state normal, so the state cannot be used
    // to tell that the switch is disabled.
    EXPECT_EQ(s->getState(), CCControlStateNormal);
    down(128, 128);
    up(128, 128);
    EXPECT_TRUE(s->isOn());
    EXPECT_TRUE(log.events.empty());
}

class ControlSwitchPixelTest : public fennec_test::ControlPixelTest
{
public:
    using ControlTest::sprite;
};

TEST_F(ControlSwitchPixelTest, TheImagesAreCutToTheMaskAndTheThumbDrawsAbove)
{
    // 64 x 32 images with a 16-point thumb, centred at (32, 32): the corner is at (0, 16).
    std::vector<uint8_t> maskPixels(64 * 32 * 4, 255);
    // The same cut as in halfMask() at a larger size: x 32 to 63 become transparent.
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            maskPixels[(size_t(y) * 64 + x) * 4 + 3] = 0;
    CCTexture2D* maskTexture = new CCTexture2D();
    maskTexture->initWithData(maskPixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 32, CCSizeMake(64, 32));
    maskTexture->autorelease();
    CCControlSwitch* s = CCControlSwitch::create(CCSprite::createWithTexture(maskTexture), sprite(64, 32, 0xFF0000FF),
                                                 sprite(64, 32, 0x0000FFFF), sprite(16, 16));
    s->setPosition(ccp(32, 32));
    scene->addChild(s);
    // The scene must be drawn once before readFrame() has anything of the switch to read.
    frames.tick();
    std::vector<uint8_t> pixels = readFrame();
    // Point (2, 2) lies outside the switch, which covers y 16 to 48, so it supplies the background
    // colour to compare with.
    const uint8_t* background = at(pixels, 2, 2);
    const uint32_t backgroundRgb = uint32_t(background[0]) << 16 | uint32_t(background[1]) << 8 | background[2];
    EXPECT_TRUE(near(at(pixels, 10, 32), 0xFF0000));
    // Here x 40 lies in the transparent half of the mask, so the background shows. At x 60 the
    // mask is transparent too, yet the white thumb is visible because it is not cut.
    EXPECT_TRUE(near(at(pixels, 40, 32), backgroundRgb));
    EXPECT_TRUE(near(at(pixels, 60, 32), 0xFFFFFF));

    s->setOn(false);
    frames.tick();
    pixels = readFrame();
    // The slider is now at -(64 - 8) = -56, so the images meet at x 8 and the thumb covers x 0 to
    // 16 and y 24 to 40. Point (4, 20) is beside the thumb and still shows the on image; x 24
    // shows the off image, and x 40 is cut away again.
    EXPECT_TRUE(near(at(pixels, 4, 20), 0xFF0000));
    EXPECT_TRUE(near(at(pixels, 10, 32), 0xFFFFFF));
    EXPECT_TRUE(near(at(pixels, 24, 32), 0x0000FF));
    EXPECT_TRUE(near(at(pixels, 40, 32), backgroundRgb));
}

using ControlSwitchDeathTest = ControlSwitchTest;

TEST_F(ControlSwitchDeathTest, MissingImagesAreAMisuse)
{
    // The first and the last argument are tried in turn with the others valid, so each message
    // belongs to one missing image.
    EXPECT_MISUSE(CCControlSwitch::create(NULL, CCSprite::create(), CCSprite::create(), CCSprite::create()),
                  "Mask must not be nil.");
    EXPECT_MISUSE(CCControlSwitch::create(CCSprite::create(), CCSprite::create(), CCSprite::create(), NULL),
                  "thumbSprite must not be nil.");
}

} // namespace
