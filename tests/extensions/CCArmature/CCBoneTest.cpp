// Bones without displays: the bone tree, world transforms chained through parent bones in one
// frame, the colour a bone's display shows, and the bone record it takes its name and order from.
#include "extensions/CCArmature/CCBone.h"

#include <gtest/gtest.h>

#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// SetUp() opens an autorelease pool and TearDown() drains it, so the objects made with create()
// stay alive for the whole test and need no release of their own.
class CCBoneTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    // Checks just the translation part of the transform, to within 1e-4; rotation and scale show
    // up only through where they move child bones. The bone's name goes into the failure text
    // because a test may check several bones.
    static void expectTranslation(CCBone* bone, float x, float y)
    {
        const CCAffineTransform t = bone->nodeToArmatureTransform();
        EXPECT_NEAR(t.tx, x, 1e-4) << bone->getName();
        EXPECT_NEAR(t.ty, y, 1e-4) << bone->getName();
    }
};

} // namespace

TEST_F(CCBoneTest, WorldTransformChainsThroughTheParentBone)
{
    CCBone* parent = CCBone::create("parent");
    CCBone* child = CCBone::create("child");
    parent->addChildBone(child);
    parent->getTweenData()->x = 5;
    parent->getTweenData()->y = 5;
    child->getTweenData()->x = 10;

    // Only the parent is updated; the same call must reach the child. Both bones are new, so no
    // setTransformDirty() is needed before this first update. The child ends at 5 + 10 = 15 across
    // and 5 up.
    parent->update(1.0f / 60);
    expectTranslation(parent, 5, 5);
    expectTranslation(child, 15, 5);

    // A quarter turn of the parent carries the child round it.
    parent->getTweenData()->skewX = static_cast<float>(-M_PI / 2);
    // Skews of equal size and opposite sign make a pure rotation. The child's offset (10, 0) turns
    // into (0, 10), and the parent's (5, 5) is added, which gives (5, 15).
    parent->getTweenData()->skewY = static_cast<float>(M_PI / 2);
    // The pose was written straight into the tween data, which does not mark the bone. Without
    // this flag the update would keep the old world transform.
    parent->setTransformDirty(true);
    parent->update(1.0f / 60);
    expectTranslation(child, 5, 15);
}

TEST_F(CCBoneTest, ADirtyParentRefreshesItsWholeSubtreeInTheSameFrame)
{
    CCBone* root = CCBone::create("root");
    CCBone* middle = CCBone::create("middle");
    CCBone* leaf = CCBone::create("leaf");
    root->addChildBone(middle);
    middle->addChildBone(leaf);
    middle->getTweenData()->y = 1;
    leaf->getTweenData()->y = 2;
    // The leaf's height is the sum along the chain, 1 from middle and 2 from itself. The update
    // also clears the dirty flags, which the next step depends on.
    root->update(0);
    EXPECT_FALSE(leaf->isTransformDirty());
    expectTranslation(leaf, 0, 3);

    // Nothing changed: the world transforms are kept.
    root->getTweenData()->x = 100;
    // The root has a new x but was not marked dirty, so the update must not pick it up and the
    // leaf stays at (0, 3).
    root->update(0);
    expectTranslation(leaf, 0, 3);

    // Only the root is marked. Middle and leaf must still move in this one update, since their
    // world transforms contain the root's; a frame of delay would leave them at x = 0.
    root->setTransformDirty(true);
    root->update(0);
    expectTranslation(middle, 100, 1);
    expectTranslation(leaf, 100, 3);
    EXPECT_FALSE(root->isTransformDirty());
    EXPECT_FALSE(middle->isTransformDirty());
    EXPECT_FALSE(leaf->isTransformDirty());
}

// The expected 12 tells the two orders apart: with the pose applied first and the node's offset
// last, the bone would land at 10 + 1 = 11.
TEST_F(CCBoneTest, TheBoneNodesOwnTransformComesBeforeItsPose)
{
    CCBone* bone = CCBone::create("bone");
    bone->setPosition(CCPoint(1, 0));
    bone->getTweenData()->x = 10;
    bone->getTweenData()->scaleX = 2;
    bone->update(0);
    // The node's offset is scaled by the pose: (1 * 2 + 10, 0).
    expectTranslation(bone, 12, 0);
}

TEST_F(CCBoneTest, DisplayColourMultipliesTheCascadedColourByTheTweenColour)
{
    CCBone* bone = CCBone::create("bone");
    bone->setColor(ccc3(255, 128, 0));
    bone->setOpacity(200);
    CCFrameData* tween = bone->getTweenData();
    tween->r = 128;
    tween->g = 255;
    tween->b = 255;
    tween->a = 128;
    // Each channel is cascaded * tween / 255: red 255 * 128 / 255 = 128, green 128 * 255 / 255 =
    // 128, blue 0. Opacity works the same way, and 200 * 128 / 255 = 100.4 is cut to 100.
    const ccColor3B colour = bone->displayColor();
    EXPECT_EQ(colour.r, 128);
    EXPECT_EQ(colour.g, 128);
    EXPECT_EQ(colour.b, 0);
    EXPECT_EQ(bone->displayOpacity(), 100);

    // Channels outside 0..255 (a script or a file can write them) show the nearest value.
    tween->r = 1000;
    tween->g = -5;
    // Red would come to 255 * 1000 / 255 = 1000, which wraps to 232 when squeezed into a byte.
    // Limiting the value first gives 255, and the negative green gives 0.
    EXPECT_EQ(bone->displayColor().r, 255);
    EXPECT_EQ(bone->displayColor().g, 0);
}

// Several siblings on each level matter here: a removal that shortens the array it is walking
// would skip some of them, and a single child per bone would not show that.
TEST_F(CCBoneTest, RecursiveRemovalLeavesNoLinkInTheSubtree)
{
    CCBone* root = CCBone::create("root");
    CCBone* child = CCBone::create("child");
    root->addChildBone(child);
    // Plain pointers are enough, because the fixture's pool keeps the bones alive after their
    // parents have let them go.
    std::vector<CCBone*> subtree;
    for (int i = 0; i < 3; ++i) {
        CCBone* middle = CCBone::create("middle");
        child->addChildBone(middle);
        subtree.push_back(middle);
        for (int j = 0; j < 2; ++j) {
            CCBone* leaf = CCBone::create("leaf");
            middle->addChildBone(leaf);
            subtree.push_back(leaf);
        }
    }

    root->removeChildBone(child, true);
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_EQ(root->getChildren()->count(), 0u);
    EXPECT_EQ(child->getChildren()->count(), 0u);
    for (CCBone* bone : subtree) {
        EXPECT_EQ(bone->getParentBone(), nullptr);
        // A leaf never had child bones, so its array may not exist at all, while a middle bone may
        // be left with an empty one. Both count as having no children.
        EXPECT_TRUE(bone->getChildren() == nullptr || bone->getChildren()->count() == 0u);
    }
}

TEST_F(CCBoneTest, RemovingOrReaddingBonesChangesOnlyWhatItShould)
{
    CCBone* parent = CCBone::create("parent");
    CCBone* stranger = CCBone::create("stranger");
    CCBone* child = CCBone::create("child");
    CCBone* grandChild = CCBone::create("grandChild");

    // A bone without child bones, and a bone that is not a child: nothing happens.
    parent->removeChildBone(stranger, false);
    // The child array does not exist until the first child is added, and a removal that finds
    // nothing must not create it. Callers have to expect null from getChildren().
    EXPECT_EQ(parent->getChildren(), nullptr);
    parent->addChildBone(child);
    child->addChildBone(grandChild);
    parent->removeChildBone(stranger, true);
    EXPECT_EQ(parent->getChildren()->count(), 1u);

    // Without recursion the child keeps its own child bones.
    child->removeFromParent(false);
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_EQ(grandChild->getParentBone(), child);

    // A bone still listed whose link was cleared gets it back without a second entry.
    grandChild->setParentBone(nullptr);
    child->addChildBone(grandChild);
    EXPECT_EQ(grandChild->getParentBone(), child);
    EXPECT_EQ(child->getChildren()->count(), 1u);
}

TEST_F(CCBoneTest, ChildBonesThatOutliveTheirParentForgetIt)
{
    CCBone* child = CCBone::create("child");
    child->retain();
    // Made with new and kept out of the pool, so that the release below destroys the parent at
    // once. A bone from create() would live on until TearDown().
    CCBone* parent = new CCBone();
    parent->init("parent");
    parent->addChildBone(child);
    parent->release();
    EXPECT_EQ(child->getParentBone(), nullptr);
    // Updating a bone combines its pose with its parent's world transform, so a link left pointing
    // at the destroyed parent would be followed here.
    child->update(0);
    child->release();
}

TEST_F(CCBoneTest, BoneRecordGivesNameAndOrder)
{
    CCBone* bone = CCBone::create();
    EXPECT_EQ(bone->getName(), "");
    CCBoneData* data = CCBoneData::create();
    data->name = "arm";
    data->zOrder = 4;
    // The bone had an empty name until now; taking the record gives it both the name and the z
    // order.
    bone->setBoneData(data);
    EXPECT_EQ(bone->getName(), "arm");
    EXPECT_EQ(bone->getZOrder(), 4);
    EXPECT_EQ(bone->getBoneData(), data);
    // The tween data exists without being set up by the caller and starts with a frame's default
    // duration of 1.
    EXPECT_EQ(bone->getTweenData()->duration, 1);
}

TEST_F(CCBoneTest, MisuseChecks)
{
    CCBone* parent = CCBone::create("parent");
    CCBone* child = CCBone::create("child");
    parent->addChildBone(child);
    EXPECT_MISUSE(parent->addChildBone(nullptr), "Argument must be non-nil");
    // The child still belongs to the first parent, so a second parent must refuse it. It has to be
    // removed from the old one before it can move.
    EXPECT_MISUSE(CCBone::create("other")->addChildBone(child), "child already added. It can't be added again");
    EXPECT_MISUSE(parent->setBoneData(nullptr), "_boneData must not be NULL");
}
