// Colour layers, primitives, draw and shape nodes and clipping nodes driven from scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua/LuaDrawFrameTest.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// Adds nothing to its base and only gives these tests their own suite name.
class LuaDrawingBindingsTest : public LuaDrawFrameTest
{
};

// One frame holds all the node kinds in separate areas, so that each probe below answers for one
// of them.
TEST_F(LuaDrawingBindingsTest, ScriptBuiltSceneShowsLayersShapesAndClipping)
{
    // The blue layer fills y 0 to 16 and the gradient y 16 to 32, with the dot and the square
    // above them. drawPolygon gets five points but a count of 4, so (99, 99) is left out and the
    // square from (4, 36) to (20, 52) remains. The white layer is moved back by the clipping
    // node's own position, so it starts at the scene's origin and would cover 64 by 64 if the
    // stencil did not cut it.
    ASSERT_EQ(runLua("local scene = CCScene:create()\n"
                     "scene:addChild(CCLayerColor:create(ccc4(0, 0, 255, 255), 64, 16))\n"
                     "local sky = CCLayerGradient:create(ccc4(255, 0, 0, 255), ccc4(0, 255, 0, 255), ccp(1, 0))\n"
                     "sky:changeWidthAndHeight(64, 16)\n"
                     "sky:setPosition(ccp(0, 16))\n"
                     "scene:addChild(sky)\n"
                     "local hud = CCDrawNode:create()\n"
                     "hud:drawDot(ccp(48, 48), 6, ccc4f(1, 0, 0, 1))\n"
                     "hud:drawPolygon({ccp(4, 36), ccp(20, 36), ccp(20, 52), ccp(4, 52), ccp(99, 99)}, 4,\n"
                     "                ccc4f(0, 1, 0, 1), 0, ccc4f(0, 0, 0, 0))\n"
                     "scene:addChild(hud)\n"
                     "local stencil = CCRectShape:create(CCSizeMake(8, 8))\n"
                     "stencil:setFill(true)\n"
                     "local clip = CCClippingNode:create(stencil)\n"
                     "clip:setPosition(ccp(32, 60))\n"
                     "local inside = CCLayerColor:create(ccc4(255, 255, 255, 255), 64, 64)\n"
                     "inside:setPosition(ccp(-32, -60))\n"
                     "clip:addChild(inside)\n"
                     "scene:addChild(clip)\n"
                     "CCDirector:sharedDirector():runWithScene(scene)"),
              "");
    // runWithScene only hands the scene to the director; a frame has to run before there are
    // pixels to read.
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    const uint8_t blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255},
                  white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probe(pixels, 10, 8, blue), "");
    // The vector (1, 0) runs the blend from left to right. The probes sit just inside the ends,
    // where some of the other colour is already mixed in: a straight blend gives about 249 at x =
    // 1, hence a threshold and not an exact match.
    EXPECT_GT(rgbaAt(pixels, 1, 24)[0], 240) << "the gradient starts red on the left";
    EXPECT_GT(rgbaAt(pixels, 62, 24)[1], 240) << "and ends green on the right";
    EXPECT_EQ(probe(pixels, 48, 48, red), "");
    EXPECT_EQ(probe(pixels, 12, 44, green), "") << "four of the five points";
    EXPECT_EQ(probe(pixels, 32, 60, white), "") << "inside the clipping stencil";
    // The white layer lies under this point as well, so black here shows that the stencil removed
    // it.
    EXPECT_EQ(probe(pixels, 20, 60, black), "") << "outside it";
}

TEST_F(LuaDrawingBindingsTest, AccessorsAndGlobalsAreReachable)
{
    // A multiplex keeps only its current layer as a child, so the count stays 1 after switchTo(1)
    // although it holds two layers. rawequal asks for the very same userdata and bypasses any
    // equality metamethod. The pcall passes the class by hand as self, because it takes the
    // function without the colon. A stipple of 65535 has all 16 bits set, which is an unbroken
    // line. The drawing calls at the end are checked only for running without an error.
    EXPECT_EQ(runLua("local g = CCLayerGradient:create()\n"
                     "assert(g:getVector().y == -1 and g:isCompressedInterpolation())\n"
                     "g:setEndColor(ccc3(1, 2, 3)); assert(g:getEndColor().b == 3)\n"
                     "g:setStartOpacity(7); assert(g:getStartOpacity() == 7)\n"
                     "local c = CCLayerColor:create(ccc4(1, 2, 3, 4))\n"
                     "local bf = c:getBlendFunc(); assert(bf.src == GL_SRC_ALPHA)\n"
                     "local m = CCLayerMultiplex:createWithLayer(c)\n"
                     "m:addLayer(CCLayer:create())\n"
                     "m:switchTo(1)\n"
                     "assert(m:getChildren():count() == 1)\n"
                     "local l1, l2, l3 = CCLayer:create(), CCLayer:create(), CCLayer:create()\n"
                     "local many = CCLayerMultiplex:create(l1, l2, l3)\n"
                     "assert(tolua.type(many) == 'CCLayerMultiplex' and rawequal(many:getChildren():objectAtIndex(0), l1))\n"
                     "many:switchTo(2); assert(rawequal(l3:getParent(), many))\n"
                     "assert(not pcall(CCLayerMultiplex.create, CCLayerMultiplex, l1, CCNode:create()))\n"
                     "local circle = CCCircleShape:create(5)\n"
                     "circle:setScaleX(2); assert(circle:getScaleX() == 2 and circle:getSegments() == 32)\n"
                     "circle:setLineColor(ccc4f(1, 0, 0, 1)); assert(circle:getLineColor().r == 1)\n"
                     "assert(circle:getLineStipple() == 65535)\n"
                     "local points = CCPointArray:create(2); points:add(ccp(0, 0)); points:add(ccp(1, 1))\n"
                     "local poly = CCPolygonShape:create(points); poly:setClose(true); assert(poly:isClose())\n"
                     "assert(CCPointShape:create() and CCRectShape:create(CCSizeMake(2, 2)):getSize().width == 2)\n"
                     "local clip = CCClippingNode:create()\n"
                     "assert(clip:getStencil() == nil and clip:getAlphaThreshold() == 1)\n"
                     "clip:setStencil(circle); assert(rawequal(clip:getStencil(), circle))\n"
                     "local region = CCClippingRegionNode:create(CCRectMake(1, 2, 3, 4))\n"
                     "assert(region:getClippingRegion().size.height == 4 and region:isClippingEnabled())\n"
                     "local dn = CCDrawNode:create(); dn:drawSegment(ccp(0, 0), ccp(1, 1), 1, ccc4f(1, 1, 1, 1)); dn:clear()\n"
                     "ccDrawInit()\n"
                     "ccDrawColor4B(255, 0, 0, 128); ccDrawColor4F(1, 1, 1, 1); ccPointSize(1)\n"
                     "ccDrawPoint(ccp(1, 1)); ccDrawLine(ccp(0, 0), ccp(1, 1)); ccDrawRect(ccp(0, 0), ccp(1, 1))\n"
                     "ccDrawSolidRect(ccp(0, 0), ccp(1, 1), ccc4f(1, 1, 1, 1))\n"
                     "ccDrawCircle(ccp(0, 0), 1, 0, 8, false); ccDrawCircle(ccp(0, 0), 1, 0, 8, true, 2, 1)\n"
                     "ccDrawQuadBezier(ccp(0, 0), ccp(1, 1), ccp(2, 0), 4)\n"
                     "ccDrawCubicBezier(ccp(0, 0), ccp(1, 1), ccp(2, 1), ccp(3, 0), 4)\n"
                     "ccDrawCatmullRom(points, 4); ccDrawCardinalSpline(points, 0.2, 4)\n"
                     "ccDrawFree()"),
              "");
}

TEST_F(LuaDrawingBindingsTest, BadArgumentsAreScriptErrors)
{
    // A case may expect several pieces of text, and the error must contain all of them: the
    // function's name as well as the argument's number, for instance.
    struct Case
    {
        const char* code;
        std::vector<std::string> expected;
    };
    // Arguments are counted with self as #1, so the table of points is #2 and the count is #3. A
    // count of 3 for two points is refused, as is -1. In a multiplex with one layer, index 1 is
    // already past the end. In the last case switchToAndReleaseMe(1) gives up layer 0, so
    // switching back to it is an error although the index is in range.
    const Case cases[] = {
        {"CCDrawNode:create():drawPolygon({ccp(0, 0), ccp(1, 1)}, 3, ccc4f(1, 1, 1, 1), 0, ccc4f(1, 1, 1, 1))",
         {"error in function 'drawPolygon'", "argument #3"}},
        {"CCDrawNode:create():drawPolygon({ccp(0, 0), 5}, 2, ccc4f(1, 1, 1, 1), 0, ccc4f(1, 1, 1, 1))",
         {"error in function 'drawPolygon'", "argument #2"}},
        {"CCDrawNode:create():drawPolygon(ccp(0, 0), 1, ccc4f(1, 1, 1, 1), 0, ccc4f(1, 1, 1, 1))",
         {"error in function 'drawPolygon'", "argument #2"}},
        {"CCDrawNode:create():drawPolygon({ccp(0, 0)}, -1, ccc4f(1, 1, 1, 1), 0, ccc4f(1, 1, 1, 1))",
         {"error in function 'drawPolygon'", "argument #3"}},
        {"CCLayerMultiplex:createWithLayer(CCLayer:create()):switchTo(1)",
         {"Invalid index in MultiplexLayer switchTo message"}},
        {"CCLayerMultiplex:create():addLayer(CCLayer:create())",
         {"MultiplexLayer addLayer before the layers were set up"}},
        {"local m = CCLayerMultiplex:createWithArray(CCArray:create())\n"
         "assert(m == nil, 'an empty array makes no multiplex')\n"
         "local a = CCLayer:create()\n"
         "m = CCLayerMultiplex:createWithLayer(a); m:addLayer(CCLayer:create())\n"
         "m:switchToAndReleaseMe(1); m:switchTo(0)",
         {"MultiplexLayer switchTo a released layer"}},
    };
    for (const Case& c : cases) {
        // runLua returns "" when nothing was raised, so a case that runs through fails on its
        // first expected piece.
        const std::string error = runLua(c.code);
        for (const std::string& part : c.expected) {
            EXPECT_THAT(error, ::testing::HasSubstr(part)) << c.code;
        }
    }
    // A count below the table's length takes the first points.
    EXPECT_EQ(runLua("local dn = CCDrawNode:create()\n"
                     "dn:drawPolygon({ccp(0, 0), ccp(4, 0), ccp(4, 4), ccp(0, 4)}, 3, ccc4f(1, 1, 1, 1), 0,"
                     " ccc4f(0, 0, 0, 0))"),
              "");
}

} // namespace
} // namespace fennec_test
