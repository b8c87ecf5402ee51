// Render textures, progress timers and their actions, motion streaks and grey sprites driven
// from scripts.
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua/LuaDrawFrameTest.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryDirectory.h"

// Runs Lua chunks against the bindings and reads back the globals they leave behind. A chunk that
// fails hands its error text back through runLua, so an empty string means success. Checks that
// need time or pixels put the node in a scene, start it through the director and step frames by
// hand; a later chunk or a read of the frame then shows the outcome.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaMiscNodeBindingsTest : public LuaDrawFrameTest
{
protected:
    // The writable directory points into this test's own temporary folder, so files the script
    // saves by bare name can be read back from there.
    void SetUp() override
    {
        LuaDrawFrameTest::SetUp();
        platform::setWritableDirectory(home.path() + "Documents");
    }

    void TearDown() override
    {
        platform::setWritableDirectory("");
        LuaDrawFrameTest::TearDown();
    }

    // lua_tonumber gives 0 for nil and for booleans, so an unset global reads as 0 and scripts
    // must store flags as `x and 1 or 0`.
    double number(const char* name)
    {
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    TemporaryDirectory home;
};

TEST_F(LuaMiscNodeBindingsTest, RenderTextureDrawsReadsBackAndSaves)
{
    // The texture is cleared to blue before the clear colour becomes red, so the pixel read later
    // tells which of the two reached the screen.
    ASSERT_EQ(runLua("local rt = CCRenderTexture:create(8, 4)\n"
                     "rt:beginWithClear(0, 0, 1, 1)\n"
                     "rt:endToLua()\n"
                     "local image = rt:newCCImage(true)\n"
                     "imageWidth = image:getWidth()\n"
                     "savedPng = rt:saveToFile('shot.png', kCCImageFormatPNG)\n"
                     "savedJpeg = rt:saveToFile('shot.jpg', kCCImageFormatJPEG)\n"
                     "rt:setClearColor(ccc4f(1, 0, 0, 1))\n"
                     "clearRed = rt:getClearColor().r\n"
                     "rt:setAutoDraw(true)\n"
                     "autoDraw = rt:isAutoDraw() and 1 or 0\n"
                     "rt:setPosition(ccp(32, 32))\n"
                     "local scene = CCScene:create()\n"
                     "scene:addChild(rt)\n"
                     "CCDirector:sharedDirector():runWithScene(scene)"),
              "");
    EXPECT_EQ(8, number("imageWidth"));
    EXPECT_EQ(1, number("clearRed"));
    EXPECT_EQ(1, number("autoDraw"));
    lua_getglobal(L, "savedPng");
    lua_getglobal(L, "savedJpeg");
    EXPECT_TRUE(lua_toboolean(L, -2) && lua_toboolean(L, -1));
    lua_pop(L, 2);
    const Bytes png = readFileBytes(home.path() + "Documents/shot.png");
    ASSERT_GT(png.size(), 26u);
    // PNG puts 8 signature bytes, 8 of chunk length and type, 8 of width and height and one of bit
    // depth before the colour type, hence index 25. The value 2 is RGB without alpha.
    EXPECT_EQ(2, png[25]);
    EXPECT_EQ(0xFF, readFileBytes(home.path() + "Documents/shot.jpg").at(0));
    frames.tick();
    const uint8_t blue[4] = {0, 0, 255, 255};
    // Blue must survive although auto draw is on and the clear colour is red.
    EXPECT_EQ("", probe(readFrame(), 32, 32, blue));

    EXPECT_THAT(runLua("CCRenderTexture:create(8, 8, kCCTexture2DPixelFormat_RGB565):newCCImage(true)"),
                testing::HasSubstr("only RGBA8888 can be saved as image"));
    // A zero width is no Lua error: the script simply gets nil.
    EXPECT_EQ("", runLua("bad = CCRenderTexture:create(0, 8) == nil and 1 or 0"));
    EXPECT_EQ(1, number("bad"));
}

TEST_F(LuaMiscNodeBindingsTest, ProgressToMovesTheTimerOverItsDuration)
{
    ASSERT_EQ(runLua("local sprite = CCSprite:create()\n"
                     "sprite:setTextureRect(CCRectMake(0, 0, 16, 16))\n"
                     "timer = CCProgressTimer:create(sprite)\n"
                     "timer:setType(kCCProgressTimerTypeBar)\n"
                     "timer:setMidpoint(ccp(0, 0))\n"
                     "timer:setBarChangeRate(ccp(1, 0))\n"
                     "typeIsBar = timer:getType() == kCCProgressTimerTypeBar and 1 or 0\n"
                     "timer:setPosition(ccp(32, 32))\n"
                     "timer:runAction(CCProgressTo:create(1, 80))\n"
                     "local scene = CCScene:create()\n"
                     "scene:addChild(timer)\n"
                     "CCDirector:sharedDirector():runWithScene(scene)"),
              "");
    EXPECT_EQ(1, number("typeIsBar"));
    // This tick starts the scene and the action, so the 30 frames after it make up the half
    // second: 80 * 0.5 = 40. One frame is worth 80/60, about 1.3.
    frames.tick();
    frames.tick(std::vector<double>(30, 1.0 / 60));
    ASSERT_EQ("", runLua("halfway = timer:getPercentage()"));
    EXPECT_NEAR(40, number("halfway"), 2);  // within a frame
    // Now 70 frames have passed, more than the action's 60, so the value must stop at exactly 80.
    frames.tick(std::vector<double>(40, 1.0 / 60));
    ASSERT_EQ("", runLua("done = timer:getPercentage()\n"
                         "timer:runAction(CCProgressFromTo:create(1, 10, 20))"));
    EXPECT_FLOAT_EQ(80, number("done"));
    frames.tick();
    frames.tick(std::vector<double>(70, 1.0 / 60));
    ASSERT_EQ("", runLua("after = timer:getPercentage()"));
    EXPECT_FLOAT_EQ(20, number("after"));
}

TEST_F(LuaMiscNodeBindingsTest, StreaksAndGreySprites)
{
    // The last streak has both a fade of 0 and an image that does not exist, and creation answers
    // nil instead of raising.
    ASSERT_EQ(runLua("streak = CCMotionStreak:create(0.5, -1, 10, ccc3(255, 255, 255), CCSprite:create():getTexture())\n"
                     "streak:setPosition(ccp(5, 5))\n"
                     "streak:tintWithColor(ccc3(1, 2, 3))\n"
                     "streak:reset()\n"
                     "fast = streak:isFastMode() and 1 or 0\n"
                     "started = streak:isStartingPositionInitialized() and 1 or 0\n"
                     "noFade = CCMotionStreak:create(0, 1, 10, ccc3(255, 255, 255), 'missing.png') == nil and 1 or 0\n"
                     "local grey = CCGraySprite:create()\n"
                     "greyIsSprite = tolua.type(grey) == 'CCGraySprite' and grey:getTexture() ~= nil and 1 or 0"),
              "");
    EXPECT_EQ(1, number("fast"));
    EXPECT_EQ(1, number("started"));
    EXPECT_EQ(1, number("noFade"));
    EXPECT_EQ(1, number("greyIsSprite"));
    EXPECT_THAT(runLua("streak:setOpacity(3)"), testing::HasSubstr("Set opacity no supported"));
}

} // namespace
} // namespace fennec_test
