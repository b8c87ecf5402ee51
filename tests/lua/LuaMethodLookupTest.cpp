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
