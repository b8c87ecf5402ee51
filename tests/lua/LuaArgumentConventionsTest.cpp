// How every wrapper reads plain arguments: the conversions scripts rely on (a number for text,
// numeric text for a number, nil or nothing for false), the refusals that stay, overloads that
// still prefer an exact match, and text parameters where nil means "none".
#include "lua/LuaTextureFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

class LuaArgumentConventionsTest : public LuaTextureFixture
{
protected:
    void SetUp() override
    {
        LuaTextureFixture::SetUp();
        writeQuadPng("n.png");
    }
};

TEST_F(LuaArgumentConventionsTest, NumbersTextAndNilConvertAsScriptsExpect)
{
    const char* snippets[] = {
        // A number where text is asked reads as lua_tostring writes it.
        "local label = CCLabelTTF:create('', 'Arial', 12)\n"
        "local score = 42\n"
        "label:setString(score)\n"
        "assert(label:getString() == '42', label:getString())\n"
        "label:setString(0.1) assert(label:getString() == '0.1', label:getString())\n"
        "label:setString(1e20) assert(label:getString() == '1e+20', label:getString())",
        "local defaults = CCUserDefault:sharedUserDefault()\n"
        "defaults:setStringForKey('k', 5)\n"
        "assert(defaults:getStringForKey('k') == '5')",
        // Text that reads as a number where a number is asked.
        "local node = CCNode:create()\n"
        "node:setTag('3') assert(node:getTag() == 3)\n"
        "node:setTag(' 0x10 ') assert(node:getTag() == 16)\n"
        "node:setRotation('-12.5') assert(node:getRotation() == -12.5)",
        "local p = CCPoint(1, 2) p.x = '7' assert(p.x == 7)",
        // nil or nothing where a boolean is asked is false.
        "local node = CCNode:create()\n"
        "node:setVisible(nil) assert(node:isVisible() == false)\n"
        "node:setVisible(true) node:setVisible() assert(node:isVisible() == false)",
        // Hand-written wrappers follow the same rules.
        "assert(CCCrypto:encodeBase64(123, '3') == 'MTIz')",
    };
    for (const char* snippet : snippets)
        EXPECT_EQ(runLua(snippet), "") << snippet;
}

TEST_F(LuaArgumentConventionsTest, WrongKindsStillRaiseErrorsNamingFunctionAndArgument)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"CCNode:create():setTag({})", "error in function 'setTag'.\n     argument #2 is 'table'; 'number' expected."},
        {"CCNode:create():setTag('three')", "error in function 'setTag'.\n     argument #2 is 'string'; 'number' expected."},
        {"CCString:create(CCNode:create())", "error in function 'create'.\n     argument #2 is 'CCNode'; 'string' expected."},
        // A text parameter the engine would read through refuses nil.
        {"CCString:create(nil)", "error in function 'create'.\n     argument #2 is 'nil'; 'string' expected."},
        {"CCLabelTTF:create('', 'Arial', 12):setString(nil)", "argument #2 is 'nil'; 'string' expected."},
        {"CCNode:create():setVisible(1)", "error in function 'setVisible'.\n     argument #2 is 'number'; 'boolean' expected."},
        {"CCNode:create():setPosition({}, 2)", "error in function 'setPosition'."},
        {"CCCrypto:encodeBase64({}, 3)", "error in function 'encodeBase64'"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " gave: " << error;
    }
    // A dead object as self, with an argument that would convert.
    EXPECT_EQ(runLua("dead = CCNode:create()"), "");
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    const std::string error = runLua("dead:setTag('3')");
    EXPECT_NE(error.find("invalid 'self' in function 'setTag'"), std::string::npos) << error;
}

// Overloads are tried with exact types first; a conversion is only tried when no overload
// matches as the call stands, and the choice leaves nothing behind for the next call.
TEST_F(LuaArgumentConventionsTest, OverloadsPreferTheExactMatch)
{
    EXPECT_EQ(runLua("local d, named = CCDictionary:create(), CCDictionary:create()\n"
                     "local a, b, c = CCNode:create(), CCNode:create(), CCNode:create()\n"
                     "d:setObject(a, 7)\n"
                     "named:setObject(b, '7')\n"
                     "assert(rawequal(d:objectForKey(7), a) and rawequal(named:objectForKey('7'), b))\n"
                     "assert(tolua.cast(d:allKeys():objectAtIndex(0), 'CCInteger') ~= nil)\n"
                     "local node = CCNode:create()\n"
                     "node:setPosition('3', '4')\n"
                     "local x, y = node:getPosition() assert(x == 3 and y == 4)\n"
                     "local w = CCSize(CCSize(5, 6)) assert(w.width == 5 and w.height == 6)\n"
                     "local v = CCSize(CCPoint(8, 9)) assert(v.width == 8 and v.height == 9)\n"
                     "assert(CCPoint('1', 2).x == 1)\n"
                     // A failed second try must not leave the next call converting first.
                     "assert(not pcall(node.setPosition, node, {}, 1))\n"
                     "d:setObject(c, 8)\n"
                     "assert(rawequal(d:objectForKey(8), c))"),
              "");
}

TEST_F(LuaArgumentConventionsTest, NilTextMeansNoneWhereTheEngineTakesNull)
{
    EXPECT_EQ(runLua("local field = CCTextFieldTTF:textFieldWithPlaceHolder('type here', 'Arial', 12)\n"
                     "field:setString('abc')\n"
                     "field:setString(nil)\n"
                     "assert(field:getString() == '')\n"
                     "field:setPlaceHolder(nil)\n"
                     "assert(field:getPlaceHolder() == '')\n"
                     "assert(CCTextFieldTTF:textFieldWithPlaceHolder(nil, 'Arial', 12):getPlaceHolder() == '')\n"
                     "local item = CCMenuItemImage:create('n.png', nil)\n"
                     "assert(item:getSelectedImage() == nil and item:getNormalImage() ~= nil)\n"
                     "item:selected()\n"
                     "assert(item:getNormalImage():isVisible())\n"
                     "local three = CCMenuItemImage:create('n.png', nil, nil)\n"
                     "assert(three:getDisabledImage() == nil)\n"
                     // No key finds nothing; a missing name or path is ignored; no text shows no box.
                     "local defaults = CCUserDefault:sharedUserDefault()\n"
                     "assert(defaults:getStringForKey(nil) == '' and defaults:getIntegerForKey(nil, 5) == 5)\n"
                     "assert(defaults:getBoolForKey(nil, true) == true)\n"
                     "CCFileUtils:sharedFileUtils():addSearchPath(nil)\n"
                     "CCSpriteFrameCache:sharedSpriteFrameCache():removeSpriteFrameByName(nil)\n"
                     "CCAnimationCache:sharedAnimationCache():removeAnimationByName(nil)\n"
                     "CCMessageBox(nil, 'title')"),
              "");
    // Only the text that may be none takes nil.
    const std::string error = runLua("CCMenuItemImage:create(nil, 'n.png')");
    EXPECT_NE(error.find("error in function 'create'.\n     argument #2 is 'nil'"), std::string::npos) << error;
    const std::string setError = runLua("CCUserDefault:sharedUserDefault():setStringForKey(nil, 'v')");
    EXPECT_NE(setError.find("argument #2 is 'nil'; 'string' expected"), std::string::npos) << setError;
}

} // namespace
} // namespace fennec_test
