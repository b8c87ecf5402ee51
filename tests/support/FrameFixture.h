// Test support for the frame: the process's application object, a fixture that drives
// the director with the manual frame driver and ends it afterwards, and a scene whose
// nodes record their lifecycle.
#ifndef FENNEC_TESTS_SUPPORT_FRAMEFIXTURE_H
#define FENNEC_TESTS_SUPPORT_FRAMEFIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "actions/CCAction.h"
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCApplication.h"
#include "platform/ios/CCEGLView.h"
#include "platform_linux/frame/FrameDriver.h"

namespace fennec_test {

// The one application object of the test process; each test says how the launch goes.
class TestApplication : public fennec::CCApplication
{
public:
    std::function<bool()> launch;
    int launches = 0;

    bool applicationDidFinishLaunching() override
    {
        ++launches;
        return launch ? launch() : true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Made when first asked for; releaseTestApplication ends it, for a test that makes an
// application object of its own (there can be only one at a time), and the next call makes a
// new one.
TestApplication& testApplication();
void releaseTestApplication();

// Ends the shared director, if any, the way a script does, and runs the tick that purges it.
void endSharedDirector();

// Every director test starts without a director and with the manual frame driver.
class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    fennec::CCDirector* director() { return fennec::CCDirector::sharedDirector(); }

    fennec::ManualFrameSource frames;
};

// A director test with the headless GL surface behind the one GL view: the view's frame
// is kPixels x kPixels, its design resolution the same unless a test changes it, and the
// director draws into it with the 2D projection.
class HeadlessViewTest : public DirectorTest
{
protected:
    static const int kPixels = 64;

    void SetUp() override;
    void TearDown() override;

    // Top row first, kPixels x kPixels RGBA of the last presented frame.
    std::vector<uint8_t> readFrame();
    // "" when the pixel at (x, y) in GL coordinates (origin bottom-left) has the colour.
    std::string probe(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t rgba[4]);

    fennec::CCEGLView* view = nullptr;
};

// Fills its content rectangle with one colour in node space: a tiny drawing node.
class FillNode : public fennec::CCNode
{
public:
    static FillNode* create(const fennec::CCSize& size, const uint8_t rgba[4]);
    void draw() override;

    uint8_t colour[4];
};

// Appends "<name>:<event>" to a shared log on every lifecycle call and every draw. The
// recording node and scene both build on it, so they log the same events the same way.
template <class Base>
class LifecycleRecorder : public Base
{
public:
    void onEnter() override
    {
        Base::onEnter();
        record("enter");
    }
    void onEnterTransitionDidFinish() override
    {
        Base::onEnterTransitionDidFinish();
        record("enterTransitionFinish");
    }
    void onExitTransitionDidStart() override
    {
        Base::onExitTransitionDidStart();
        record("exitTransitionStart");
    }
    void onExit() override
    {
        Base::onExit();
        record("exit");
    }
    void cleanup() override
    {
        Base::cleanup();
        record("cleanup");
    }
    void draw() override { record("draw"); }

    std::string name;
    std::vector<std::string>* log = nullptr;

protected:
    void record(const char* event)
    {
        if (log != nullptr) {
            log->push_back(name + ":" + event);
        }
    }
};

// A node that also logs its updates and timer ticks and keeps their deltas.
class RecordingNode : public LifecycleRecorder<fennec::CCNode>
{
public:
    static RecordingNode* create(const std::string& name, std::vector<std::string>* log);

    void update(float dt) override;
    void onTimer(float dt);

    std::vector<float> updates;
    std::vector<float> timerTicks;
};

// An action that records the time it is stepped with and never finishes.
class RecordingAction : public fennec::CCAction
{
public:
    static RecordingAction* create();
    void step(float dt) override { steps.push_back(dt); }
    bool isDone() override { return false; }

    std::vector<float> steps;
};

// A scheduler target that logs "<name>:update" every time the scheduler runs it.
class SchedulerProbe : public fennec::CCObject
{
public:
    SchedulerProbe(const std::string& name, std::vector<std::string>* log) : name(name), log(log) {}
    void update(float dt) override
    {
        deltas.push_back(dt);
        log->push_back(name + ":update");
    }

    std::string name;
    std::vector<std::string>* log;
    std::vector<float> deltas;
};

class RecordingScene : public LifecycleRecorder<fennec::CCScene>
{
public:
    static RecordingScene* create(const std::string& name, std::vector<std::string>* log);
};

} // namespace fennec_test

#endif
