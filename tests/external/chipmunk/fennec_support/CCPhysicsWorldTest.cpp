// The physics world natively: stepping, bound nodes, angles, limits and a world that dies
// before its bodies.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "external/chipmunk/fennec_support/CCPhysicsBody.h"
#include "external/chipmunk/fennec_support/CCPhysicsShape.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"
#include "support/MisuseCheck.h"

// Drives a physics world by hand, without a director or scene, and compares what the wrapper
// classes answer with what Chipmunk itself holds. Tests create bodies through the world, advance
// it with update or step, then read positions, speeds and bound nodes. The fixture gives each test
// a world with gravity -100 and an autorelease pool of its own, so objects made by create die with
// the test unless something retains them. The last tests cover bodies left behind by their world
// and calls that must be stopped.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCPhysicsWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pool is pushed before the world is created, so that the world's autoreleased
        // reference lands in it and not in an outer pool.
        CCPoolManager::sharedPoolManager()->push();
        world = CCPhysicsWorld::create(0, -100);
        world->retain();
    }

    void TearDown() override
    {
        // The world may be null here, since a test can give it up early. Otherwise this drops the
        // fixture's reference and the pop drops the autoreleased one.
        CC_SAFE_RELEASE(world);
        CCPoolManager::sharedPoolManager()->pop();
    }

    CCPhysicsWorld* world = nullptr;
};

// The library prints its banner for the first space of a process: a fresh process shows it.
TEST(CCPhysicsWorldBannerDeathTest, FirstWorldOfAProcessPrintsTheLibraryBanner)
{
    // The expectation matches the child's stderr, so stdout is routed there first. The flush is
    // needed because _exit ends the process without writing out buffered output.
    EXPECT_EXIT(
        {
            routeStdoutToStderr();
            CCPhysicsWorld* world = new CCPhysicsWorld();
            world->init();
            fflush(stdout);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "Initializing cpSpace - Chipmunk v7\\.0\\.3");
}

TEST_F(CCPhysicsWorldTest, BallFallsOntoStaticBoxAtLeastOneThirtiethPerFrame)
{
    // A mass of 0 makes the box static. It is centred on the origin and 20 high, so its top is at
    // y 10 and a ball of radius 10 comes to rest at y 20.
    CCPhysicsBody* box = world->createBoxBody(0, 200, 20);
    CCPhysicsBody* ball = world->createCircleBody(1, 10);
    ball->setPosition(0, 60);
    CCNode* node = CCNode::create();
    ball->bind(node);

    EXPECT_EQ(cpBodyGetType(box->getBody()), CP_BODY_TYPE_STATIC);
    EXPECT_EQ(cpBodyGetSpace(box->getBody()), nullptr) << "static bodies are not simulated";
    // The static body stays out of the space but its shape is in it, which is what lets the ball
    // collide with the box.
    EXPECT_EQ(cpShapeGetSpace(static_cast<CCPhysicsShape*>(box->getShapes()->objectAtIndex(0))->getShape()),
              world->getSpace());
    EXPECT_EQ(world->getAllBodies()->count(), 2u);

    // Frames of 1/60 s step the world by 1/30 s each.
    for (int frame = 1; frame <= 3; ++frame) {
        world->update(1.0f / 60.0f);
        float vx = 0, vy = 0;
        ball->getVelocity(&vx, &vy);
        // Each update adds 100/30 of downward speed, about 3.33, 6.67 and 10 over the three
        // frames. Steps of 1/60 s would give half that. The ball is still far above the box, so no
        // contact disturbs the numbers.
        EXPECT_NEAR(vy, -100.0f / 30.0f * frame, 1e-3) << "frame " << frame;
        EXPECT_FLOAT_EQ(node->getPositionY(), ball->getPositionY());
    }
    // These frames add 4 s of simulated time, while the fall of 40 units takes about 0.9 s, so the
    // ball has time to settle.
    for (int frame = 0; frame < 120; ++frame)
        world->update(1.0f / 60.0f);
    EXPECT_NEAR(ball->getPositionY(), 20.0f, 1.0f) << "resting on the box's top";
    EXPECT_EQ(box->getPosition().x, 0.0f);
    EXPECT_EQ(box->getPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), ball->getPositionY());
}

TEST_F(CCPhysicsWorldTest, AnglesCountClockwiseLikeNodes)
{
    CCPhysicsBody* body = world->createCircleBody(1, 10);
    world->setGravity(0, 0);
    CCNode* node = CCNode::create();
    body->bind(node);

    body->setRotation(90);
    // Chipmunk counts angles counter-clockwise in radians, so the wrapper changes the sign as well
    // as the unit: 90 degrees is -pi/2 there.
    EXPECT_NEAR(cpBodyGetAngle(body->getBody()), -M_PI / 2, 1e-6);
    // The node follows the setter at once. The step below then shows that writing the body's angle
    // back does not flip or lose it.
    EXPECT_FLOAT_EQ(node->getRotation(), 90.0f);
    world->step(1.0f / 30.0f);
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-4);

    // setAngle takes radians but keeps the clockwise sense, so pi/2 reads back as a rotation of
    // 90.
    body->setAngle(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(body->getAngle(), M_PI / 2, 1e-6);
    EXPECT_NEAR(body->getRotation(), 90.0f, 1e-4);

    // The spin is set directly in Chipmunk to show the sign change on reading. At 2 radians a
    // second, one step turns the body by about 3.8 degrees, from 90 to about 86.2.
    cpBodySetAngularVelocity(body->getBody(), 2.0);
    EXPECT_FLOAT_EQ(body->getAngleVelocity(), -2.0f);
    const float before = body->getRotation();
    world->step(1.0f / 30.0f);
    EXPECT_LT(body->getRotation(), before) << "a counter-clockwise spin decreases the rotation";
}

TEST_F(CCPhysicsWorldTest, VelocityLimitsHoldBothWays)
{
    world->setGravity(0, 0);
    CCPhysicsBody* body = world->createCircleBody(1, 10);
    body->setAngleVelocityLimit(5);
    body->setVelocityLimit(50);
    // Both signs are tried because a clamp on the upper side alone would let -40 through.
    for (float spin : {40.0f, -40.0f}) {
        body->setAngleVelocity(spin);
        // This velocity has length 500, so the limit must shorten the vector as a whole to 50.
        // Capping each component at 50 would leave a length of about 70.7.
        body->setVelocity(300, 400);
        world->step(1.0f / 30.0f);
        EXPECT_NEAR(std::fabs(body->getAngleVelocity()), 5.0f, 1e-4) << spin;
        float vx = 0, vy = 0;
        body->getVelocity(&vx, &vy);
        EXPECT_NEAR(std::hypot(vx, vy), 50.0f, 1e-3);
    }
}

TEST_F(CCPhysicsWorldTest, BodyWithoutShapesAnswersTheNoShapeValues)
{
    CCPhysicsBody* body = CCPhysicsBody::create(world, 1, 1);
    EXPECT_EQ(body->getElasticity(), -99999.0f);
    EXPECT_EQ(body->getFriction(), -99999.0f);
    EXPECT_FALSE(body->isSensor());
    EXPECT_EQ(body->getCollisionType(), 0);
    EXPECT_EQ(body->getCollisionLayers(), 0);

    body->addCircleShape(5);
    body->addBoxShape(4, 4);
    body->setElasticity(0.5f);
    // The body's setter runs first, so this shape's own value stands beside the other's 0.5. The
    // largest is 0.75, where an average would give 0.625.
    static_cast<CCPhysicsShape*>(body->getShapes()->objectAtIndex(1))->setElasticity(0.75f);
    body->setCollisionLayers(6);
    EXPECT_FLOAT_EQ(body->getElasticity(), 0.75f) << "the largest among the shapes";
    EXPECT_EQ(body->getCollisionLayers(), 6);
}

TEST_F(CCPhysicsWorldTest, RemoveSelfKeepsTheNodeWhenAsked)
{
    CCPhysicsBody* body = world->createCircleBody(1, 10);
    CCNode* node = CCNode::create();
    body->bind(node);
    // Removal takes the body out of the world's list, so the test needs its own reference to go on
    // asking it questions.
    body->retain();
    body->removeSelf(false);
    EXPECT_EQ(body->getNode(), node);
    EXPECT_EQ(body->getShapes()->count(), 0u);
    EXPECT_EQ(world->getAllBodies()->count(), 0u);
    world->step(1.0f / 30.0f);
    EXPECT_EQ(cpBodyGetSpace(body->getBody()), nullptr);
    body->release();
}

TEST_F(CCPhysicsWorldTest, SleepIsHonouredAndEnforcedAfterEachStep)
{
    CCPhysicsBody* body = world->createCircleBody(1, 10);
    body->bind(CCNode::create());
    body->sleep();
    EXPECT_TRUE(body->isSleeping());
    world->step(1.0f / 30.0f);
    EXPECT_TRUE(body->isSleeping()) << "no gravity wakes it";
    EXPECT_FLOAT_EQ(body->getPositionY(), 0.0f);
    body->activate();
    EXPECT_FALSE(body->isSleeping());
    world->step(1.0f / 30.0f);
    float vx = 0, vy = 0;
    body->getVelocity(&vx, &vy);
    // One step's worth of speed after waking shows that gravity added nothing while the body
    // slept.
    EXPECT_NEAR(vy, -100.0f / 30.0f, 1e-4) << "falls again";
}

TEST_F(CCPhysicsWorldTest, PolygonsMustBeConvexAndCounterClockwise)
{
    // A middle vertex on an edge is allowed as long as the polygon has area. The star turns left
    // at each corner but goes round twice, so checking corners alone would accept it. Comparisons
    // with NaN are false, so a test that only looks for a wrong turn would let that row through
    // too.
    const struct {
        const char* name;
        std::vector<cpVect> vertexes;
        bool valid;
    } cases[] = {
        {"square", {cpv(0, 0), cpv(10, 0), cpv(10, 10), cpv(0, 10)}, true},
        {"triangle", {cpv(0, 0), cpv(10, 0), cpv(0, 10)}, true},
        {"collinear middle vertex", {cpv(0, 0), cpv(5, 0), cpv(10, 0), cpv(10, 10)}, true},
        {"clockwise square", {cpv(0, 0), cpv(0, 10), cpv(10, 10), cpv(10, 0)}, false},
        {"concave", {cpv(0, 0), cpv(10, 0), cpv(5, 2), cpv(10, 10), cpv(0, 10)}, false},
        {"two points", {cpv(0, 0), cpv(10, 0)}, false},
        {"all on a line", {cpv(0, 0), cpv(5, 0), cpv(10, 0)}, false},
        {"star", {cpv(0, 10), cpv(-6, -8), cpv(10, 3), cpv(-10, 3), cpv(6, -8)}, false},
        {"not a number", {cpv(0, 0), cpv(NAN, 0), cpv(0, 10)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCPhysicsWorld::isConvexPolygon(static_cast<int>(c.vertexes.size()), c.vertexes.data()), c.valid)
            << c.name;
}

TEST_F(CCPhysicsWorldTest, BodiesOutliveTheirWorldDetached)
{
    CCPhysicsBody* ball = world->createCircleBody(1, 10);
    CCPhysicsBody* ground = CCPhysicsBody::defaultStaticBody(world);
    ground->addSegmentShape(ccp(-100, 0), ccp(100, 0), 1);
    // These references keep both bodies alive once the world has let go of them.
    ball->retain();
    ground->retain();
    ball->setPosition(3, 4);

    ::testing::internal::CaptureStdout();
    world->release();
    world = nullptr;
    // The release above leaves the autoreleased reference, so the world is destroyed when the pool
    // is popped. The new pool is there for TearDown to pop.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), ::testing::HasSubstr("CCPhysicsWorld::~CCPhysicsWorld(void)"));

    EXPECT_EQ(ball->getWorld(), nullptr);
    EXPECT_FLOAT_EQ(ball->getPositionX(), 3.0f) << "the body itself still answers";
    ::testing::internal::CaptureStdout();
    // Calls that need a space log a message and do nothing; the one that would return a shape
    // returns null.
    EXPECT_EQ(ball->addBoxShape(2, 2), nullptr);
    ball->sleep();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr("CCPhysicsBody::addBoxShape() - the body's world is gone"));
    EXPECT_THAT(log, ::testing::HasSubstr("CCPhysicsBody::sleep() - the body's world is gone"));
    ball->setPosition(5, 5);
    // The ground still holds its segment, so this also moves a body with a shape after the space
    // is gone.
    ground->setPosition(1, 1);
    EXPECT_EQ(ground->getShapes()->count(), 1u);
    ball->release();
    ground->release();
}

using CCPhysicsWorldDeathTest = CCPhysicsWorldTest;

TEST_F(CCPhysicsWorldDeathTest, MisuseStopsBeforeThePhysicsLibrary)
{
    CCPhysicsBody* body = world->createCircleBody(1, 10);
    CCPhysicsBody* ground = CCPhysicsBody::createStaticBody(world);
    // The body has one shape, so index 0 is the last valid one.
    EXPECT_MISUSE(body->removeShapeAtIndex(1), "CCPhysicsBody::removeShapeAtIndex() - Invalid index");
    EXPECT_MISUSE(ground->sleep(), "CCPhysicsBody::sleep() - a static body cannot sleep");
    // From the first edge to the second this triangle turns right, so it is clockwise. The same
    // points in the opposite order are the valid triangle of the polygon test.
    const cpVect reversed[] = {cpv(0, 0), cpv(0, 10), cpv(10, 0)};
    EXPECT_MISUSE(world->createPolygonBody(1, 3, const_cast<cpVect*>(reversed)),
                  "CCPhysicsWorld::createPolygonBody() - Invalid vertexes, Polygon is concave or has a reversed winding.");
}

} // namespace
} // namespace fennec_test
