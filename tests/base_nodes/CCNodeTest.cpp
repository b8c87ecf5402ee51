// The node tree: child order, visit order and draw-order stamps, transforms against
// hand-computed matrices, conversions, and the misuse checks of the tree operations.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCCamera.h"
#include "base_nodes/CCNode.h"
#include "shaders/CCGLProgram.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/CCBone.h"
#include "extensions/CCArmature/display/CCBatchNode.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "menu_nodes/CCMenu.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"

using namespace fennec;
using fennec_test::FillNode;
using fennec_test::RecordingNode;

namespace {

// Builds small node trees, runs one tree operation on them and compares the result with values
// worked out by hand. Nodes made by node() write to the shared log, so draw and cleanup order can
// be read back as strings. The transform tests read matrices directly or through the kazmath
// stack. The depth tests further down use a headless view and grow chains up to the depth bound.
// Their last test runs a table of ways to attach a child, where an entry reports whether the child
// was taken and whether its container's own records agree.
class CCNodeTest : public fennec_test::DirectorTest
{
protected:
    std::vector<std::string> log;

    RecordingNode* node(const char* name) { return RecordingNode::create(name, &log); }

    // Returns the names in the array's present order and does not sort, so a caller that wants z
    // order calls sortAllChildren() first. The cast is unchecked: all children of the parent must
    // be RecordingNodes.
    std::vector<std::string> childNames(CCNode* parent)
    {
        std::vector<std::string> names;
        CCObject* child;
        CCARRAY_FOREACH(parent->getChildren(), child)
        {
            names.push_back(static_cast<RecordingNode*>(child)->name);
        }
        return names;
    }
};

// A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. So (a, b) is where the x axis goes,
// (c, d) where the y axis goes and (tx, ty) where the origin goes. The tolerance absorbs the
// rounding of sines and cosines.
void expectTransform(const CCAffineTransform& t, float a, float b, float c, float d, float tx, float ty,
                     const char* row)
{
    const float tol = 1e-4f;
    EXPECT_NEAR(t.a, a, tol) << row;
    EXPECT_NEAR(t.b, b, tol) << row;
    EXPECT_NEAR(t.c, c, tol) << row;
    EXPECT_NEAR(t.d, d, tol) << row;
    EXPECT_NEAR(t.tx, tx, tol) << row;
    EXPECT_NEAR(t.ty, ty, tol) << row;
}

} // namespace

TEST_F(CCNodeTest, ChildrenSortByZThenArrivalAndReorderGoesLastAmongEquals)
{
    CCNode* parent = CCNode::create();
    parent->addChild(node("a"), 1);
    parent->addChild(node("b"), -1);
    parent->addChild(node("c"), 1);
    parent->addChild(node("d"), 0);
    // Adding appends without sorting, so index 0 is still a, although b has a lower z. After the
    // sort this index would give b.
    RecordingNode* a = static_cast<RecordingNode*>(parent->getChildren()->objectAtIndex(0));

    parent->sortAllChildren();
    // b has -1 and d has 0; a and c tie at 1 and keep the order in which they were added.
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{ "b", "d", "a", "c" }));

    // Same z order again: the child now arrived last among its equals.
    parent->reorderChild(a, 1);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{ "b", "d", "c", "a" }));

    // Setting the z order on the child itself must also reach the parent's ordering: the next sort
    // has to notice it and move a ahead of b.
    a->setZOrder(-5);
    parent->sortAllChildren();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{ "a", "b", "d", "c" }));
    EXPECT_EQ(a->getZOrder(), -5);
}

TEST_F(CCNodeTest, VisitDrawsNegativeZBeforeParentAndStampsHiddenNodesButNotTheirChildren)
{
    RecordingNode* root = node("root");
    RecordingNode* back = node("back");
    RecordingNode* front = node("front");
    RecordingNode* hidden = node("hidden");
    RecordingNode* underHidden = node("underHidden");
    // The front child is added before the back one, so the expected draw order can come only from
    // sorting by z, not from the order of the calls.
    root->addChild(front, 0);
    root->addChild(back, -1);
    root->addChild(hidden, 2);
    hidden->addChild(underHidden);
    hidden->setVisible(false);

    // The counter is static and shared by all nodes, so it is reset to make the stamps below
    // absolute numbers.
    CCNode::g_drawOrder = 0;
    root->visit();

    EXPECT_EQ(log, (std::vector<std::string>{ "back:draw", "root:draw", "front:draw" }));
    // Stamps follow the order in which visits begin, not the order of drawing. The root takes 1 on
    // being visited, then back takes 2, although back is drawn before the root.
    EXPECT_EQ(root->getDrawOrder(), 1u);
    EXPECT_EQ(back->getDrawOrder(), 2u);
    EXPECT_EQ(front->getDrawOrder(), 3u);
    // A hidden node uses up a stamp but returns before drawing or visiting children, so
    // underHidden keeps its initial 0 and the counter stops at 4.
    EXPECT_EQ(hidden->getDrawOrder(), 4u);
    EXPECT_EQ(underHidden->getDrawOrder(), 0u);
    EXPECT_EQ(CCNode::g_drawOrder, 4u);
    // Arrival only breaks ties until the next visit.
    EXPECT_EQ(root->getOrderOfArrival(), 0u);
}

TEST_F(CCNodeTest, UpdateTransformStampsEveryNodeInArrayOrder)
{
    RecordingNode* root = node("root");
    RecordingNode* first = node("first");
    RecordingNode* second = node("second");
    root->addChild(first);
    first->addChild(second);
    // Hiding the node makes the contrast with visit(): updateTransform() pays no attention to
    // visibility and stamps it all the same.
    second->setVisible(false);

    // Starting from 10 shows that the stamps continue from the counter. Each parent is stamped
    // before its child: 11, 12, 13.
    CCNode::g_drawOrder = 10;
    root->updateTransform();
    EXPECT_EQ(root->getDrawOrder(), 11u);
    EXPECT_EQ(first->getDrawOrder(), 12u);
    EXPECT_EQ(second->getDrawOrder(), 13u);
}

TEST_F(CCNodeTest, NodeToParentTransformMatchesHandComputedMatrices)
{
    const float s45 = std::sqrt(0.5f);
    struct Row {
        const char* name;
        CCPoint position;
        CCSize size;
        CCPoint anchor;
        float scaleX, scaleY, rotation, skewX, skewY;
        bool ignoreAnchor;
        // Expected matrix. With the anchor in pixels (px, py), tx = x - a*px - c*py and ty = y -
        // b*px - d*py. For the scaled row the anchor is (10, 5), so tx = 100 - 2*10 = 80 and ty =
        // 100 - 3*5 = 85. For the skew y row it is (10, 0), so tx = -10 and ty = -1*10 = -10.
        // Where the anchor is ignored, tx and ty are just the position.
        float a, b, c, d, tx, ty;
    } rows[] = {
        { "identity", ccp(0, 0), CCSizeMake(0, 0), ccp(0, 0), 1, 1, 0, 0, 0, false, 1, 0, 0, 1, 0, 0 },
        { "translate", ccp(10, 20), CCSizeMake(0, 0), ccp(0, 0), 1, 1, 0, 0, 0, false, 1, 0, 0, 1, 10, 20 },
        { "centred anchor", ccp(0, 0), CCSizeMake(100, 50), ccp(0.5f, 0.5f), 1, 1, 0, 0, 0, false,
          1, 0, 0, 1, -50, -25 },
        { "anchor ignored", ccp(5, 5), CCSizeMake(100, 50), ccp(0.5f, 0.5f), 1, 1, 0, 0, 0, true,
          1, 0, 0, 1, 5, 5 },
        { "scaled about anchor", ccp(100, 100), CCSizeMake(20, 10), ccp(0.5f, 0.5f), 2, 3, 0, 0, 0, false,
          2, 0, 0, 3, 80, 85 },
        // Positive rotation turns clockwise: the x axis goes to (0, -1).
        { "rotated 90", ccp(0, 0), CCSizeMake(0, 0), ccp(0, 0), 1, 1, 90, 0, 0, false, 0, -1, 1, 0, 0, 0 },
        { "rotated 45 about anchor", ccp(50, 50), CCSizeMake(20, 20), ccp(0.5f, 0.5f), 1, 1, 45, 0, 0, false,
          s45, -s45, s45, s45, 50 - 10 * s45 - 10 * s45, 50 + 10 * s45 - 10 * s45 },
        { "skew x 45", ccp(0, 0), CCSizeMake(0, 0), ccp(0, 0), 1, 1, 0, 45, 0, false, 1, 0, 1, 1, 0, 0 },
        { "skew y 45 with anchor", ccp(0, 0), CCSizeMake(10, 10), ccp(1, 0), 1, 1, 0, 0, 45, false,
          1, 1, 0, 1, -10, -10 },
    };
    for (const Row& row : rows) {
        CCNode* n = CCNode::create();
        n->setPosition(row.position);
        n->setContentSize(row.size);
        n->setAnchorPoint(row.anchor);
        n->setScaleX(row.scaleX);
        n->setScaleY(row.scaleY);
        n->setRotation(row.rotation);
        n->setSkewX(row.skewX);
        n->setSkewY(row.skewY);
        n->ignoreAnchorPointForPosition(row.ignoreAnchor);
        expectTransform(n->nodeToParentTransform(), row.a, row.b, row.c, row.d, row.tx, row.ty, row.name);

        const CCAffineTransform inverse = n->parentToNodeTransform();
        // Sends (3, 7) out to the parent and back, which must give the same point. This works for
        // all rows because none of their matrices is singular.
        const CCPoint p = CCPointApplyAffineTransform(CCPointApplyAffineTransform(ccp(3, 7), n->nodeToParentTransform()),
                                                      inverse);
        EXPECT_NEAR(p.x, 3, 1e-3) << row.name;
        EXPECT_NEAR(p.y, 7, 1e-3) << row.name;
    }
}

// Marks the node's cached transform behind its back: a mark that comes back shows that the
// cache was read, not recomputed.
class CacheMarkingNode : public CCNode
{
public:
    static CacheMarkingNode* create()
    {
        CacheMarkingNode* node = new CacheMarkingNode();
        node->autorelease();
        return node;
    }
    // Changes the cached matrix without marking it stale, which no setter would do. It relies on
    // the matrix having been read before: a node that still has to compute it would overwrite the
    // mark.
    void markTransform(float tx) { m_sTransform.tx = tx; }
};

TEST_F(CCNodeTest, CachedTransformIsRecomputedOnlyAfterASetter)
{
    CacheMarkingNode* n = CacheMarkingNode::create();
    n->setPosition(ccp(1, 2));
    expectTransform(n->nodeToParentTransform(), 1, 0, 0, 1, 1, 2, "first");
    // The true tx is 1, so reading 42 next proves that the stored matrix was returned.
    n->markTransform(42);
    expectTransform(n->nodeToParentTransform(), 1, 0, 0, 1, 42, 2, "no setter: the cache");
    n->setPositionX(5);
    // The 5 replaces the mark, so one setter makes the whole matrix be rebuilt from the node's
    // properties.
    expectTransform(n->nodeToParentTransform(), 1, 0, 0, 1, 5, 2, "moved");
    expectTransform(n->parentToNodeTransform(), 1, 0, 0, 1, -5, -2, "inverse after move");
    // The inverse is that of the cached transform.
    n->markTransform(7);
    // The inverse was last read as -5 and no setter has run since, so -7 can come only from
    // inverting the marked matrix.
    expectTransform(n->parentToNodeTransform(), 1, 0, 0, 1, -7, -2, "inverse of the cache");
    n->setScale(2);
    // With scale 2 and position (5, 2) the inverse scales by 0.5 and moves by -5 / 2 = -2.5 and -2
    // / 2 = -1.
    expectTransform(n->parentToNodeTransform(), 0.5f, 0, 0, 0.5f, -2.5f, -1, "inverse after scale");
    // Equal anchor and size leave the cache alone.
    n->markTransform(42);
    n->setAnchorPoint(ccp(0, 0));
    n->setContentSize(CCSizeMake(0, 0));
    // Both values equal the current ones, so the mark survives. The scale of 2 is still in the
    // matrix from the earlier read.
    expectTransform(n->nodeToParentTransform(), 2, 0, 0, 2, 42, 2, "unchanged");
}

// Every setter that moves, turns, scales or skews a node drops the cached transform: a node
// turned about one axis only, or skewed, must not be drawn where it was.
TEST_F(CCNodeTest, EveryTransformSetterDropsTheCachedTransforms)
{
    const struct
    {
        const char* name;
        std::function<void(CCNode*)> change;
    } setters[] = {
        {"setPosition", [](CCNode* n) { n->setPosition(ccp(3, 4)); }},
        {"setPositionX", [](CCNode* n) { n->setPositionX(3); }},
        {"setPositionY", [](CCNode* n) { n->setPositionY(4); }},
        {"setRotation", [](CCNode* n) { n->setRotation(30); }},
        {"setRotationX", [](CCNode* n) { n->setRotationX(30); }},
        {"setRotationY", [](CCNode* n) { n->setRotationY(30); }},
        {"setScale", [](CCNode* n) { n->setScale(2); }},
        {"setScale(x, y)", [](CCNode* n) { n->setScale(2, 3); }},
        {"setScaleX", [](CCNode* n) { n->setScaleX(2); }},
        {"setScaleY", [](CCNode* n) { n->setScaleY(2); }},
        {"setSkewX", [](CCNode* n) { n->setSkewX(20); }},
        {"setSkewY", [](CCNode* n) { n->setSkewY(20); }},
        {"setAnchorPoint", [](CCNode* n) { n->setAnchorPoint(ccp(0.5f, 0.5f)); }},
        {"setContentSize", [](CCNode* n) { n->setContentSize(CCSizeMake(10, 10)); }},
        {"ignoreAnchorPointForPosition", [](CCNode* n) { n->ignoreAnchorPointForPosition(true); }},
    };
    for (const auto& setter : setters) {
        CacheMarkingNode* n = CacheMarkingNode::create();
        // An anchor and a size make the anchor-related setters move the node too.
        n->setContentSize(CCSizeMake(4, 6));
        // The anchor is the top right corner, (4, 6) in pixels. Ignoring it, for example, moves tx
        // from 1 - 4 = -3 to 1.
        n->setAnchorPoint(ccp(1, 1));
        n->setPosition(ccp(1, 2));
        // Both matrices are read once so that they are stored before the mark is made. Otherwise
        // the mark would be lost in the first computation and the test would pass whatever the
        // setter did.
        n->nodeToParentTransform();
        n->parentToNodeTransform();
        n->markTransform(42);
        setter.change(n);
        // None of the setters leads to a tx near 42, so finding 42 means that the stale matrix was
        // used. setPositionX(3), for example, gives 3 - 4 = -1.
        EXPECT_NE(n->nodeToParentTransform().tx, 42) << setter.name;
        // The node was unscaled and unturned when marked, so the inverse of the stale matrix would
        // have tx = -42.
        EXPECT_NE(n->parentToNodeTransform().tx, -42) << setter.name;
    }
}

TEST_F(CCNodeTest, WorldTransformsChainParentsAndConversionsRoundTrip)
{
    CCNode* root = CCNode::create();
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    root->addChild(parent);
    parent->addChild(child);
    root->setPosition(ccp(100, 0));
    parent->setPosition(ccp(10, 20));
    parent->setScale(2);
    // The numbers are chosen so that a wrong order of multiplication shows: the parent's scale
    // must double the child's offset but not the parent's own position.
    child->setPosition(ccp(5, 5));
    child->setRotation(90);
    child->setContentSize(CCSizeMake(4, 8));
    child->setAnchorPoint(ccp(0.5f, 0.5f));

    // The child's anchor (2, 4) sits at (5, 5) in the parent, which doubles it and sits at
    // (10, 20) in the root, which sits at (100, 0).
    const CCPoint anchorWorld = child->convertToWorldSpace(ccp(2, 4));
    EXPECT_NEAR(anchorWorld.x, 100 + 10 + 2 * 5, 1e-3);
    EXPECT_NEAR(anchorWorld.y, 20 + 2 * 5, 1e-3);
    // One unit along the child's x axis goes down the screen, doubled by the parent.
    const CCPoint xAxis = child->convertToWorldSpace(ccp(3, 4));
    EXPECT_NEAR(xAxis.x, anchorWorld.x, 1e-3);
    EXPECT_NEAR(xAxis.y, anchorWorld.y - 2, 1e-3);

    const CCPoint world = ccp(37, -12);
    const CCPoint local = child->convertToNodeSpace(world);
    const CCPoint back = child->convertToWorldSpace(local);
    EXPECT_NEAR(back.x, world.x, 1e-3);
    EXPECT_NEAR(back.y, world.y, 1e-3);

    // The AR variants measure from the anchor point instead of the lower left corner, so the
    // anchor's world position becomes (0, 0), and (0, 0) goes back to it.
    const CCPoint ar = child->convertToNodeSpaceAR(anchorWorld);
    EXPECT_NEAR(ar.x, 0, 1e-3);
    EXPECT_NEAR(ar.y, 0, 1e-3);
    const CCPoint arBack = child->convertToWorldSpaceAR(CCPointZero);
    EXPECT_NEAR(arBack.x, anchorWorld.x, 1e-3);
    EXPECT_NEAR(arBack.y, anchorWorld.y, 1e-3);

    // The box is in the parent's coordinates and leaves out the parent's scale. A quarter turn
    // makes the 4x8 node 8 wide and 4 high around its anchor at (5, 5), so it begins at (5 - 4, 5
    // - 2) = (1, 3).
    const CCRect box = child->boundingBox();
    EXPECT_NEAR(box.origin.x, 1, 1e-3);
    EXPECT_NEAR(box.origin.y, 3, 1e-3);
    EXPECT_NEAR(box.size.width, 8, 1e-3);
    EXPECT_NEAR(box.size.height, 4, 1e-3);
}

TEST_F(CCNodeTest, TransformMultipliesModelViewWithVertexZAndCamera)
{
    CCNode* n = CCNode::create();
    n->setPosition(ccp(10, 20));
    n->setScale(2);
    n->setVertexZ(-3);

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    // transform() multiplies onto the current matrix, so starting from the identity leaves exactly
    // the node's own matrix to read back. The push above and the pop at the end keep the change
    // from reaching later drawing.
    kmGLLoadIdentity();
    n->transform();
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    // kazmath stores matrices by column: 0, 5 and 10 are the scale diagonal and 12 to 14 the
    // translation. The z scale stays 1 because the node's scale is two-dimensional.
    EXPECT_FLOAT_EQ(m.mat[0], 2);
    EXPECT_FLOAT_EQ(m.mat[5], 2);
    EXPECT_FLOAT_EQ(m.mat[10], 1);
    EXPECT_FLOAT_EQ(m.mat[12], 10);
    EXPECT_FLOAT_EQ(m.mat[13], 20);
    EXPECT_FLOAT_EQ(m.mat[14], -3);

    // A camera looking from the left: the node is seen about its anchor through the look-at.
    n->setVertexZ(0);
    n->setContentSize(CCSizeMake(10, 10));
    n->setAnchorPoint(ccp(0.5f, 0.5f));
    n->getCamera()->setEyeXYZ(1, 0, 1);
    // Without this reset the second transform would be multiplied onto the first result.
    kmGLLoadIdentity();
    n->transform();
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);

    kmMat4 expected, lookAt, step;
    kmVec3 eye = { 1, 0, 1 }, center = { 0, 0, 0 }, up = { 0, 1, 0 };
    kmMat4LookAt(&lookAt, &eye, &center, &up);
    kmMat4Identity(&expected);
    expected.mat[0] = 2;
    expected.mat[5] = 2;
    // The anchor is (5, 5) in pixels and is doubled by the scale, so 10 comes off each coordinate
    // of the position.
    expected.mat[12] = 10 - 10;
    expected.mat[13] = 20 - 10;
    // The look-at has to act around the anchor: move the origin there, apply the camera, move
    // back. The factors are multiplied on the right, so for a point the last one applies first.
    // Leaving out the two moves would swing the node around its corner.
    kmMat4Translation(&step, 5, 5, 0);
    kmMat4Multiply(&expected, &expected, &step);
    kmMat4Multiply(&expected, &expected, &lookAt);
    kmMat4Translation(&step, -5, -5, 0);
    kmMat4Multiply(&expected, &expected, &step);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.mat[i], expected.mat[i], 1e-4) << "element " << i;
    }
    kmGLPopMatrix();
}

TEST_F(CCNodeTest, UserObjectIsHeldAloneAndLeavesTheShaderProgramAlone)
{
    CCNode* holder = CCNode::create();
    CCGLProgram* program = new CCGLProgram();
    holder->setShaderProgram(program);
    CCObject* first = new CCObject();
    holder->setUserObject(first);
    holder->setUserObject(NULL);
    // Only the test's own reference is left, so the holder took one reference and gave it back
    // when the object was replaced by null.
    EXPECT_EQ(first->retainCount(), 1u);
    // One reference is the test's and one the holder's. Any change here would mean that swapping
    // the user object had touched the program's count.
    EXPECT_EQ(program->retainCount(), 2u);
    EXPECT_EQ(holder->getShaderProgram(), program);
    first->release();
    program->release();
}

TEST_F(CCNodeTest, RemoveChildByMissingTagLogsAndChangesNothing)
{
    CCNode* parent = CCNode::create();
    parent->addChild(node("a"), 0, 7);
    // The message goes to standard output, so the capture has to start before the call and end
    // before the text is checked.
    testing::internal::CaptureStdout();
    parent->removeChildByTag(8);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, testing::HasSubstr("fennec: removeChildByTag(tag = 8): child not found!"));
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_NE(parent->getChildByTag(7), nullptr);

    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
}

TEST_F(CCNodeTest, RemovedChildLosesItsParentAndSurvivesWhileRetained)
{
    CCNode* parent = CCNode::create();
    RecordingNode* child = node("c");
    // Without this reference the parent's could be the last lasting one, and the child is needed
    // again after its removal.
    child->retain();
    parent->addChild(child);
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Cleaned up on removal.
    EXPECT_EQ(log, (std::vector<std::string>{ "c:cleanup" }));
    parent->addChild(child);
    // A removed and cleaned up child may be added again, since its parent pointer was cleared on
    // removal.
    EXPECT_EQ(child->getParent(), parent);
    child->release();
}

TEST_F(CCNodeTest, ChildrenOfADestroyedParentForgetIt)
{
    // Made with new and not autoreleased, so the release below is the last one and destroys the
    // parent at that point.
    CCNode* parent = new CCNode();
    RecordingNode* child = node("c");
    child->retain();
    parent->addChild(child);
    parent->release();
    // A child does not own its parent, so the destructor has to clear this pointer. Otherwise the
    // surviving child would keep the address of freed memory.
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

using CCNodeDeathTest = CCNodeTest;

TEST_F(CCNodeDeathTest, TreeMisuseStopsWithTheCheckMessages)
{
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    parent->addChild(child);
    EXPECT_MISUSE(parent->addChild(child), "child already added. It can't be added again");
    EXPECT_MISUSE(parent->addChild(NULL), "Argument must be non-nil");
    EXPECT_MISUSE(parent->addChild(NULL, 1, 2), "Argument must be non-nil");
    EXPECT_MISUSE(parent->addChild(parent), "A node can't be added below itself");
    CCNode* grandchild = CCNode::create();
    child->addChild(grandchild);
    // The parent is two levels above the new holder, so comparing a node with its direct parent
    // would not find this cycle. The check has to follow the ancestors.
    EXPECT_MISUSE(grandchild->addChild(parent), "A node can't be added below itself");
    EXPECT_MISUSE(parent->getChildByTag(kCCNodeTagInvalid), "Invalid tag");
    EXPECT_MISUSE(parent->removeChildByTag(kCCNodeTagInvalid), "Invalid tag");
    EXPECT_MISUSE(parent->reorderChild(NULL, 1), "Child must be non-nil");
    // The single getters have one value to return, so they are valid only while both axes agree.
    // Setting the axes apart, 10 and 20 here and 1 and 2 for the scale below, makes them stop.
    child->setRotationX(10);
    child->setRotationY(20);
    EXPECT_MISUSE(child->getRotation(), "CCNode#rotation. RotationX != RotationY. Don't know which one to return");
    child->setScale(1, 2);
    EXPECT_MISUSE(child->getScale(), "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
}

namespace {

using CCNodeDepthTest = fennec_test::HeadlessViewTest;

// Adds a new node below `bottom` until addChild refuses one (or `attempts` run out); returns
// the deepest node that was taken.
CCNode* growChain(CCNode* bottom, int attempts)
{
    for (int i = 0; i < attempts; i++) {
        CCNode* next = CCNode::create();
        bottom->addChild(next);
        // addChild returns nothing, so a refusal shows only in the new node having no parent. The
        // chain is then left as it was, and if the first attempt is refused the caller gets back
        // the same node it passed in.
        if (next->getParent() != bottom) {
            break;
        }
        bottom = next;
    }
    return bottom;
}

// Counts the steps up to the root, so a root gives 0 and its direct child 1.
int levelsAbove(CCNode* node)
{
    int levels = 0;
    for (; node->getParent() != NULL; node = node->getParent()) {
        levels++;
    }
    return levels;
}

} // namespace

// A hundred thousand levels would overflow the C stack in the recursive walks of the tree; the
// chain stops at the bound with one log line, and the bounded tree enters, draws, leaves and is
// freed like any other.
TEST_F(CCNodeDepthTest, ARunningChainStopsAtTheDepthBoundAndStillDrawsAndLeaves)
{
    CCScene* scene = CCScene::create();
    director()->runWithScene(scene);
    frames.tick();

    CCNode* top = CCNode::create();
    scene->addChild(top);
    testing::internal::CaptureStdout();
    // Ten times as many attempts as the bound allows, so the loop ends by refusal and not by
    // running out.
    CCNode* bottom = growChain(top, 100000);
    const std::string out = testing::internal::GetCapturedStdout();
    // The count starts at the scene, so top already uses one of the levels and the chain below it
    // is that much shorter.
    EXPECT_EQ(levelsAbove(bottom), static_cast<int>(kCCNodeMaxDepth));
    EXPECT_THAT(out, testing::HasSubstr("fennec: addChild: a node can't sit more than 10000 levels below its root "
                                        "(the child was not added)"));
    // Searches again from one character past the first hit. Finding nothing means that the refusal
    // was logged once.
    EXPECT_EQ(out.find("fennec: addChild", out.find("fennec: addChild") + 1), std::string::npos) << out;
    EXPECT_TRUE(bottom->isRunning());

    // The deepest node still draws where its ancestors put it.
    const uint8_t red[4] = { 255, 0, 0, 255 };
    FillNode* fill = FillNode::create(CCSizeMake(8, 8), red);
    fill->setPosition(ccp(16, 16));
    // The bottom node is at the bound and can't take a child, so the fill becomes its sibling,
    // which puts it exactly at the bound as well.
    bottom->getParent()->addChild(fill);
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    // The fill covers 16 to 24 on both axes, so (20, 20) is well inside it and does not depend on
    // how edges are rounded.
    EXPECT_EQ(probe(pixels, 20, 20, red), "");

    // Holds the chain over the removal so that bottom can still be asked whether it runs. The
    // release then lets the whole chain go from the top, which is the deepest teardown the bound
    // permits.
    top->retain();
    top->removeFromParent();
    EXPECT_FALSE(bottom->isRunning());
    top->release();
    frames.tick();
}

// The bound counts from the root of the tree a subtree joins, whichever end a chain is built
// from, and a subtree taken out of a tree is as deep as its own levels again.
TEST_F(CCNodeDepthTest, TheBoundHoldsForSubtreesAddedFromEitherEnd)
{
    CCNode* chainTop = CCNode::create();
    // The bottom sits 9999 levels below chainTop, one short of the bound of 10000.
    CCNode* chainBottom = growChain(chainTop, kCCNodeMaxDepth - 1);
    ASSERT_EQ(levelsAbove(chainBottom), static_cast<int>(kCCNodeMaxDepth) - 1);

    // Above the chain's top: one more level fits, a second does not.
    CCNode* holder = CCNode::create();
    holder->addChild(chainTop);
    ASSERT_EQ(chainTop->getParent(), holder);
    CCNode* outer = CCNode::create();
    testing::internal::CaptureStdout();
    outer->addChild(holder);
    const std::string out = testing::internal::GetCapturedStdout();
    // Under holder the bottom is at 10000, so another root above would push it to 10001. The
    // refusal has to consider the depth of what is being added, not only the place it is added to.
    EXPECT_EQ(holder->getParent(), nullptr);
    EXPECT_THAT(out, testing::HasSubstr("more than 10000 levels"));
    // The same bound seen from below: holder is still the root, so a new node under the bottom
    // would also land at 10001.
    EXPECT_EQ(growChain(chainBottom, 1), chainBottom);

    // Taken out, the chain is shallow enough to go below a node again.
    chainTop->retain();
    chainTop->removeFromParent();
    outer->addChild(chainTop);
    EXPECT_EQ(chainTop->getParent(), outer);
    // Under outer the chain is full again, which shows that the depth was counted anew from the
    // new root.
    EXPECT_EQ(growChain(chainBottom, 1), chainBottom);
    chainTop->removeFromParent();
    CCNode* added = growChain(chainBottom, 1);
    // With chainTop as the root the new node lands at exactly 10000 and is taken. A depth
    // remembered from the former parent would refuse it.
    EXPECT_NE(added, chainBottom);
    // Brings the chain back to 9999 levels. With the extra node it would not fit below the parent
    // that follows.
    added->removeFromParent();

    // A chain outliving its destroyed parent is a root again.
    CCNode* parent = new CCNode();
    parent->addChild(chainTop);
    // Destroys the parent without removing the child first, so the destructor is what has to reset
    // the chain's depth.
    parent->release();
    EXPECT_EQ(chainTop->getParent(), nullptr);
    // The chain fits below a holder only if it counts as a root again. A level left over from the
    // destroyed parent would make this fail.
    holder->addChild(chainTop);
    EXPECT_EQ(chainTop->getParent(), holder);
    chainTop->release();
}

namespace {

// One way of giving a node a parent. `attach` hangs the parent it needs below `above` (as
// many levels down as `parentBelow`), adds a child through the path, and tells whether the
// child was taken; "" in `state` when the path's own records agree with that.
struct AddPath
{
    const char* name;
    // How far below the node given to `attach` the path's parent sits, and how far below that
    // parent the added child (or the deepest node it brings) lands.
    int parentBelow;
    int childBelow;
    std::function<bool(CCNode* above, CCTexture2D* texture, std::string& state)> attach;
};

// Returns an empty string on a match, so several results can be joined and the sum compared with
// "". A mismatch reads like "quads 0, not 5".
std::string expectCount(const char* what, unsigned int actual, unsigned int expected)
{
    return actual == expected ? "" : std::string(what) + " " + std::to_string(actual) + ", not " +
                                         std::to_string(expected);
}

// The total sets how many quads the emitter asks for in a batch. The texture is set to the batch's
// own because a batch draws all its emitters with one texture.
CCParticleSystemQuad* emitterOf(CCTexture2D* texture, unsigned int total)
{
    CCParticleSystemQuad* emitter = new CCParticleSystemQuad();
    emitter->initWithTotalParticles(total);
    emitter->setTexture(texture);
    emitter->autorelease();
    return emitter;
}

std::vector<AddPath> addPaths()
{
    using namespace fennec::extension;
    // Each entry first hangs its container below `above` and then adds the child under test. The
    // container is thus the last child of `above`, which is how the test finds and removes it
    // afterwards.
    return {
        {"CCNode::addChild", 1, 1, [](CCNode* above, CCTexture2D*, std::string&) {
             CCNode* parent = CCNode::create();
             above->addChild(parent);
             CCNode* child = CCNode::create();
             parent->addChild(child);
             return child->getParent() == parent;
         }},
        {"CCParticleBatchNode::addChild", 1, 1, [](CCNode* above, CCTexture2D* texture, std::string& state) {
             // Room for 4 quads is less than the 5 the emitter needs, so taking it makes the atlas
             // grow. A refusal has to come before that, leaving no quads behind.
             CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 4);
             above->addChild(batch);
             CCParticleSystemQuad* emitter = emitterOf(texture, 5);
             batch->addChild(emitter);
             const bool taken = emitter->getParent() == batch;
             // Checks the batch's own record separately from the parent pointer: a path that
             // reserved the quads before being refused would show 5 here instead of 0.
             state = expectCount("quads", batch->getTextureAtlas()->getTotalQuads(), taken ? 5 : 0);
             return taken;
         }},
        {"CCSpriteBatchNode::addChild", 1, 1, [](CCNode* above, CCTexture2D* texture, std::string& state) {
             CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
             above->addChild(batch);
             CCSprite* sprite = CCSprite::createWithTexture(texture);
             batch->addChild(sprite);
             const bool taken = sprite->getParent() == batch;
             // A sprite batch keeps both a list of descendants and the quads, and a refused sprite
             // must appear in neither. The two texts are joined, so either mismatch makes the
             // state non-empty.
             state = expectCount("descendants", batch->getDescendants()->count(), taken ? 1 : 0) +
                     expectCount("quads", batch->getTextureAtlas()->getTotalQuads(), taken ? 1 : 0);
             return taken;
         }},
        {"CCSpriteBatchNode::addSpriteWithoutQuad", 1, 1, [](CCNode* above, CCTexture2D* texture, std::string& state) {
             CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
             above->addChild(batch);
             CCSprite* sprite = CCSprite::createWithTexture(texture);
             batch->addSpriteWithoutQuad(sprite, 0, 1);
             const bool taken = sprite->getParent() == batch;
             // Quads are left out of the check because this path adds the sprite to the
             // descendants without inserting one.
             state = expectCount("descendants", batch->getDescendants()->count(), taken ? 1 : 0);
             return taken;
         }},
        {"CCSprite::addChild in a batch", 2, 1, [](CCNode* above, CCTexture2D* texture, std::string& state) {
             CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
             above->addChild(batch);
             CCSprite* parent = CCSprite::createWithTexture(texture);
             // This sprite fits in both runs, since it lands one level above the child under test.
             // That is why the descendants number 1, not 0, after a refusal.
             batch->addChild(parent);
             CCSprite* child = CCSprite::createWithTexture(texture);
             parent->addChild(child);
             const bool taken = child->getParent() == parent;
             state = expectCount("descendants", batch->getDescendants()->count(), taken ? 2 : 1);
             return taken;
         }},
        {"CCParallaxNode::addChild", 1, 1, [](CCNode* above, CCTexture2D*, std::string& state) {
             CCParallaxNode* parallax = CCParallaxNode::create();
             above->addChild(parallax);
             CCNode* child = CCNode::create();
             parallax->addChild(child, 1, ccp(0.5f, 0.5f), ccp(3, 4));
             const bool taken = child->getParent() == parallax;
             // The parallax node keeps its ratio and offset entries in an array apart from its
             // children. An entry for a refused child would point at a node that isn't in the
             // tree.
             state = expectCount("parallax entries", parallax->getParallaxArray()->num, taken ? 1 : 0);
             return taken;
         }},
        {"CCMenu::addChild", 1, 1, [](CCNode* above, CCTexture2D*, std::string&) {
             CCMenu* menu = CCMenu::create();
             above->addChild(menu);
             CCMenuItem* item = CCMenuItem::create();
             menu->addChild(item);
             return item->getParent() == menu;
         }},
        // The view holds its container one level down; a new container brings a child of its own.
        {"CCScrollView::setContainer", 1, 2, [](CCNode* above, CCTexture2D*, std::string& state) {
             CCScrollView* view = CCScrollView::create(CCSizeMake(10, 10));
             above->addChild(view);
             CCNode* old = view->getContainer();
             CCNode* container = CCNode::create();
             // The container alone would still fit one level past the bound's start; its child is
             // what goes too deep. So the path has to check the whole subtree, not just the node
             // it is given.
             container->addChild(CCNode::create());
             view->setContainer(container);
             const bool taken = view->getContainer() == container && container->getParent() == view;
             // A refusal must leave the old container both recorded by the view and attached to
             // it. Removing it before trying the new one would leave the view without a container.
             if (!taken && (view->getContainer() != old || old->getParent() != view))
                 state = "the old container was lost";
             return taken;
         }},
        {"CCScrollView::addChild", 1, 2, [](CCNode* above, CCTexture2D*, std::string&) {
             CCScrollView* view = CCScrollView::create(CCSizeMake(10, 10));
             above->addChild(view);
             CCNode* child = CCNode::create();
             view->addChild(child);
             // The view passes the child on to its container, so the child lands two levels below
             // the view and its parent is the container.
             return child->getParent() == view->getContainer();
         }},
        {"armature CCBatchNode::addChild", 1, 1, [](CCNode* above, CCTexture2D*, std::string& state) {
             CCBatchNode* batch = CCBatchNode::create();
             above->addChild(batch);
             CCArmature* armature = CCArmature::create();
             batch->addChild(armature);
             const bool taken = armature->getParent() == batch;
             // Both must hold or neither: a refused armature that still names the batch node would
             // draw as if it belonged to it.
             if (taken != (armature->getBatchNode() == batch))
                 state = "the armature's batch node disagrees";
             return taken;
         }},
        {"CCArmature::addBone", 1, 1, [](CCNode* above, CCTexture2D*, std::string& state) {
             CCArmature* armature = CCArmature::create();
             above->addChild(armature);
             CCBone* bone = CCBone::create("arm");
             armature->addBone(bone, "");
             const bool taken = bone->getParent() == armature;
             // The lookup by name has to agree with the tree, so a refused bone must not be found
             // under "arm".
             if (taken != (armature->getBone("arm") == bone))
                 state = "the armature's bone list disagrees";
             return taken;
         }},
    };
}

} // namespace

// Paths that give a node a parent without going through CCNode::addChild (or change their own
// records first) let a tree grow past the bound: a chain through particle batch nodes 119,904
// levels deep overflowed the stack on entering. Each path takes a child that lands exactly at
// the bound and refuses, with the one log line and nothing of its own changed, one that would
// land a level deeper.
TEST_F(CCNodeDepthTest, EveryWayOfAddingAChildKeepsTheDepthBound)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSizeMake(4, 4));
    // chain[d] sits d levels below the root.
    CCNode* root = CCNode::create();
    // Built once and shared by all paths, since making ten thousand nodes for each run would be
    // slow. The last index is one below the bound, the deepest start the formula below can ask
    // for.
    std::vector<CCNode*> chain(1, root);
    for (int depth = 1; depth < static_cast<int>(kCCNodeMaxDepth); ++depth) {
        CCNode* next = CCNode::create();
        chain.back()->addChild(next);
        chain.push_back(next);
    }
    for (const AddPath& path : addPaths()) {
        for (const bool pastTheBound : {false, true}) {
            // With both distances 1, above is 9998 and the child lands at 9998 + 1 + 1 = 10000;
            // past the bound it is 9999 and the child would land at 10001. For the sprite in a
            // batch the distances are 2 and 1, so above is 9997 or 9998.
            const int above = static_cast<int>(kCCNodeMaxDepth) - path.childBelow - path.parentBelow + pastTheBound;
            SCOPED_TRACE(std::string(path.name) + (pastTheBound ? ", one level past the bound" : ", at the bound"));
            std::string state;
            testing::internal::CaptureStdout();
            const bool taken = path.attach(chain[above], texture, state);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(taken, !pastTheBound);
            EXPECT_EQ(state, "");
            // The log line has to appear exactly when the child is refused, so a path that refuses
            // silently fails as well as one that complains about a legal child.
            EXPECT_EQ(out.find("more than 10000 levels") != std::string::npos, pastTheBound) << out;
            // Takes the path's container off the shared chain. The chain's own next node was added
            // earlier and so is not the last child; without this step later paths would meet
            // leftovers of earlier ones.
            static_cast<CCNode*>(chain[above]->getChildren()->lastObject())->removeFromParent();
        }
    }
    texture->release();
}
