// Frame animation on sprites, and the flip actions.
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionAppearance.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::actionFrame;
using fennec_test::actionManager;

namespace {

// Frame i shows the 4 x 4 square at x = 4i of one texture; the sprite starts on square 3.
class CCAnimateTest : public fennec_test::SpriteFixture
{
protected:
    // The texture holds four squares and the animations use squares 0 to 2. Square 3 therefore
    // marks the sprite's original frame: seeing it after a run means the animation put it back.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        texture = blankTexture(16, 4);
        sprite = CCSprite::createWithSpriteFrame(frame(3));
    }

    CCSpriteFrame* frame(int i) { return CCSpriteFrame::createWithTexture(texture, CCRectMake(4 * i, 0, 4, 4)); }

    // Frames 0, 1, 2 with the given delay units.
    CCAnimation* animation(float u0, float u1, float u2, unsigned int loops = 1)
    {
        CCArray* frames = CCArray::create();
        const float units[] = {u0, u1, u2};
        for (int i = 0; i < 3; ++i) {
            // The array takes its own reference in addObject, so releasing the one from new leaves
            // the array as the frame's owner.
            CCAnimationFrame* f = new CCAnimationFrame();
            f->initWithSpriteFrame(frame(i), units[i], NULL);
            frames->addObject(f);
            f->release();
        }
        // One delay unit lasts 0.1 seconds: units 1, 1 and 2 make a loop of 0.4 seconds.
        return CCAnimation::create(frames, 0.1f, loops);
    }

    // The inverse of frame(): a texture rectangle starting at x = 8 is square 2.
    int shown() { return static_cast<int>(sprite->getTextureRect().origin.x) / 4; }

    CCTexture2D* texture = nullptr;
    CCSprite* sprite = nullptr;
};

} // namespace

TEST_F(CCAnimateTest, EachFrameShowsFromItsShareOfTheDelayUnits)
{
    CCAnimate* animate = CCAnimate::create(animation(1, 1, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    animate->startWithTarget(sprite);
    // The times are fractions of the whole duration, not seconds. Units 1, 1 and 2 of 4 let the
    // frames begin at 0, 0.25 and 0.5, so 0.49 still shows frame 1 and the last frame keeps its
    // place up to 1.
    const struct { float t; int frame; } samples[] = {
        {0, 0}, {0.2f, 0}, {0.25f, 1}, {0.49f, 1}, {0.5f, 2}, {0.9f, 2}, {1, 2},
    };
    for (const auto& sample : samples) {
        animate->update(sample.t);
        EXPECT_EQ(shown(), sample.frame) << "t = " << sample.t;
    }

    // One update from 0.1 to 0.9 goes straight to the frame due then.
    CCAnimate* jump = CCAnimate::create(animation(1, 1, 2));
    jump->startWithTarget(sprite);
    jump->update(0.1f);
    jump->update(0.9f);
    EXPECT_EQ(shown(), 2);
}

TEST_F(CCAnimateTest, LoopsRestartTheFramesAndTheLastUpdateShowsTheLastFrame)
{
    CCAnimate* animate = CCAnimate::create(animation(1, 1, 2, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    animate->startWithTarget(sprite);
    // Two loops take half of the duration each. 0.45 is 0.9 of the first loop, frame 2; 0.6 is 0.2
    // of the second, frame 0 again. At exactly 1 the last frame must stay instead of wrapping
    // round to the first.
    animate->update(0.45f);
    EXPECT_EQ(shown(), 2);
    animate->update(0.6f);
    EXPECT_EQ(shown(), 0);
    animate->update(1);
    EXPECT_EQ(shown(), 2);
}

TEST_F(CCAnimateTest, TheOriginalFrameComesBackOnlyWhenTheAnimationAsksForIt)
{
    CCAnimation* restoring = animation(1, 1, 1);
    restoring->setRestoreOriginalFrame(true);
    // Run through the manager, since the original frame returns when the action ends. The step of
    // 0 uses up the first one, which counts no time. Then 0.15 of 0.3 seconds is halfway, in frame
    // 1, and another 0.15 finishes the action.
    actionManager()->addAction(CCAnimate::create(restoring), sprite, false);
    actionFrame(0);
    actionFrame(0.15f);
    EXPECT_EQ(shown(), 1);
    actionFrame(0.15f);
    EXPECT_EQ(actionManager()->numberOfRunningActionsInTarget(sprite), 0u);
    EXPECT_EQ(shown(), 3);

    actionManager()->addAction(CCAnimate::create(animation(1, 1, 1)), sprite, false);
    actionFrame(0);
    // A step past the 0.3 seconds ends the action at its last frame, which stays because this
    // animation does not ask for restoring.
    actionFrame(0.5f);
    EXPECT_EQ(shown(), 2);
}

TEST_F(CCAnimateTest, ReverseAndCopyKeepTheTiming)
{
    CCAnimation* source = animation(1, 1, 1, 2);
    source->setRestoreOriginalFrame(true);
    CCAnimate* reversed = static_cast<CCAnimate*>(CCAnimate::create(source)->reverse());
    EXPECT_EQ(reversed->getAnimation()->getLoops(), 2u);
    EXPECT_FLOAT_EQ(reversed->getAnimation()->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    reversed->startWithTarget(sprite);
    int order[3];
    // With two loops these fractions are 0, 0.4 and 0.8 of the first loop, one in each third, so
    // the frames come out as 2, 1, 0.
    const float times[] = {0, 0.2f, 0.4f};
    for (int i = 0; i < 3; ++i) {
        reversed->update(times[i]);
        order[i] = shown();
    }
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 0);

    CCAnimate* copy = static_cast<CCAnimate*>(reversed->copy()->autorelease());
    // Compares pointers: the copy must have an animation object of its own.
    EXPECT_NE(copy->getAnimation(), reversed->getAnimation());
    EXPECT_FLOAT_EQ(copy->getDuration(), reversed->getDuration());
}

TEST_F(CCAnimateTest, FlipsAndAnimationsActOnSpritesOnly)
{
    // One step of length 0 is enough, as a flip acts at once.
    fennec_test::runByHand(CCFlipX::create(true), sprite, {0});
    EXPECT_TRUE(sprite->isFlipX());
    fennec_test::runByHand(CCFlipX::create(true)->reverse(), sprite, {0});
    EXPECT_FALSE(sprite->isFlipX());
    fennec_test::runByHand(static_cast<CCFlipY*>(CCFlipY::create(true)->copy()->autorelease()), sprite, {0});
    EXPECT_TRUE(sprite->isFlipY());

    // Started outside a script (by a sequence during a frame), a flip of another node is
    // logged and changes nothing.
    CCNode* plain = CCNode::create();
    ::testing::internal::CaptureStdout();
    fennec_test::runByHand(CCFlipX::create(true), plain, {0});
    fennec_test::runByHand(CCFlipY::create(true), plain, {0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Fennec: fennec: CCFlipX: the target must be a sprite; the flip is ignored\n"
              "Fennec: fennec: CCFlipY: the target must be a sprite; the flip is ignored\n");
    // An animation of another node likewise: it runs its time and shows nothing.
    ::testing::internal::CaptureStdout();
    // Three steps but one line expected: the message comes once a run, not once a step.
    fennec_test::runByHand(CCAnimate::create(animation(1, 1, 1)), plain, {0, 0.5f, 1});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Fennec: fennec: CCAnimate: the target must be a sprite; the animation is ignored\n");
    // The pattern accepts either of two messages, the engine's own text or that of a failed
    // assert.
    EXPECT_DEATH(CCAnimate::create(NULL), "Animate: argument Animation must be non-NULL|pAnimation!=__null");
}
