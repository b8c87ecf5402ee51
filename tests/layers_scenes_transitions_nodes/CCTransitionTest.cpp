// Transitions natively: the outgoing scene when nothing runs, where the slide-ins start and
// which scene they draw on top, the tile grids the tile and page transitions choose for the
// window, split columns swapping the scenes half way, grids switched off at the end, and the
// pictured transitions handing over at once when no render texture can be made.
#include "layers_scenes_transitions_nodes/CCTransition.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "effects/CCGrid.h"
#include "layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "support/FrameFixture.h"
#include "support/GLFactsOverride.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

using namespace fennec;

namespace {

class TransitionTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        outgoing = CCScene::create();
        incoming = CCScene::create();
        // Kept past the drain of the first frame, before any transition holds it.
        incoming->retain();
        director()->runWithScene(outgoing);
        frames.tick();
    }

    void TearDown() override
    {
        incoming->release();
        HeadlessViewTest::TearDown();
    }

    // Replaces the running scene with the transition and runs the frame in which it starts.
    void start(CCTransitionScene* transition)
    {
        ASSERT_NE(transition, nullptr);
        director()->replaceScene(transition);
        frames.tick();
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            frames.tick();
        }
    }

    CCScene* outgoing = nullptr;
    CCScene* incoming = nullptr;
};

TEST_F(TransitionTest, WithNoRunningSceneANewEmptySceneGoesOut)
{
    fennec_test::endSharedDirector();
    director()->setOpenGLView(view);
    CCScene* scene = CCScene::create();
    CCTransitionScene* transition = CCTransitionFade::create(0.25f, scene);
    ASSERT_NE(transition->getOutScene(), nullptr);
    EXPECT_NE(transition->getOutScene(), scene);
    EXPECT_EQ(transition->getOutScene()->getChildrenCount(), 0u);
    director()->runWithScene(transition);
    ticks(20);
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
}

TEST_F(TransitionTest, SlideInsStartHalfAPointShortAndDrawInTheirOrder)
{
    const struct {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        CCPoint start;
        bool incomingOnTop;
    } cases[] = {
        {"L", [](CCScene* s) { return CCTransitionSlideInL::create(1, s); }, ccp(-63.5f, 0), false},
        {"R", [](CCScene* s) { return CCTransitionSlideInR::create(1, s); }, ccp(63.5f, 0), true},
        {"T", [](CCScene* s) { return CCTransitionSlideInT::create(1, s); }, ccp(0, 63.5f), false},
        {"B", [](CCScene* s) { return CCTransitionSlideInB::create(1, s); }, ccp(0, -63.5f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* in = CCScene::create();
        CCTransitionScene* transition = c.make(in);
        EXPECT_EQ(transition->isInSceneOnTop(), c.incomingOnTop);
        start(transition);
        EXPECT_FLOAT_EQ(in->getPositionX(), c.start.x);
        EXPECT_FLOAT_EQ(in->getPositionY(), c.start.y);
        ticks(62);
        EXPECT_EQ(director()->getRunningScene(), in);
        EXPECT_FLOAT_EQ(in->getPositionX(), 0);
        EXPECT_FLOAT_EQ(in->getPositionY(), 0);
    }
}

TEST_F(TransitionTest, ShrinkGrowScalesAboutItsTwoAnchors)
{
    start(CCTransitionShrinkGrow::create(1, incoming));
    EXPECT_FLOAT_EQ(incoming->getAnchorPoint().x, 2 / 3.0f);
    EXPECT_FLOAT_EQ(outgoing->getAnchorPoint().x, 1 / 3.0f);
    EXPECT_FLOAT_EQ(incoming->getScale(), 0.001f);
    ticks(31);
    EXPECT_GT(incoming->getScale(), 0.5f);
    EXPECT_LT(outgoing->getScale(), 0.5f);
    ticks(31);
    EXPECT_EQ(director()->getRunningScene(), incoming);
}

TEST_F(TransitionTest, TileAndPageGridsFollowTheWindowAndStopAtTheEnd)
{
    const struct {
        const char* name;
        float w, h;
        std::function<CCTransitionScene*(CCScene*)> make;
        bool onIncoming;
        CCSize grid;
    } cases[] = {
        {"turn-off 1024x768", 1024, 768, [](CCScene* s) { return CCTransitionTurnOffTiles::create(0.25f, s); }, false,
         CCSizeMake(16, 12)},
        {"turn-off 768x1024", 768, 1024, [](CCScene* s) { return CCTransitionTurnOffTiles::create(0.25f, s); }, false,
         CCSizeMake(9, 12)},
        {"fade TR 1024x768", 1024, 768, [](CCScene* s) { return CCTransitionFadeTR::create(0.25f, s); }, false,
         CCSizeMake(16, 12)},
        {"fade down 768x1024", 768, 1024, [](CCScene* s) { return CCTransitionFadeDown::create(0.25f, s); }, false,
         CCSizeMake(9, 12)},
        {"page 768x1024", 768, 1024, [](CCScene* s) { return CCTransitionPageTurn::create(0.25f, s, false); }, false,
         CCSizeMake(12, 16)},
        {"page back 1024x768", 1024, 768, [](CCScene* s) { return CCTransitionPageTurn::create(0.25f, s, true); },
         true, CCSizeMake(16, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setDesignResolutionSize(c.w, c.h, kResolutionShowAll);
        CCScene* in = CCScene::create();
        CCScene* out = director()->getRunningScene();
        start(c.make(in));
        ticks(2);
        CCScene* gridded = c.onIncoming ? in : out;
        // The outgoing scene is let go at the hand-over.
        gridded->retain();
        ASSERT_NE(gridded->getGrid(), nullptr);
        EXPECT_TRUE(gridded->getGrid()->isActive());
        EXPECT_EQ(gridded->getGrid()->getGridSize().width, c.grid.width);
        EXPECT_EQ(gridded->getGrid()->getGridSize().height, c.grid.height);
        ticks(20);
        EXPECT_EQ(director()->getRunningScene(), in);
        EXPECT_TRUE(gridded->getGrid() == nullptr || !gridded->getGrid()->isActive());
        gridded->release();
    }
}

TEST_F(TransitionTest, SplitColumnsSwapTheScenesHalfWay)
{
    CCTransitionScene* transition = CCTransitionSplitCols::create(1, incoming);
    transition->retain();
    start(transition);
    ticks(28);
    EXPECT_FALSE(incoming->isVisible());
    EXPECT_TRUE(outgoing->isVisible());
    ASSERT_NE(transition->getGrid(), nullptr);
    EXPECT_TRUE(transition->getGrid()->isActive());
    ticks(4);
    EXPECT_TRUE(incoming->isVisible());
    EXPECT_FALSE(outgoing->isVisible());
    ticks(31);
    EXPECT_EQ(director()->getRunningScene(), incoming);
    EXPECT_TRUE(transition->getGrid() == nullptr || !transition->getGrid()->isActive());
    transition->release();
}

TEST_F(TransitionTest, PicturedTransitionsWithoutARenderTextureHandOverAtOnce)
{
    const struct {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
    } cases[] = {
        {"cross-fade", [](CCScene* s) { return CCTransitionCrossFade::create(5, s); }},
        {"radial", [](CCScene* s) { return CCTransitionProgressRadialCW::create(5, s); }},
        {"in-out", [](CCScene* s) { return CCTransitionProgressInOut::create(5, s); }},
    };
    // Smaller than the window: no window-sized texture can be made.
    fennec_test::GLFactsOverride facts(32, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* in = CCScene::create();
        testing::internal::CaptureStdout();
        start(c.make(in));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("the incoming scene runs at once"), std::string::npos) << output;
        EXPECT_FALSE(director()->getTouchDispatcher()->isDispatchEvents());
        ticks(2);
        EXPECT_EQ(director()->getRunningScene(), in);
        EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
    }
}

} // namespace

TEST_F(TransitionTest, DirectorEndingMidTransitionTakesTheIncomingSceneDownWithIt)
{
    start(CCTransitionMoveInL::create(1.0f, incoming));
    ticks(5);
    ASSERT_TRUE(incoming->isRunning());
    ASSERT_GT(incoming->numberOfRunningActions(), 0u);
    fennec_test::endSharedDirector();
    EXPECT_FALSE(incoming->isRunning());
    EXPECT_EQ(incoming->numberOfRunningActions(), 0u);
    // Only the test's own reference is left: the transition and its actions are gone.
    EXPECT_EQ(incoming->retainCount(), 1u);
}

// A scene change made while a transition runs wins: whether it is another transition (whose
// outgoing picture is the first one) or a plain scene, it ends up running, touches come back,
// and the first transition and both of its scenes are let go.
TEST_F(TransitionTest, ASceneChangeMidTransitionWinsAndFreesTheFirstTransition)
{
    struct Case {
        const char* name;
        bool animated;
    } cases[] = {{"second transition", true}, {"plain scene", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a plain running scene of its own.
        CCScene* from = CCScene::create();
        from->retain();
        director()->replaceScene(from);
        frames.tick();
        ASSERT_TRUE(from->isRunning());

        start(CCTransitionFade::create(0.4f, incoming));
        ticks(10);
        CCScene* first = director()->getRunningScene();
        first->retain();

        CCScene* third = CCScene::create();
        third->retain();
        if (c.animated) {
            start(CCTransitionFade::create(0.4f, third));
        } else {
            director()->replaceScene(third);
            frames.tick();
        }
        ticks(60);

        EXPECT_EQ(director()->getRunningScene(), third);
        EXPECT_TRUE(third->isRunning());
        EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
        for (CCScene* gone : {from, incoming, first}) {
            EXPECT_FALSE(gone->isRunning());
            EXPECT_EQ(gone->numberOfRunningActions(), 0u);
        }
        // Nothing but the test holds the first transition, and once it goes, its scenes
        // are held by the test alone.
        EXPECT_EQ(first->retainCount(), 1u);
        first->release();
        EXPECT_EQ(from->retainCount(), 1u);
        EXPECT_EQ(incoming->retainCount(), 1u);
        from->release();
        third->release();
    }
}
