// A started world inside the director's frames: one step of at least 1/30 s per frame while
// it is in the running scene, none after it leaves.
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "external/chipmunk/fennec_support/CCPhysicsBody.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"

USING_NS_FN;

namespace fennec_test {
namespace {

using CCPhysicsWorldFrameTest = DrawFrameTest;

TEST_F(CCPhysicsWorldFrameTest, StartedWorldStepsOnceAFrameWhileInTheRunningScene)
{
    CCPhysicsWorld* world = CCPhysicsWorld::create(0, -100);
    CCPhysicsBody* ball = world->createCircleBody(1, 4);
    world->start();
    drawFrame(world);
    const auto speed = [ball] {
        float vx = 0, vy = 0;
        ball->getVelocity(&vx, &vy);
        return -vy;
    };
    const float first = speed();
    frames.tick(std::vector<double>(3, 1.0 / 60.0));
    EXPECT_NEAR(speed() - first, 3 * 100.0f / 30.0f, 1e-3) << "1/30 s of gravity per frame at 60 frames a second";

    world->retain();
    scene->removeChild(world, true);
    const float left = speed();
    frames.tick(std::vector<double>(2, 1.0 / 60.0));
    EXPECT_EQ(speed(), left) << "leaving the scene stops the world";
    scene->addChild(world);
    frames.tick();
    EXPECT_EQ(speed(), left) << "coming back does not start it again";
    world->release();
}

} // namespace
} // namespace fennec_test
