// A touch-enabled sprite drawn by a batch node is hit-tested in its place in the draw order:
// it takes its draw-order number while the batch draws it, not when the batch is visited.
#include "sprite_nodes/CCSpriteBatchNode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ios/CCEGLView.h"
#include "sprite_nodes/CCSprite.h"
#include "support/FrameFixture.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;

namespace {

// Logs "<name>" when asked to take a touch, and takes it.
template <class Base>
class Toucher : public Base
{
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override
    {
        log->push_back(name);
        return true;
    }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

class BatchedSpriteTouchTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCEGLViewProtocol::releaseAllTouches();
        const unsigned char pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255};
        texture = new CCTexture2D();
        texture->initWithData(pixels, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSizeMake(2, 2));
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
    }
    void TearDown() override
    {
        CCEGLViewProtocol::releaseAllTouches();
        texture->release();
        HeadlessViewTest::TearDown();
    }

    template <class T>
    T* toucher(T* node, const std::string& name)
    {
        node->name = name;
        node->log = &log;
        node->setTouchEnabled(true);
        return node;
    }

    void tap(float x, float glY)
    {
        int id = 1;
        float y = kPixels - glY;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    CCTexture2D* texture = nullptr;
    CCScene* scene = nullptr;
    std::vector<std::string> log;
};

TEST_F(BatchedSpriteTouchTest, ABatchedSpriteAboveAPlainNodeIsAskedFirst)
{
    Toucher<CCNode>* plain = toucher(new Toucher<CCNode>(), "plain");
    plain->init();
    plain->autorelease();
    plain->setCascadeBoundingBox(CCRectMake(0, 0, 40, 40));
    scene->addChild(plain);

    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    scene->addChild(batch);
    Toucher<CCSprite>* lower = new Toucher<CCSprite>();
    lower->initWithTexture(texture, CCRectMake(0, 0, 2, 2));
    lower->autorelease();
    Toucher<CCSprite>* upper = new Toucher<CCSprite>();
    upper->initWithTexture(texture, CCRectMake(0, 0, 2, 2));
    upper->autorelease();
    for (Toucher<CCSprite>* sprite : {lower, upper}) {
        sprite->setScale(10);
        sprite->setPosition(ccp(20, 20));
        batch->addChild(sprite);
    }
    toucher(lower, "lower");
    toucher(upper, "upper");
    frames.tick();

    EXPECT_GT(lower->getDrawOrder(), plain->getDrawOrder());
    EXPECT_GT(upper->getDrawOrder(), lower->getDrawOrder());
    tap(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"upper"}));

    // Moved below its sibling, the other sprite is asked first after the next frame.
    batch->reorderChild(upper, -1);
    frames.tick();
    log.clear();
    tap(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"lower"}));

    // An invisible batch keeps its sprites' old numbers, but hidden nodes are skipped.
    batch->setVisible(false);
    frames.tick();
    log.clear();
    tap(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"plain"}));
}

} // namespace
