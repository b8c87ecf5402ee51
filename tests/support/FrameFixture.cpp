// The frame test support: application object, director fixture, recording nodes.
#include "support/FrameFixture.h"

#include "platform_linux/frame/CCDirectorCaller.h"

namespace fennec_test {

TestApplication& testApplication()
{
    static TestApplication application;
    return application;
}

void endSharedDirector()
{
    if (!fennec::CCDirector::hasSharedDirector()) {
        return;
    }
    fennec::CCDirector::sharedDirector()->end();
    fennec::CCDirector::sharedDirector()->mainLoop();
}

void DirectorTest::SetUp()
{
    testApplication().launch = nullptr;
    endSharedDirector();
    fennec::CCDirectorCaller::destroy();
}

void DirectorTest::TearDown()
{
    endSharedDirector();
    fennec::CCDirectorCaller::destroy();
}

RecordingNode* RecordingNode::create(const std::string& name, std::vector<std::string>* log)
{
    RecordingNode* node = new RecordingNode();
    node->name = name;
    node->log = log;
    node->init();
    node->autorelease();
    return node;
}

void RecordingNode::record(const char* event)
{
    if (log != nullptr) {
        log->push_back(name + ":" + event);
    }
}

void RecordingNode::onEnter()
{
    CCNode::onEnter();
    record("enter");
}

void RecordingNode::onEnterTransitionDidFinish()
{
    CCNode::onEnterTransitionDidFinish();
    record("enterTransitionFinish");
}

void RecordingNode::onExitTransitionDidStart()
{
    CCNode::onExitTransitionDidStart();
    record("exitTransitionStart");
}

void RecordingNode::onExit()
{
    CCNode::onExit();
    record("exit");
}

void RecordingNode::cleanup()
{
    CCNode::cleanup();
    record("cleanup");
}

void RecordingNode::draw()
{
    record("draw");
}

void RecordingNode::update(float dt)
{
    updates.push_back(dt);
    record("update");
    CCNode::update(dt);
}

RecordingScene* RecordingScene::create(const std::string& name, std::vector<std::string>* log)
{
    RecordingScene* scene = new RecordingScene();
    scene->name = name;
    scene->log = log;
    scene->init();
    scene->autorelease();
    return scene;
}

void RecordingScene::record(const char* event)
{
    if (log != nullptr) {
        log->push_back(name + ":" + event);
    }
}

void RecordingScene::onEnter()
{
    CCScene::onEnter();
    record("enter");
}

void RecordingScene::onEnterTransitionDidFinish()
{
    CCScene::onEnterTransitionDidFinish();
    record("enterTransitionFinish");
}

void RecordingScene::onExitTransitionDidStart()
{
    CCScene::onExitTransitionDidStart();
    record("exitTransitionStart");
}

void RecordingScene::onExit()
{
    CCScene::onExit();
    record("exit");
}

void RecordingScene::cleanup()
{
    CCScene::cleanup();
    record("cleanup");
}

void RecordingScene::draw()
{
    record("draw");
}

} // namespace fennec_test
