// The physics debug node on the screen: body colours, the turning radius line, the least
// drawn sizes and the common joints.
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "external/chipmunk/fennec_support/CCPhysicsBody.h"
#include "external/chipmunk/fennec_support/CCPhysicsDebugNode.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"

// Builds small physics scenes, draws the world's debug node over them and judges the picture by
// single pixels. A test places bodies or joints, hands the node to drawFrame, then sorts the
// pixels it gets back into colour classes with kindAt, or compares red channels where only the
// shade differs. World units and pixels coincide and y counts upwards, so a probe follows from a
// body's position and size. No test here steps or starts the world, so bodies stay where they are
// put.
USING_NS_FN;

namespace fennec_test {
namespace {

class CCPhysicsDebugNodeTest : public DrawFrameTest
{
protected:
    void SetUp() override
    {
        DrawFrameTest::SetUp();
        world = CCPhysicsWorld::create();
        world->retain();
    }

    void TearDown() override
    {
        // The world goes before the base fixture is torn down, the reverse of SetUp. The release
        // is unconditional, so a test that drops the world must put another in its place.
        world->release();
        DrawFrameTest::TearDown();
    }

    // The colour class of a pixel over the black background.
    static std::string kindAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = rgbaAt(pixels, x, y);
        if (p[0] < 20 && p[1] < 20 && p[2] < 20)
            return "black";
        if (p[0] > 100 && p[1] < 40 && p[2] < 40)
            return "red";
        if (p[1] > 100 && p[0] < 40 && p[2] < 40)
            return "green";
        if (std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12 && p[0] > 60 && p[0] < 200)
            return "grey";
        // A colour outside the classes comes back as its own reading, so a failed expectation
        // shows what was drawn. A dark grey of 50, for example, is neither black nor grey here.
        return pixelAt(pixels, x, y);
    }

    CCPhysicsWorld* world = nullptr;
};

TEST_F(CCPhysicsDebugNodeTest, ActiveBodiesAreRedSleepingAndStaticOnesGrey)
{
    CCPhysicsBody* active = world->createCircleBody(1, 6);
    active->setPosition(16, 48);
    CCPhysicsBody* sleeper = world->createCircleBody(1, 6);
    sleeper->setPosition(48, 48);
    // Sleep comes after the position, because Chipmunk wakes a body when its position is set.
    sleeper->sleep();
    CCPhysicsBody* ground = world->createBoxBody(0, 40, 8);
    ground->setPosition(32, 16);
    CCPhysicsDebugNode* node = world->createDebugNode();

    std::vector<uint8_t> pixels = drawFrame(node);
    EXPECT_EQ(kindAt(pixels, 16, 44), "red");
    EXPECT_EQ(kindAt(pixels, 48, 44), "grey");
    EXPECT_EQ(kindAt(pixels, 32, 16), "grey") << "static bodies stay outside the space";
    EXPECT_EQ(kindAt(pixels, 32, 32), "black");

    sleeper->activate();
    pixels = drawFrame(node);
    EXPECT_EQ(kindAt(pixels, 48, 44), "red") << "awake again";
}

TEST_F(CCPhysicsDebugNodeTest, RadiusLineTurnsWithTheBody)
{
    CCPhysicsBody* wheel = world->createCircleBody(1, 16);
    wheel->setPosition(32, 32);
    CCPhysicsDebugNode* node = world->createDebugNode();
    // Plain alpha blending, so that the line shows over the dot it lies in.
    node->setBlendFunc({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});

    std::vector<uint8_t> pixels = drawFrame(node);
    // Both probes lie 10 from the centre, inside the radius of 16, so the fill is the same and
    // only the line can make one redder.
    EXPECT_GT(rgbaAt(pixels, 42, 32)[0], rgbaAt(pixels, 32, 42)[0] + 30) << "the line points right";
    wheel->setRotation(90);
    pixels = drawFrame(node);
    EXPECT_GT(rgbaAt(pixels, 32, 22)[0], rgbaAt(pixels, 42, 32)[0] + 30) << "turned clockwise it points down";
}

TEST_F(CCPhysicsDebugNodeTest, ThinShapesAreDrawnWithTheLeastSizes)
{
    CCPhysicsBody* ground = CCPhysicsBody::createStaticBody(world);
    ground->addSegmentShape(ccp(4, 10), ccp(60, 10), 0);
    ground->addCircleShape(0.5f, 32, 40);
    world->addBody(ground);
    const std::vector<uint8_t> pixels = drawFrame(world->createDebugNode());
    // The segment has radius 0 at y 10. Drawn 2 to each side it covers y 8 to 12, which takes in
    // pixel rows 8 and 11 but not 14.
    EXPECT_EQ(kindAt(pixels, 32, 11), "grey") << "a segment is at least 2 thick on each side";
    EXPECT_EQ(kindAt(pixels, 32, 8), "grey");
    EXPECT_EQ(kindAt(pixels, 32, 14), "black");
    // The centre of this pixel is about 0.71 from the circle's centre: outside the true radius of
    // 0.5, inside the drawn radius of 1.
    EXPECT_EQ(kindAt(pixels, 32, 40), "grey") << "a tiny circle shows as a dot of radius 1";
}

TEST_F(CCPhysicsDebugNodeTest, JointsAreDrawnGreen)
{
    cpSpace* space = world->getSpace();
    cpBody* staticBody = cpSpaceGetStaticBody(space);
    cpBody* swinging = cpSpaceAddBody(space, cpBodyNew(1, 1));
    cpBodySetPosition(swinging, cpv(16, 32));
    cpBody* slider = cpSpaceAddBody(space, cpBodyNew(1, 1));
    cpBodySetPosition(slider, cpv(32, 52));

    struct Case
    {
        const char* name;
        cpConstraint* joint;
        std::vector<std::pair<cpVect, const char*>> probes;
    };
    // The bodies have no shapes, so only joints can colour a pixel. Anchors are local to their
    // body, and the space's static body sits at the origin, so its anchors read as world points.
    // Probes 2 above an anchor find its dot. Pin and slide also join their anchors with a line,
    // while pivot leaves the middle black and groove draws just the groove and the slider's dot.
    const Case cases[] = {
        {"pin",
         cpPinJointNew(swinging, staticBody, cpvzero, cpv(48, 32)),
         {{cpv(16, 34), "green"}, {cpv(48, 34), "green"}, {cpv(32, 32), "green"}, {cpv(32, 34), "black"}}},
        {"slide",
         cpSlideJointNew(swinging, staticBody, cpvzero, cpv(48, 32), 0, 40),
         {{cpv(48, 34), "green"}, {cpv(32, 32), "green"}}},
        {"pivot",
         cpPivotJointNew2(swinging, staticBody, cpvzero, cpv(48, 32)),
         {{cpv(16, 34), "green"}, {cpv(48, 34), "green"}, {cpv(32, 32), "black"}}},
        {"groove",
         cpGrooveJointNew(staticBody, slider, cpv(8, 8), cpv(56, 8), cpvzero),
         {{cpv(32, 54), "green"}, {cpv(20, 8), "green"}, {cpv(50, 8), "green"}, {cpv(32, 30), "black"}}},
    };
    CCPhysicsDebugNode* node = world->createDebugNode();
    for (const Case& c : cases) {
        cpSpaceAddConstraint(space, c.joint);
        const std::vector<uint8_t> pixels = drawFrame(node);
        for (const auto& probe : c.probes) {
            EXPECT_EQ(kindAt(pixels, int(probe.first.x), int(probe.first.y)), probe.second)
                << c.name << " at " << probe.first.x << "," << probe.first.y;
        }
        // One joint is in the space at a time, so no probe sees another's drawing. It must leave
        // the space before it is freed, or the space would keep a dangling pointer.
        cpSpaceRemoveConstraint(space, c.joint);
        cpConstraintFree(c.joint);
    }
    for (cpBody* body : {swinging, slider}) {
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
    }
}

TEST_F(CCPhysicsDebugNodeTest, ANodeOutlivingItsWorldDrawsNothing)
{
    world->createCircleBody(1, 10)->setPosition(32, 32);
    CCPhysicsDebugNode* node = world->createDebugNode();
    node->retain();
    EXPECT_EQ(kindAt(drawFrame(node), 32, 32), "red");
    world->release();
    // TearDown releases whatever this pointer holds, so a new world replaces the released one.
    world = CCPhysicsWorld::create();
    world->retain();
    EXPECT_EQ(node->getSpace(), nullptr);
    EXPECT_EQ(kindAt(drawFrame(node), 32, 32), "black");
    node->release();
}

} // namespace
} // namespace fennec_test
