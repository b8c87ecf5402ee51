// The physics world driven from scripts: collision listeners, changes made inside callbacks,
// vectors, vertex tables and the refusal of bad arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "external/chipmunk/fennec_support/CCPhysicsVector.h"
#include "lua/LuaEngineFixture.h"

// Steps a small world from Lua and checks what collision listeners see and what the bodies do. The
// fixture loads a shared scene whose `listen` function logs phases and calls the optional hooks
// onBegin and onSeparate; a test sets the hooks, registers the listener and then runs steps.
// Results come back as Lua globals or as the error text of runLua. Type 1 is the ball and type 2
// the box, and the order in which a listener names them matters for its events.
USING_NS_FN;

namespace fennec_test {
namespace {

// A ball of type 1 over a static box of type 2, both bouncy, and `phases`, the log of a
// listener `listen` that records each phase and answers `answer`.
const char* const kBounceScene = R"(
world = CCPhysicsWorld:create(0, -100)
world:retain()
box = world:createBoxBody(0, 200, 20)
box:setCollisionType(2)
box:setElasticity(1)
ball = world:createCircleBody(1, 10)
ball:setCollisionType(1)
ball:setElasticity(1)
ball:setPosition(0, 40)
ball:bind(CCNode:create())
phases = {}
answer = true
function listen(phase, event)
    if phases[#phases] ~= phase then phases[#phases + 1] = phase end
    if phase == "begin" then
        firstBody = event:getBody1()
        local nx, ny = event:getNormal(0, 0, 0)
        beginNormalY = ny
        if onBegin then onBegin(event) end
    elseif phase == "separate" and onSeparate then
        onSeparate(event)
    end
    return answer
end
function run(steps)
    for i = 1, steps do world:step(1 / 30) end
end
)";

// Gives each test a fresh copy of the bounce scene, so the body counts and ball values tested
// below start from two bodies and a ball at height 40.
class LuaPhysicsBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_EQ(runLua(kBounceScene), "");
    }

    void TearDown() override
    {
        // Undoes the world:retain() in the scene script, and must run while the Lua state is still
        // there.
        runLua("world:release()");
        LuaEngineFixture::TearDown();
    }

    // The comma runs the chunk first and only then reads the global it sets. An empty log joins to
    // an empty string, which is how a silent listener shows.
    std::string phases() { return (runLua("phaseText = table.concat(phases, ' ')"), globalString("phaseText")); }
};

TEST_F(LuaPhysicsBindingsTest, ListenerHearsTheFourPhasesOfABounceInOrder)
{
    // The box is 20 high around the origin, so its top is at 10 and a ball of radius 10 touches it
    // with its centre at 20. Falling those 20 units under a gravity of 100 takes about 0.63
    // seconds, some 19 steps; 40 steps therefore include the bounce, while the 25 used elsewhere
    // reach the contact.
    ASSERT_EQ(runLua("world:addCollisionScriptListener(listen, 1, 2)\n run(40)"), "");
    // `listen` drops only immediate repeats, so a contact solved in two steps would log preSolve
    // and postSolve twice. The expected text asks for a single solved step.
    EXPECT_EQ(phases(), "begin preSolve postSolve separate");
    // A ball lying on the box would have its centre near 20, so more than 25 means it rebounded.
    EXPECT_EQ(runLua("assert(firstBody == ball, 'body 1 is the type-1 body')\n"
                     "assert(ball:getPositionY() > 25, 'bounced off the box')"),
              "");
}

TEST_F(LuaPhysicsBindingsTest, BodyOneFollowsTheListenersFirstTypeWhicheverShapeCameFirst)
{
    for (const char* order : {"1, 2", "2, 1"}) {
        // Both rounds share one world, so the log, the recorded body and the ball's motion are
        // reset first.
        ASSERT_EQ(runLua(std::string("phases = {}\n firstBody = nil\n ball:setPosition(0, 40)\n ball:setVelocity(0, 0)\n"
                                     "world:addCollisionScriptListener(listen, ") +
                         order + ")\n run(25)"),
                  "");
        // The first character of the order string is the listener's first type: 1 for the ball, 2
        // for the box.
        const std::string expected = order[0] == '1' ? "ball" : "box";
        EXPECT_EQ(runLua("assert(firstBody == " + expected + ", 'body 1 should be the " + expected + "')"), "")
            << order;
        // The normal points from body 1 to body 2: down from the ball, up from the box.
        EXPECT_NEAR(globalNumber("beginNormalY"), order[0] == '1' ? -1.0 : 1.0, 1e-3) << order;
        // Removed with the same order it was added with, so the next round hears only its own
        // listener.
        ASSERT_EQ(runLua(std::string("world:removeCollisionScriptListener(") + order + ")\n run(40)"), "");
    }
}

TEST_F(LuaPhysicsBindingsTest, ABeginThatAnswersNothingOrFailsLetsTheBallPassThrough)
{
    // No answer, an error and the number 0 must all count as a refusal. The last is easy to miss,
    // since 0 is true in Lua itself.
    const char* const handlers[] = {
        "function(phase, event) phases[#phases + 1] = phase end",
        "function(phase, event) phases[#phases + 1] = phase; error('boom') end",
        "function(phase, event) phases[#phases + 1] = phase; return 0 end",
    };
    for (const char* handler : handlers) {
        ASSERT_EQ(runLua(std::string("phases = {}\n ball:setPosition(0, 40)\n ball:setVelocity(0, 0)\n"
                                     "world:addCollisionScriptListener(") +
                         handler + ", 1, 2)\n"),
                  "");
        ::testing::internal::CaptureStdout();
        // An error raised in a callback does not reach the script that steps the world, so this
        // succeeds for all three handlers; the message goes to standard output, captured here.
        EXPECT_EQ(runLua("run(45)"), "");
        const std::string log = ::testing::internal::GetCapturedStdout();
        // The box reaches down to -10, so below -20 a ball of radius 10 has left it completely. In
        // 45 steps, 1.5 seconds, free fall covers about 112 units, well past that.
        EXPECT_EQ(runLua("assert(ball:getPositionY() < -20, 'fell through: ' .. ball:getPositionY())\n"
                         "assert(phases[1] == 'begin')\n"
                         "for i = 2, #phases do assert(phases[i] ~= 'preSolve', 'ignored pairs are not solved') end"),
                  "")
            << handler;
        // Only the handler that calls error() has a message to look for.
        if (std::string(handler).find("error") != std::string::npos) {
            EXPECT_THAT(log, ::testing::HasSubstr("boom"));
        }
    }
}

TEST_F(LuaPhysicsBindingsTest, RemovedListenersHearNothingWhicheverOrderTheyAreRemovedIn)
{
    for (const char* removal : {"1, 2", "2, 1"}) {
        // The listener is added and removed before any step is run, and the second round names the
        // types the other way round: removal must find the pair in either order.
        ASSERT_EQ(runLua(std::string("phases = {}\n ball:setPosition(0, 40)\n ball:setVelocity(0, 0)\n"
                                     "world:addCollisionScriptListener(listen, 1, 2)\n"
                                     "world:removeCollisionScriptListener(") +
                         removal + ")\n run(40)"),
                  "");
        EXPECT_EQ(phases(), "") << removal;
        // With its centre stopped near 20 the ball stays above 15, whereas without a collision 40
        // steps would carry it far below the box.
        EXPECT_EQ(runLua("assert(ball:getPositionY() > 15, 'the default answers still collide')"), "");
    }
}

TEST_F(LuaPhysicsBindingsTest, AnEventKeptAfterItsCallbackIsRefused)
{
    // `kept` is a global, so the script still holds the event after the callback has returned. The
    // count taken inside shows that the same object worked while the callback ran.
    ASSERT_EQ(runLua("onBegin = function(event) kept = event; keptCount = event:getCount() end\n"
                     "world:addCollisionScriptListener(listen, 1, 2)\n run(25)"),
              "");
    EXPECT_GE(globalNumber("keptCount"), 1.0);
    EXPECT_THAT(runLua("kept:getCount()"), ::testing::HasSubstr("used after its collision callback"));
    // A second method is tried because the refusal must cover more than getCount.
    EXPECT_THAT(runLua("kept:getBody1()"), ::testing::HasSubstr("used after its collision callback"));
}

TEST_F(LuaPhysicsBindingsTest, ContactDataAndIndicesInsideTheCallback)
{
    // With `count` contacts the valid indices run from 0 to count - 1, so `count` and -1 are the
    // nearest wrong values on either side. The errors are caught inside the callback and kept as
    // text for the checks below.
    ASSERT_EQ(runLua("onBegin = function(event)\n"
                     "  count = event:getCount()\n"
                     "  local p = event:getPoint(0)\n"
                     "  pointY = p.y\n"
                     "  local nx, ny = event:getNormal(0, 0, 0)\n"
                     "  normalY = ny\n"
                     "  depth = event:getDepth(0)\n"
                     "  local ok, err = pcall(function() event:getDepth(count) end)\n"
                     "  outside = tostring(err)\n"
                     "  local ok2, err2 = pcall(function() event:getPoint(-1) end)\n"
                     "  negative = tostring(err2)\n"
                     "end\n"
                     "world:addCollisionScriptListener(listen, 1, 2)\n run(25)"),
              "");
    EXPECT_EQ(globalNumber("count"), 1.0);
    // By the time of contact the ball moves about 2 units a step, so it may be found slightly
    // inside the box; the tolerance allows for that.
    EXPECT_NEAR(globalNumber("pointY"), 10.0, 1.5) << "the contact lies on the box's top";
    EXPECT_NEAR(std::fabs(globalNumber("normalY")), 1.0, 1e-3);
    // Depth is negative where the shapes overlap and 0 where they just touch.
    EXPECT_LE(globalNumber("depth"), 0.0);
    EXPECT_THAT(globalString("outside"), ::testing::HasSubstr("CCPhysicsCollisionEvent::getDepth() - Invalid index"));
    EXPECT_THAT(globalString("negative"), ::testing::HasSubstr("CCPhysicsCollisionEvent::getPoint() - Invalid index"));
}

TEST_F(LuaPhysicsBindingsTest, ChangesInsideACallbackTakeEffectAtTheEndOfThatStep)
{
    // The hook clears itself first so that it acts once. The script retains `transient` so that
    // the removed body can still be compared with the world's list afterwards. The loop takes its
    // readings right after the step in which the hook ran, since `countInside` is set by then and
    // `countAfterStep` is not; a later reading would not prove that the changes were applied in
    // that same step.
    ASSERT_EQ(runLua("onBegin = function(event)\n"
                     "  onBegin = nil\n"
                     "  countInside = world:getAllBodies():count()\n"
                     "  lockedSleeping = ball:isSleeping()\n"
                     "  added = world:createCircleBody(1, 5)\n"
                     "  added:setPosition(300, 300)\n"
                     "  transient = world:createCircleBody(1, 5)\n"
                     "  transient:retain()\n"
                     "  world:removeBody(transient)\n"
                     "  countAfterAdding = world:getAllBodies():count()\n"
                     "  ball:sleep()\n"
                     "end\n"
                     "world:addCollisionScriptListener(listen, 1, 2)\n"
                     "for i = 1, 40 do\n"
                     "  world:step(1 / 30)\n"
                     "  if countInside and not countAfterStep then\n"
                     "    countAfterStep = world:getAllBodies():count()\n"
                     "    sleepingAfterStep = ball:isSleeping()\n"
                     "  end\n"
                     "end\n"
                     "transientBodies = 0\n"
                     "local all = world:getAllBodies()\n"
                     "for i = 0, all:count() - 1 do if all:objectAtIndex(i) == transient then transientBodies = 1 end end\n"
                     "transient:release()"),
              "");
    EXPECT_EQ(globalNumber("countInside"), 2.0);
    EXPECT_EQ(globalNumber("countAfterAdding"), 2.0) << "additions wait for the step's end";
    // Box, ball and `added` make three; `transient` was added and removed within one callback, so
    // the two requests cancel out.
    EXPECT_EQ(globalNumber("countAfterStep"), 3.0) << "the added body joined, the removed one never did";
    EXPECT_EQ(globalNumber("transientBodies"), 0.0);
    EXPECT_EQ(runLua("assert(sleepingAfterStep == true, 'sleep asked in a callback is done in that step')"), "");
}

TEST_F(LuaPhysicsBindingsTest, ASeparateCallbackFindsTheBodyRemovedInThatStep)
{
    // The ball is removed in the begin phase, but the step is not over. It is still solved against
    // the box, and the separate phase comes when its shapes leave, when the event must still be
    // able to name it.
    ASSERT_EQ(runLua("onBegin = function(event) onBegin = nil; ball:removeSelf(false) end\n"
                     "onSeparate = function(event) separateBody = event:getBody1() end\n"
                     "world:addCollisionScriptListener(listen, 1, 2)\n run(25)"),
              "");
    EXPECT_EQ(phases(), "begin preSolve postSolve separate") << "the shapes leave when the step ends";
    // Only the box remains in the world.
    EXPECT_EQ(runLua("assert(separateBody == ball, 'found among the bodies leaving')\n"
                     "assert(world:getAllBodies():count() == 1)"),
              "");
}

TEST_F(LuaPhysicsBindingsTest, VectorsFollowTheClockwiseRotationConvention)
{
    // Rotations are in degrees and clockwise, so 90 points down to (0, -1); angles are in radians
    // and counterclockwise, so pi/2 points up to (0, 1) and reads back as a rotation of -90. perp
    // turns a quarter counterclockwise and rperp a quarter clockwise. The sum adds absolute
    // values: 3 + 4 = 7.
    EXPECT_EQ(runLua(R"(
local function near(a, b, what) assert(math.abs(a - b) < 1e-4, what .. ': ' .. a .. ' vs ' .. b) end
local r = CCPhysicsVector:createForRotation(90)
local x, y = r:getValue(0, 0)
near(x, 0, 'rotation x'); near(y, -1, 'rotation y'); near(r:rotation(), 90, 'rotation()')
local a = CCPhysicsVector:createForAngle(math.pi / 2)
x, y = a:getValue(0, 0)
near(x, 0, 'angle x'); near(y, 1, 'angle y'); near(a:rotation(), -90, 'angle rotation()')
local v = CCPhysicsVector:create(1, 0)
assert(v:perp():equal(0, 1), 'perp'); assert(v:rperp():equal(0, -1), 'rperp')
v:rotate(CCPhysicsVector:create(0, 1)); assert(v:equal(0, 1), 'rotate')
near(CCPhysicsVector:create(-3, 4):sum(), 7, 'sum')
near(CCPhysicsVector:create(ccp(3, 4)):length(), 5, 'length')
)"),
              "");
}

TEST_F(LuaPhysicsBindingsTest, VertexTablesReadPairsUpToTheFirstHole)
{
    // An odd number of entries voids the whole table, not just the last value. A nil ends the
    // reading, so the 4 after it is ignored. Text that is no number reads as 0 and keeps its pair,
    // and a value that is no table gives an empty array instead of an error.
    const struct {
        const char* table;
        std::vector<cpVect> points;
    } cases[] = {
        {"{1, 2, 3}", {}},
        {"{1, 2, nil, 4}", {cpv(1, 2)}},
        {"{10, 20, 30, 40}", {cpv(10, 20), cpv(30, 40)}},
        {"{1, 'x', 3, 4}", {cpv(1, 0), cpv(3, 4)}},
        {"'not a table'", {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(runLua(std::string("vertexTable = ") + c.table), "");
        lua_getglobal(L, "vertexTable");
        // Index -1 is the top of the Lua stack, so the table may only be popped after it has been
        // read.
        CCPhysicsVectorArray* array = CCPhysicsVectorArray::createFromLuaTable(L, -1);
        lua_pop(L, 1);
        // The size is asserted before the loop so that data() is not read past its end.
        ASSERT_EQ(array->count(), c.points.size()) << c.table;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(array->data()[i].x, c.points[i].x) << c.table;
            EXPECT_EQ(array->data()[i].y, c.points[i].y) << c.table;
        }
    }
}

TEST_F(LuaPhysicsBindingsTest, PolygonsFromTablesAndPointArrays)
{
    // The count of 3 is the scene's two bodies plus the crate. All the outlines here run
    // counterclockwise with y pointing up; the bad-argument cases show the reverse order being
    // refused. A mass of 0 reads back as infinity.
    EXPECT_EQ(runLua(R"(
local crate = world:createPolygonBody(2, {0, 0, 20, 0, 20, 20, 0, 20}, -10, -10)
assert(crate:getMass() == 2)
assert(world:getAllBodies():count() == 3)
local points = CCPointArray:create(3)
points:add(ccp(0, 0)); points:add(ccp(10, 0)); points:add(ccp(0, 10))
local ramp = world:createPolygonBody(0, points)
assert(ramp:getMass() == math.huge, 'a mass of 0 makes a static body')
local shape = crate:addPolygonShape({0, 0, 5, 0, 0, 5})
assert(shape ~= nil)
local shape2 = crate:addPolygonShape(points, 1, 1)
assert(shape2 ~= nil)
)"),
              "");
}

TEST_F(LuaPhysicsBindingsTest, TheSpacesOwnStaticBodyCarriesShapesAndStaysWithTheSpace)
{
    // The segment lies at 30 with a radius of 1, so it holds a ball of radius 10 at about 41.
    // Without it, 20 steps would bring the ball down to the box near 20, which the limit of 35
    // rules out. The world must still step after all bodies are removed.
    EXPECT_EQ(runLua(R"(
local ground = CCPhysicsBody:defaultStaticBody(world)
ground:addSegmentShape(ccp(-100, 30), ccp(100, 30), 1)
world:addBody(ground)
run(20)
assert(ball:getPositionY() > 35, 'the segment holds the ball: ' .. ball:getPositionY())
world:removeAllBodies()
run(2)
assert(world:getAllBodies():count() == 0)
)"),
              "");
}

TEST_F(LuaPhysicsBindingsTest, BadArgumentsAreScriptErrorsThatChangeNothing)
{
    const char* const concave = "Invalid vertexes, Polygon is concave or has a reversed winding.";
    // The same text is expected for removeSelf, which must be refused in the same way as
    // removeBody.
    const char* const builtIn = "CCPhysicsWorld::removeBody() - the space's own static body cannot be removed";
    // 0/0 gives NaN and 1/0 infinity, which a plain test for negative values would let through.
    // The three concave cases are a two-point outline, a clockwise triangle and a square dented at
    // (5, 2). The table {1, 2, 3} is odd and so reads as empty. A circle of radius 0 has no moment
    // of inertia.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"ball:setMass(0)", "CCPhysicsBody::setMass() - mass must be a positive finite number"},
        {"ball:setMass(0/0)", "CCPhysicsBody::setMass() - mass must be a positive finite number"},
        {"ball:setInertia(-1)", "CCPhysicsBody::setInertia() - inertia must be a positive finite number"},
        {"box:setMass(5)", "CCPhysicsBody::setMass() - a static body has no mass to set"},
        {"CCPhysicsBody:create(world, 1, 0)", "CCPhysicsBody::create() - moment must be a positive finite number"},
        {"ball:setFriction(-1)", "CCPhysicsBody::setFriction() - friction must be a finite number of at least 0"},
        {"ball:setElasticity(-0.5)", "CCPhysicsBody::setElasticity() - elasticity must be a finite number of at least 0"},
        {"box:sleep()", "CCPhysicsBody::sleep() - a static body cannot sleep"},
        {"CCPhysicsBody:create(world, 1, 1):sleep()", "CCPhysicsBody::sleep() - the body is not in a space"},
        {"ball:removeShapeAtIndex(1)", "CCPhysicsBody::removeShapeAtIndex() - Invalid index"},
        {"ball:removeShape(box:addCircleShape(1))", "CCPhysicsBody::removeShapeAtIndex() - Invalid index"},
        {"ball:setPosition(1/0, 0)", "CCPhysicsBody::setPosition() - position must be finite"},
        {"world:createPolygonBody(1, {0, 0, 10, 0})", concave},
        {"world:createPolygonBody(1, {0, 0, 0, 10, 10, 0})", concave},
        {"world:createPolygonBody(0, {0, 0, 10, 0, 5, 2, 10, 10, 0, 10})", concave},
        {"world:createPolygonBody(1, CCPointArray:create(0))", "can't convert empty array"},
        {"ball:addPolygonShape({1, 2, 3})", "CCPhysicsBody::addPolygonShape() - Invalid vertexes"},
        {"world:createCircleBody(1, 0)", "CCPhysicsWorld::createCircleBody() - Invalid moment"},
        {"world:removeBody(CCPhysicsBody:defaultStaticBody(world))", builtIn},
        {"CCPhysicsBody:defaultStaticBody(world):removeSelf()", builtIn},
        {"world:setDamping(-1)", "CCPhysicsWorld::setDamping() - damping must be a finite number of at least 0"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.code);
        EXPECT_THAT(error, ::testing::HasSubstr(c.message)) << c.code;
        // All cases share one world, so a refused call that left something behind would also upset
        // the cases after it. No step is run here, so the ball must still be at its starting
        // height of 40.
        EXPECT_EQ(runLua("assert(world:getAllBodies():count() == 2, 'bodies: ' .. world:getAllBodies():count())\n"
                         "assert(ball:getMass() == 1 and ball:getFriction() == 0 and ball:getElasticity() == 1)\n"
                         "assert(not ball:isSleeping() and ball:getPositionY() == 40)"),
                  "")
            << c.code;
    }
}

} // namespace
} // namespace fennec_test
