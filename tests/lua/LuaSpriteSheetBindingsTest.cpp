// Sprite sheets, batches, animation files and bitmap-font labels from scripts: loaded through
// the caches and played with CCAnimate on a batched sprite in-process, misuse raised as Lua
// errors, and a whole game run by the player whose screenshot shows the expected frame.
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "label_nodes/CCLabelBMFont.h"
#include "lua/LuaEngineFixture.h"
#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/GLTestContext.h"
#include "support/SpriteSheetFixtures.h"
#include "textures/CCTextureCache.h"

#include <fstream>
#include <sstream>

// Generates a sheet, its plist, an animation file and a bitmap font, then has scripts load them by
// bare file name. The fixture's tests run in this process on a headless GL surface and step the
// action manager by hand; its teardown empties the shared caches, which would otherwise carry
// textures and names into the next test. The last test uses no fixture: it runs a complete game in
// the player and judges it by the pixels of the PNG that the player saves.
USING_NS_FN;

namespace fennec_test {
namespace {

using namespace plist;

// Frames red, green, blue of the standard sheet, 0.1 s each, as a format-2 file.
std::string cycleAnimation()
{
    std::vector<std::string> frames;
    for (const char* name : {"red.png", "green.png", "blue.png"}) {
        frames.push_back(dict(key("spriteframe") + str(name) + key("delayUnits") + real(1)));
    }
    // Naming sheet.plist under spritesheets makes the animation file bring its frames along, so
    // scripts can ask for 'white.png' or 'red.png' once cycle.plist is loaded, and not before.
    // With 100 loops of 3 x 0.1 s the animation lasts 30 s, so it is still running whenever a test
    // looks at it.
    return document(key("animations") +
                    dict(key("cycle") + dict(key("frames") + array(frames) + key("delayPerUnit") + real(0.1) +
                                             key("loops") + integer(100))) +
                    key("properties") + dict(key("format") + integer(2) + key("spritesheets") + strings({"sheet.plist"})));
}

// Works for both the fixture's game folder and GameFolder, as it needs no more than write(path,
// content). The prefix moves all the files together because they refer to each other by bare name:
// sheet.plist to sheet.png, font.fnt to page.png, cycle.plist to sheet.plist.
template <typename Folder>
void writeGameFiles(const Folder& folder, const std::string& prefix)
{
    const Bytes sheet = sheetImagePng(standardSheetFrames());
    // Built from the byte range, not from a C string, since PNG data contains zero bytes.
    folder.write(prefix + "sheet.png", std::string(sheet.begin(), sheet.end()));
    folder.write(prefix + "sheet.plist", sheetPlist(2, standardSheetFrames(), "sheet.png"));
    folder.write(prefix + "cycle.plist", cycleAnimation());
    const Bytes page = fontPagePng(standardGlyphs());
    folder.write(prefix + "page.png", std::string(page.begin(), page.end()));
    folder.write(prefix + "font.fnt", fntText(standardGlyphs(), {}, "page.png"));
}

class LuaSpriteSheetBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // A fatal check: without a GL surface the textures below could not be made, so the setup
        // stops here.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The engine remembers GL bindings to skip repeated calls. Forgetting them makes this test
        // set its own state instead of relying on what an earlier one left behind.
        ccGLInvalidateStateCache();
        writeGameFiles(game, "");
    }
    void TearDown() override
    {
        // The purges go from the users down to what they use: fonts, animations, frames, then
        // textures. They run before the base teardown, and keep 'cycle' or 'sheet.png' from
        // resolving to an object loaded by an earlier test.
        CCLabelBMFont::purgeCachedData();
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }
    void step(float dt) { CCDirector::sharedDirector()->getActionManager()->update(dt); }
};

TEST_F(LuaSpriteSheetBindingsTest, ASheetAndAnAnimationFilePlayOnABatchedSprite)
{
    // The sprite starts on the white frame, which is not part of the animation, so a green frame
    // later can come only from CCAnimate. The batch is retained and holds the sprite as its child,
    // which keeps both alive for the following chunks.
    EXPECT_EQ(runLua("local frames = CCSpriteFrameCache:sharedSpriteFrameCache()\n"
                     "CCAnimationCache:sharedAnimationCache():addAnimationsWithFile('cycle.plist')\n"
                     "local animation = CCAnimationCache:sharedAnimationCache():animationByName('cycle')\n"
                     "assert(animation:getFrames():count() == 3)\n"
                     "batch = CCSpriteBatchNode:create('sheet.png')\n"
                     "batch:retain()\n"
                     "sprite = CCSprite:createWithSpriteFrameName('white.png')\n"
                     "batch:addChild(sprite)\n"
                     "assert(tolua.type(sprite:getBatchNode()) == 'CCSpriteBatchNode')\n"
                     "assert(batch:getDescendants():count() == 1)\n"
                     "sprite:runAction(CCAnimate:create(animation))\n"
                     "sprite:resumeSchedulerAndActions() -- not in a running scene\n"
                     "green = frames:spriteFrameByName('green.png')\n"
                     "red = frames:spriteFrameByName('red.png')"),
              "");
    step(0);
    // 0.15 s is the middle of the second frame's span, 0.1 to 0.2 s, well away from a rounding
    // error at either edge.
    step(0.15f);
    EXPECT_EQ(runLua("assert(sprite:isFrameDisplayed(green))"), "");
    // The animation is stopped first, or it could replace the frame chosen by index. Index 0 of
    // 'cycle' is red. Removing the sprite must also clear its link to the batch, which is released
    // last.
    EXPECT_EQ(runLua("sprite:stopAllActions()\n"
                     "sprite:setDisplayFrameWithAnimationName('cycle', 0)\n"
                     "assert(sprite:isFrameDisplayed(red))\n"
                     "batch:removeChild(sprite, true)\n"
                     "assert(sprite:getBatchNode() == nil)\n"
                     "batch:release()"),
              "");
}

TEST_F(LuaSpriteSheetBindingsTest, MisuseIsALuaError)
{
    // The same sheet as sheet.plist except for the format number, so the format alone can be the
    // reason for the refusal.
    game.write("format4.plist", sheetPlist(4, standardSheetFrames(), "sheet.png"));
    const struct
    {
        // Each chunk stands alone and fails at its last call. page.png exists and loads, so the
        // second case is about a sprite with a different texture, not about an absent file.
        const char* code;
        const char* error;
    } cases[] = {
        {"CCSpriteBatchNode:create('sheet.png'):addChild(CCNode:create())",
         "CCSpriteBatchNode only supports CCSprites as children"},
        {"CCSpriteBatchNode:create('sheet.png'):addChild(CCSprite:create('page.png'))",
         "CCSprite is not using the same texture id"},
        {"CCSpriteBatchNode:create('absent.png')", "CCSpriteBatchNode::initWithTexture() - invalid tex"},
        {"CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFramesWithFile('format4.plist')",
         "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:"},
        {"CCAnimationCache:sharedAnimationCache():addAnimationsWithFile('absent.plist')",
         "CCAnimationCache: File could not be found"},
        {"CCSprite:createWithSpriteFrameName('nothing.png')", "Invalid spriteFrameName: nothing.png"},
        {"CCSprite:create():setDisplayFrameWithAnimationName('nothing', 0)",
         "CCSprite#setDisplayFrameWithAnimationName: Frame not found"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " gave: " << error;
    }
}

TEST_F(LuaSpriteSheetBindingsTest, BitmapFontLabelsTakeEachDefault)
{
    // Glyphs advance 8 and lines are 12 high, so 'AB' is 16 x 12 and 'ABC' 24 wide. In a width of
    // 40, 'AAAA BBBB' breaks into two lines, 24 high. Aligned right above 'BB', the 'A' moves by
    // 16 - 8 = 8, and its centre lies at 8 + 4 = 12. The image offset shifts the glyph's texture
    // rectangle. An absent font gives nil and no error, and a label made with new has to be
    // deleted by the script.
    EXPECT_EQ(runLua("local plain = CCLabelBMFont:create('AB', 'font.fnt')\n"
                     "assert(plain:getString() == 'AB')\n"
                     "local size = plain:getContentSize()\n"
                     "assert(size.width == 16 and size.height == 12, size.width .. 'x' .. size.height)\n"
                     "local wrapped = CCLabelBMFont:create('AAAA BBBB', 'font.fnt', 40)\n"
                     "assert(wrapped:getContentSize().height == 24)\n"
                     "local right = CCLabelBMFont:create('A\\nBB', 'font.fnt', kCCLabelAutomaticWidth, kCCTextAlignmentRight)\n"
                     "assert(tolua.cast(right:getChildByTag(0), 'CCSprite'):getPositionX() == 12)\n"
                     "local offset = CCLabelBMFont:create('A', 'font.fnt', -1, kCCTextAlignmentLeft, ccp(8, 0))\n"
                     "assert(tolua.cast(offset:getChildByTag(0), 'CCSprite'):getTextureRect().origin.x == 8)\n"
                     "assert(CCLabelBMFont:create('A', 'absent.fnt') == nil)\n"
                     "local empty = CCLabelBMFont:create()\n"
                     "empty:setFntFile('font.fnt')\n"
                     "assert(empty:getFntFile() == 'font.fnt')\n"
                     "plain:setString('ABC')\n"
                     "assert(plain:getContentSize().width == 24)\n"
                     "local owned = CCLabelBMFont:new()\n"
                     "owned:delete()"),
              "");
}

// Reads the file in binary mode into memory, as decodePng takes a pointer and a length. A file
// that cannot be opened yields no bytes, which leaves the verdict to decodePng.
bool readPng(const std::string& path, platform_image::DecodedImage& image)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    return platform_image::decodePng(reinterpret_cast<const unsigned char*>(data.data()), data.size(), image);
}

TEST(LuaSpriteSheetGameTest, AScreenshotShowsTheAnimationFrameAndTheLabelGlyphs)
{
    GameFolder folder;
    // The script below names these files without 'res/', so the test also relies on the player
    // searching that folder.
    writeGameFiles(folder, "res/");
    // 1/60 s per frame: frame 1 starts the animation, 0.1 s later (frame 7) the second frame
    // shows until frame 12; the screenshot is of frame 10.
    folder.write("scripts/main.lua", R"(
local scene = CCScene:create()
CCAnimationCache:sharedAnimationCache():addAnimationsWithFile('cycle.plist')
local batch = CCSpriteBatchNode:create('sheet.png', 4)
scene:addChild(batch)
local sprite = CCSprite:createWithSpriteFrameName('red.png')
sprite:setScale(4)
sprite:setPosition(100, 100)
batch:addChild(sprite)
sprite:runAction(CCAnimate:create(CCAnimationCache:sharedAnimationCache():animationByName('cycle')))
local still = CCSprite:createWithSpriteFrameName('blue.png')
still:setPosition(300, 100)
still:setScale(4)
batch:addChild(still)
local label = CCLabelBMFont:create('AB', 'font.fnt')
label:setAnchorPoint(ccp(0, 0))
label:setScale(4)
label:setPosition(200, 300)
scene:addChild(label)
CCDirector:sharedDirector():runWithScene(scene)
)");
    const std::string shot = folder.scratch() + "shot.png";
    const PlayerRun run = runGame(folder, 10, {"--screenshot", shot});
    // Both checks are fatal and print the player's output, so a failed script is reported as such
    // and not as a wrong pixel.
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.has("LUA ERROR")) << run.output;
    platform_image::DecodedImage image;
    ASSERT_TRUE(readPng(shot, image));
    // The probes below use the script's positions directly as pixel coordinates, which needs a
    // screenshot of the expected size.
    ASSERT_EQ(image.width, 960u);
    // Image rows run from the top while GL's y runs from the bottom, so y = 0 reads row height -
    // 1. Each pixel has 4 bytes; the first three are packed as 0xRRGGBB and the fourth is ignored.
    const auto pixel = [&](int x, int glY) {
        const unsigned char* p = image.pixels.get() + (static_cast<size_t>(int(image.height) - 1 - glY) * image.width + x) * 4;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(pixel(100, 100), 0x00FF00u); // the animation's second frame
    // The rotated blue frame is 16 x 8 once turned back; scaled 4 it covers 64 x 32.
    EXPECT_EQ(pixel(300, 100), 0x0000FFu);
    // 25 above the centre is outside the turned frame, which reaches 16 up, but inside one left
    // unturned, which would reach 32. Background here proves the rotation was undone.
    EXPECT_EQ(pixel(300, 125), 0x000000u);
    // 'A' then 'B', 4 times larger: cells of 32 x 40 from (200, 300 + 4).
    EXPECT_EQ(pixel(216, 330), 0xFF0000u);
    // 'B' starts one scaled advance after 'A', at 200 + 32 = 232, so 248 is the middle of its
    // cell.
    EXPECT_EQ(pixel(248, 330), 0x00FF00u);
}

} // namespace
} // namespace fennec_test
