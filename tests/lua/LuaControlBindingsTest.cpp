// The GUI controls from scripts: the constants, a control event reaching a script handler
// with ("", control), nine-slice sprites from files with insets, the controls' factories and
// their misuse checks seen as the script's own errors.
#include "CCConfiguration.h"
#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "textures/CCTextureCache.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// Adds a GL surface and an image file to the Lua fixture, since sprites made from files need a
// context for their textures. Scripts name the image as box.png.
class LuaControlBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The surface is shared between tests, so the cached GL state may no longer match the
        // context. Dropping it makes the next state calls reach GL.
        ccGLInvalidateStateCache();
        // Reads the limits of the current GL context, so it has to come after the surface exists.
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        // An opaque white square of 30 by 30 pixels with 4 bytes each, 3600 bytes. Insets of (5,
        // 5, 20, 20) leave it a border of 5 pixels on every side.
        const Bytes pixels(30 * 30 * 4, 255);
        writeFileBytes(game.path() + "box.png", encodePng(pixels, 30, 30, 4));
    }
    void TearDown() override
    {
        // The texture cache is shared by the whole process. Purging it keeps this test's textures
        // from being found by the next one.
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }
};

TEST_F(LuaControlBindingsTest, TheConstants)
{
    // Each event is one bit, from 1 for TouchDown up to 256 for ValueChanged, and the four states
    // are bits as well. Scripts can therefore add events together to name several at once. The
    // index passed to assert tells which constant was wrong.
    EXPECT_EQ(runLua("local events = {CCControlEventTouchDown, CCControlEventTouchDragInside,\n"
                     "    CCControlEventTouchDragOutside, CCControlEventTouchDragEnter, CCControlEventTouchDragExit,\n"
                     "    CCControlEventTouchUpInside, CCControlEventTouchUpOutside, CCControlEventTouchCancel,\n"
                     "    CCControlEventValueChanged}\n"
                     "for i, v in ipairs(events) do assert(v == 2 ^ (i - 1), i) end\n"
                     "assert(CCControlStateNormal == 1 and CCControlStateHighlighted == 2)\n"
                     "assert(CCControlStateDisabled == 4 and CCControlStateSelected == 8)"),
              "");
}

TEST_F(LuaControlBindingsTest, AHandlerGetsAnEmptyNameAndTheControl)
{
    // The sum sent is 256 + 1, but the handler is registered for ValueChanged alone, so it runs
    // once. After its removal the same event must leave the count at 1. The title comes back as a
    // CCString object, so the script needs getCString to compare its text.
    EXPECT_EQ(runLua("local button = CCControlButton:create('Go', 'Arial', 12)\n"
                     "got = {}\n"
                     "button:addHandleOfControlEvent(function(name, control)\n"
                     "    got[#got + 1] = {name, control}\n"
                     "end, CCControlEventValueChanged)\n"
                     "button:sendActionsForControlEvents(CCControlEventValueChanged + CCControlEventTouchDown)\n"
                     "assert(#got == 1, #got)\n"
                     "assert(got[1][1] == '' and got[1][2] == button)\n"
                     "button:removeHandleOfControlEvent(CCControlEventValueChanged)\n"
                     "button:sendActionsForControlEvents(CCControlEventValueChanged)\n"
                     "assert(#got == 1)\n"
                     "button:setEnabled(false)\n"
                     "assert(button:getState() == CCControlStateDisabled and not button:isEnabled())\n"
                     "assert(tolua.type(button:getCurrentTitle()) == 'CCString')\n"
                     "assert(button:getCurrentTitle():getCString() == 'Go')"),
              "");
}

// A handler that sends its control's events again recursed until the C stack overflowed; one
// that sends two of them would in addition try every branch of its call tree on the way back.
// The call past the nesting bound is one logged Lua error, the calls set off while that unwinds
// are dropped, and the next event runs the handler again.
TEST_F(LuaControlBindingsTest, AHandlerThatResendsItsEventsStopsAtTheNestingBound)
{
    // button and calls are globals because later chunks use them. The one function is registered
    // for both events, so every call sets off two more and the call tree would double at each
    // level.
    ASSERT_EQ(runLua("button = CCControlButton:create('Go', 'Arial', 12)\n"
                     "calls = 0\n"
                     "local function resend(name, control)\n"
                     "    calls = calls + 1\n"
                     "    control:sendActionsForControlEvents(CCControlEventValueChanged + CCControlEventTouchDown)\n"
                     "end\n"
                     "button:addHandleOfControlEvent(resend, CCControlEventValueChanged)\n"
                     "button:addHandleOfControlEvent(resend, CCControlEventTouchDown)"),
              "");
    testing::internal::CaptureStdout();
    // The result is still "": the refusal goes to the log and does not come back as an error in
    // the script that sent the event.
    EXPECT_EQ(runLua("button:sendActionsForControlEvents(CCControlEventValueChanged)"), "");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string refused = "handler call refused: handlers nested 128 deep";
    const size_t first = out.find(refused);
    // Found once from the start and not again after that position, so the message was logged
    // exactly once.
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(refused, first + 1), std::string::npos) << out;
    // The chunk itself takes one of the 128 levels, which leaves 127 for handlers. The count stays
    // there because the second event of each level, due while the calls unwind, is dropped.
    EXPECT_EQ(globalNumber("calls"), 127);

    // This capture only keeps the expected log text out of the test's output; its content is not
    // checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(runLua("button:sendActionsForControlEvents(CCControlEventValueChanged)\n"
                     "button = nil"),
              "");
    testing::internal::GetCapturedStdout();
    // Another full run of 127 on top of the first, so the first refusal left nothing behind that
    // blocks or shortens later events.
    EXPECT_EQ(globalNumber("calls"), 254);
}

// The refusal lasts while the refused calls unwind, not longer: a script that sends again once
// its first send came back (the same chunk, one call deep) sees its handler run to the bound.
TEST_F(LuaControlBindingsTest, ASendAfterARefusedOneRunsToTheNestingBoundAgain)
{
    // One event and one handler make a single chain of calls, so each send counts its own depth
    // without branches.
    ASSERT_EQ(runLua("button = CCControlButton:create('Go', 'Arial', 12)\n"
                     "calls = 0\n"
                     "button:addHandleOfControlEvent(function(name, control)\n"
                     "    calls = calls + 1\n"
                     "    control:sendActionsForControlEvents(CCControlEventValueChanged)\n"
                     "end, CCControlEventValueChanged)"),
              "");
    testing::internal::CaptureStdout();
    // Both sends stay in one chunk, so the engine never gets back to depth zero between them. Only
    // the unwinding of the first send can have lifted the refusal.
    EXPECT_EQ(runLua("button:sendActionsForControlEvents(CCControlEventValueChanged)\n"
                     "first = calls\n"
                     "button:sendActionsForControlEvents(CCControlEventValueChanged)\n"
                     "second = calls - first\n"
                     "button = nil"),
              "");
    testing::internal::GetCapturedStdout();
    // The chunk is level one in both cases, so each send gets the same 127 handler calls.
    EXPECT_EQ(globalNumber("first"), 127);
    EXPECT_EQ(globalNumber("second"), 127);
}

// Sizes and values are chosen so that a mixed-up property shows. The sprite grows to 100 wide
// while its original size stays at the image's 30, and the slider given 5 stops at its default
// maximum of 1. The stepper accepts 3 within its default range.
TEST_F(LuaControlBindingsTest, NineSliceSpritesWithInsetsAndTheControlsFactories)
{
    // The colour helpers use components from 0 to 1. A fresh RGBA is black, which has no hue, so
    // the result is -1; full blue gives 240 degrees, and hue 360 wraps round to red. The union of
    // (0, 0, 10, 10) and (20, 5, 10, 10) reaches to x = 20 + 10 and y = 5 + 10, which gives (0, 0,
    // 30, 15) with the gap between them included.
    EXPECT_EQ(runLua("local s = CCScale9Sprite:createWithInsets(CCRectMake(5, 5, 20, 20), 'box.png')\n"
                     "assert(s:getCapInsets():equals(CCRectMake(5, 5, 20, 20)))\n"
                     "s:setPreferredSize(CCSizeMake(100, 40))\n"
                     "assert(s:getContentSize().width == 100 and s:getOriginalSize().width == 30)\n"
                     "local button = CCControlButton:create(CCLabelTTF:create('Hi', 'Arial', 12), s)\n"
                     "button:setPreferredSize(CCSizeMake(80, 30))\n"
                     "assert(button:getContentSize().height == 30)\n"
                     "local slider = CCControlSlider:create('box.png', 'box.png', 'box.png')\n"
                     "slider:setValue(5)\n"
                     "assert(slider:getValue() == 1)\n"
                     "local stepper = CCControlStepper:create(CCSprite:create('box.png'), CCSprite:create('box.png'))\n"
                     "stepper:setValue(3)\n"
                     "assert(stepper:getValue() == 3 and stepper:isContinuous())\n"
                     "local switch = CCControlSwitch:create(CCSprite:create('box.png'), CCSprite:create('box.png'),\n"
                     "    CCSprite:create('box.png'), CCSprite:create('box.png'))\n"
                     "switch:setOn(false, false)\n"
                     "assert(not switch:isOn())\n"
                     "local knob = CCControlPotentiometer:create('box.png', 'box.png', 'box.png')\n"
                     "knob:setMaximumValue(10)\n"
                     "assert(knob:getValue() == 0 and knob:getMaximumValue() == 10)\n"
                     "local picker = CCControlColourPicker:create()\n"
                     "picker:setColor(ccc3(0, 0, 255))\n"
                     "local hsv = CCControlUtils:HSVfromRGB(RGBA:new_local())\n"
                     "assert(hsv.h == -1)\n"
                     "local rgba = RGBA:new_local()\n"
                     "rgba.b = 1\n"
                     "assert(CCControlUtils:HSVfromRGB(rgba).h == 240)\n"
                     "local hue = HSV:new_local()\n"
                     "hue.h, hue.s, hue.v = 360, 1, 1\n"
                     "assert(CCControlUtils:RGBfromHSV(hue).r == 1)\n"
                     "local u = CCControlUtils:CCRectUnion(CCRectMake(0, 0, 10, 10), CCRectMake(20, 5, 10, 10))\n"
                     "assert(u:equals(CCRectMake(0, 0, 30, 15)))"),
              "");
}

TEST_F(LuaControlBindingsTest, MisuseIsTheScriptsError)
{
    // A script that must fail, and a piece of the message its error has to contain.
    struct Row
    {
        const char* code;
        const char* message;
    };
    // The rows cover nil sprites, a frame name and an image that do not exist, a step of 0, where
    // only larger values are allowed, and a layer setting called on a control.
    const Row rows[] = {
        {"CCControlSlider:create(nil, CCSprite:create('box.png'), CCSprite:create('box.png'))",
         "Background sprite must be not nil"},
        {"CCControlButton:create(CCLabelTTF:create('a', 'Arial', 10), nil)", "Background sprite must not be nil."},
        {"CCScale9Sprite:createWithSpriteFrameName('missing.png')", "CCSpriteFrame must be non-NULL"},
        {"CCControlStepper:create(CCSprite:create('box.png'), CCSprite:create('box.png')):setStepValue(0)",
         "Must be numerically greater than 0."},
        {"CCControlButton:create():setKeypadEnabled(true)", "CCControl is not a layer"},
        {"CCScale9Sprite:create('missing.png')", "CCSpriteBatchNode::initWithTexture() - invalid tex"},
    };
    for (const Row& row : rows) {
        const std::string error = runLua(row.code);
        // Only part of the text is compared, since the script's error may carry more around it. A
        // script that wrongly succeeds returns "", in which no message is found, so that row fails
        // too.
        EXPECT_NE(error.find(row.message), std::string::npos) << row.code << " -> " << error;
    }
    // The knob hands out nothing for an image that does not load.
    EXPECT_EQ(runLua("assert(CCControlPotentiometer:create('missing.png', 'box.png', 'box.png') == nil)"),
              "");
}

} // namespace
} // namespace fennec_test
