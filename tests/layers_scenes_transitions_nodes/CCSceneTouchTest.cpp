// Scenes hit-test their touch-enabled nodes: topmost drawn first, hidden branches
// skipped, refusals passed on, and one target per touch through all its phases. Touches
// go the whole way: the view's touch slots, the dispatcher, the scene, the node.
#include "layers_scenes_transitions_nodes/CCScene.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "platform/ios/CCEGLView.h"
#include "support/FrameFixture.h"
#include "support/RecordingScriptEngine.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include "touch_dispatcher/TouchRecorder.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// A touch-enabled node with a 20 x 20 hit box that logs "<name>:<phase>@x,y" (GL points).
class TouchNode : public CCNode
{
public:
    // The hit box is relative to the node's position: a node at (40, 0) is hit for x from 40 to 60
    // and y from 0 to 20. Touch is enabled before the node has a parent, and adding it to the
    // scene is then enough for the scene to take touches.
    static TouchNode* create(const std::string& name, Log* log, float x, float y)
    {
        TouchNode* n = new TouchNode();
        n->init();
        n->autorelease();
        n->name = name;
        n->log = log;
        n->setCascadeBoundingBox(CCRectMake(0, 0, 20, 20));
        n->setPosition(ccp(x, y));
        n->setTouchEnabled(true);
        return n;
    }

    bool ccTouchBegan(CCTouch* t, CCEvent*) override
    {
        // Logged first, so a call shows up even when the node refuses the touch or the hook takes
        // it out of the tree.
        record("began", t);
        if (onBegan)
            onBegan();
        return accepts;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { record("moved", t); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { record("ended", t); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override { record("cancelled", t); }

    std::string name;
    Log* log = nullptr;
    bool accepts = true;
    std::function<void()> onBegan;

private:
    void record(const char* phase, CCTouch* t)
    {
        // Rounded to whole points, so the logs can be compared as exact strings despite float
        // coordinates.
        const CCPoint p = t->getLocation();
        log->push_back(name + ":" + phase + "@" + std::to_string(std::lround(p.x)) + "," +
                       std::to_string(std::lround(p.y)));
    }
};

// The headless 64 x 64 view with a running scene; touches are injected in view pixels
// (origin top left), so GL y = 64 - view y.
class SceneTouchTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        // The touch slots belong to the class, not to one view, so a finger left down by another
        // test would still occupy one and shift the touch numbers that start at 0 here.
        CCEGLViewProtocol::releaseAllTouches();
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
    }
    void TearDown() override
    {
        CCEGLViewProtocol::releaseAllTouches();
        HeadlessViewTest::TearDown();
    }

    // Without a parent given, the node joins the scene. Nodes added later lie on top of earlier
    // siblings, so the order of the calls decides who is asked first.
    TouchNode* add(const std::string& name, float x, float y, CCNode* parent = nullptr)
    {
        TouchNode* n = TouchNode::create(name, &log, x, y);
        (parent ? parent : scene)->addChild(n);
        return n;
    }

    // Sends one finger through the given view handler, as arrays of length one. The y flip undoes
    // the conversion on the way in: GL y 15 is sent as view y 49 and logged as 15 again. The
    // identity names the finger and has to stay the same from began to ended.
    void phase(void (CCEGLViewProtocol::*handler)(int, int*, float*, float*), int identity, float x,
               float glY)
    {
        float y = 64 - glY;
        (view->*handler)(1, &identity, &x, &y);
    }
    void began(int identity, float x, float glY) { phase(&CCEGLViewProtocol::handleTouchesBegin, identity, x, glY); }
    void moved(int identity, float x, float glY) { phase(&CCEGLViewProtocol::handleTouchesMove, identity, x, glY); }
    void ended(int identity, float x, float glY) { phase(&CCEGLViewProtocol::handleTouchesEnd, identity, x, glY); }

    CCScene* scene = nullptr;
    Log log;
};

TEST_F(SceneTouchTest, TheTopmostNodeIsAskedFirstAndAClaimEndsTheSearch)
{
    // The boxes span 0 to 20 and 10 to 30 on both axes, so (15, 15) lies in both and only the
    // drawing order decides.
    TouchNode* lower = add("lower", 0, 0);
    add("upper", 10, 10);
    frames.tick();

    began(1, 15, 15);
    moved(1, 16, 17);
    ended(1, 17, 18);
    EXPECT_EQ(log, (Log{ "upper:began@15,15", "upper:moved@16,17", "upper:ended@17,18" }));

    // The upper one refuses: the lower one is asked next and takes the touch.
    log.clear();
    // Index 1 is the upper node, the second one added.
    static_cast<TouchNode*>(scene->getChildren()->objectAtIndex(1))->accepts = false;
    began(2, 15, 15);
    ended(2, 15, 15);
    // A node that refused hears nothing more of that touch: the ended phase goes to the lower node
    // alone.
    EXPECT_EQ(log, (Log{ "upper:began@15,15", "lower:began@15,15", "lower:ended@15,15" }));
    // The slot's target is forgotten once the touch has ended.
    EXPECT_EQ(scene->getTouchTarget(0), nullptr);
    (void)lower;
}

TEST_F(SceneTouchTest, HiddenNodesAndNodesUnderAHiddenAncestorAreSkipped)
{
    // Both skipped nodes lie on top of the visible one, where they would be asked first.
    add("visible", 0, 0);
    // The parent is not touch-enabled, and the covered node's own visible flag stays true, so only
    // the ancestor can hide it.
    CCNode* hiddenParent = CCNode::create();
    scene->addChild(hiddenParent);
    add("covered", 0, 0, hiddenParent);
    TouchNode* hidden = add("hidden", 0, 0);
    frames.tick();
    // Hidden after the frame, so the flags have to count for the next touch without another frame
    // being drawn.
    hiddenParent->setVisible(false);
    hidden->setVisible(false);

    began(1, 5, 5);
    EXPECT_EQ(log, (Log{ "visible:began@5,5" }));
    ended(1, 5, 5);

    // Each one alone is enough to be skipped.
    log.clear();
    hidden->setVisible(true);
    began(2, 5, 5);
    EXPECT_EQ(log, (Log{ "hidden:began@5,5" }));
    ended(2, 5, 5);
}

TEST_F(SceneTouchTest, WhenEveryNodeRefusesTheTouchGoesToLaterHandlers)
{
    TouchNode* n = add("n", 0, 0);
    n->accepts = false;
    frames.tick();
    fennec_test::TouchRecorder* later = new fennec_test::TouchRecorder("later", &log);
    // Priority 10 comes after the scene's 0, so this delegate sees only what the scene did not
    // claim.
    director()->getTouchDispatcher()->addTargetedDelegate(later, 10, true);

    began(1, 5, 5);
    // (50, 50) is outside the node's box, so the node is not asked at all. The first finger is
    // still down, which makes this touch number 1.
    began(2, 50, 50);
    EXPECT_EQ(log, (Log{ "n:began@5,5", "later:began:0", "later:began:1" }));
    director()->getTouchDispatcher()->removeDelegate(later);
    later->release();
}

TEST_F(SceneTouchTest, EachFingerKeepsItsOwnTarget)
{
    add("left", 0, 0);
    add("right", 40, 0);
    frames.tick();

    // The boxes cover x from 0 to 20 and from 40 to 60, so each finger hits one node. Lifting the
    // first finger must leave the second one's target in place.
    began(1, 5, 5);
    began(2, 45, 5);
    moved(1, 6, 6);
    ended(1, 7, 7);
    ended(2, 46, 6);
    EXPECT_EQ(log, (Log{ "left:began@5,5", "right:began@45,5", "left:moved@6,6", "left:ended@7,7",
                         "right:ended@46,6" }));
}

TEST_F(SceneTouchTest, ANodeRemovedInItsOwnBeganKeepsTheClaimButGetsNoLaterPhases)
{
    TouchNode* n = add("n", 0, 0);
    frames.tick();
    // The hook runs before the node returns true, so the claim is made by a node that has already
    // left the tree.
    n->onBegan = [n] { n->removeFromParent(); };
    fennec_test::TouchRecorder* later = new fennec_test::TouchRecorder("later", &log);
    director()->getTouchDispatcher()->addTargetedDelegate(later, 10, true);

    began(1, 5, 5);
    moved(1, 6, 6);
    ended(1, 6, 6);
    // The later delegate logs nothing either: the touch stays claimed although its node no longer
    // gets phases.
    EXPECT_EQ(log, (Log{ "n:began@5,5" }));
    // Leaving the tree also switched the node's touch off.
    EXPECT_FALSE(n->isTouchEnabled());
    director()->getTouchDispatcher()->removeDelegate(later);
    later->release();
}

TEST_F(SceneTouchTest, TheSceneTakesTouchesExactlyWhileItHasTouchableNodes)
{
    CCTouchDispatcher* dispatcher = director()->getTouchDispatcher();
    EXPECT_EQ(dispatcher->findHandler(scene), nullptr);

    TouchNode* n = add("n", 0, 0);
    CCTouchHandler* handler = dispatcher->findHandler(scene);
    ASSERT_NE(handler, nullptr);
    // Swallowing is what keeps a claimed touch from the handlers after the scene.
    EXPECT_TRUE(static_cast<CCTargetedTouchHandler*>(handler)->isSwallowsTouches());
    EXPECT_EQ(handler->getPriority(), 0);

    // Keeps the node alive while it has no parent, since it is added again below.
    n->retain();
    n->removeFromParent();
    EXPECT_EQ(dispatcher->findHandler(scene), nullptr);
    EXPECT_EQ(scene->getTouchableNodes()->count(), 0u);

    // Taken out of the tree it has to be enabled again.
    scene->addChild(n);
    EXPECT_EQ(dispatcher->findHandler(scene), nullptr);
    n->setTouchEnabled(true);
    EXPECT_NE(dispatcher->findHandler(scene), nullptr);
    n->release();
}

TEST_F(SceneTouchTest, NodeTouchPhasesGoToTheScriptEngine)
{
    fennec_test::ScopedRecordingEngine engine;
    engine->result = 1;
    CCNode* scripted = CCNode::create();
    scripted->setCascadeBoundingBox(CCRectMake(0, 0, 20, 20));
    scene->addChild(scripted);
    // Enabled after joining the scene here, whereas TouchNode does it before; touches have to
    // arrive either way.
    scripted->setTouchEnabled(true);
    frames.tick();

    began(1, 5, 5);
    ended(1, 5, 5);

    // Other script calls may be recorded as well, so only touch events of this node are kept.
    // Their handler field carries the phase.
    std::vector<int> phases;
    for (const fennec_test::ScriptCall& call : engine->calls)
        if (call.name == "executeNodeTouchEvent" && call.object == scripted)
            phases.push_back(call.handler);
    EXPECT_EQ(phases, (std::vector<int>{ kScriptTouchBegan, kScriptTouchEnded }));
}

} // namespace

namespace {

TEST_F(SceneTouchTest, AnEndedDirectorLeavesTheViewWithoutATouchDelegate)
{
    // While the director lives, its dispatcher is the view's touch delegate. The view outlasts the
    // director here, so the pointer has to be cleared before the touches below go through it.
    EXPECT_EQ(view->getTouchDelegate(), director()->getTouchDispatcher());
    fennec_test::endSharedDirector();
    EXPECT_EQ(view->getTouchDelegate(), nullptr);
    // Delivered to nobody, and nothing freed is touched.
    began(1, 5, 5);
    ended(1, 5, 5);
}

} // namespace
