// Node colour and opacity cascade, the opacity-modifies-RGB flag and the cascaded
// bounding box.
#include "base_nodes/CCNode.h"

#include <gtest/gtest.h>

#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"

using namespace fennec;

namespace {

class NodeColorTest : public fennec_test::DirectorTest
{
protected:
    CCNode* node()
    {
        CCNode* n = CCNode::create();
        return n;
    }
};

TEST_F(NodeColorTest, OpacityCascadesOnlyThroughCascadingParents)
{
    CCNode* parent = node();
    CCNode* child = node();
    CCNode* grandchild = node();
    parent->addChild(child);
    child->addChild(grandchild);

    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 255);
    // The child takes the value but, not cascading itself, does not pass it on.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);

    child->setCascadeOpacityEnabled(true);
    child->setOpacity(128);
    // 128 * 128 / 255 = 64.25, truncated.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    // A child added later keeps its own value until the parent's is set again.
    CCNode* late = node();
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    parent->setOpacity(128);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

TEST_F(NodeColorTest, ColourCascadesComponentByComponent)
{
    CCNode* parent = node();
    CCNode* child = node();
    parent->addChild(child);
    child->setColor(ccc3(255, 128, 10));

    parent->setCascadeColorEnabled(true);
    parent->setColor(ccc3(128, 255, 0));
    const ccColor3B& shown = child->getDisplayedColor();
    EXPECT_EQ(shown.r, 128);
    EXPECT_EQ(shown.g, 128);
    EXPECT_EQ(shown.b, 0);
    EXPECT_EQ(child->getColor().r, 255);

    parent->setCascadeColorEnabled(false);
    parent->setColor(ccc3(0, 0, 0));
    EXPECT_EQ(child->getDisplayedColor().g, 128);
}

TEST_F(NodeColorTest, OpacityModifiesRGBReachesTheWholeSubtree)
{
    CCNode* parent = node();
    CCNode* child = node();
    CCNode* grandchild = node();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacityModifyRGB(true);
    EXPECT_TRUE(child->isOpacityModifyRGB());
    EXPECT_TRUE(grandchild->isOpacityModifyRGB());
}

TEST_F(NodeColorTest, CascadedBoundingBox)
{
    CCScene* scene = CCScene::create();
    director()->runWithScene(scene);
    frames.tick();

    // A plain node with only a content size covers nothing.
    CCNode* plain = node();
    plain->setContentSize(CCSizeMake(100, 100));
    scene->addChild(plain);
    EXPECT_TRUE(plain->getCascadeBoundingBox().equals(CCRectMake(0, 0, 0, 0)));

    // An explicit box moves with the node into world coordinates.
    CCNode* boxed = node();
    boxed->setCascadeBoundingBox(CCRectMake(0, 0, 50, 50));
    boxed->setPosition(ccp(10, 10));
    scene->addChild(boxed);
    EXPECT_TRUE(boxed->getCascadeBoundingBox(true).equals(CCRectMake(10, 10, 50, 50)));

    // A parent covers its children's boxes, scaled by its own transform.
    CCNode* holder = node();
    holder->setPosition(ccp(100, 100));
    holder->setScale(2);
    CCNode* a = node();
    a->setCascadeBoundingBox(CCRectMake(0, 0, 10, 10));
    CCNode* b = node();
    b->setCascadeBoundingBox(CCRectMake(0, 0, 10, 10));
    b->setPosition(ccp(20, 5));
    holder->addChild(a);
    holder->addChild(b);
    scene->addChild(holder);
    EXPECT_TRUE(holder->getCascadeBoundingBox(true).equals(CCRectMake(100, 100, 60, 30)));
}

} // namespace
