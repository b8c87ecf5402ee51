// How every wrapper reads plain arguments: the conversions scripts rely on (a number for text,
// numeric text for a number, nil or nothing for false), the refusals that stay, overloads that
// still prefer an exact match, and text parameters where nil means "none".
#include "lua/LuaTextureFixture.h"

#include <utility>
#include <vector>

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

// Every integer-like parameter type through a real call: a number reaches the engine truncated
// toward zero as C converts it, and one the type cannot hold (NaN, infinities, out of range,
// negative for an unsigned type) is an argument error naming the function and the argument, or
// the variable, and the values the type takes.
TEST_F(LuaArgumentConventionsTest, IntegerArgumentsTheTypeCannotHoldAreErrors)
{
    struct Parameter
    {
        const char* store;    // Lua: hands v to the parameter; returns what the engine kept
        const char* error;    // the error's start, up to the value
        const char* expected; // what the error says the type takes
        std::vector<std::pair<const char*, double>> accepted;  // value, what the engine kept
        std::vector<std::pair<const char*, const char*>> refused; // value, as the error shows it
    };
    const char* const kCall = "error in function '";
    const Parameter parameters[] = {
        {"local n = CCNode:create() n:setTag(v) return n:getTag()", "setTag'.\n     argument #2 is ",
         "'int' (-2147483648 to 2147483647) expected.",
         {{"-2^31", -2147483648.0}, {"2^31 - 1", 2147483647}, {"3.7", 3}, {"-3.7", -3}, {"-2^31 - 0.5", -2147483648.0},
          {"'12'", 12}},
         {{"2^31", "2147483648"}, {"-2^31 - 1", "-2147483649"}, {"0/0", "nan"}, {"1/0", "inf"}, {"-1/0", "-inf"},
          {"'inf'", "inf"}, {"'1e10'", "10000000000"}}},
        {"local n = CCNode:create() n:setOrderOfArrival(v) return n:getOrderOfArrival()",
         "setOrderOfArrival'.\n     argument #2 is ", "'unsigned int' (0 to 4294967295) expected.",
         {{"2^32 - 1", 4294967295.0}, {"-0.5", 0}, {"2^32 - 0.5", 4294967295.0}},
         {{"-1", "-1"}, {"2^32", "4294967296"}, {"0/0", "nan"}}},
        // GLubyte
        {"local s = CCSprite:create() s:setOpacity(v) return s:getOpacity()", "setOpacity'.\n     argument #2 is ",
         "'unsigned char' (0 to 255) expected.", {{"255.9", 255}, {"0", 0}}, {{"256", "256"}, {"-1", "-1"}}},
        {"local c = CCCircleShape:create(5) c:setLineStipple(v) return c:getLineStipple()",
         "setLineStipple'.\n     argument #2 is ", "'unsigned short' (0 to 65535) expected.", {{"65535", 65535}},
         {{"65536", "65536"}, {"-1", "-1"}}},
        // GLshort, with no getter: the call goes through
        {"CCTintBy:create(1, v, 0, 0) return 0", "create'.\n     argument #3 is ", "'short' (-32768 to 32767) expected.",
         {{"-32768", 0}, {"32767", 0}}, {{"32768", "32768"}}},
        {"CCMenuItemAtlasFont:create('0', 'n.png', 1, 1, v) return 0", "create'.\n     argument #6 is ",
         "'char' (-128 to 127) expected.", {{"48", 0}}, {{"128", "128"}}},
        // An enumeration: the values of the smallest bit-field holding its enumerators (0 to 2).
        {"local l = CCLabelTTF:create('', 'Arial', 12) l:setHorizontalAlignment(v) return l:getHorizontalAlignment()",
         "setHorizontalAlignment'.\n     argument #2 is ", "'CCTextAlignment' (0 to 3) expected.",
         {{"kCCTextAlignmentRight", 2}, {"3", 3}}, {{"4", "4"}, {"-1", "-1"}, {"0/0", "nan"}}},
        // An enumeration with a fixed underlying type takes every value of that type.
        {"local a = CCArmature:create():getAnimation() a:setTweenEasing(v) return a:getTweenEasing()",
         "setTweenEasing'.\n     argument #2 is ", "'CCTweenType' (-2147483648 to 2147483647) expected.",
         {{"-2^31", -2147483648.0}}, {{"2^31", "2147483648"}}},
        // A parameter with a default.
        {"return CCSpriteBatchNode:create('n.png', v):getChildrenCount()", "create'.\n     argument #3 is ",
         "'unsigned int' (0 to 4294967295) expected.", {{"5", 0}}, {{"-1", "-1"}}},
        // Hand-written wrappers.
        {"return CCImage:new_local():initWithImageData('abc', 3, v) and 1 or 0", "initWithImageData'.\n     argument #4 is ",
         "'CCImage::EImageFormat' (0 to 7) expected.", {}, {{"8", "8"}}},
        {"CCScrollView:create(CCSize(10, 10)):registerScriptHandler(function() end, v) return 0",
         "registerScriptHandler'.\n     argument #3 is ", "'int' (-2147483648 to 2147483647) expected.",
         {{"kScrollViewScroll", 0}}, {{"2^31", "2147483648"}}},
        {"UIUtil:changeParent(CCNode:create(), CCNode:create(), v) return 0",
         "UIUtil.changeParent'.\n     argument #4 is ", "'int' (-2147483648 to 2147483647) expected.", {{"-1", 0}},
         {{"1/0", "inf"}}},
        {"CCHTTPRequest:createWithUrl(function() end, 'http://127.0.0.1:9/', v) return 0",
         "createWithUrl'.\n     argument #4 is ", "'int' (-2147483648 to 2147483647) expected.",
         {{"kCCHTTPRequestMethodPOST", 0}}, {{"0/0", "nan"}}},
    };
    for (const Parameter& p : parameters) {
        const std::string store = std::string("local function store(v) ") + p.store + " end\n";
        for (const auto& value : p.accepted) {
            ASSERT_EQ(runLua(store + "kept = store(" + value.first + ")"), "") << p.store << " with " << value.first;
            EXPECT_EQ(globalNumber("kept"), value.second) << p.store << " with " << value.first;
        }
        for (const auto& value : p.refused) {
            const std::string expected = kCall + std::string(p.error) + value.second + "; " + p.expected;
            const std::string error = runLua(store + "store(" + value.first + ")");
            EXPECT_NE(error.find(expected), std::string::npos) << p.store << " with " << value.first << " gave: " << error;
        }
    }

    // Variables of value types (GLenum, GLubyte) take the same values.
    EXPECT_EQ(runLua("local b = ccBlendFunc() b.src = 2^32 - 1 assert(b.src == 2^32 - 1)\n"
                     "local c = ccc3(1, 2, 3) c.r = 255.5 assert(c.r == 255)"),
              "");
    const struct {
        const char* assignment;
        const char* error;
    } variables[] = {
        {"ccBlendFunc().src = -1", "invalid value in assignment to variable 'src'.\n     value is -1; 'unsigned int' (0 to 4294967295) expected."},
        {"ccc3(1, 2, 3).r = 256", "invalid value in assignment to variable 'r'.\n     value is 256; 'unsigned char' (0 to 255) expected."},
        {"ccc4(1, 2, 3, 4).a = 0/0", "variable 'a'.\n     value is nan;"},
    };
    for (const auto& v : variables) {
        const std::string error = runLua(v.assignment);
        EXPECT_NE(error.find(v.error), std::string::npos) << v.assignment << " gave: " << error;
    }

    // A refused call changes nothing: the tag stays, and no handler id is issued for the function
    // that came with the refused number.
    const int handlers = toluafix_last_function_refid();
    EXPECT_EQ(runLua("local n = CCNode:create() n:setTag(5)\n"
                     "assert(not pcall(n.setTag, n, 2^31) and n:getTag() == 5)\n"
                     "assert(not pcall(n.scheduleUpdateWithPriorityLua, n, function() end, 2^31))"),
              "");
    EXPECT_EQ(toluafix_last_function_refid(), handlers);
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
                     // That choice, by conversion and past the first overload, leaves the next
                     // overloaded call its exact round: a number key stays a number.
                     "local numbered = CCDictionary:create() numbered:setObject(c, 9)\n"
                     "assert(tolua.cast(numbered:allKeys():objectAtIndex(0), 'CCInteger') ~= nil)\n"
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
