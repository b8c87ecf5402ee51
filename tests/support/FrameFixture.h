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
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCApplication.h"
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

TestApplication& testApplication();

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

// Appends "<name>:<event>" to a shared log on every lifecycle call and update.
class RecordingNode : public fennec::CCNode
{
public:
    static RecordingNode* create(const std::string& name, std::vector<std::string>* log);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void draw() override;
    void update(float dt) override;

    std::string name;
    std::vector<std::string>* log = nullptr;
    std::vector<float> updates;

private:
    void record(const char* event);
};

class RecordingScene : public fennec::CCScene
{
public:
    static RecordingScene* create(const std::string& name, std::vector<std::string>* log);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void draw() override;

    std::string name;
    std::vector<std::string>* log = nullptr;

private:
    void record(const char* event);
};

} // namespace fennec_test

#endif
