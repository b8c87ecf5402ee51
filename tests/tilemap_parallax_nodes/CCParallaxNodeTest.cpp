// CCParallaxNode: children placed at their ratios on the first visit, an ancestor's move
// counted like the node's own, untouched children while nothing moves, the registration
// dropped with the child, and the NULL child refused.
#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"
#include "tilemap_parallax_nodes/CCParallaxNode.h"

USING_NS_FN;

namespace {

class CCParallaxNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(CCParallaxNodeTest, ChildrenFollowTheAbsolutePositionAtTheirRatios)
{
    CCNode* root = CCNode::create();
    CCParallaxNode* parallax = CCParallaxNode::create();
    root->addChild(parallax);
    parallax->setPosition(ccp(100, 0));
    CCNode* far = CCNode::create();
    CCNode* near = CCNode::create();
    parallax->addChild(far, 0, ccp(0.5f, 1), ccp(0, 0));
    parallax->addChild(near, 1, ccp(1, 0.5f), ccp(3, 4));
    // addChild uses the node's own position.
    EXPECT_FLOAT_EQ(far->getPosition().x, 50);
    EXPECT_FLOAT_EQ(near->getPosition().x, 103);
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);
    EXPECT_EQ(near->getZOrder(), 1);

    parallax->visit();
    EXPECT_FLOAT_EQ(far->getPosition().x, -50);
    EXPECT_FLOAT_EQ(far->getPosition().y, 0);
    EXPECT_FLOAT_EQ(near->getPosition().x, 3);
    EXPECT_FLOAT_EQ(near->getPosition().y, 4);

    // Moving the parent by (10, 0) is the same as moving the node.
    root->setPosition(ccp(10, 0));
    parallax->visit();
    const CCPoint viaParent = far->getPosition();
    root->setPosition(ccp(0, 0));
    parallax->setPosition(ccp(110, 0));
    parallax->visit();
    EXPECT_FLOAT_EQ(far->getPosition().x, viaParent.x);
    EXPECT_FLOAT_EQ(far->getPosition().x, -55);
    EXPECT_FLOAT_EQ(parallax->absolutePosition().x, 110);

    // Nothing moved: a position a script gave the child stays.
    far->setPosition(ccp(7, 7));
    parallax->visit();
    EXPECT_FLOAT_EQ(far->getPosition().x, 7);
}

// Each axis follows its own ratio: a move along y with ratios that differ per axis.
TEST_F(CCParallaxNodeTest, EachAxisFollowsItsOwnRatio)
{
    const struct
    {
        CCPoint ratio;
        CCPoint offset;
        CCPoint added;  // placed by addChild at the node's (100, 60)
        CCPoint visited;  // after the first visit
    } rows[] = {
        {ccp(0.5f, 0.25f), ccp(3, 4), ccp(53, 19), ccp(-47, -41)},
        {ccp(1, 0.5f), ccp(0, 0), ccp(100, 30), ccp(0, -30)},
        {ccp(0, 2), ccp(-1, 1), ccp(-1, 121), ccp(-101, 61)},
    };
    for (const auto& row : rows) {
        CCParallaxNode* parallax = CCParallaxNode::create();
        parallax->setPosition(ccp(100, 60));
        CCNode* child = CCNode::create();
        parallax->addChild(child, 0, row.ratio, row.offset);
        EXPECT_FLOAT_EQ(child->getPosition().x, row.added.x) << row.ratio.x << "," << row.ratio.y;
        EXPECT_FLOAT_EQ(child->getPosition().y, row.added.y) << row.ratio.x << "," << row.ratio.y;
        parallax->visit();
        EXPECT_FLOAT_EQ(child->getPosition().x, row.visited.x) << row.ratio.x << "," << row.ratio.y;
        EXPECT_FLOAT_EQ(child->getPosition().y, row.visited.y) << row.ratio.x << "," << row.ratio.y;
    }
}

TEST_F(CCParallaxNodeTest, ANodeStillAtItsStartingMarkLeavesItsChildrenAlone)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    parallax->setPosition(ccp(-100, -100));
    CCNode* child = CCNode::create();
    parallax->addChild(child, 0, ccp(0, 0), ccp(5, 5));
    parallax->visit();
    EXPECT_FLOAT_EQ(child->getPosition().x, 5);
    EXPECT_FLOAT_EQ(child->getPosition().y, 5);
}

TEST_F(CCParallaxNodeTest, RemovingChildrenDropsTheirRegistration)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* plain = CCNode::create();
    parallax->addChild(a, 0, ccp(1, 1), ccp(0, 0));
    parallax->addChild(b, 0, ccp(2, 2), ccp(0, 0));
    parallax->addChild(plain);
    plain->setPosition(ccp(9, 9));
    a->removeFromParent();
    ASSERT_EQ(parallax->getParallaxArray()->num, 1u);
    EXPECT_EQ(static_cast<CCPointObject*>(parallax->getParallaxArray()->arr[0])->getChild(), b);
    EXPECT_EQ(parallax->getChildrenCount(), 2u);
    parallax->setPosition(ccp(1, 0));
    parallax->visit();
    EXPECT_FLOAT_EQ(b->getPosition().x, 1);
    // A child added the ordinary way is not registered and keeps its place.
    EXPECT_FLOAT_EQ(plain->getPosition().x, 9);
    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}

TEST_F(CCParallaxNodeTest, ANullChildIsMisuse)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    EXPECT_MISUSE(parallax->addChild(nullptr, 0, ccp(1, 1), ccp(0, 0)), "Argument must be non-nil");
}

}  // namespace
