// The application's own script module through the real Lua engine: its constants, its
// argument conventions, the file and node globals, and the text field's script functions.
#include <string>

#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

// Small script chunks are run and judged by their result text: empty when every assert held, the
// error message otherwise. One test reads the constants straight from the Lua globals, and another
// runs a table of faulty calls and looks for the function name in each error. The rest keep their
// checks inside the script and use C++ to prepare files in the game folder or to confirm on disk
// what the script wrote. Nothing is carried from one test to the next in the test code, as each
// chunk creates its own objects.
USING_NS_FN;

namespace fennec_test {
namespace {

// Labels need GL: the text field's tests run on the shared headless surface.
class LuaProxyModuleTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        // The base class brings up the Lua engine, which the steps after it and the tests rely on.
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The surface outlives a single test, so cached bindings and programs from earlier drawing
        // are dropped before labels are made.
        ccGLInvalidateStateCache();
    }
};

// Scripts compare and combine these numbers, so a changed value would break them without any
// error.
TEST_F(LuaProxyModuleTest, ConstantsHaveTheValuesScriptsExpectFromThePhone)
{
    // The target platform is 1, the same as CC_PLATFORM_IOS, so scripts that branch on it take
    // their iOS path on this build as well.
    const struct {
        const char* name;
        double value;
    } constants[] = {
        {"GL_LINEAR", 9729},         {"GL_REPEAT", 10497},         {"GL_NEAREST", 9728},
        {"GL_CLAMP_TO_EDGE", 33071}, {"GL_TEXTURE", 5890},         {"CC_TARGET_PLATFORM", 1},
        {"CC_PLATFORM_IOS", 1},      {"CC_PLATFORM_ANDROID", 2},   {"CC_PLATFORM_WIN32", 3},
        {"CC_PLATFORM_MAC", 8},      {"CC_PLATFORM_LINUX", 5},     {"CC_PLATFORM_UNKNOW", 0},
        {"kLuaEventKeyBack", 1},     {"kLuaEventKeyMenu", 2},      {"kLuaEventAppEnterBackground", 4},
        {"kLuaEventAppEnterForeground", 8},
    };
    for (const auto& c : constants) {
        lua_getglobal(L, c.name);
        // The type is checked on its own because lua_tonumber gives 0 for nil: a missing
        // CC_PLATFORM_UNKNOW, whose value is 0, would otherwise pass.
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << c.name;
        EXPECT_EQ(lua_tonumber(L, -1), c.value) << c.name;
        // lua_getglobal pushes a value even for an unknown name, so each round pops exactly one.
        lua_pop(L, 1);
    }
    // Naming a function without calling it is enough here: a missing one fails the assert, and a
    // missing class raises an error when it is indexed.
    EXPECT_EQ(runLua("assert(CC_TARGET_PLATFORM == CC_PLATFORM_IOS)\n"
                     "assert(tolua.type(CursorTextField:create('Helvetica', 12)) == 'CursorTextField')\n"
                     "assert(CCCameraEyeAction.setStart and LuaCallFuncInterval.create)\n"
                     "assert(LuaProxy.handleButtonEvent and LuaProxy.handleControlEvent and LuaProxy.deliverChildren)\n"
                     "assert(LuaEventHandler.createAppHandler and LuaTableView.setScrollOffset and UIUtil.positionRelative)"),
              "");
}

// Argument checks belong to the script interface: a wrong call must end in a Lua error the script
// can see, not in a converted value or a crash.
TEST_F(LuaProxyModuleTest, WrongArgumentsRaiseTheErrorNamingTheFunction)
{
    // The rows cover arguments of the wrong type, too few or too many of them, and a self of
    // another class. One extra argument is already an error, as in setMaxLength(3, 4). Nil is
    // refused for a colour or a size, though some functions do take it for a string. A nil self
    // has its own message, which names the method without its class.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"copyAssetFileToData({}, '')", "error in function 'copyAssetFileToData'"},
        {"isFileExist('a', 'b')", "error in function 'isFileExist'"},
        {"fileContentsForPath(false)", "error in function 'fileContentsForPath'"},
        {"touchedNodesChild(CCNode:create(), 'x', 1)", "error in function 'touchedNodesChild'"},
        {"touchedNodesChild(CCArray:create(), 1, 1)", "error in function 'touchedNodesChild'"},
        {"CursorTextField:create('Helvetica')", "error in function 'CursorTextField.create'"},
        {"CursorTextField:create({}, 12)", "error in function 'CursorTextField.create'"},
        {"CursorTextField.create(CCNode, 'Helvetica', 12)", "error in function 'CursorTextField.create'"},
        {"CursorTextField:createWithPlaceHolder('a', 'b')", "error in function 'createWithPlaceHolder'"},
        {"CursorTextField:create('H', 12):setColor(nil)", "error in function 'setColor'"},
        {"CursorTextField:create('H', 12):setColor(CCSizeMake(1, 1))", "error in function 'setColor'"},
        {"CursorTextField:create('H', 12):setMaxLength('three')", "error in function 'CursorTextField.setMaxLength'"},
        {"CursorTextField:create('H', 12):setMaxLength(3, 4)", "error in function 'CursorTextField.setMaxLength'"},
        {"CursorTextField:create('H', 12):setDesignedSize(nil)",
         "error in function 'CursorTextField.setDesignedSize'"},
        {"CursorTextField:create('H', 12):setPassword(1)", "error in function 'CursorTextField.setPassword'"},
        {"CursorTextField:create('H', 12):getRect(1)", "error in function 'CursorTextField.getRect'"},
        {"CursorTextField:create('H', 12):setString(CCNode:create())", "error in function 'CursorTextField.setString'"},
        {"CursorTextField.setMaxLength(CCNode:create(), 3)", "error in function 'CursorTextField.setMaxLength'"},
        {"CursorTextField.getMaxLength(nil)", "invalid 'self' in function 'getMaxLength'"},
        {"CCCameraEyeAction:create(1, true, 1, 2)", "error in function 'CCCameraEyeAction.create'"},
        {"CCCameraEyeAction:create(1, 'yes', 1, 2, 3)", "error in function 'CCCameraEyeAction.create'"},
        {"CCCameraEyeAction:create(1, true, 1, 2, 3):setStart(1, 2)", "error in function 'CCCameraEyeAction.setStart'"},
        {"LuaCallFuncInterval:create(1, 'f')", "error in function 'LuaCallFuncInterval.create'"},
        {"LuaCallFuncInterval:create(1)", "error in function 'LuaCallFuncInterval.create'"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        // Only part of the message is compared, so position and type details may differ; the full
        // text is printed when the name is missing.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " gave: " << error;
    }
}

// Setters can be chained because they return the field itself. The test uses rawequal, which
// compares the objects without any metamethod, so a second wrapper for the same field would fail.
TEST_F(LuaProxyModuleTest, TextFieldFunctionsReturnTheFieldFromSetters)
{
    // With a designed size of 100 by 30, the field at 0, 0 and an anchor of 0, 1, the rectangle
    // starts one full height below the position: 0 - 1 * 30 = -30. A nil string clears the text, a
    // nil placeholder reads back as empty, and a maximum length of -5 is held as 0. The last loop
    // passes not-a-number and huge font sizes, and asks only that creation raises no error.
    EXPECT_EQ(runLua("local f = CursorTextField:createWithPlaceHolder('who', 'Helvetica', 14)\n"
                     "assert(f:getPlaceHolder() == 'who')\n"
                     "assert(rawequal(f:setMaxLength(12), f) and f:getMaxLength() == 12)\n"
                     "assert(rawequal(f:setPassword(true), f) and f:isPassword() == true)\n"
                     "assert(rawequal(f:setDesignedSize(CCSizeMake(100, 30)), f))\n"
                     "local size = f:getDesignedSize()\n"
                     "assert(tolua.type(size) == 'CCSize' and size.width == 100 and size.height == 30)\n"
                     "f:setAnchorPoint(ccp(0, 1))\n"
                     "local r = f:getRect()\n"
                     "assert(tolua.type(r) == 'CCRect')\n"
                     "assert(r.origin.x == 0 and r.origin.y == -30 and r.size.width == 100, r.origin.y)\n"
                     "assert(rawequal(f:setString('abc'), f) and f:getString() == 'abc')\n"
                     "assert(rawequal(f:setString(nil), f) and f:getString() == '')\n"
                     "assert(rawequal(f:setColor(ccc3(1, 2, 3)), f))\n"
                     "f:setMaxLength(-5)\n"
                     "assert(f:getMaxLength() == 0)\n"
                     "local g = CursorTextField:create(nil, 10)\n"
                     "assert(tolua.type(g) == 'CursorTextField' and g:getPlaceHolder() == '')\n"
                     "for _, size in ipairs({0 / 0, 1e30, -1e30}) do CursorTextField:create('Helvetica', size) end"),
              "");
}

// Paths given by scripts are resolved against the game folder for bundled files, and full paths
// returned by a copy are accepted as well.
TEST_F(LuaProxyModuleTest, FileGlobalsCopyReadAndTestResources)
{
    game.write("a.txt", "alpha");
    // The length is given because the text holds a zero byte after two characters; without it the
    // string would end there and the file would have 2 bytes, not 7.
    game.write("zero.bin", std::string("be\0fore", 7));
    game.write("empty.txt", "");
    // A copy returns the full path of the new file, which the read and exist functions then
    // accept. Copying gives nil for a missing source, an empty source, a target folder that does
    // not exist and a nil name. Reading stops at the first zero byte, so the 7-byte file gives
    // 'be'. For a nil name, reading answers nil and the exist check answers false, neither with an
    // error.
    EXPECT_EQ(runLua("local copied = copyAssetFileToData('a.txt', '')\n"
                     "assert(copied == CCFileUtils:sharedFileUtils():getWritablePath() .. 'a.txt', tostring(copied))\n"
                     "local renamed = copyAssetFileToData('a.txt', 'b.txt')\n"
                     "assert(renamed:sub(-5) == 'b.txt', renamed)\n"
                     "assert(copyAssetFileToData('missing.txt', '') == nil)\n"
                     "assert(copyAssetFileToData('empty.txt', 'e.txt') == nil)\n"
                     "assert(copyAssetFileToData('a.txt', 'no/such/dir.txt') == nil)\n"
                     "assert(copyAssetFileToData(nil, 'x') == nil)\n"
                     "assert(fileContentsForPath('a.txt') == 'alpha')\n"
                     "assert(fileContentsForPath(renamed) == 'alpha')\n"
                     "assert(fileContentsForPath('zero.bin') == 'be')\n"
                     "assert(fileContentsForPath('') == '')\n"
                     "assert(fileContentsForPath(nil) == nil)\n"
                     "assert(fileContentsForPath('missing.txt') == nil)\n"
                     "assert(isFileExist('a.txt') == true)\n"
                     "assert(isFileExist(renamed) == true)\n"
                     "assert(isFileExist('missing.txt') == false)\n"
                     "assert(isFileExist(nil) == false)"),
              "");
    // Reading the copy from C++ shows that the bytes are on disk under Documents in the test's
    // home folder, independent of the script functions that were just tested.
    EXPECT_EQ(TemporaryDirectory::read(home.path() + "Documents/a.txt"), "alpha");
}

// The point is given in world coordinates, while the children are placed relative to their parent,
// so the search has to convert between the two.
TEST_F(LuaProxyModuleTest, TouchedNodesChildFindsTheFirstChildUnderThePoint)
{
    // With the parent at 100, the boxes cover x from 100 to 150, 125 to 175 and 300 to 350. The
    // point 130 lies in the first two, and the one added first wins; 160 lies only in the second,
    // and 90 is left of them all and gives nil. The third box is hidden and is still found at 310.
    // A class name that does not exist does not prevent the hit, and a nil parent gives nil.
    EXPECT_EQ(runLua("local parent = CCNode:create()\n"
                     "parent:setPosition(100, 100)\n"
                     "local function box(x, tag, visible)\n"
                     "    local child = CCSprite:create()\n"
                     "    child:setContentSize(CCSizeMake(50, 50))\n"
                     "    child:setAnchorPoint(ccp(0, 0))\n"
                     "    child:setPosition(x, 0)\n"
                     "    child:setTag(tag)\n"
                     "    child:setVisible(visible)\n"
                     "    parent:addChild(child)\n"
                     "end\n"
                     "box(0, 1, true) box(25, 2, true) box(200, 3, false)\n"
                     "local hit = touchedNodesChild(parent, 130, 110, 'CCSprite')\n"
                     "assert(tolua.type(hit) == 'CCSprite' and hit:getTag() == 1, tostring(hit))\n"
                     "assert(touchedNodesChild(parent, 160, 110, 'CCSprite'):getTag() == 2)\n"
                     "assert(touchedNodesChild(parent, 310, 110):getTag() == 3, 'hidden children count')\n"
                     "-- A child scripts never saw comes as the type asked for, CCNode without one.\n"
                     "local field = CursorTextField:create('Helvetica', 12)\n"
                     "field:setAnchorPoint(ccp(0, 0))\n"
                     "local bar = touchedNodesChild(field, 1, field:getContentSize().height / 2)\n"
                     "assert(tolua.type(bar) == 'CCNode' and not bar:isVisible(), tolua.type(bar))\n"
                     "assert(touchedNodesChild(parent, 90, 110, 'CCSprite') == nil)\n"
                     "assert(touchedNodesChild(nil, 1, 1) == nil)\n"
                     "assert(touchedNodesChild(parent, 130, 110, 'NoSuchClass'):getTag() == 1)"),
              "");
}

} // namespace
} // namespace fennec_test
