// How scripts find methods and pass the class checks once lookups and checks remember their
// answers: changes to class tables show at once, an object's own fields still come first,
// and a check that passed for one object still refuses the wrong one with the same error.
#include "lua/LuaEngineFixture.h"

namespace fennec_test {
namespace {

class LuaMethodLookupTest : public LuaEngineFixture
{
};

TEST_F(LuaMethodLookupTest, InheritedMethodsFollowChangesToTheClassTables)
{
    EXPECT_EQ(runLua("local scene = CCScene:create()\n"
                     "local tag = scene:getTag()\n"
                     "local original = CCNode.getTag\n"
                     // A name the base class already has: a plain assignment, no event.
                     "CCNode.getTag = function() return 'replaced' end\n"
                     "assert(scene:getTag() == 'replaced')\n"
                     "CCNode.getTag = original\n"
                     "assert(scene:getTag() == tag)\n"
                     // New names in the base, then in the derived class, then taken away.
                     "CCNode.lookupProbe = function() return 'base' end\n"
                     "assert(scene:lookupProbe() == 'base')\n"
                     "CCScene.lookupProbe = function() return 'derived' end\n"
                     "assert(scene:lookupProbe() == 'derived')\n"
                     "assert(CCNode:create():lookupProbe() == 'base')\n"
                     "CCScene.lookupProbe = nil\n"
                     "assert(scene:lookupProbe() == 'base')\n"
                     "CCNode.lookupProbe = nil\n"
                     "assert(scene.lookupProbe == nil and CCNode.lookupProbe == nil)\n"
                     "assert(scene.neverDefinedAnywhere == nil)"),
              "");
}

TEST_F(LuaMethodLookupTest, AnObjectsOwnFieldsComeBeforeItsClass)
{
    EXPECT_EQ(runLua("local scene = CCScene:create()\n"
                     "local tag = scene:getTag()\n"
                     "scene.getTag = function() return 'own' end\n"
                     "scene.speed = 3\n"
                     "assert(scene:getTag() == 'own' and scene.speed == 3)\n"
                     "assert(CCScene:create():getTag() == tag and CCScene:create().speed == nil)\n"
                     "local point = CCPoint(1, 2)\n"
                     "point.x = 5\n"
                     "assert(point.x == 5 and point.y == 2)"),
              "");
}

// The class's own names are remembered once found: a field an object gains later, through an
// assignment or a peer table, must still hide them, and only for that object; a script value
// pushed again (the same node handed back by the engine) is the same value with its fields.
TEST_F(LuaMethodLookupTest, FieldsGivenAfterTheClassMethodWasFoundStillComeFirst)
{
    EXPECT_EQ(runLua("local a, b = CCNode:create(), CCNode:create()\n"
                     "a:setTag(1) b:setTag(2)\n"
                     "for round = 1, 2 do assert(a:getTag() == 1 and b:getTag() == 2) end\n"
                     "a.getTag = function() return 'own' end\n"
                     "assert(a:getTag() == 'own' and b:getTag() == 2)\n"
                     "tolua.setpeer(b, setmetatable({}, {__index = {getTag = function() return 'peer' end}}))\n"
                     "assert(b:getTag() == 'peer')\n"
                     "local parent = CCNode:create()\n"
                     "parent:addChild(a)\n"
                     "local again = parent:getChildren():objectAtIndex(0)\n"
                     "assert(rawequal(tolua.cast(again, 'CCNode'), a) and again:getTag() == 'own')\n"
                     "tolua.setpeer(b, nil)\n"
                     "assert(b:getTag() == 2)"),
              "");
}

// An object with fields of its own stays an object of its class to tolua++: cast to a derived
// class it keeps its fields and gains the class's methods, class tables changed later show through
// its fields, and a value the script owns is still collected (its share released).
TEST_F(LuaMethodLookupTest, AnObjectWithFieldsOfItsOwnStaysOfItsClass)
{
    EXPECT_EQ(runLua("local holder = CCArray:create()\n"
                     "local function keep(object) holder:addObject(object) end\n"
                     "keep(CCScene:create())\n"
                     "collectgarbage() collectgarbage()\n"
                     // Pushed again, the scene is seen as the array's CCObject.
                     "local object = holder:objectAtIndex(0)\n"
                     "assert(tolua.type(object) == 'CCObject')\n"
                     "object.speed = 3\n"
                     "assert(object.speed == 3 and tolua.type(object) == 'CCObject')\n"
                     "local scene = tolua.cast(object, 'CCScene')\n"
                     "assert(rawequal(scene, object) and tolua.type(scene) == 'CCScene')\n"
                     "assert(scene.speed == 3 and scene:getTag() == -1)\n"
                     "CCNode.lookupProbe = function(self) return self.speed end\n"
                     "assert(scene:lookupProbe() == 3)\n"
                     "CCNode.lookupProbe = nil\n"
                     "assert(scene.lookupProbe == nil)\n"
                     "tolua.setpeer(scene, nil)\n"
                     "assert(scene.speed == nil and scene:getTag() == -1 and tolua.type(scene) == 'CCScene')\n"
                     "local function owned() local camera = CCCamera:new_local() keep(camera) camera.note = 1 end\n"
                     "owned()\n"
                     "collectgarbage() collectgarbage()\n"
                     "assert(holder:objectAtIndex(1):retainCount() == 1)"),
              "");
}

// An overload that is not the one called leaves before its checks: each overload still works,
// and a call that fits none still gets the error of the first.
TEST_F(LuaMethodLookupTest, OverloadsAreChosenByCountAndTypeWithTheSameErrors)
{
    EXPECT_EQ(runLua("local n = CCNode:create()\n"
                     "n:setPosition(3, 4)\n"
                     "local x, y = n:getPosition() assert(x == 3 and y == 4)\n"
                     "n:setPosition(ccp(5, 6))\n"
                     "x, y = n:getPosition() assert(x == 5 and y == 6)"),
              "");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"CCNode:create():setPosition(1)", "error in function 'setPosition'.\n     argument #2 is 'number'; 'CCPoint' expected."},
        {"CCNode:create():setPosition('one', 2)", "error in function 'setPosition'.\n     argument #2 is 'string'; 'CCPoint' expected."},
        {"CCNode:create():setPosition(1, 2, 3)", "error in function 'setPosition'.\n     argument #2 is 'number'; 'CCPoint' expected."},
        {"CCNode.setPosition(nil, 1, 2)", "invalid 'self' in function 'setPosition'"},
        {"CCNode:create():setPosition(nil)", "error in function 'setPosition'.\n     argument #2 is 'nil'; 'value' expected."},
        {"CCNode:create():setPosition()", "error in function 'setPosition'.\n     argument #2 is '[no object]'; 'CCPoint' expected."},
        {"CCNode:create():setPosition(CCArray:create())",
         "error in function 'setPosition'.\n     argument #2 is 'CCArray'; 'CCPoint' expected."},
        {"CCNode:create():getPosition('one')", "error in function 'getPosition'.\n     argument #2 is 'string'; 'number' expected."},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " gave: " << error;
    }
}

TEST_F(LuaMethodLookupTest, ClassChecksThatPassedStillRefuseTheWrongObject)
{
    const struct {
        const char* passing;
        const char* failing;
        const char* error;
    } cases[] = {
        {"CCNode.getTag(CCScene:create())", "CCNode.getTag(CCArray:create())",
         "error in function 'getTag'.\n     argument #1 is 'CCArray'; 'CCNode' expected."},
        {"CCLayer.isKeypadEnabled(CCLayer:create())", "CCLayer.isKeypadEnabled(CCNode:create())",
         "error in function 'isKeypadEnabled'.\n     argument #1 is 'CCNode'; 'CCLayer' expected."},
        {"CCNode.getTag(CCNode:create())", "CCNode.getTag(nil)", "invalid 'self' in function 'getTag'"},
    };
    for (const auto& c : cases) {
        // Twice: the second time the passing call's answer is remembered.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(runLua(c.passing), "") << c.passing;
        }
        const std::string error = runLua(c.failing);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.failing << " gave: " << error;
    }
}

TEST_F(LuaMethodLookupTest, ADeadObjectFailsTheRememberedCheckWithTheInvalidSelfError)
{
    EXPECT_EQ(runLua("node = CCNode:create()\n"
                     "node:retain()\n"
                     "assert(node:getTag() == node:getTag())\n"
                     "node:release()"),
              "");
    fennec::CCPoolManager::sharedPoolManager()->pop();
    fennec::CCPoolManager::sharedPoolManager()->push();
    const std::string error = runLua("node:getTag()");
    EXPECT_NE(error.find("invalid 'self' in function 'getTag'"), std::string::npos) << error;
}

} // namespace
} // namespace fennec_test
