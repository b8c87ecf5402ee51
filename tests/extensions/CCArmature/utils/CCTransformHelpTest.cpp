// Record-to-matrix conversions: the matrix of a pose, its decomposition back into the pose, and a
// pose re-expressed in its parent's space.
#include "extensions/CCArmature/utils/CCTransformHelp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fennec;
using namespace fennec::extension;

namespace {

// The six transform values that a CCBaseData record and a matrix both describe, with skews in
// radians. setPose writes them into a record and expectPose reads them back within a tolerance, so
// a test states a pose once as input and as expected result. Fields outside the pose, such as
// zOrder and a, are set and checked separately.
struct Pose
{
    float x, y, skewX, skewY, scaleX, scaleY;
};

void setPose(CCBaseData& node, const Pose& pose)
{
    node.x = pose.x;
    node.y = pose.y;
    node.skewX = pose.skewX;
    node.skewY = pose.skewY;
    node.scaleX = pose.scaleX;
    node.scaleY = pose.scaleY;
}

void expectPose(const CCBaseData& node, const Pose& pose)
{
    EXPECT_NEAR(node.x, pose.x, 1e-4);
    EXPECT_NEAR(node.y, pose.y, 1e-4);
    EXPECT_NEAR(node.skewX, pose.skewX, 1e-5);
    EXPECT_NEAR(node.skewY, pose.skewY, 1e-5);
    EXPECT_NEAR(node.scaleX, pose.scaleX, 1e-5);
    EXPECT_NEAR(node.scaleY, pose.scaleY, 1e-5);
}

} // namespace

TEST(CCTransformHelpTest, MatrixOfAPoseDecomposesBackIntoIt)
{
    // Skews stay inside plus or minus pi (3.1 is just short of it) and scales stay positive. A
    // skew a full turn away, or a negative scale with its skew half a turn off, gives the same
    // matrix and could not be told apart on the way back.
    const Pose poses[] = {
        { 4, 5, 0.5f, 0.5f, 2, 3 },
        { -7, 0.25f, -1.2f, 0.3f, 0.5f, 1 },
        { 0, 0, 3.1f, -3.1f, 1, 4 },
        { 1, 2, 0, 0, 1, 1 },
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(testing::Message() << "skews " << pose.skewX << ", " << pose.skewY);
        CCBaseData node;
        setPose(node, pose);
        node.zOrder = 9;
        node.a = 12;
        CCAffineTransform matrix;
        CCTransformHelp::nodeToMatrix(node, matrix);
        // For the first pose a is 2 * cos(0.5) = 1.755 and c is 3 * sin(0.5) = 1.438: scaleX pairs
        // with skewY, and scaleY with skewX.
        EXPECT_NEAR(matrix.a, pose.scaleX * std::cos(pose.skewY), 1e-6);
        EXPECT_NEAR(matrix.b, pose.scaleX * std::sin(pose.skewY), 1e-6);
        EXPECT_NEAR(matrix.c, pose.scaleY * std::sin(pose.skewX), 1e-6);
        EXPECT_NEAR(matrix.d, pose.scaleY * std::cos(pose.skewX), 1e-6);

        CCBaseData decomposed;
        CCTransformHelp::matrixToNode(matrix, decomposed);
        expectPose(decomposed, pose);
        EXPECT_EQ(decomposed.zOrder, 0);
    }
}

TEST(CCTransformHelpTest, TransformFromParentUndoesTheParentsPose)
{
    // A child drawn in the parent's space and then placed by the parent's matrix comes out where
    // the armature-space pose puts it.
    CCBaseData parent;
    // Opposite skews with unit scales make a plain rotation, here by 0.7 radians.
    setPose(parent, { 10, 20, -0.7f, 0.7f, 1, 1 });
    CCBaseData local;
    setPose(local, { 3, -2, -0.2f, 0.4f, 1.5f, 0.5f });

    CCAffineTransform localMatrix, parentMatrix;
    CCTransformHelp::nodeToMatrix(local, localMatrix);
    CCTransformHelp::nodeToMatrix(parent, parentMatrix);
    CCBaseData armatureSpace;
    CCTransformHelp::matrixToNode(CCAffineTransformConcat(localMatrix, parentMatrix), armatureSpace);
    // Colour has no place in a matrix, so this value must survive the in-place rewrite of the
    // record.
    armatureSpace.a = 40;

    CCTransformHelp::transformFromParent(armatureSpace, parent);
    expectPose(armatureSpace, { 3, -2, -0.2f, 0.4f, 1.5f, 0.5f });
    EXPECT_EQ(armatureSpace.a, 40);
}
