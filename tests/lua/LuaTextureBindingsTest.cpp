// Textures from scripts: the cache's synchronous load and the asynchronous one whose script
// handler receives the texture on the main thread.
#include <chrono>
#include <thread>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCAutoreleasePool.h"
#include "lua/LuaTextureFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "textures/CCTextureCache.h"

// Drives images, textures, sprites, labels and animations from Lua, mostly with a generated 4 x 2
// picture. Many checks are Lua asserts, for which runLua returns an empty string when they hold;
// others leave values in Lua globals that C++ reads back, which is needed where the result arrives
// after the chunk has ended or where a log is examined. Time moves only when a test updates the
// scheduler or the action manager. Several tests pass bad input on purpose: absent and damaged
// files, wrong types, false lengths and numbers that are not finite.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaTextureBindingsTest : public LuaTextureFixture
{
protected:
    void SetUp() override
    {
        LuaTextureFixture::SetUp();
        // Sizes and rectangles in the scripts below depend on this picture being 4 x 2.
        writeQuadPng("quad.png");
    }
};

TEST_F(LuaTextureBindingsTest, ScriptsLoadTexturesNowAndInTheBackground)
{
    // The texture is removed from the cache before the asynchronous call; otherwise that call
    // would be answered at once and no background decoding would be tested. The handler runs after
    // this chunk has returned, so it stores what it saw in globals for C++ to read. An absent file
    // gives nil and raises no error.
    EXPECT_EQ(runLua("local cache = CCTextureCache:sharedTextureCache()\n"
                     "local texture = cache:addImage('quad.png')\n"
                     "assert(tolua.type(texture) == 'CCTexture2D')\n"
                     "assert(texture:getPixelsWide() == 4 and texture:getPixelsHigh() == 2)\n"
                     "assert(texture:getPixelFormat() == kCCTexture2DPixelFormat_RGBA8888)\n"
                     "assert(rawequal(cache:textureForKey('quad.png'), texture))\n"
                     "assert(cache:addImage('absent.png') == nil)\n"
                     "cache:removeTextureForKey('quad.png')\n"
                     "cache:addImageAsync('quad.png', function(event, tex)\n"
                     "  asyncEvent = event\n"
                     "  asyncWidth = tex:getPixelsWide()\n"
                     "end)"),
              "");
    // A decode of the tiny picture takes a frame or two; the count of frames only gives up
    // (30 s at the least), so a busy machine does not fail the test.
    for (int frame = 0; frame < 1500 && globalString("asyncEvent") != "addImageAsync"; ++frame) {
        // The decoder works on another thread and needs real time, whatever delta the scheduler is
        // given.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The finished picture is handed over during the scheduler's update on this thread.
        // Without these calls the handler would not run, however long the loop waited.
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    }
    EXPECT_EQ(globalString("asyncEvent"), "addImageAsync");
    EXPECT_EQ(globalNumber("asyncWidth"), 4);
    // Calling the handler from C++ must leave the Lua stack balanced. The picture is cached by
    // now, so the five calls in the next chunk run their handlers before they return, and that
    // chunk can count them itself.
    EXPECT_EQ(lua_gettop(L), 0);

    // Served at once from the cache, the calls leave no function behind in the registry.
    EXPECT_EQ(runLua("local functions = debug.getregistry()['" TOLUA_REFID_FUNCTION_MAPPING "']\n"
                     "local function count() local n = 0 for _ in pairs(functions) do n = n + 1 end return n end\n"
                     "local before = count()\n"
                     "local served = 0\n"
                     "for i = 1, 5 do\n"
                     "  CCTextureCache:sharedTextureCache():addImageAsync('quad.png', function() served = served + 1 end)\n"
                     "end\n"
                     "assert(served == 5, served)\n"
                     "assert(count() == before, count() .. ' handlers, ' .. before .. ' before')"),
              "");
}

TEST_F(LuaTextureBindingsTest, SpriteFactoriesDispatchOnTheirArguments)
{
    // One create serves several argument lists: none gives an empty sprite, a name the whole
    // picture, and a name with a rectangle a part of it. Both sprites share the cached texture.
    // The two failures differ: an absent file gives nil, while a table fits no argument list and
    // raises an error. pcall is given CCSprite as an extra argument because create is called with
    // a colon elsewhere and expects the class first.
    EXPECT_EQ(runLua("local empty = CCSprite:create()\n"
                     "assert(tolua.type(empty) == 'CCSprite' and empty:getContentSize().width == 0)\n"
                     "local whole = CCSprite:create('quad.png')\n"
                     "assert(whole:getContentSize().width == 4 and whole:getContentSize().height == 2)\n"
                     "local part = CCSprite:create('quad.png', CCRectMake(1, 0, 2, 1))\n"
                     "assert(part:getTextureRect().size.width == 2 and part:getTextureRect().origin.x == 1)\n"
                     "assert(rawequal(whole:getTexture(), part:getTexture()))\n"
                     "assert(CCSprite:create('absent.png') == nil)\n"
                     "local ok, err = pcall(CCSprite.create, CCSprite, {})\n"
                     "assert(not ok and err:find(\"error in function 'create'\", 1, true), err)\n"
                     "local parent = CCNode:create()\n"
                     "parent:addChild(whole, 0, 3)\n"
                     "local child = parent:getChildByTag(3)\n"
                     "assert(rawequal(child, whole))\n"
                     "local frame = CCSpriteFrame:create('quad.png', CCRectMake(0, 0, 2, 2))\n"
                     "local framed = CCSprite:createWithSpriteFrame(frame)\n"
                     "assert(framed:isFrameDisplayed(frame))\n"
                     "framed:setColor(ccc3(10, 20, 30))\n"
                     "assert(framed:getColor().g == 20)"),
              "");
}

// A factory that refuses its argument leaves nothing behind: every node holds the director's
// action manager while it lives, and LeakSanitizer sees anything else (the sanitizer build).
TEST_F(LuaTextureBindingsTest, RefusedFactoryArgumentsLeakNothing)
{
    CCActionManager* manager = CCDirector::sharedDirector()->getActionManager();
    // The baseline for the comparison at the end: a node left behind by a refused call would keep
    // the count above it.
    const unsigned int held = manager->retainCount();
    // The refusal is repeated, so a sprite lost on each call would show as three extra holds.
    EXPECT_EQ(runLua("for i = 1, 3 do\n"
                     "  local ok, err = pcall(CCSprite.createWithTexture, CCSprite, nil)\n"
                     "  assert(not ok and err:find('Invalid texture for sprite', 1, true), err)\n"
                     "end\n"
                     "local ok, err = pcall(CCArray.createWithObject, CCArray, nil)\n"
                     "assert(not ok and err:find('Invalid parameter!', 1, true), err)"),
              "");
    // Popping the pool releases what the chunk autoreleased; objects that merely wait there would
    // otherwise be counted as leaked. The push gives later code a pool again.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(manager->retainCount(), held);
}

TEST_F(LuaTextureBindingsTest, SystemFontLabels)
{
    // Text measures depend on the installed font, so widths are compared with zero or with each
    // other and not with fixed numbers. Writing definition.m_stroke.m_strokeSize has to change the
    // definition itself and not a temporary copy of its inner part, which is why the values are
    // read back. Both definition labels have the same text and size, so the extra width can come
    // only from the stroke and the shadow.
    EXPECT_EQ(runLua("local label = CCLabelTTF:create('Score 10', 'DejaVu Sans', 16)\n"
                     "assert(label:getString() == 'Score 10' and label:getFontSize() == 16)\n"
                     "assert(label:getContentSize().width > 0)\n"
                     "label:setString('Score 20')\n"
                     "assert(label:getString() == 'Score 20')\n"
                     "local boxed = CCLabelTTF:create('x', 'DejaVu Sans', 12, CCSizeMake(50, 20), kCCTextAlignmentRight)\n"
                     "assert(boxed:getHorizontalAlignment() == kCCTextAlignmentRight)\n"
                     "local definition = ccFontDefinition()\n"
                     "definition.m_fontName = 'DejaVu Sans'\n"
                     "definition.m_fontSize = 14\n"
                     "local defined = CCLabelTTF:createWithFontDefinition('y', definition)\n"
                     "assert(defined:getFontName() == 'DejaVu Sans')\n"
                     "local plainWidth = defined:getTexture():getPixelsWide()\n"
                     "definition.m_stroke.m_strokeEnabled = true\n"
                     "definition.m_stroke.m_strokeSize = 3\n"
                     "definition.m_shadow.m_shadowEnabled = true\n"
                     "definition.m_shadow.m_shadowOffset = CCSizeMake(4, -4)\n"
                     "assert(definition.m_stroke.m_strokeSize == 3 and definition.m_shadow.m_shadowOffset.width == 4)\n"
                     "local decorated = CCLabelTTF:createWithFontDefinition('y', definition)\n"
                     "assert(decorated:getTexture():getPixelsWide() > plainWidth, 'stroke and shadow pad the texture')"),
              "");
}

TEST_F(LuaTextureBindingsTest, ANodeTheScriptOwnsStaysInTheTreeAfterLuaCollectsIt)
{
    // new_local makes Lua the owner, so collecting the value gives up Lua's hold on the label. The
    // label is made inside a function so that no local still refers to it, and the weak-keyed
    // table can watch it without keeping it alive. Two collections are needed: the first runs the
    // finalizer, and the entry goes when the second frees the value. A retain count of 1 then
    // shows that the parent alone holds the label, and releasing the parent ends both.
    EXPECT_EQ(runLua("parent = CCNode:create()\n"
                     "parent:retain()\n"
                     "seen = setmetatable({}, {__mode = 'k'})\n"
                     "local function make()\n"
                     "  local label = CCLabelTTF:new_local()\n"
                     "  assert(label:init())\n"
                     "  label:setString('kept')\n"
                     "  parent:addChild(label, 0, 5)\n"
                     "  seen[label] = true\n"
                     "end\n"
                     "make()\n"
                     "collectgarbage() collectgarbage()\n"
                     "assert(next(seen) == nil, 'the script value was not collected')\n"
                     "local child = tolua.cast(parent:getChildByTag(5), 'CCLabelTTF')\n"
                     "assert(child:getString() == 'kept')\n"
                     "assert(child:retainCount() == 1)\n"
                     "parent:release()"),
              "");
}

TEST_F(LuaTextureBindingsTest, AnimationsAndAppearanceActionsRunOnSprites)
{
    // Two frames of one unit at 0.5 s make a duration of 1 s. It stays 1 with 3 loops, so it
    // covers a single pass. A copy belongs to the caller, hence the autorelease after each. Loops
    // go back to 1 before CCAnimate is made, which lets the animation finish together with the
    // one-second fade and tint. The sprite and the second frame are retained because the last
    // chunk still needs them.
    EXPECT_EQ(runLua("sprite = CCSprite:create('quad.png', CCRectMake(0, 0, 2, 2))\n"
                     "sprite:retain()\n"
                     "second = CCSpriteFrame:create('quad.png', CCRectMake(2, 0, 2, 2))\n"
                     "second:retain()\n"
                     "local animation = CCAnimation:create()\n"
                     "animation:addSpriteFrame(CCSpriteFrame:create('quad.png', CCRectMake(0, 0, 2, 2)))\n"
                     "animation:addSpriteFrame(second)\n"
                     "animation:setDelayPerUnit(0.5)\n"
                     "assert(animation:getDuration() == 1)\n"
                     "animation:setLoops(3)\n"
                     "local copied = tolua.cast(animation:copy(), 'CCAnimation')\n"
                     "copied:autorelease()\n"
                     "assert(copied:getLoops() == 3 and copied:getTotalDelayUnits() == 2 and copied:getDuration() == 1)\n"
                     "local firstFrame = tolua.cast(copied:getFrames():objectAtIndex(0), 'CCAnimationFrame')\n"
                     "local frameCopy = tolua.cast(firstFrame:copy(), 'CCAnimationFrame')\n"
                     "frameCopy:autorelease()\n"
                     "assert(frameCopy:getDelayUnits() == 1 and frameCopy:getSpriteFrame() ~= nil)\n"
                     "-- Frame lists and user data stay native.\n"
                     "assert(animation.setFrames == nil and firstFrame.getUserInfo == nil and CCAnimationFrame.new == nil)\n"
                     "animation:setLoops(1)\n"
                     "sprite:runAction(CCAnimate:create(animation))\n"
                     "sprite:runAction(CCSpawn:createWithTwoActions(CCFadeTo:create(1, 51), CCTintTo:create(1, 10, 20, 30)))\n"
                     "sprite:resumeSchedulerAndActions()"),
              "");
    CCActionManager* actions = CCDirector::sharedDirector()->getActionManager();
    // Uses up the actions' first step, which marks their start and ignores the delta.
    actions->update(0.0f);
    actions->update(0.75f);
    // 0.75 + 0.5 = 1.25 s goes past the end of every action. Progress is held at 1, so the opacity
    // and the colour reach exactly their target values, and the animation stays on its second
    // frame.
    actions->update(0.5f);
    EXPECT_EQ(runLua("assert(sprite:isFrameDisplayed(second))\n"
                     "assert(sprite:getOpacity() == 51, sprite:getOpacity())\n"
                     "assert(sprite:getColor().b == 30)\n"
                     "sprite:release() second:release()"),
              "");
}

// Results are turned into strings in Lua because globalString reads them back in C++. One image
// object takes all the calls but the last, so it also shows that a refused call does not spoil a
// later load.
TEST_F(LuaTextureBindingsTest, ImageBytesFromAScriptAreBoundedByTheirString)
{
    // A 2x1 raw image needs 8 bytes; a length beyond the string is refused, not read.
    EXPECT_EQ(runLua("local image = CCImage:new()\n"
                     "local pixels = string.rep(string.char(255, 0, 0, 255), 2)\n"
                     "rawOk = tostring(image:initWithImageData(pixels, 8, CCImage.kFmtRawData, 2, 1, 8))\n"
                     "rawWidth = image:getWidth()\n"
                     "tooLong = tostring(image:initWithImageData('abcd', 400000, CCImage.kFmtRawData, 300, 300, 8))\n"
                     "negative = tostring(image:initWithImageData('abcd', -1))\n"
                     "local png = CCFileUtils:sharedFileUtils():getFileData('quad.png')\n"
                     "pngOk = tostring(image:initWithImageData(png, #png))\n"
                     "pngWidth = image:getWidth()\n"
                     "image:delete()\n"
                     "local other = CCImage:new()\n"
                     "badType = tostring(pcall(function() other:initWithImageData({}, 1) end))\n"
                     "other:delete()"),
              "");
    EXPECT_EQ(globalString("rawOk"), "true");
    EXPECT_EQ(globalNumber("rawWidth"), 2);
    // A 300 x 300 picture takes 360000 bytes and the call claims 400000, so the claimed length
    // fits the picture. Only a comparison with the 4 bytes really in the string can refuse it.
    EXPECT_EQ(globalString("tooLong"), "false");
    // A negative length must be refused as it is; converted to an unsigned size it would become
    // enormous.
    EXPECT_EQ(globalString("negative"), "false");
    EXPECT_EQ(globalString("pngOk"), "true");
    // The length given was #png, which counts every byte of the file, zero bytes included.
    EXPECT_EQ(globalNumber("pngWidth"), 4);
    // A table in place of the string raises an error; tostring keeps pcall's first result, which
    // is false.
    EXPECT_EQ(globalString("badType"), "false");
}

// A damaged image is no missing one: the log names the file and what the decoder found.
TEST_F(LuaTextureBindingsTest, DamagedImagesAreLoggedWithTheDecodersReason)
{
    const uint32_t colours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    const Bytes png = encodePng(quadrantPixels(4, 2, 4, colours), 4, 2, 4);
    // Half of a valid PNG still begins with the PNG signature, so the format is recognised and the
    // failure comes later, in the decoding.
    game.write("truncated.png", std::string(png.begin(), png.begin() + png.size() / 2));
    // The first bytes match no supported format, so this one fails at recognition, the other way
    // for an image to be refused.
    game.write("noise.png", "\x13\x37 not an image at all \xff\xfe");
    // For the truncated file just the separator is expected, as the text after it is the decoder's
    // own wording. The check after the loop rules out the general phrase.
    const struct { const char* file; const char* reason; } damaged[] = {
        {"truncated.png", ": "},
        {"noise.png", ": not a PNG, JPEG or TIFF image"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.file);
        // Loads the file through both the sprite factory and the texture cache, and collects what
        // is logged on the way.
        const std::string log = logOf(std::string("sprite = CCSprite:create('") + c.file +
                                      "')\ntexture = CCTextureCache:sharedTextureCache():addImage('" + c.file + "')");
        EXPECT_EQ(globalString("sprite"), "<not a string>");
        // A global set to nil is pushed like any other value, so it has to be popped again after
        // the check.
        lua_getglobal(L, "texture");
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
        // The log must give the full path in the game folder, not just the name that the script
        // used.
        const std::string line = std::string("cannot decode image ") + game.path() + c.file + c.reason;
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    // The reason is the decoder's own text, not a placeholder.
    const std::string log = logOf("CCSprite:create('truncated.png')");
    EXPECT_EQ(log.find("damaged or unsupported data"), std::string::npos) << log;
}

// Numbers from scripts reach buffer sizes and integer conversions: NaN and infinities are
// held to a range, as a label's other numeric settings are.
TEST_F(LuaTextureBindingsTest, NonFiniteShadowAndStrokeSettingsAreHeldToARange)
{
    // NaN counts as 0, so a shadow and a stroke made of it leave the texture as wide as before.
    // The infinite values are not measured; the label just has to survive them, as an unbounded
    // size would ask for an impossible buffer. 1e30 is finite but far beyond any integer, so
    // testing for infinity alone would let it through. Ordinary values afterwards widen the
    // texture again, which shows that the label still works. The definition takes the same values
    // by its own route.
    EXPECT_EQ(runLua("local nan, inf = 0 / 0, 1 / 0\n"
                     "local label = CCLabelTTF:create('Score', 'DejaVu Sans', 16)\n"
                     "local plainWidth = label:getTexture():getPixelsWide()\n"
                     "label:enableShadow(CCSizeMake(nan, nan), nan, nan)\n"
                     "label:enableStroke(ccc3(255, 0, 0), nan)\n"
                     "assert(label:getTexture():getPixelsWide() == plainWidth, 'NaN gives 0')\n"
                     "label:enableShadow(CCSizeMake(inf, -inf), inf, inf)\n"
                     "label:enableStroke(ccc3(255, 0, 0), -inf)\n"
                     "label:enableShadow(CCSizeMake(3, -3), 1, 1e30)\n"
                     "label:enableStroke(ccc3(255, 0, 0), 2)\n"
                     "assert(label:getTexture():getPixelsWide() > plainWidth)\n"
                     "local definition = ccFontDefinition()\n"
                     "definition.m_fontName = 'DejaVu Sans'\n"
                     "definition.m_fontSize = 14\n"
                     "definition.m_shadow.m_shadowEnabled = true\n"
                     "definition.m_shadow.m_shadowBlur = nan\n"
                     "definition.m_shadow.m_shadowOffset = CCSizeMake(nan, inf)\n"
                     "definition.m_stroke.m_strokeEnabled = true\n"
                     "definition.m_stroke.m_strokeSize = inf\n"
                     "CCLabelTTF:createWithFontDefinition('y', definition)"),
              "");
}

} // namespace
} // namespace fennec_test
