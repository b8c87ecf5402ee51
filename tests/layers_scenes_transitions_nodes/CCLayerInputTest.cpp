// Layer input: how a layer registers with the touch dispatcher, and keypad and
// accelerometer input reaching the script engine while the layer runs.
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/ios/AccelerometerDispatcher.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

using namespace fennec;

namespace {

// Gives each test a running scene and a script engine that records what it is asked to execute.
// The engine is a member, so it exists before SetUp starts the scene and outlives TearDown.
class LayerInputTest : public fennec_test::DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        scene = CCScene::create();
        director()->runWithScene(scene);
        // The scene starts running with this frame. From then on a layer added to it enters at
        // once, which lets the tests look up handlers and dispatch input with no further tick.
        frames.tick();
    }

    // Counts recorded calls that match in name, object and handler together. What the handler
    // number holds depends on the event: the key type for keypad events, 0 for accelerometer
    // events.
    size_t calls(const char* name, const void* object, int handler)
    {
        size_t n = 0;
        for (const fennec_test::ScriptCall& c : engine->calls)
            if (c.name == name && c.object == object && c.handler == handler)
                ++n;
        return n;
    }

    fennec_test::ScopedRecordingEngine engine;
    CCScene* scene = nullptr;
};

// The fields up to touchPriority configure the layer; targeted, priority and swallows are what the
// dispatcher should then hold. A handler that is not targeted has no swallow flag, so swallows is
// left unchecked for it.
struct RegistrationCase
{
    const char* name;
    bool scriptHandler;
    bool multiTouches;
    int scriptPriority;
    bool scriptSwallows;
    ccTouchesMode mode;
    int touchPriority;
    bool targeted;
    int priority;
    bool swallows;
};

TEST_F(LayerInputTest, TouchRegistrationFollowsTheScriptHandlerThenTheTouchMode)
{
    // Script settings win over the layer's own: "script single" registers at -5 although the touch
    // priority is 7 and the mode says all at once. Handlers for many touches register at 0
    // whatever priority was asked for, as "script multi" (-5) and "all at once" (-10) show.
    const RegistrationCase cases[] = {
        { "script single", true, false, -5, false, kCCTouchesAllAtOnce, 7, true, -5, false },
        { "script multi", true, true, -5, true, kCCTouchesOneByOne, 7, false, 0, false },
        { "one by one", false, false, 0, false, kCCTouchesOneByOne, -10, true, -10, true },
        { "all at once", false, false, 0, false, kCCTouchesAllAtOnce, -10, false, 0, false },
    };
    CCTouchDispatcher* dispatcher = director()->getTouchDispatcher();
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCLayer* layer = CCLayer::create();
        // Everything is set before addChild, so the registration made on entering the running
        // scene already sees the complete configuration.
        if (c.scriptHandler)
            layer->registerScriptTouchHandler(1, c.multiTouches, c.scriptPriority, c.scriptSwallows);
        layer->setTouchMode(c.mode);
        layer->setTouchPriority(c.touchPriority);
        layer->setTouchEnabled(true);
        scene->addChild(layer);

        CCTouchHandler* h = dispatcher->findHandler(layer);
        ASSERT_NE(h, nullptr);
        // The cast gives null for a handler of the all-at-once kind, which is how the two kinds
        // are told apart.
        CCTargetedTouchHandler* targeted = dynamic_cast<CCTargetedTouchHandler*>(h);
        EXPECT_EQ(targeted != nullptr, c.targeted);
        EXPECT_EQ(h->getPriority(), c.priority);
        if (targeted) {
            EXPECT_EQ(targeted->isSwallowsTouches(), c.swallows);
        }

        layer->removeFromParent();
        EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
    }
}

TEST_F(LayerInputTest, ChangingThePriorityOfARunningLayerRegistersItAgain)
{
    CCLayer* layer = CCLayer::create();
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    // The mode stays at its default, which has to be one by one for -20 to show: all at once would
    // register at 0. The handler is looked up after the change, since registering again may
    // replace it.
    layer->setTouchPriority(-20);
    EXPECT_EQ(director()->getTouchDispatcher()->findHandler(layer)->getPriority(), -20);
    // The layer's hit area is the window.
    EXPECT_TRUE(layer->getCascadeBoundingBox(false).size.equals(director()->getWinSize()));
}

TEST_F(LayerInputTest, KeypadKeysReachScriptsOnlyAsRegistered)
{
    // Both layers listen for keys, but only one has a script handler, so enabling the keypad alone
    // must not produce a script call. The 3 is the script's handler; the records are matched by
    // key type instead.
    CCLayer* plain = CCLayer::create();
    plain->setKeypadEnabled(true);
    CCLayer* handled = CCLayer::create();
    handled->setKeypadEnabled(true);
    handled->registerScriptKeypadHandler(3);
    scene->addChild(plain);
    scene->addChild(handled);

    CCKeypadDispatcher* keypad = director()->getKeypadDispatcher();
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(calls("executeLayerKeypadEvent", plain, kTypeBackClicked), 0u);
    EXPECT_EQ(calls("executeLayerKeypadEvent", handled, kTypeBackClicked), 1u);
    EXPECT_EQ(calls("executeLayerKeypadEvent", handled, kTypeMenuClicked), 1u);

    // A layer that leaves the stage hears no more keys.
    handled->removeFromParent();
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(calls("executeLayerKeypadEvent", handled, kTypeBackClicked), 1u);
}

TEST_F(LayerInputTest, AccelerationReachesTheRunningLayerThatEnabledIt)
{
    CCLayer* layer = CCLayer::create();
    layer->setAccelerometerEnabled(true);
    // Not running yet: the interval is ignored.
    UIAccelerometer::sharedAccelerometer()->setUpdateInterval(0);
    // The accelerometer is shared, so its interval is put at a known 0 first; otherwise a 0.5 left
    // from elsewhere could not be told from one set here. The same call is repeated once the layer
    // runs, and then takes effect.
    layer->setAccelerometerInterval(0.5);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->getUpdateInterval(), 0);

    scene->addChild(layer);
    layer->setAccelerometerInterval(0.5);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->getUpdateInterval(), 0.5);
    UIAccelerometer::sharedAccelerometer()->injectSample(UIAcceleration{ 0.1, 0.2, 0.3, 1 });
    EXPECT_EQ(calls("executeAccelerometerEvent", layer, 0), 1u);

    // The count must stay at 1 after the second sample: leaving the scene ends delivery although
    // the layer never disabled its accelerometer.
    layer->removeFromParent();
    UIAccelerometer::sharedAccelerometer()->injectSample(UIAcceleration{ 0.1, 0.2, 0.3, 2 });
    EXPECT_EQ(calls("executeAccelerometerEvent", layer, 0), 1u);
}

// Stands outside the fixture so that no recording engine is installed, leaving the base method
// with neither a script nor an override to answer the touch. The shared director is ended before
// and after, to keep its state from passing between tests.
TEST(LayerInputMisuseTest, ABeganTouchOnALayerWithoutScriptsOrOverrideIsMisuse)
{
    fennec_test::endSharedDirector();
    CCLayer* layer = CCLayer::create();
    CCTouch touch;
    EXPECT_MISUSE(layer->ccTouchBegan(&touch, NULL), "Layer#ccTouchBegan override me");
    fennec_test::endSharedDirector();
}

} // namespace
