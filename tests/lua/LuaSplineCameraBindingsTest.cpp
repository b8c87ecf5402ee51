// Spline and orbit-camera actions built by scripts: paths through script-built point arrays,
// the orbit's spherical coordinates, and wrong arguments refused with a script error.
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "lua/LuaEngineFixture.h"

// Builds nodes and actions in Lua chunks, then moves time by hand from C++ through the director's
// action manager, so no frame loop or clock decides the results. What a later chunk needs is kept
// in a Lua global and retained, as locals end with their chunk. runLua gives an empty string when
// a chunk runs to its end and the error text otherwise: the first two tests expect the former, the
// last one searches the latter.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaSplineCameraBindingsTest : public LuaEngineFixture
{
protected:
    void step(float dt) { CCDirector::sharedDirector()->getActionManager()->update(dt); }
};

TEST_F(LuaSplineCameraBindingsTest, SplinesMoveNodesThroughScriptPoints)
{
    // The node is in no running scene, so its new actions stay paused until
    // resumeSchedulerAndActions. rawequal checks that getPoints hands back the very Lua value
    // given in, both before and after setPoints.
    EXPECT_EQ(runLua("points = CCPointArray:create(3)\n"
                     "points:add(ccp(0, 0)) points:add(ccp(10, 0)) points:add(ccp(10, 10))\n"
                     "points:retain()\n"
                     "node = CCNode:create() node:retain()\n"
                     "node:setPosition(100, 100)\n"
                     "local by = CCCatmullRomBy:create(1, points)\n"
                     "assert(tolua.type(by) == 'CCCatmullRomBy')\n"
                     "node:runAction(CCSequence:createWithTwoActions(by, by:reverse()))\n"
                     "node:resumeSchedulerAndActions()\n"
                     "local to = CCCardinalSplineTo:create(2, points, 0.2)\n"
                     "assert(rawequal(to:getPoints(), points))\n"
                     "local other = CCPointArray:create(1) other:add(ccp(4, 4))\n"
                     "to:setPoints(other)\n"
                     "assert(rawequal(to:getPoints(), other))\n"
                     "assert(tolua.type(CCCardinalSplineBy:create(1, points, 1)) == 'CCCardinalSplineBy')\n"
                     "assert(tolua.type(CCCatmullRomTo:create(1, points)) == 'CCCatmullRomTo')"),
              "");
    // An interval action's first step marks its start and drops the delta, so a zero step is spent
    // on it.
    step(0);
    // One of the sequence's two seconds ends the forward spline: its last point (10, 10) added to
    // the start (100, 100) gives (110, 110).
    step(1.0f);
    EXPECT_EQ(runLua("local x, y = node:getPosition()\n"
                     "assert(math.abs(x - 110) < 1e-3 and math.abs(y - 110) < 1e-3, x .. ',' .. y)"),
              "");
    step(0);
    // The other second runs the reversed spline back to (100, 100).
    step(1.0f);
    EXPECT_EQ(runLua("local x, y = node:getPosition()\n"
                     "assert(math.abs(x - 100) < 1e-3 and math.abs(y - 100) < 1e-3, x .. ',' .. y)\n"
                     "node:release() points:release()"),
              "");
}

TEST_F(LuaSplineCameraBindingsTest, OrbitCameraTurnsTheNodesEye)
{
    EXPECT_EQ(runLua("node = CCNode:create() node:retain()\n"
                     "orbit = CCOrbitCamera:create(1, 1, 0, 0, 180, 0, 0)\n"
                     "orbit:retain()\n"
                     "node:runAction(orbit)\n"
                     "node:resumeSchedulerAndActions()\n"
                     "local r, zenith, azimuth = orbit:sphericalRadius()\n"
                     "assert(math.abs(r - 1) < 1e-4 and zenith == 0 and azimuth == 0, r .. ' ' .. zenith .. ' ' .. azimuth)"),
              "");
    step(0);
    // Half of the 180-degree turn puts the zenith at 90 degrees: with radius 1 and azimuth 0 the
    // eye is at x = sin 90 = 1 and z = cos 90 = 0, in units of getZEye.
    step(0.5f);
    EXPECT_EQ(runLua("local x, y, z = node:getCamera():getEyeXYZ()\n"
                     "local unit = CCCamera:getZEye()\n"
                     "assert(math.abs(x / unit - 1) < 1e-4 and math.abs(z / unit) < 1e-4, x .. ',' .. z)\n"
                     "local r, zenith = orbit:sphericalRadius()\n"
                     "assert(math.abs(zenith - math.pi / 2) < 1e-4, zenith)\n"
                     "node:stopAllActions() node:release() orbit:release()"),
              "");
}

TEST_F(LuaSplineCameraBindingsTest, WrongArgumentsRaiseScriptErrors)
{
    // The refusals come from different layers: nil passes as a point array and is stopped by the
    // engine's assertion, while a CCArray or one argument too few is stopped by the binding
    // itself. CCActionCamera has no create to call at all.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"CCCatmullRomTo:create(1, CCPointArray:create(0))",
         "ASSERT FAILED ON LUA EXECUTE: Invalid configuration. It must at least have one control point"},
        {"CCCardinalSplineBy:create(1, nil, 0.5)",
         "ASSERT FAILED ON LUA EXECUTE: Invalid configuration. It must at least have one control point"},
        {"CCCatmullRomBy:create(1, CCArray:create())", "error in function 'create'"},
        {"CCCardinalSplineTo:create(1, CCPointArray:create(1))", "error in function 'create'"},
        {"CCOrbitCamera:create(1, 1, 0, 0, 180, 0)", "error in function 'create'"},
        {"CCOrbitCamera:create(1, 1, 0, 0, 180, 0, 0):sphericalRadius()",
         "ASSERT FAILED ON LUA EXECUTE: CCOrbitCamera::sphericalRadius - the action has no target"},
        {"CCActionCamera:create(1)", "attempt to call"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << " gave: " << error;
    }
}

} // namespace
} // namespace fennec_test
