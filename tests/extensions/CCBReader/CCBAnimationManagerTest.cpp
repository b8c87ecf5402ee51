// The timeline manager filled as the reader fills it (nodes, their keyframed properties per
// sequence, base values) and played through the director's action manager frame by frame:
// completion and chaining, base values, keyframe timing, easing, callback and sound tracks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "FennecAudio/AudioFixture.h"
#include "actions/ActionProbe.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionTransform.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "extensions/CCBReader/CCBActions.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBRelativePositioning.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Frames are 1/16 s so that keyframe times add up exactly.
const float kFrame = 1.0f / 16;

// Keeps the name of every finished sequence in order, copied into strings so that they don't
// depend on the pointer passed in. Tests put the log on their stack and clear the delegate before
// returning, because the manager lives on until TearDown.
struct CompletionLog : CCBAnimationManagerDelegate
{
    void completedAnimationSequenceNamed(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

// A node that resolves callback keyframes by name, counting the calls it receives.
class ResolvingNode : public CCNode, public CCBSelectorResolver
{
public:
    // Returns an autoreleased node that answers to one callback name only. Giving the root and the
    // owner different names shows which of them was asked.
    static ResolvingNode* create(const std::string& knownName)
    {
        ResolvingNode* node = new ResolvingNode();
        node->init();
        node->known = knownName;
        node->autorelease();
        return node;
    }
    // Only call-function callbacks are resolved here; menu item and control lookups find nothing.
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char*) override { return NULL; }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*, const char*) override { return NULL; }
    SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject*, const char* name) override
    {
        // Compares the text, not the pointers. NULL tells the manager that this resolver doesn't
        // know the name.
        return known == name ? callfuncN_selector(ResolvingNode::called) : NULL;
    }
    void called(CCNode* sender)
    {
        // The sender is the node the callback action ran on, which lets tests check the action's
        // target as well as the number of calls.
        calls.push_back(sender);
    }

    std::string known;
    std::vector<CCNode*> calls;
};

// Builds a manager around a running root node and offers helpers that fill it with sequences,
// keyframes and channels. A test adds its data first, then calls run() to start a sequence and
// advance() to move the director's action manager on in whole frames.
class CCBAnimationManagerTest : public fennec_test::AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        root = ResolvingNode::create("second");
        // create() returns an autoreleased node; this reference keeps the root alive until
        // TearDown, even when a test pops the pool.
        root->retain();
        root->setContentSize(CCSizeMake(100, 80));
        // No scene enters the root here, so it is entered by hand. Actions started on a node that
        // isn't running would be paused.
        root->onEnter();
        manager = new CCBAnimationManager();
        manager->setRootNode(root);
        manager->setRootContainerSize(CCSizeMake(320, 240));
    }

    void TearDown() override
    {
        root->onExit();
        // Stops the actions still running on the root and its children, so none carry over into
        // the next test's frames.
        root->cleanup();
        root->release();
        manager->release();
        AudioFixture::TearDown();
    }

    // A chainedId of -1 means that nothing follows the sequence; its own id makes it loop. The
    // manager's array holds the sequence once the pool lets go of it.
    CCBSequence* addSequence(int id, const char* name, float duration, int chainedId = -1)
    {
        CCBSequence* seq = new CCBSequence();
        seq->autorelease();
        seq->setSequenceId(id);
        seq->setName(name);
        seq->setDuration(duration);
        seq->setChainedSequenceId(chainedId);
        manager->getSequences()->addObject(seq);
        return seq;
    }

    CCNode* addChild()
    {
        CCNode* node = CCNode::create();
        root->addChild(node);
        return node;
    }

    // The easing belongs to the interval that starts at this keyframe, so the last keyframe's
    // easing has no interval to shape.
    static CCBKeyframe* key(float time, CCObject* value, int easing = kCCBKeyframeEasingLinear, float opt = 0)
    {
        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        keyframe->setEasingType(easing);
        keyframe->setEasingOpt(opt);
        return keyframe;
    }

    // CCBValue::create picks the kind of value from the argument's type; without the cast an
    // opacity would be stored as an int instead of a byte.
    static CCBValue* byte(int value) { return CCBValue::create(static_cast<unsigned char>(value)); }

    // The optional third element is a position or scale type. Base values carry it, while
    // keyframes hold only x and y; a negative type leaves it out.
    static CCArray* pair(float x, float y, int type = -1)
    {
        CCArray* value = CCArray::create(CCBValue::create(x), CCBValue::create(y), NULL);
        if (type >= 0)
            value->addObject(CCBValue::create(type));
        return value;
    }

    // Records the property's keyframes for the node in that sequence, as the reader does.
    CCBSequenceProperty* animate(CCNode* node, int seqId, const char* name, const std::vector<CCBKeyframe*>& keys)
    {
        // A reference into the map: a node seen for the first time gets a NULL entry, and the
        // assignment below fills it. This way addNode is called once per node, however many
        // properties are animated.
        CCDictionary*& seqs = m_nodeSequences[node];
        if (seqs == NULL)
        {
            seqs = CCDictionary::create();
            manager->addNode(node, seqs);
        }
        // The nesting is node, then sequence id as an integer key, then property name as a string
        // key. A second animate() call for the same three replaces the earlier property.
        CCDictionary* props = static_cast<CCDictionary*>(seqs->objectForKey(static_cast<intptr_t>(seqId)));
        if (props == NULL)
        {
            props = CCDictionary::create();
            seqs->setObject(props, static_cast<intptr_t>(seqId));
        }
        CCBSequenceProperty* prop = new CCBSequenceProperty();
        prop->autorelease();
        prop->setName(name);
        for (CCBKeyframe* k : keys)
            prop->getKeyframes()->addObject(k);
        props->setObject(prop, name);
        return prop;
    }

    // Builds a callback or sound track: a property without a name whose keyframes each hold an
    // array of texts.
    static CCBSequenceProperty* channel(const std::vector<std::pair<float, CCArray*>>& keys)
    {
        CCBSequenceProperty* prop = new CCBSequenceProperty();
        prop->autorelease();
        for (const auto& k : keys)
            prop->getKeyframes()->addObject(key(k.first, k.second));
        return prop;
    }

    static CCArray* texts(const std::vector<std::string>& items)
    {
        CCArray* value = CCArray::create();
        for (const std::string& item : items)
            value->addObject(CCString::create(item));
        return value;
    }

    // The frame a run starts in (actions see no time pass in their first frame).
    void run(const char* name, float tween = 0)
    {
        manager->runAnimationsForSequenceNamedTweenDuration(name, tween);
        // Uses up the frame in which actions see no time pass, so that later advance() calls count
        // from the sequence's own zero.
        fennec_test::actionFrame(0);
    }

    void advance(float seconds)
    {
        // Rounds to the nearest whole number of frames: 0.25 s gives 4 + 0.5, cut to 4 frames.
        // Without the half, a quotient slightly under a whole number would lose a frame.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i)
            fennec_test::actionFrame(kFrame);
    }

    ResolvingNode* root = NULL;
    CCBAnimationManager* manager = NULL;

private:
    std::map<CCNode*, CCDictionary*> m_nodeSequences;
};

TEST_F(CCBAnimationManagerTest, CompletionComesAfterDurationAndTweenAndNamesTheSequence)
{
    addSequence(0, "idle", 1.0f);
    // The id 3 differs from the sequence's place in the list, so a lookup that returned the index
    // would fail.
    addSequence(3, "intro", 2.0f);
    CompletionLog log;
    manager->setDelegate(&log);
    EXPECT_EQ(manager->getSequenceId("intro"), 3);
    // Names are matched with case, and an unknown one gives -1.
    EXPECT_EQ(manager->getSequenceId("Intro"), -1);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);

    run("intro", 0.5f);
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    // The end is due at 0.5 s of tween plus 2 s of duration, which is 40 frames. After 39 nothing
    // may have been reported.
    advance(2.5f - kFrame);
    EXPECT_TRUE(log.names.empty());
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "");
    advance(kFrame);
    EXPECT_EQ(log.names, std::vector<std::string>{"intro"});
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    // With no chained sequence, more time must not bring a second report.
    advance(3);
    EXPECT_EQ(log.names.size(), 1u);
    // The log goes out of scope when the test returns, so the manager must not keep a pointer to
    // it.
    manager->setDelegate(NULL);
}

TEST_F(CCBAnimationManagerTest, ASequenceChainedToItselfLoopsAndReportsEachTurn)
{
    addSequence(0, "spin", 1.0f, 0);
    CCNode* node = addChild();
    animate(node, 0, "rotation", {key(0, CCBValue::create(0.0f)), key(1, CCBValue::create(360.0f))});
    CompletionLog log;
    manager->setDelegate(&log);

    run("spin");
    // Three full turns and part of a fourth, so three reports have come and the sequence is still
    // named as running.
    advance(3.5f);
    EXPECT_EQ(log.names, (std::vector<std::string>{"spin", "spin", "spin"}));
    EXPECT_STREQ(manager->getRunningSequenceName(), "spin");
    // Each turn starts again from the first keyframe (a chained start takes one frame).
    const float angle = node->getRotation();
    // The fourth turn began after the 3 s mark, so it is less than half a second old and under 180
    // degrees. An angle carried over from earlier turns would be far larger.
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 180.0f);
    advance(kFrame);
    // One frame turns the node by 360 / 16 = 22.5 degrees.
    EXPECT_NEAR(node->getRotation(), angle + 360.0f * kFrame, 1e-3);
    manager->setDelegate(NULL);
}

TEST_F(CCBAnimationManagerTest, AChainedOrUnknownIdThatNamesNoSequenceLogsAndPlaysNothing)
{
    // No sequence has the id 7, so the chained start fails when this one ends.
    addSequence(0, "intro", 1.0f, 7);
    CCNode* node = addChild();
    animate(node, 0, "opacity", {key(0, byte(10)), key(1, byte(20))});

    run("intro");
    ::testing::internal::CaptureStdout();
    advance(1.0f);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("no sequence has the id 7, nothing is played"));
    // The finished sequence is reported even though its successor can't start, and the node keeps
    // its last keyframe's value.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "intro");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(root->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->getOpacity(), 20);

    // An auto-play id read from a file is run by id the same way.
    node->setOpacity(99);
    ::testing::internal::CaptureStdout();
    // An unknown id is only logged and leaves the node untouched, unlike an unknown name, which
    // the next test expects to be a misuse.
    manager->runAnimationsForSequenceIdTweenDuration(5, 0);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("no sequence has the id 5"));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->getOpacity(), 99);
}

TEST_F(CCBAnimationManagerTest, ANameNoSequenceHasIsAMisuse)
{
    addSequence(0, "intro", 1.0f);
    EXPECT_MISUSE(manager->runAnimationsForSequenceNamed("outro"), "Sequence id couldn't be found");
}

TEST_F(CCBAnimationManagerTest, PropertiesASequenceDoesNotAnimateReturnToTheirBaseValues)
{
    addSequence(0, "A", 1.0f);
    addSequence(1, "B", 1.0f);
    CCNode* node = addChild();
    manager->setBaseValue(byte(200), node, "opacity");
    manager->setBaseValue(CCBValue::create(0.0f), node, "rotation");
    animate(node, 0, "opacity", {key(0, byte(40)), key(1, byte(80))});
    animate(node, 1, "rotation", {key(0, CCBValue::create(30.0f))});
    EXPECT_EQ(manager->getBaseValue(node, "scale"), nullptr);

    run("A");
    advance(0.5f);
    // Half-way from 40 to 80.
    EXPECT_EQ(node->getOpacity(), 60);
    run("B");
    // B has no opacity keyframes, so the base value comes back; with no tween this happens in the
    // frame the run starts.
    EXPECT_EQ(node->getOpacity(), 200);
    EXPECT_FLOAT_EQ(node->getRotation(), 30.0f);

    // With a tween the way back takes the tween's time.
    run("A");
    EXPECT_EQ(node->getOpacity(), 40);
    run("B", 0.5f);
    advance(0.25f);
    // Half the tween from 40 to 200 gives 120. Rotation is half-way too, from its base of 0 to B's
    // first keyframe at 30.
    EXPECT_EQ(node->getOpacity(), 120);
    EXPECT_NEAR(node->getRotation(), 15.0f, 1e-3);
    advance(0.25f);
    EXPECT_EQ(node->getOpacity(), 200);
}

TEST_F(CCBAnimationManagerTest, KeyframesGiveADelayThenOneTweenPerInterval)
{
    addSequence(0, "fade", 2.0f);
    CCNode* node = addChild();
    node->setOpacity(255);
    animate(node, 0, "opacity", {key(0.5f, byte(0)), key(1.0f, byte(100)), key(2.0f, byte(200))});

    run("fade");
    // The first numbers are steps, not times: the opacity is read at 0.5, 0.75, 1, 1.5 and 2 s.
    // The interval from 0 to 100 takes half a second, so 0.75 s gives 50; the one from 100 to 200
    // takes a second, so 1.5 s gives 150.
    const std::vector<std::pair<float, int>> expected = {
        {0.5f, 0}, {0.25f, 50}, {0.25f, 100}, {0.5f, 150}, {0.5f, 200}};
    float time = 0;
    for (const auto& step : expected)
    {
        advance(step.first);
        time += step.first;
        EXPECT_EQ(node->getOpacity(), step.second) << "at " << time << " s";
    }
}

// The tween to the first keyframe takes its own time: the keyframes start only after it.
TEST_F(CCBAnimationManagerTest, ATweenToTheFirstKeyframeDelaysTheKeyframesByItsLength)
{
    struct Case
    {
        float firstKey;
        std::vector<std::pair<float, int>> opacityAt; // (seconds since the run, opacity)
    };
    const Case cases[] = {
        // 200 -> 0 over the tween of 0.5 s, then 0 -> 100 over the keyframes' 1 s.
        {0.0f, {{0.25f, 100}, {0.5f, 0}, {1.0f, 50}, {1.5f, 100}}},
        // A first keyframe at 0.5 s waits for the tween and then its own time.
        {0.5f, {{0.5f, 0}, {1.0f, 0}, {1.5f, 50}, {2.0f, 100}}},
    };
    addSequence(0, "fade", 2.0f);
    for (const Case& c : cases)
    {
        // A new node for each case. The first case's node stays registered and is animated again
        // by the second run, but its opacity is no longer read.
        CCNode* node = addChild();
        node->setOpacity(200);
        animate(node, 0, "opacity", {key(c.firstKey, byte(0)), key(c.firstKey + 1.0f, byte(100))});
        run("fade", 0.5f);
        float time = 0;
        for (const auto& expected : c.opacityAt)
        {
            // The table holds times since the run, so only the difference from the previous entry
            // is advanced.
            advance(expected.first - time);
            time = expected.first;
            EXPECT_EQ(node->getOpacity(), expected.second) << "first keyframe at " << c.firstKey << ", " << time << " s";
        }
    }
}

TEST_F(CCBAnimationManagerTest, InstantEasingJumpsAndVisibilityIsNeverEased)
{
    addSequence(0, "show", 2.0f);
    CCNode* node = addChild();
    animate(node, 0, "position",
            {key(0, pair(0, 0), kCCBKeyframeEasingInstant), key(1, pair(100, 0), kCCBKeyframeEasingLinear),
             key(2, pair(0, 0))});
    // Back-in easing would bend the switch time if it were applied.
    animate(node, 0, "visible",
            {key(0, CCBValue::create(false), kCCBKeyframeEasingBackIn), key(1, CCBValue::create(true))});

    run("show");
    // The first keyframe's instant easing covers the interval from 0 to 1 s, so the node is at the
    // second keyframe's x from the start and holds it.
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    EXPECT_FALSE(node->isVisible());
    advance(1.0f - kFrame);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    // One frame before its keyframe the node is still hidden; the next frame must show it.
    EXPECT_FALSE(node->isVisible());
    advance(kFrame);
    EXPECT_TRUE(node->isVisible());
    advance(0.5f);
    // The second interval is linear, from 100 back to 0, so half a second in gives 50.
    EXPECT_FLOAT_EQ(node->getPosition().x, 50.0f);
}

TEST_F(CCBAnimationManagerTest, EasingTypesMapToTheirEases)
{
    struct Row
    {
        int type;
        const std::type_info& ease;
    };
    const std::vector<Row> rows = {
        {0, typeid(CCBEaseInstant)},     {1, typeid(CCMoveTo)},           {2, typeid(CCEaseIn)},
        {3, typeid(CCEaseOut)},          {4, typeid(CCEaseInOut)},        {5, typeid(CCEaseElasticIn)},
        {6, typeid(CCEaseElasticOut)},   {7, typeid(CCEaseElasticInOut)}, {8, typeid(CCEaseBounceIn)},
        {9, typeid(CCEaseBounceOut)},    {10, typeid(CCEaseBounceInOut)}, {11, typeid(CCEaseBackIn)},
        {12, typeid(CCEaseBackOut)},     {13, typeid(CCEaseBackInOut)},
    };
    for (const Row& row : rows)
    {
        CCMoveTo* move = CCMoveTo::create(1, ccp(1, 1));
        CCActionInterval* eased = manager->getEaseAction(move, row.type, 0.75f);
        // typeid of the object gives its exact class, so neither a base class nor a different ease
        // would match.
        EXPECT_EQ(typeid(*eased), row.ease) << "easing type " << row.type;
        if (row.type >= 1) {
            // Linear easing returns the move itself; the types above it wrap it in a new action.
            EXPECT_EQ(row.type == 1, eased == move);
        }
        // The one option value has two meanings: the rate for in, out and in-out eases, the period
        // for elastic ones. The casts pick out the rows where it can be read back.
        if (CCEaseRateAction* rate = dynamic_cast<CCEaseRateAction*>(eased)) {
            EXPECT_FLOAT_EQ(rate->getRate(), 0.75f);
        }
        if (CCEaseElastic* elastic = dynamic_cast<CCEaseElastic*>(eased)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.75f);
        }
    }
    CCMoveTo* move = CCMoveTo::create(1, ccp(1, 1));
    ::testing::internal::CaptureStdout();
    // An unknown type is logged and the action comes back unwrapped.
    EXPECT_EQ(manager->getEaseAction(move, 14, 0), move);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("CCBReader: Unkown easing type 14"));
}

TEST_F(CCBAnimationManagerTest, CallbackKeyframesRunWhatTheResolversKnowAndSkipTheRest)
{
    ResolvingNode* owner = ResolvingNode::create("save");
    manager->setOwner(owner);
    CCBSequence* seq = addSequence(0, "calls", 2.0f);
    // Each keyframe holds a callback name and a target. Target "1" asks the root, which knows only
    // "second", and "2" asks the owner, which knows only "save". The first name is unknown, one is
    // empty, and "3" stands for neither target.
    seq->setCallbackChannel(channel({{0.0f, texts({"first", "1"})},
                                     {1.0f, texts({"second", "1"})},
                                     {1.0f, texts({"save", "2"})},
                                     {1.5f, texts({"", "1"})},
                                     {1.5f, texts({"second", "3"})}}));

    ::testing::internal::CaptureStdout();
    // The messages appear during this call, even the one about the empty name at 1.5 s: callbacks
    // are resolved when the sequence starts, not when their time comes.
    run("calls");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Skipping selector 'first' since no CCBSelectorResolver is present."));
    EXPECT_THAT(out, HasSubstr("Unexpected empty selector."));
    advance(1.0f - kFrame);
    EXPECT_TRUE(root->calls.empty());
    advance(kFrame);
    // The callback runs on the root, so the root is also its sender.
    EXPECT_EQ(root->calls, std::vector<CCNode*>{root});
    EXPECT_EQ(owner->calls.size(), 1u);
    advance(1.0f);
    // Passing 1.5 s adds no call, although the root knows "second": target "3" doesn't lead to it.
    EXPECT_EQ(root->calls.size(), 1u);
    EXPECT_EQ(owner->calls.size(), 1u);
}

TEST_F(CCBAnimationManagerTest, ScriptControlledCallbackKeyframesRunTheRegisteredActions)
{
    manager->setJSControlled(true);
    ResolvingNode* target = ResolvingNode::create("");
    // The key joins target and name, so "1:hit" serves the keyframe at 0.25 s, while "2:hit" at
    // 0.5 s has no registered action.
    manager->setCallFunc(CCCallFuncN::create(target, callfuncN_selector(ResolvingNode::called)), "1:hit");
    CCBSequence* seq = addSequence(0, "hits", 1.0f, 0);
    seq->setCallbackChannel(channel({{0.25f, texts({"hit", "1"})}, {0.5f, texts({"hit", "2"})}}));

    run("hits");
    // The sequence loops, and each chained start takes an extra frame. Three turns still reach
    // their 0.25 s keyframe within 2.5 s.
    advance(2.5f);
    // One call per turn, each by a copy running on the document root.
    EXPECT_EQ(target->calls, (std::vector<CCNode*>{root, root, root}));
}

TEST_F(CCBAnimationManagerTest, SoundKeyframesPlayOnceThroughTheAudioFacade)
{
    tone("blip.wav", 22050, 1, 16, 3.0);
    CCBSequence* seq = addSequence(0, "sound", 1.0f);
    // The numbers are given as text, because a sound keyframe holds only strings.
    seq->setSoundChannel(channel({{0.5f, texts({"blip.wav", "2.000000", "0.000000", "1.000000"})}}));

    auto playing = []() {
        int count = 0;
        CDSoundEngine* engine = ::SimpleAudioEngine::sharedEngine()->soundEngine();
        // Counts the sources sounding at this moment.
        for (int i = 0; i < engine->sourceTotal(); ++i)
            if (fennec::platform_audio::getSourcei(engine->sourceIdAtIndex(i), CD_AL_SOURCE_STATE) == CD_AL_PLAYING)
                ++count;
        return count;
    };
    run("sound");
    advance(0.5f - kFrame);
    EXPECT_EQ(playing(), 0);
    advance(kFrame);
    EXPECT_EQ(playing(), 1);
    advance(0.25f);
    // Still one source: the tone is sounding on, and the keyframe hasn't started it again in later
    // frames.
    EXPECT_EQ(playing(), 1);
}

TEST_F(CCBAnimationManagerTest, PositionsAndScalesFollowTheTypeOfTheirBaseValue)
{
    // The resolution scale is shared by the whole process, so it is put back below before other
    // tests can see the 2.
    const float resolution = CCBReader::getResolutionScale();
    CCBReader::setResolutionScale(2);
    addSequence(0, "move", 1.0f);
    CCNode* node = addChild();
    // The base values carry the types; the keyframes below are bare pairs and are read in the unit
    // of their property's base value.
    manager->setBaseValue(pair(10, 20, kCCBPositionTypeRelativeTopLeft), node, "position");
    manager->setBaseValue(pair(1, 1, kCCBScaleTypeMultiplyResolution), node, "scale");
    animate(node, 0, "position", {key(0, pair(10, 20)), key(1, pair(30, 20))});
    animate(node, 0, "scale", {key(0, pair(1, 1)), key(1, pair(2, 3))});

    run("move");
    EXPECT_FLOAT_EQ(node->getPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 60.0f); // 20 from the top of a parent 80 high
    // The keyframe's 1 is multiplied by the resolution scale of 2. At the last keyframe, 2 and 3
    // become 4 and 6 in the same way.
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    advance(1.0f);
    EXPECT_FLOAT_EQ(node->getPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6.0f);
    CCBReader::setResolutionScale(resolution);

    // Without a node the answer is the root container's size; with one it is that node's content
    // size.
    EXPECT_FLOAT_EQ(manager->getContainerSize(NULL).width, 320.0f);
    EXPECT_FLOAT_EQ(manager->getContainerSize(root).height, 80.0f);
}

TEST_F(CCBAnimationManagerTest, MalformedPropertiesAreSkippedWithALogLine)
{
    addSequence(0, "bad", 1.0f);
    CCNode* node = addChild();
    node->setOpacity(77);
    // With neither keyframes nor a base value there is nothing to set, so the opacity must stay at
    // 77.
    animate(node, 0, "opacity", {});
    // A value of the wrong kind for its property, and a property no timeline can animate.
    animate(node, 0, "rotation", {key(0, CCString::create("x")), key(1, CCString::create("y"))});
    animate(node, 0, "tag", {key(0, CCBValue::create(1)), key(1, CCBValue::create(2))});

    ::testing::internal::CaptureStdout();
    run("bad");
    advance(1.0f);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("No baseValue found for property opacity"));
    EXPECT_THAT(out, HasSubstr("unsupported property name is rotation"));
    EXPECT_THAT(out, HasSubstr("CCBReader: Failed to create animation for property: rotation"));
    EXPECT_THAT(out, HasSubstr("CCBReader: Failed to create animation for property: tag"));
    EXPECT_EQ(node->getOpacity(), 77);
    EXPECT_FLOAT_EQ(node->getRotation(), 0.0f);
    // Properties that can't be animated don't stop the sequence from running to its end.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "bad");

    // Without keyframes the base value is the first frame.
    manager->setBaseValue(byte(5), node, "opacity");
    run("bad");
    EXPECT_EQ(node->getOpacity(), 5);
}

TEST_F(CCBAnimationManagerTest, DocumentRecordsAndMovedAnimations)
{
    CCNode* placeholder = addChild();
    CCNode* held = addChild();
    addSequence(0, "pulse", 1.0f);
    manager->setBaseValue(byte(9), placeholder, "opacity");
    animate(placeholder, 0, "opacity", {key(0, byte(30)), key(1, byte(60))});
    // Both the base values and the keyframes change owner, so the run below animates the held node
    // and leaves the placeholder at full opacity.
    manager->moveAnimationsFromNode(placeholder, held);
    EXPECT_EQ(manager->getBaseValue(placeholder, "opacity"), nullptr);
    ASSERT_NE(manager->getBaseValue(held, "opacity"), nullptr);
    run("pulse");
    EXPECT_EQ(held->getOpacity(), 30);
    EXPECT_EQ(placeholder->getOpacity(), 255);

    manager->addDocumentOutletName("title");
    manager->addDocumentOutletNode(held);
    manager->addDocumentCallbackName("onPlay");
    manager->addDocumentCallbackNode(placeholder);
    manager->addDocumentCallbackControlEvents(32);
    manager->setDocumentControllerName("TitleScreen");
    EXPECT_STREQ(static_cast<CCString*>(manager->getDocumentOutletNames()->objectAtIndex(0))->getCString(), "title");
    // The same node must come back, not a copy.
    EXPECT_EQ(manager->getDocumentOutletNodes()->objectAtIndex(0), held);
    EXPECT_STREQ(static_cast<CCString*>(manager->getDocumentCallbackNames()->objectAtIndex(0))->getCString(),
                 "onPlay");
    EXPECT_EQ(manager->getDocumentCallbackNodes()->objectAtIndex(0), placeholder);
    // Control events are stored as CCInteger objects, since the array holds only objects.
    EXPECT_EQ(static_cast<CCInteger*>(manager->getDocumentCallbackControlEvents()->objectAtIndex(0))->getValue(), 32);
    EXPECT_EQ(manager->getDocumentControllerName(), "TitleScreen");
}

TEST_F(CCBAnimationManagerTest, AnAnimatedNodeOutlivesItsRemovalButTheRootIsNeverHeld)
{
    addSequence(0, "fade", 1.0f);
    CCNode* node = addChild();
    CCBValue* half = byte(128);
    animate(node, 0, "opacity", {key(0, half), key(1, byte(255))});
    const unsigned int rootCount = root->retainCount();
    animate(root, 0, "rotation", {key(0, CCBValue::create(45.0f))});
    // An unchanged count shows that recording the root takes no reference, unlike recording any
    // other node.
    EXPECT_EQ(root->retainCount(), rootCount);

    root->removeChild(node);
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    // Removal dropped the parent's reference and the pop dropped the pool's; the one left is the
    // manager's.
    EXPECT_EQ(node->retainCount(), 1u);
    run("fade");
    EXPECT_EQ(node->getOpacity(), 128);
    EXPECT_FLOAT_EQ(root->getRotation(), 45.0f);

    // A root recorded before it became the root is let go when it does.
    CCBAnimationManager* other = new CCBAnimationManager();
    CCNode* otherRoot = CCNode::create();
    other->addNode(otherRoot, CCDictionary::create());
    // One reference is the pool's and one the manager's. Making the node the root gives up the
    // second.
    EXPECT_EQ(otherRoot->retainCount(), 2u);
    other->setRootNode(otherRoot);
    EXPECT_EQ(otherRoot->retainCount(), 1u);
    other->release();
}

// A delegate that is an engine object is held while it is the delegate.
class RetainedDelegate : public CCObject, public CCBAnimationManagerDelegate
{
public:
    void completedAnimationSequenceNamed(const char*) override {}
};

TEST_F(CCBAnimationManagerTest, AnObjectDelegateIsRetainedWhileItIsTheDelegate)
{
    // Created with new, so the test owns one reference to each delegate and every count above 1 is
    // a manager's.
    RetainedDelegate* first = new RetainedDelegate();
    RetainedDelegate* second = new RetainedDelegate();
    manager->setDelegate(first);
    EXPECT_EQ(first->retainCount(), 2u);
    // Replacing the delegate must release the old one as well as retain the new one.
    manager->setDelegate(second);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(second->retainCount(), 2u);
    first->release();
    CCBAnimationManager* other = new CCBAnimationManager();
    other->setDelegate(second);
    // This manager goes away with its delegate still set, so its destruction has to give the
    // reference back for the final count to reach 1.
    other->release();
    manager->setDelegate(NULL);
    EXPECT_EQ(second->retainCount(), 1u);
    second->release();
}

} // namespace
