// Camera actions on real nodes: the camera's spherical coordinates, the orbit and its NaN
// starts, reverse and copy, and the orbited node drawn in a real frame.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCCamera.h"
#include "actions/ActionProbe.h"
#include "actions/CCActionCamera.h"
#include "draw_nodes/DrawTestSupport.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"

using namespace fennec;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kPi = 3.1415927f;

class CCActionCameraTest : public fennec_test::DirectorTest
{
};

struct Vec
{
    float x, y, z;
};

// The node camera's eye in units of the default eye distance, which is tiny.
Vec eyeInZEyeUnits(CCNode* node)
{
    Vec e;
    node->getCamera()->getEyeXYZ(&e.x, &e.y, &e.z);
    const float unit = CCCamera::getZEye();
    return {e.x / unit, e.y / unit, e.z / unit};
}

void expectVec(const Vec& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// The eye of the node's camera after the action has shown each progress.
std::vector<Vec> orbit(CCActionInterval* action, CCNode* node, const std::vector<float>& progress)
{
    action->startWithTarget(node);
    std::vector<Vec> eyes;
    for (float t : progress) {
        action->update(t);
        eyes.push_back(eyeInZEyeUnits(node));
    }
    return eyes;
}

} // namespace

TEST_F(CCActionCameraTest, SphericalRadiusOfTheCamerasEye)
{
    const float unit = CCCamera::getZEye();
    struct Row
    {
        Vec eye;
        Vec centre;
        float radius, zenith, azimuth;
    };
    const std::vector<Row> rows = {
        {{0, 0, unit}, {0, 0, 0}, 1, 0, 0},
        {{0, 0, 5 * unit}, {0, 0, 0}, 5, 0, 0},
        {{unit, 0, 0}, {0, 0, 0}, 1, kPi / 2, 0},
        {{0, 2 * unit, 0}, {0, 0, 0}, 2, kPi / 2, kPi / 2},
        {{-unit, 0, 0}, {0, 0, 0}, 1, kPi / 2, kPi},
        {{unit, unit, 2 * unit}, {unit, unit, 0}, 2, 0, 0},
        // The eye on the centre: both distances are replaced before dividing.
        {{1, 1, 1}, {1, 1, 1}, FLT_EPSILON / unit, kPi / 2, 0},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        CCNode* node = CCNode::create();
        node->getCamera()->setCenterXYZ(row.centre.x, row.centre.y, row.centre.z);
        node->getCamera()->setEyeXYZ(row.eye.x, row.eye.y, row.eye.z);
        CCOrbitCamera* action = CCOrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
        action->startWithTarget(node);
        float radius = -1, zenith = -1, azimuth = -1;
        action->sphericalRadius(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, row.radius, 1e-4f) << "row " << i;
        EXPECT_NEAR(zenith, row.zenith, 1e-4f) << "row " << i;
        EXPECT_NEAR(azimuth, row.azimuth, 1e-4f) << "row " << i;
    }
}

TEST_F(CCActionCameraTest, OrbitTurnsTheEyeOverTheSphere)
{
    CCNode* node = CCNode::create();
    const std::vector<Vec> eyes = orbit(CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0), node, {0, 0.5f, 1});
    expectVec(eyes[0], 0, 0, 1, "t = 0");
    expectVec(eyes[1], 1, 0, 0, "t = 0.5");
    expectVec(eyes[2], 0, 0, -1, "t = 1");
    EXPECT_TRUE(node->getCamera()->isDirty());

    // The radius and the azimuth change too; the centre and up vectors never do.
    CCNode* other = CCNode::create();
    other->getCamera()->setCenterXYZ(0, 0, 0);
    other->getCamera()->setUpXYZ(0, 1, 0);
    const Vec end = orbit(CCOrbitCamera::create(2, 2, 1, 90, 0, 0, 90), other, {1})[0];
    expectVec(end, 0, 3, 0, "radius 3, azimuth 90");
    float ux, uy, uz;
    other->getCamera()->getUpXYZ(&ux, &uy, &uz);
    EXPECT_EQ(uy, 1);
}

TEST_F(CCActionCameraTest, NaNStartsFromWhereTheCameraIs)
{
    const float unit = CCCamera::getZEye();
    CCNode* node = CCNode::create();
    node->getCamera()->setEyeXYZ(0, 2 * unit, 0);
    // Radius and azimuth kept from the camera; the zenith is given.
    const std::vector<Vec> eyes = orbit(CCOrbitCamera::create(1, kNaN, 0, 90, 0, kNaN, 90), node, {0, 1});
    expectVec(eyes[0], 0, 2, 0, "start");
    expectVec(eyes[1], -2, 0, 0, "quarter turn on");

    // All three NaN: the orbit starts on the camera's eye wherever it is.
    CCNode* other = CCNode::create();
    other->getCamera()->setEyeXYZ(-unit, 0, 0);
    expectVec(orbit(CCOrbitCamera::create(1, kNaN, 0, kNaN, 0, kNaN, 0), other, {0.5f})[0], -1, 0, 0, "held");
}

TEST_F(CCActionCameraTest, ReverseRunsTheSameOrbitBackwardsAndCopiesRepeatIt)
{
    CCOrbitCamera* forward = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    CCActionInterval* back = forward->reverse();
    ASSERT_NE(dynamic_cast<CCReverseTime*>(back), nullptr);
    CCNode* node = CCNode::create();
    const std::vector<Vec> eyes = orbit(back, node, {0, 1});
    expectVec(eyes[0], 0, 0, -1, "reverse start");
    expectVec(eyes[1], 0, 0, 1, "reverse end");

    CCOrbitCamera* copy = static_cast<CCOrbitCamera*>(forward->copy()->autorelease());
    EXPECT_FLOAT_EQ(copy->getDuration(), 1);
    expectVec(orbit(copy, CCNode::create(), {0.5f})[0], 1, 0, 0, "copy");

    // Run by the action manager frame by frame, the orbit ends on its last eye.
    CCNode* managed = CCNode::create();
    fennec_test::actionManager()->addAction(CCOrbitCamera::create(0.5f, 1, 0, 0, 90, 0, 0), managed, false);
    for (int frame = 0; frame < 40; ++frame)
        fennec_test::actionFrame(1.0f / 60);
    expectVec(eyeInZEyeUnits(managed), 1, 0, 0, "managed end");
    EXPECT_EQ(fennec_test::actionManager()->numberOfRunningActionsInTarget(managed), 0u);
}

TEST_F(CCActionCameraTest, SphericalRadiusNeedsATarget)
{
    float r, z, x;
    EXPECT_MISUSE(CCOrbitCamera::create(1, 1, 0, 0, 0, 0, 0)->sphericalRadius(&r, &z, &x),
                  "CCOrbitCamera::sphericalRadius - the action has no target");
}

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kBlue[4] = {0, 0, 255, 255};

class CCOrbitCameraDrawTest : public DrawFrameTest
{
};

} // namespace

TEST_F(CCOrbitCameraDrawTest, AHalfOrbitShowsTheNodeFromBehind)
{
    // Red on the left, blue on the right, looked at around the middle of the window.
    CCNode* node = CCNode::create();
    node->setContentSize(CCSizeMake(kPixels, kPixels));
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    node->setPosition(ccp(kPixels / 2, kPixels / 2));
    FillNode* left = FillNode::create(CCSizeMake(kPixels / 2, kPixels), kRed);
    FillNode* right = FillNode::create(CCSizeMake(kPixels / 2, kPixels), kBlue);
    right->setPosition(ccp(kPixels / 2, 0));
    node->addChild(left);
    node->addChild(right);

    std::vector<uint8_t> pixels = drawFrame(node);
    EXPECT_EQ(probe(pixels, 8, 32, kRed), "");
    EXPECT_EQ(probe(pixels, 56, 32, kBlue), "");

    CCOrbitCamera* turn = CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0);
    turn->startWithTarget(node);
    turn->update(1);
    pixels = drawFrame(node);
    EXPECT_EQ(probe(pixels, 8, 32, kBlue), "");
    EXPECT_EQ(probe(pixels, 56, 32, kRed), "");
}

} // namespace fennec_test
