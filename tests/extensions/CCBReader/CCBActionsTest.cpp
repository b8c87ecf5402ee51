// The timeline actions: absolute rotations that take the long way, the instant ease, the
// sprite-frame switch and the sound effect played through the audio facade.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FennecAudio/AudioFixture.h"
#include "actions/ActionProbe.h"
#include "actions/CCActionTransform.h"
#include "base_nodes/CCNode.h"
#include "extensions/CCBReader/CCBActions.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/GLTestContext.h"
#include "support/SolidTexture.h"

using namespace fennec;
using namespace fennec::extension;
using fennec_test::runByHand;

namespace {

// Gives each test its own autorelease pool, pushed before and popped after, so the nodes and
// actions that create() hands out are let go when the test ends. The tests drive actions by hand,
// through startWithTarget, update and step or through runByHand, so no scheduler or clock takes
// part and each expected value follows from the progress passed in.
class CCBActionsTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// One rotation property with the action that animates it, so a single test body covers all three.
// make takes the duration and then the destination angle.
struct RotationAxis
{
    const char* name;
    std::function<CCActionInterval*(float, float)> make;
    std::function<float(CCNode*)> get;
    std::function<void(CCNode*, float)> set;
};

const std::vector<RotationAxis>& rotationAxes()
{
    static const std::vector<RotationAxis> axes = {
        {"rotation", [](float d, float a) { return CCBRotateTo::create(d, a); },
         [](CCNode* n) { return n->getRotation(); }, [](CCNode* n, float a) { n->setRotation(a); }},
        {"rotationX", [](float d, float a) { return CCBRotateXTo::create(d, a); },
         [](CCNode* n) { return n->getRotationX(); }, [](CCNode* n, float a) { n->setRotationX(a); }},
        {"rotationY", [](float d, float a) { return CCBRotateYTo::create(d, a); },
         [](CCNode* n) { return n->getRotationY(); }, [](CCNode* n, float a) { n->setRotationY(a); }},
    };
    return axes;
}

TEST_F(CCBActionsTest, RotationsTurnTheLongWayFromWhereTheNodeIs)
{
    for (const RotationAxis& axis : rotationAxes())
    {
        SCOPED_TRACE(axis.name);
        CCNode* node = CCNode::create();
        // Plain interpolation from 350 to 10 passes 350 - 340 / 2 = 180 at half-way. The short way
        // over the top would be at 360 there.
        axis.set(node, 350);
        CCActionInterval* turn = axis.make(1.0f, 10.0f);
        turn->startWithTarget(node);
        turn->update(0.5f);
        EXPECT_FLOAT_EQ(axis.get(node), 180.0f);
        turn->update(1.0f);
        EXPECT_FLOAT_EQ(axis.get(node), 10.0f);

        // A copy keeps the destination and starts from wherever its own target is.
        CCNode* other = CCNode::create();
        axis.set(other, -90);
        // copy() returns a reference the caller owns; autorelease hands it to the fixture's pool.
        CCActionInterval* copy = static_cast<CCActionInterval*>(turn->copy()->autorelease());
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
        // A quarter of the way from -90 to 10 is -90 + 100 * 0.25 = -65. The -1 goes with an
        // action still unfinished after the last given step; the instant actions below give 1.
        EXPECT_EQ(runByHand(copy, other, {0.0f, 0.25f}), -1);
        EXPECT_FLOAT_EQ(axis.get(other), -65.0f);
    }
    // The stock rotate-to takes the short way over the same keyframes.
    CCNode* node = CCNode::create();
    node->setRotation(350);
    CCRotateTo* stock = CCRotateTo::create(1.0f, 10.0f);
    stock->startWithTarget(node);
    stock->update(0.5f);
    // The stock action reduces the difference of -340 to +20, so half-way is 350 + 10 = 360.
    EXPECT_FLOAT_EQ(node->getRotation(), 360.0f);
}

TEST_F(CCBActionsTest, InstantEaseIsAtTheEndFromTheFirstFrameAndStaysThere)
{
    CCNode* node = CCNode::create();
    CCBEaseInstant* jump = CCBEaseInstant::create(CCMoveTo::create(1.0f, ccp(100, 40)));
    ASSERT_NE(jump, nullptr);
    EXPECT_FLOAT_EQ(jump->getDuration(), 1.0f);
    jump->startWithTarget(node);
    // No time has passed in this step, yet the node must already stand at the destination.
    jump->step(0.0f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 40.0f);
    jump->step(0.5f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    // Only the progress is replaced, not the length: the action still fills its whole second, so
    // whatever follows it in a sequence starts on time.
    EXPECT_FALSE(jump->isDone());

    // Copies jump too (the base ease's copy would move linearly).
    CCNode* other = CCNode::create();
    CCActionInterval* copy = static_cast<CCActionInterval*>(jump->copy()->autorelease());
    ASSERT_NE(dynamic_cast<CCBEaseInstant*>(copy), nullptr);
    // A linear move would have reached only x = 10 after 0.1 of its second.
    EXPECT_EQ(runByHand(copy, other, {0.0f, 0.1f}), -1);
    EXPECT_FLOAT_EQ(other->getPosition().x, 100.0f);
}

TEST_F(CCBActionsTest, SpriteFrameSwitchSetsItsFrameAndANullFrameChangesNothing)
{
    // Creating a texture needs a current GL context, so the test stops here if there is none.
    ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
    const uint8_t red[4] = {255, 0, 0, 255};
    CCTexture2D* texture = fennec_test::solidTexture(16, 16, red);
    // The two frames differ in height, 16 against 8, so the sprite's content size also shows which
    // one is in use.
    CCSpriteFrame* left = CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 8, 16));
    CCSpriteFrame* right = CCSpriteFrame::createWithTexture(texture, CCRectMake(8, 0, 8, 8));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(left);

    CCBSetSpriteFrame* toRight = CCBSetSpriteFrame::create(right);
    // Running a copy rather than the original also checks that copy() carries the frame along.
    EXPECT_EQ(runByHand(static_cast<CCAction*>(toRight->copy()->autorelease()), sprite, {0.0f}), 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(right));
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 8.0f);

    // With no frame to set, the action still finishes in its first step and the sprite keeps the
    // right-hand frame.
    EXPECT_EQ(runByHand(CCBSetSpriteFrame::create(NULL), sprite, {0.0f}), 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(right));

    // A timeline aimed at a node that is no sprite leaves it alone.
    CCNode* plain = CCNode::create();
    EXPECT_EQ(runByHand(CCBSetSpriteFrame::create(left), plain, {0.0f}), 1);
}

class CCBSoundEffectTest : public fennec_test::AudioFixture
{
};

// Sources of the audio facade's pool that are playing now.
std::vector<unsigned int> playingSources()
{
    std::vector<unsigned int> playing;
    CDSoundEngine* engine = ::SimpleAudioEngine::sharedEngine()->soundEngine();
    for (int i = 0; i < engine->sourceTotal(); ++i)
    {
        // The pool is walked by index, but state is queried by source id.
        const unsigned int source = engine->sourceIdAtIndex(i);
        if (fennec::platform_audio::getSourcei(source, CD_AL_SOURCE_STATE) == CD_AL_PLAYING)
            playing.push_back(source);
    }
    return playing;
}

TEST_F(CCBSoundEffectTest, PlaysTheFileOnceAtTheFacadesOwnPitch)
{
    tone("hit.wav", 22050, 1, 16, 2.0);
    // The pitch of 2 is chosen to differ from the 1 expected at the source below, so it shows
    // which of the two reaches playback.
    CCBSoundEffect* sound = CCBSoundEffect::actionWithSoundFile("hit.wav", 2.0f, -1.0f, 0.5f);
    CCBSoundEffect* copy = static_cast<CCBSoundEffect*>(sound->copy()->autorelease());
    EXPECT_EQ(copy->getSoundFile(), "hit.wav");
    EXPECT_FLOAT_EQ(copy->getPitch(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getGain(), 0.5f);

    // Nothing may be sounding beforehand, or the single source found after the run could not be
    // put down to this action.
    ASSERT_TRUE(playingSources().empty());
    CCNode* node = CCNode::create();
    EXPECT_EQ(runByHand(copy, node, {0.0f}), 1);
    const std::vector<unsigned int> playing = playingSources();
    ASSERT_EQ(playing.size(), 1u);
    // The action remembers a pitch of 2, but the source plays at 1.
    EXPECT_FLOAT_EQ(fennec::platform_audio::getSourcef(playing[0], CD_AL_PITCH), 1.0f);
    EXPECT_EQ(fennec::platform_audio::getSourcei(playing[0], CD_AL_LOOPING), 0);
}

} // namespace
