// Parallax nodes and tile map atlases from scripts: the four-argument addChild next to the
// ordinary ones, and misuse raised as Lua errors that pcall catches.
#include "lua/LuaEngineFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

class LuaTileMapParallaxBindingsTest : public LuaEngineFixture
{
};

TEST_F(LuaTileMapParallaxBindingsTest, ParallaxChildrenMoveAtTheirRatios)
{
    EXPECT_EQ(runLua("local p = CCParallaxNode:create()\n"
                     "p:setPosition(ccp(100, 0))\n"
                     "local far = CCNode:create()\n"
                     "p:addChild(far, 0, ccp(0.5, 1), ccp(0, 0))\n"
                     "local plain = CCNode:create()\n"
                     "p:addChild(plain, 2)\n"
                     "assert(p:getChildrenCount() == 2)\n"
                     "p:visit()\n"
                     "assert(far:getPositionX() == -50, far:getPositionX())\n"
                     "local ok, err = pcall(function() p:addChild(nil, 0, ccp(1, 1), ccp(0, 0)) end)\n"
                     "assert(not ok)\n"
                     "assert(string.find(err, 'Argument must be non-nil', 1, true), err)"),
              "");
}

}  // namespace
}  // namespace fennec_test
