// Components: they update with their node, also after removeAll and a later add; the
// container's hooks, names and misuse checks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCScheduler.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "support/component/CCComponent.h"
#include "support/component/CCComponentContainer.h"

using namespace fennec;

namespace {

// Writes every hook call to a log shared with the test, as "name:event", so one vector shows both
// which hooks ran and their order across components.
class NamedComponent : public CCComponent
{
public:
    static NamedComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        NamedComponent* component = new NamedComponent();
        component->m_strName = name;
        component->log = log;
        // The caller gets an autoreleased object. A test that still needs the component after its
        // removal must retain it first.
        component->autorelease();
        return component;
    }
    // std::to_string prints six decimals, so a step of 0.125 is logged as "0.125000". The tests
    // use steps such as 0.125 and 0.0625, which binary floats hold exactly, so the text can be
    // compared.
    void update(float dt) override { log->push_back(m_strName + ":update " + std::to_string(dt)); }
    void onEnter() override { log->push_back(m_strName + ":enter"); }
    void onExit() override { log->push_back(m_strName + ":exit"); }

    std::vector<std::string>* log = nullptr;
};

class CCComponentTest : public fennec_test::DirectorTest
{
protected:
    std::vector<std::string> log;

    // Puts a node into a scene and ticks once before handing it out, so the scene is already
    // running when a test adds its first component and the log holds nothing from the start-up
    // frame.
    CCNode* runningNode()
    {
        CCScene* scene = CCScene::create();
        CCNode* node = CCNode::create();
        scene->addChild(node);
        director()->runWithScene(scene);
        frames.tick();
        return node;
    }
};

} // namespace

TEST_F(CCComponentTest, ComponentsUpdateWithTheirNodeInInsertionOrder)
{
    CCNode* node = runningNode();
    EXPECT_EQ(node->getComponent("a"), nullptr);
    NamedComponent* a = NamedComponent::create("a", &log);
    // Keeps a alive past removeComponent, because the test reads its owner afterwards; the
    // matching release follows that check.
    a->retain();
    a->setEnabled(false);
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_TRUE(node->addComponent(NamedComponent::create("b", &log)));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(node->getComponent("a"), a);

    frames.tick(0.125);
    // A disabled component is updated too.
    EXPECT_EQ(log, (std::vector<std::string>{ "a:enter", "b:enter", "a:update 0.125000", "b:update 0.125000" }));

    log.clear();
    EXPECT_TRUE(node->removeComponent("a"));
    // The name is gone after the first removal, so the second one reports false and must add no
    // second "a:exit" to the log.
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    a->release();
    frames.tick(0.125);
    EXPECT_EQ(log, (std::vector<std::string>{ "a:exit", "b:update 0.125000" }));
}

TEST_F(CCComponentTest, AComponentAddedAfterRemoveAllIsUpdatedAgain)
{
    CCNode* node = runningNode();
    node->addComponent(NamedComponent::create("a", &log));
    node->removeAllComponents();
    frames.tick(0.0625);
    // The tick comes after the removal, so a is entered and exited but never updated.
    EXPECT_EQ(log, (std::vector<std::string>{ "a:enter", "a:exit" }));

    log.clear();
    node->addComponent(NamedComponent::create("b", &log));
    frames.tick(0.0625);
    EXPECT_EQ(log, (std::vector<std::string>{ "b:enter", "b:update 0.062500" }));
}

TEST_F(CCComponentTest, RemoveAllStopsTheNodeUpdateAndDropsItsScriptUpdate)
{
    // The recording engine is installed before the script handler is scheduled, so that it sees
    // the handler's removal.
    fennec_test::ScopedRecordingEngine engine;
    CCNode* node = runningNode();
    node->addComponent(NamedComponent::create("a", &log));
    node->scheduleUpdateWithPriorityLua(51, 0);
    node->removeAllComponents();
    EXPECT_EQ(node->getUpdateScriptHandler(), 0);
    EXPECT_EQ(engine->count("removeScriptHandler"), 1u);
    // Forgets the calls made so far, so the count below covers only the next frame.
    engine->calls.clear();
    frames.tick();
    EXPECT_EQ(engine->count("executeSchedule"), 0u);
}

using CCComponentDeathTest = CCComponentTest;

// The alias gives the suite a name ending in DeathTest, which makes GoogleTest run it ahead of the
// ordinary suites.
TEST_F(CCComponentDeathTest, ContainerMisuseStopsWithTheCheckMessages)
{
    CCNode* node = CCNode::create();
    node->addComponent(CCComponent::create());
    // Neither component was given a name, so both carry the same default one and the second add
    // collides with the first.
    EXPECT_MISUSE(node->addComponent(CCComponent::create()), "Component already added. It can't be added again");
    EXPECT_MISUSE(node->addComponent(NULL), "Argument must be non-nil");
    EXPECT_MISUSE(node->getComponent(NULL), "Argument must be non-nil");
    EXPECT_MISUSE(node->removeComponent(NULL), "Argument must be non-nil");
}
