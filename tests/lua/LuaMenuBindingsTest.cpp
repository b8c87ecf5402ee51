// Menus, menu items and text fields from scripts: the constants, a tap reaching the
// script's handler with the item's tag and the item, layouts, and misuse that a script
// sees as its own error.
#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "textures/CCTextureCache.h"

// Builds menus, menu items and text fields in Lua and checks them mostly with asserts inside the
// scripts, so an empty string from runLua means that a whole snippet held. The misuse test turns
// this round and expects an error text from each snippet. Every test needs the GL surface that
// SetUp demands, because labels and images make textures. Nodes are kept in locals and left to the
// autorelease pool, which the base fixture drains after each test.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaMenuBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no snippet runs without a GL
        // surface.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The cache of GL state outlives a single test, so it is dropped here rather than trusted
        // to match what the context holds now.
        ccGLInvalidateStateCache();
    }
    void TearDown() override
    {
        // The texture cache is shared by the whole process; emptying it keeps the textures of one
        // test out of the next. This comes before the base class drains the pool and removes the
        // engine.
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }
};

// The handler gets the item's tag and the item itself, which must compare equal to the script's
// own value, giving '42 CCMenuItem true'. The second activate() comes after the item is disabled,
// so the list must still hold one tap. The toggle counts from 0: index 1 is the item added after
// the one it was created with.
TEST_F(LuaMenuBindingsTest, ConstantsAndATapReachingTheScript)
{
    EXPECT_EQ(runLua("assert(kCCMenuStateWaiting == 0 and kCCMenuStateTrackingTouch == 1)\n"
                     "assert(kCCMenuHandlerPriority == -128)\n"
                     "local item = CCMenuItem:create()\n"
                     "item:setTag(42)\n"
                     "taps = {}\n"
                     "item:registerScriptTapHandler(function(tag, sender)\n"
                     "    taps[#taps + 1] = tag .. ' ' .. tolua.type(sender) .. ' ' .. tostring(sender == item)\n"
                     "end)\n"
                     "item:activate()\n"
                     "item:setEnabled(false)\n"
                     "item:activate()\n"
                     "assert(#taps == 1 and taps[1] == '42 CCMenuItem true', taps[1])\n"
                     "local toggle = CCMenuItemToggle:create(item)\n"
                     "toggle:addSubItem(CCMenuItem:create())\n"
                     "toggle:setSelectedIndex(1)\n"
                     "assert(toggle:getSelectedIndex() == 1 and toggle:getSubItems():count() == 2)\n"
                     "assert(tolua.type(toggle:selectedItem()) == 'CCMenuItem')"),
              "");
}

// The expected heights follow from items of 20, 30 and 40 with gaps of 5. The column is 90 + 10 =
// 100 high and centred on 0, so it starts at 50. The first centre is 50 - 10 = 40, the second 25 -
// 15 = 10 and the third -10 - 20 = -30. The z order repeats the order of the array. The one count
// of 3 then places all three items in a single row or column. A missing image file still yields an
// item, only without a normal image.
TEST_F(LuaMenuBindingsTest, MenusFromArraysAndTheirLayouts)
{
    EXPECT_EQ(runLua("local items = CCArray:create()\n"
                     "for i, h in ipairs({20, 30, 40}) do\n"
                     "    local item = CCMenuItem:create()\n"
                     "    item:setContentSize(CCSizeMake(h, h))\n"
                     "    items:addObject(item)\n"
                     "end\n"
                     "local menu = CCMenu:createWithArray(items)\n"
                     "assert(menu:getTouchPriority() == kCCMenuHandlerPriority and menu:isEnabled())\n"
                     "menu:alignItemsVertically()\n"
                     "local ys = {}\n"
                     "for i = 0, 2 do\n"
                     "    local child = tolua.cast(menu:getChildren():objectAtIndex(i), 'CCNode')\n"
                     "    assert(child:getZOrder() == i)\n"
                     "    ys[#ys + 1] = child:getPositionY()\n"
                     "end\n"
                     "assert(ys[1] == 40 and ys[2] == 10 and ys[3] == -30, table.concat(ys, ','))\n"
                     "local counts = CCArray:create()\n"
                     "counts:addObject(CCInteger:create(3))\n"
                     "menu:alignItemsInRowsWithArray(counts)\n"
                     "menu:alignItemsInColumnsWithArray(counts)\n"
                     "local font = CCMenuItemFont:create('Play')\n"
                     "font:setFontNameObj('Courier')\n"
                     "assert(font:fontNameObj() == 'Courier')\n"
                     "assert(tolua.cast(font:getLabel(), 'CCLabelTTF'):getString() == 'Play')\n"
                     "local image = CCMenuItemImage:create('absent.png', 'absent.png')\n"
                     "assert(image ~= nil and image:getNormalImage() == nil)"),
              "");
}

// Each snippet has to end in a Lua error that runLua's pcall catches, so the process survives and
// the next case runs in the same Lua state.
TEST_F(LuaMenuBindingsTest, MisuseIsTheScriptsOwnError)
{
    struct Case
    {
        const char* code;
        // Looked for as a part of the error, since Lua may put the script position in front. An
        // empty message matches any text, so that case only demands that there is an error at all.
        const char* message;
    };
    const Case cases[] = {
        { "local counts = CCArray:create()\n"
          "counts:addObject(CCString:create('1'))\n"
          "local menu = CCMenu:createWithItem(CCMenuItem:create())\n"
          "menu:alignItemsInColumnsWithArray(counts)",
          "Menu layout counts must be CCInteger values" },
        { "local menu = CCMenu:createWithItem(CCMenuItem:create())\n"
          "menu:alignItemsInRowsWithArray(CCArray:create())",
          "" },
        { "CCMenu:create():addChild(CCNode:create())", "Menu only supports MenuItem objects as children" },
        { "CCMenuItemFont:create('')", "Value length must be greater than 0" },
        { "CCMenuItemAtlasFont:create('', 'digits.png', 16, 16, 48)", "value length must be greater than 0" },
        { "CCMenuItemToggle:create():selectedItem()", "index out of range in objectAtIndex()" },
    };
    for (const Case& c : cases) {
        // Adds the snippet to a failure's output; otherwise the cases of the loop would look
        // alike.
        SCOPED_TRACE(c.code);
        const std::string error = runLua(c.code);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The placeholder and the typed text are kept apart: a new field shows 'name' but its string is
// empty. Secure entry must not change what getString() returns, so 'abc' comes back as it was set.
// The last field uses the overload with a box size and an alignment, chosen by its arguments; its
// two C++ literals join into one Lua line.
TEST_F(LuaMenuBindingsTest, TextFieldsFromScripts)
{
    EXPECT_EQ(runLua("local field = CCTextFieldTTF:textFieldWithPlaceHolder('name', 'Helvetica', 12)\n"
                     "assert(field:getPlaceHolder() == 'name' and field:getString() == '')\n"
                     "field:setString('abc')\n"
                     "assert(field:getCharCount() == 3)\n"
                     "field:setSecureTextEntry(true)\n"
                     "assert(field:isSecureTextEntry() and field:getString() == 'abc')\n"
                     "local grey = field:getColorSpaceHolder()\n"
                     "assert(grey.r == 127 and grey.g == 127 and grey.b == 127)\n"
                     "field:setColorSpaceHolder(ccc3(1, 2, 3))\n"
                     "assert(field:getColorSpaceHolder().b == 3)\n"
                     "local boxed = CCTextFieldTTF:textFieldWithPlaceHolder('x', CCSizeMake(100, 20), "
                     "kCCTextAlignmentCenter, 'Helvetica', 12)\n"
                     "assert(boxed:getDimensions().width == 100)"),
              "");
}

} // namespace
} // namespace fennec_test
