// Animations and animation frames: delay units, durations, loops and copies.
#include <gtest/gtest.h>

#include "cocoa/CCString.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/SpriteTestSupport.h"
#include "support/MisuseCheck.h"

using namespace fennec;

namespace {

// Supplies sprite frames and animation frames cut from one small texture, which is made on first
// use.
class CCAnimationTest : public fennec_test::SpriteFixture
{
protected:
    // Frame i is the 4 by 4 square starting at x = 4 * i. The texture is 16 wide, so i runs from 0
    // to 3.
    CCSpriteFrame* frame(int i) { return CCSpriteFrame::createWithTexture(texture(), CCRectMake(4 * i, 0, 4, 4)); }

    // Wraps frame(i) with the given delay units and no user info. The result is autoreleased, so a
    // caller that wants to keep it must retain it.
    CCAnimationFrame* animationFrame(int i, float units)
    {
        CCAnimationFrame* f = new CCAnimationFrame();
        f->initWithSpriteFrame(frame(i), units, NULL);
        f->autorelease();
        return f;
    }

    CCTexture2D* texture()
    {
        // GoogleTest builds a new fixture object for each test, so the pointer starts null every
        // time and the frames of one test share a texture.
        if (!m_pTexture)
            m_pTexture = blankTexture(16, 4);
        return m_pTexture;
    }

private:
    CCTexture2D* m_pTexture = nullptr;
};

} // namespace

TEST_F(CCAnimationTest, TotalsAndDurationsComeFromTheFrames)
{
    CCAnimation* empty = CCAnimation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_EQ(empty->getTotalDelayUnits(), 0);
    EXPECT_EQ(empty->getDuration(), 0);
    empty->addSpriteFrame(frame(0));
    empty->addSpriteFrameWithTexture(texture(), CCRectMake(0, 0, 2, 2));
    // Each added sprite frame counts as one unit, whichever of the two calls adds it.
    EXPECT_EQ(empty->getTotalDelayUnits(), 2);

    CCAnimation* simple = CCAnimation::createWithSpriteFrames(CCArray::create(frame(0), frame(1), frame(2), NULL), 0.1f);
    EXPECT_EQ(simple->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(simple->getDuration(), 0.3f);
    EXPECT_EQ(simple->getLoops(), 1u);

    CCAnimationFrame* second = animationFrame(1, 1);
    CCArray* frames = CCArray::create(animationFrame(0, 2), second, animationFrame(2, 3), NULL);
    CCAnimation* looped = CCAnimation::create(frames, 0.05f, 2);
    // 2 + 1 + 3 = 6 units at 0.05 seconds give 0.3 seconds for one pass; the two loops do not
    // double it.
    EXPECT_EQ(looped->getTotalDelayUnits(), 6);
    EXPECT_FLOAT_EQ(looped->getDuration(), 0.3f);
    EXPECT_EQ(looped->getLoops(), 2u);
    // The animation holds copies: the caller's frames are the caller's.
    second->setDelayUnits(10);
    EXPECT_NE(looped->getFrames()->objectAtIndex(1), second);
    // Still 1, although the caller's frame was set to 10 after the animation was made.
    EXPECT_EQ(static_cast<CCAnimationFrame*>(looped->getFrames()->objectAtIndex(1))->getDelayUnits(), 1);

    // Replacing the frames leaves the totals alone.
    looped->setFrames(CCArray::create(animationFrame(3, 7), NULL));
    // The new frame has 7 units, so a recount would give 7 and 0.35 seconds. Code that swaps
    // frames can't rely on the totals to follow.
    EXPECT_EQ(looped->getTotalDelayUnits(), 6);
    EXPECT_FLOAT_EQ(looped->getDuration(), 0.3f);
}

TEST_F(CCAnimationTest, ACopyHasItsOwnFramesWithCopiedSpriteFrames)
{
    CCAnimation* original = CCAnimation::create(CCArray::create(animationFrame(0, 2), animationFrame(1, 1), NULL), 0.2f, 3);
    original->setRestoreOriginalFrame(true);
    // copy() hands its caller a reference, which autorelease gives to the pool.
    CCAnimation* copy = static_cast<CCAnimation*>(original->copy()->autorelease());
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.2f);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getTotalDelayUnits(), 3);
    ASSERT_EQ(copy->getFrames()->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        CCAnimationFrame* a = static_cast<CCAnimationFrame*>(original->getFrames()->objectAtIndex(i));
        CCAnimationFrame* b = static_cast<CCAnimationFrame*>(copy->getFrames()->objectAtIndex(i));
        EXPECT_NE(a, b);
        // The copy goes two levels down: the sprite frame inside each animation frame is a new
        // object too, with an equal rectangle.
        EXPECT_NE(a->getSpriteFrame(), b->getSpriteFrame());
        EXPECT_TRUE(a->getSpriteFrame()->getRect().equals(b->getSpriteFrame()->getRect()));
        EXPECT_EQ(a->getDelayUnits(), b->getDelayUnits());
    }
}

TEST_F(CCAnimationTest, WrongElementsAndMissingImagesAreRefused)
{
    CCArray* strings = CCArray::create(CCString::create("frame"), NULL);
    // The two factories take different elements: createWithSpriteFrames wants sprite frames, and
    // create wants animation frames, so the bare sprite frame on the next line is refused as well.
    EXPECT_MISUSE(CCAnimation::createWithSpriteFrames(strings, 0.1f), "element type is wrong!");
    EXPECT_MISUSE(CCAnimation::create(CCArray::create(frame(0), NULL), 0.1f), "element type is wrong!");

    CCAnimation* animation = CCAnimation::create();
    // A failed load returns false and must add neither a frame nor a delay unit, or the total
    // would no longer match the frames.
    EXPECT_FALSE(animation->addSpriteFrameWithFileName("no-such-image.png"));
    EXPECT_EQ(animation->getFrames()->count(), 0u);
    EXPECT_EQ(animation->getTotalDelayUnits(), 0);
}
