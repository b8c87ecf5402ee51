// The generated bindings as scripts see them: overload dispatch, argument checks and conversions,
// out-parameters, results, value types and object ownership.
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "lua/LuaEngineFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

class LuaBindingsTest : public LuaEngineFixture
{
};

TEST_F(LuaBindingsTest, OverloadsDispatchOnArgumentKinds)
{
    EXPECT_EQ(runLua("local parent = CCNode:create()\n"
                     "local a, b, c = CCNode:create(), CCNode:create(), CCNode:create()\n"
                     "parent:addChild(a)\n"
                     "parent:addChild(b, 5)\n"
                     "parent:addChild(c, 7, 42)\n"
                     "assert(parent:getChildrenCount() == 3)\n"
                     "assert(b:getZOrder() == 5 and c:getZOrder() == 7)\n"
                     "assert(rawequal(parent:getChildByTag(42), c))\n"
                     "a:setPosition(CCPoint(3, 4))\n"
                     "b:setPosition(5, 6)\n"
                     "local x, y = a:getPosition()\n"
                     "assert(x == 3 and y == 4)\n"
                     "assert(select('#', b:getPosition()) == 2)\n"
                     "local named, numbered = CCDictionary:create(), CCDictionary:create()\n"
                     "named:setObject(a, 'name')\n"
                     "numbered:setObject(b, 1)\n"
                     "assert(rawequal(named:objectForKey('name'), a) and rawequal(numbered:objectForKey(1), b))\n"
                     "assert(named:objectForKey('1') == nil)"),
              "");
}

TEST_F(LuaBindingsTest, WrongArgumentsRaiseTheArgumentErrorAndNeverCrash)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"CCString:create({})", "error in function 'create'"},
        {"CCString:create()", "error in function 'create'"},
        {"CCNode:create():setTag('three')", "error in function 'setTag'"},
        {"CCNode:create():setVisible(1)", "error in function 'setVisible'"},
        {"CCNode:create():addChild(nil)", "ASSERT FAILED ON LUA EXECUTE: Argument must be non-nil"},
        {"CCNode:create():addChild(CCArray:create())", "error in function 'addChild'"},
        {"CCNode:create():registerScriptHandler(5)", "error in function 'registerScriptHandler'"},
        {"CCNode:create():setPosition(1, 2, 3)", "error in function 'setPosition'"},
        {"CCNode.getTag(CCArray:create())", "error in function 'getTag'"},
        {"local p = CCPoint(1, 2); p.x = 'far'", "invalid type in variable assignment"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " gave: " << error;
    }
}

// A script building a chain far past the depth bound gets the error at the first node too
// many, and the chain it built stays whole.
TEST_F(LuaBindingsTest, AChainPastTheDepthBoundIsAScriptError)
{
    EXPECT_EQ(runLua("local top = CCNode:create()\n"
                     "local bottom, levels = top, 0\n"
                     "local ok, err = pcall(function()\n"
                     "  for i = 1, 100000 do\n"
                     "    local next = CCNode:create()\n"
                     "    bottom:addChild(next)\n"
                     "    bottom, levels = next, levels + 1\n"
                     "  end\n"
                     "end)\n"
                     "assert(not ok and levels == 10000, levels)\n"
                     "assert(err:find('ASSERT FAILED ON LUA EXECUTE: addChild: a node can\\'t sit more than 10000 "
                     "levels below its root', 1, true), err)\n"
                     "assert(bottom:getParent() ~= nil and bottom:getChildrenCount() == 0)"),
              "");
}

TEST_F(LuaBindingsTest, ObjectResultsUseTheDeclaredTypeUntilCast)
{
    EXPECT_EQ(runLua("local scene = CCScene:create()\n"
                     "local layer = CCLayer:create()\n"
                     "scene:addChild(layer, 0, 9)\n"
                     "local found = scene:getChildByTag(9)\n"
                     "assert(rawequal(found, layer))\n"
                     "local child = CCScene:create():getChildByTag(1)\n"
                     "assert(child == nil, 'a NULL result is nil')\n"
                     "local children = scene:getChildren()\n"
                     "assert(tolua.type(children) == 'CCArray' and children:count() == 1)\n"
                     "local any = children:objectAtIndex(0)\n"
                     "assert(tolua.type(any) == 'CCLayer')\n"
                     "local fresh = CCNode:create()\n"
                     "scene:addChild(fresh, 0, 10)\n"
                     "assert(tolua.type(scene:getChildByTag(10)) == 'CCNode')"),
              "");
}

TEST_F(LuaBindingsTest, ValueTypesAndScriptOwnedObjectsAreCollectedWithoutLosingEngineObjects)
{
    CCArray* holder = CCArray::create();
    CCNode* engineNode = CCNode::create();
    engineNode->retain();
    stack->pushCCObject(holder, "CCArray");
    lua_setglobal(L, "holder");
    stack->pushCCObject(engineNode, "CCNode");
    lua_setglobal(L, "engineNode");

    EXPECT_EQ(runLua("seen = setmetatable({}, {__mode = 'k'})\n"
                     "local function make()\n"
                     "  local colour = ccColor3B:new_local()\n"
                     "  assert(colour.r == 0 and colour.g == 0 and colour.b == 0)\n"
                     "  colour.r = 200\n"
                     "  seen[colour] = true\n"
                     "  local flag = CCBool:new_local(true)\n"
                     "  holder:addObject(flag)\n"
                     "  seen[flag] = true\n"
                     "  local size = CCSize(3, 4)\n"
                     "  seen[size] = true\n"
                     "  seen[engineNode] = true\n"
                     "end\n"
                     "make()\n"
                     "engineNode = nil\n"
                     "collectgarbage() collectgarbage()\n"
                     "assert(next(seen) == nil, 'script-owned values stay alive')\n"
                     "local kept = tolua.cast(holder:objectAtIndex(0), 'CCBool')\n"
                     "assert(kept:getValue() == true, 'collected script-owned object left the array')"),
              "");
    // Lua never frees engine objects: the node keeps its own and its pool's reference.
    EXPECT_EQ(engineNode->retainCount(), 2u);
    EXPECT_EQ(holder->objectAtIndex(0)->retainCount(), 1u);
    engineNode->release();
}

TEST_F(LuaBindingsTest, GeometryAndColourGlobals)
{
    EXPECT_EQ(runLua("local p = ccpAdd(ccp(1, 2), CCPointMake(3, 4))\n"
                     "assert(p.x == 4 and p.y == 6)\n"
                     "local hit, s, t = ccpLineIntersect(ccp(0, 0), ccp(2, 2), ccp(0, 2), ccp(2, 0))\n"
                     "assert(hit and s == 0.5 and t == 0.5)\n"
                     "local r = CCRectMake(0, 0, 10, 10)\n"
                     "assert(r:containsPoint(ccp(5, 5)) and not r:containsPoint(ccp(11, 5)))\n"
                     "assert(r.size.width == 10)\n"
                     "local c = ccc3(1, 2, 3)\n"
                     "assert(ccc3BEqual(c, ccc3(1, 2, 3)) and c.b == 3)\n"
                     "assert(GL_ONE_MINUS_SRC_ALPHA == 0x0303 and kCCNodeOnEnterFrame == 6)\n"
                     "assert(ENTER_FRAME_EVENT == 6)\n"
                     "for _, name in ipairs({'type', 'takeownership', 'releaseownership', 'cast', 'isnull',\n"
                     "                       'inherit', 'setpeer', 'getpeer'}) do\n"
                     "  assert(type(tolua[name]) == 'function', name)\n"
                     "end"),
              "");
}

TEST_F(LuaBindingsTest, PointArraysReverseFetchAndCopy)
{
    EXPECT_EQ(runLua("local a = CCPointArray:create(4)\n"
                     "a:add(ccp(1, 2)); a:add(ccp(3, 4)); a:add(ccp(5, 6))\n"
                     "local r = a:reverse()\n"
                     "assert(r:count() == 3 and r:get(0).x == 5 and a:get(0).x == 1)\n"
                     "local points = a:fetchPoints()\n"
                     "assert(#points == 3 and points[2].x == 3 and points[2].y == 4)\n"
                     "assert(CCPointArray:create(0):fetchPoints() == nil)\n"
                     "local c = tolua.cast(a:copy(), 'CCPointArray')\n"
                     "c:replace(ccp(9, 9), 0)\n"
                     "assert(c:get(0).x == 9 and a:get(0).x == 1)\n"
                     "assert(c:retainCount() == 1)\n"
                     "c:release()"),
              "");
}

TEST_F(LuaBindingsTest, ScriptOwnedObjectsStillAliveDieWithTheEngine)
{
    // Closing the state runs their collectors, which release them while the engine that
    // is going away still answers their destructors.
    EXPECT_EQ(runLua("kept = CCBool:new_local(true)\n"
                     "keptCamera = CCCamera:new_local()\n"
                     "kept.note = 'peer'"),
              "");
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(CCLuaEngine::defaultEngine());
    engine = CCLuaEngine::defaultEngine();
    stack = engine->getLuaStack();
    L = stack->getLuaState();
    EXPECT_EQ(runLua("assert(kept == nil)"), "");
}

TEST_F(LuaBindingsTest, UserDefaultsConfigurationAndImages)
{
    EXPECT_EQ(runLua("local defaults = CCUserDefault:sharedUserDefault()\n"
                     "defaults:setIntegerForKey('level', 7)\n"
                     "defaults:setStringForKey('name', 'fox')\n"
                     "defaults:flush()\n"
                     "assert(defaults:getIntegerForKey('level') == 7)\n"
                     "assert(defaults:getStringForKey('name') == 'fox')\n"
                     "assert(defaults:getStringForKey('missing', 'none') == 'none')\n"
                     "CCUserDefault:purgeSharedUserDefault()\n"
                     "local config = CCConfiguration:sharedConfiguration()\n"
                     "config:setObject('game.speed', CCDouble:create(1.5))\n"
                     "assert(config:getNumber('game.speed') == 1.5)\n"
                     "assert(config:getNumber('game.absent', 3) == 3)\n"
                     "local image = CCImage:new_local()\n"
                     "assert(not image:initWithImageData('not an image', 12))\n"
                     "assert(CCImage.kFmtPng == 1)"),
              "");
}

TEST_F(LuaBindingsTest, FileReadsReturnBytesAsStrings)
{
    game.write("data/level.bin", std::string("ab\0cd", 5));
    game.write("empty.txt", "");
    EXPECT_EQ(runLua("local files = CCFileUtils:sharedFileUtils()\n"
                     "local bytes = files:getFileData('data/level.bin')\n"
                     "assert(#bytes == 5 and bytes:sub(4) == 'cd')\n"
                     "assert(files:getFileData('empty.txt') == nil)\n"
                     "assert(files:getFileData('absent.bin') == nil)\n"
                     "assert(files:isFileExist(files:fullPathForFilename('data/level.bin')))\n"
                     "assert(CCDirector.endToLua ~= nil and CCFileUtils.purgeFileUtils == nil)\n"
                     "local ok, err = pcall(files.getFileData, files, {})\n"
                     "assert(not ok and err:find(\"error in function 'getFileData'\", 1, true), err)"),
              "");
}

} // namespace
} // namespace fennec_test
