/*
 * Checks a scroll view's offset limits, gliding, zooming, touch handling, container swapping and
 * clipping. The logic tests feed fingers and frames through the ControlTest helpers, then compare
 * offsets with worked-out values and read the calls that ScrollLog collected. A view must be in
 * the scene before frames are ticked or touches injected, which column() takes care of for its
 * callers. The pixel fixture draws one frame instead and reads it back. The y axis points up, so
 * showing the top of a tall container takes its most negative offset.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "platform/CCDevice.h"
#include "support/CCPointExtension.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Counts the delegate's calls in the order they came.
class ScrollLog : public CCScrollViewDelegate
{
public:
    // Both kinds of call go into one string, so a test can check their order as well as their
    // number: "zs" means a zoom report followed by a scroll report.
    void scrollViewDidScroll(CCScrollView*) override { calls.push_back('s'); }
    void scrollViewDidZoom(CCScrollView*) override { calls.push_back('z'); }
    size_t scrolls() const { return size_t(std::count(calls.begin(), calls.end(), 's')); }
    std::string calls;
};

// Reaches the working steps the touch and glide paths use.
class OpenScrollView : public CCScrollView
{
public:
    static OpenScrollView* create(CCSize size, CCNode* container)
    {
        // The only reference goes to the autorelease pool, so a view that has to outlive the
        // pool's next drain needs a parent that retains it.
        OpenScrollView* view = new OpenScrollView();
        view->initWithViewSize(size, container);
        view->autorelease();
        return view;
    }
    using CCScrollView::relocateContainer;
    // A refused touch leaves no other trace, so the tests read the held count straight from the
    // protected member.
    unsigned int heldTouches() const { return m_pTouches->count(); }
    CCPoint maxInset() const { return m_fMaxInset; }
    CCPoint minInset() const { return m_fMinInset; }
};

CCNode* containerOfSize(float w, float h)
{
    CCNode* node = CCNode::create();
    node->setContentSize(CCSizeMake(w, h));
    return node;
}

class ScrollViewTest : public fennec_test::ControlTest
{
protected:
    // A 256 x 256 view over a 256 x 2560 column, in the middle of its range.
    OpenScrollView* column()
    {
        OpenScrollView* view = OpenScrollView::create(CCSizeMake(256, 256), containerOfSize(256, 2560));
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setDelegate(&delegate);
        // The offset runs from 256 - 2560 = -2304 to 0. Halfway, at -1152, a glide has room in
        // both directions.
        view->setContentOffset(ccp(0, -1152));
        view->updateInset();
        scene->addChild(view);
        // The delegate is already attached during the setup, so whatever that reported is dropped
        // and a test starts from an empty log.
        delegate.calls.clear();
        return view;
    }
    // Design points of a finger move of the given inches on this view.
    float pointsForInches(float inches) const
    {
        // Inches times DPI gives screen pixels, and dividing by the view's x scale turns them into
        // design points. Asking in inches keeps the drag tests valid whatever DPI the device
        // reports.
        return inches * CCDevice::getDPI() / CCEGLView::sharedOpenGLView()->getScaleX();
    }
    // Takes an explicit finger id, which the multi-touch test needs. Input is in design points
    // with y up, while injectTouch gets pixels with y flipped: y = designSize() becomes pixel row
    // 0.
    void touchWith(int id, InjectedTouchPhase phase, float x, float y)
    {
        const float perPixel = designSize() / kPixels;
        injectTouch(phase, id, x / perPixel, (designSize() - y) / perPixel);
    }

    ScrollLog delegate;
};

TEST_F(ScrollViewTest, OffsetLimitsInsetsAndClampingFollowTheContainer)
{
    CCScrollView* view = CCScrollView::create(CCSizeMake(300, 400), containerOfSize(300, 1000));
    EXPECT_TRUE(view->getDirection() == kCCScrollViewDirectionBoth);
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_EQ(view->getContentSize().height, 1000);
    // The lowest offset is view size minus container size: 300 - 300 = 0 across and 400 - 1000 =
    // -600 up.
    EXPECT_TRUE(view->minContainerOffset().equals(ccp(0, -600)));
    EXPECT_TRUE(view->maxContainerOffset().equals(ccp(0, 0)));
    view->setContentSize(CCSizeMake(300, 1000));
    view->setContentOffset(ccp(0, -800));
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -800))) << "a bounceable view takes any offset";

    view->setBounceable(false);
    // Without bouncing, each axis is clamped on its own. Here both values lie above the maximum of
    // 0; the next call goes below the minimum on both, so -10 becomes 0 and -900 becomes -600.
    view->setContentOffset(ccp(10, 50));
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, 0)));
    view->setContentOffset(ccp(-10, -900));
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -600)));

    // Zooming doubles the container, so the lowest offset moves with it.
    view->setMaxScale(2);
    // The maximum scale has to be raised first, or the zoom would be clamped. The lowest offset
    // then uses the scaled height, 400 - 2 * 1000 = -1600.
    view->setZoomScale(2);
    EXPECT_FLOAT_EQ(view->minContainerOffset().y, 400 - 2000);
}

TEST_F(ScrollViewTest, InsetsReachAFifthOfTheViewAndSmallContainersRelocateToTheTop)
{
    OpenScrollView* view = OpenScrollView::create(CCSizeMake(300, 400), containerOfSize(300, 1000));
    view->updateInset();
    // The inset is a fifth of the view beyond the offset limits: 300 / 5 = 60 and 400 / 5 = 80
    // above the maximum of 0, and as much below the minimum of (0, -600).
    EXPECT_TRUE(view->maxInset().equals(ccp(60, 80)));
    EXPECT_TRUE(view->minInset().equals(ccp(-60, -680)));

    OpenScrollView* open = OpenScrollView::create(CCSizeMake(300, 400), containerOfSize(100, 100));
    // A 100 high container in a 400 high view has its top edge at the view's top when its offset
    // is 400 - 100 = 300.
    open->relocateContainer(false);
    EXPECT_TRUE(open->getContentOffset().equals(ccp(0, 300))) << "a small container sits at the top left";
    open->setContentOffset(ccp(-40, 100));
    open->setDirection(kCCScrollViewDirectionVertical);
    open->relocateContainer(false);
    EXPECT_TRUE(open->getContentOffset().equals(ccp(-40, 300))) << "only the allowed axis is put back";
}

TEST_F(ScrollViewTest, ASmallMoveIsNoDragAndAReleasedDragGlidesThenSpringsBack)
{
    OpenScrollView* view = column();
    // 0.04 inch stays under the drag threshold and the 0.05 inch used below exceeds it, so the
    // threshold has to stay between these two for the test to hold.
    const float small = pointsForInches(0.04f);
    down(128, 100);
    move(128, 100 + small);
    up(128, 100 + small);
    ticks(5);
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -1152)));
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(view->isDragging());

    // The move that crosses the threshold only wakes the drag; the next one scrolls.
    const float wake = pointsForInches(0.05f);
    down(128, 60);
    EXPECT_TRUE(view->isDragging());
    move(128, 60 + wake);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -1152)));
    // The step is measured from the move that woke the drag, so it is 80 - 60 = 20 points up:
    // -1152 + 20 = -1132. The 7 points across are dropped.
    move(135, 80 + wake);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -1132) << "a vertical view drops the x step";
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
    // Releasing starts a glide with the last step of 20 points as its speed. The log is cleared
    // next, so the count covers the glide without the drag itself.
    up(135, 80 + wake);
    EXPECT_FALSE(view->isDragging());
    delegate.calls.clear();
    // More frames than the glide lasts, so the count also shows that it stops. The travel is 20 +
    // 19 + 18.05 and so on, about 380.6 points over 59 frames, which ends near -751.4 and never
    // meets an inset.
    ticks(120);
    // 20 points a frame, 5% less each frame: the first frame with at most 1 left is the 59th.
    EXPECT_EQ(delegate.scrolls(), 59u);
    EXPECT_NEAR(view->getContentOffset().y, -1132 + 20 * (1 - std::pow(0.95, 59)) / 0.05, 0.05);

    // Near the top the glide passes the upper inset, stops there and springs back to 0.
    view->setContentOffset(ccp(0, -100));
    down(128, 60);
    move(128, 60 + wake);
    move(128, 80 + wake);
    up(128, 80 + wake);
    // The peak has to be sampled frame by frame, because the final offset shows nothing of the
    // overshoot. One step is at most 20 points, which bounds how far past the inset the glide can
    // land.
    float highest = -100;
    for (int i = 0; i < 40; ++i) {
        frames.tick();
        highest = std::max(highest, view->getContentOffset().y);
    }
    EXPECT_GT(highest, 51.2f) << "the glide reaches the upper inset";
    EXPECT_LT(highest, 51.2f + 20);
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, 0)));
}

TEST_F(ScrollViewTest, ZoomIsLimitedAndKeepsTheCentreOverTheSameContent)
{
    CCScrollView* view = CCScrollView::create(CCSizeMake(200, 200), containerOfSize(400, 400));
    view->setDelegate(&delegate);
    // The requested 3 differs from the current scale 1, so the call goes through and reports,
    // although the default maximum clamps the result back to 1.
    view->setZoomScale(3);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_EQ(delegate.calls, "zs") << "a clamped zoom is still reported";

    delegate.calls.clear();
    view->setMaxScale(2);
    // At scale 2 container point (100, 100) lies at (200, 200), so an offset of -100 on both axes
    // brings it back under the view's centre. The same sum for scale 1 gives the offset 0 expected
    // at the end.
    view->setZoomScale(3);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    // The view's centre (100, 100) showed container point (100, 100); it still does.
    EXPECT_TRUE(view->getContentOffset().equals(ccp(-100, -100)));
    view->setZoomScale(2);
    EXPECT_EQ(delegate.calls, "zs") << "the same scale again changes nothing";

    view->setMinScale(0.5f);
    view->setZoomScale(1, true);
    scene->addChild(view);
    ticks(15);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_NEAR(view->getContentOffset().x, 0, 0.01);
    EXPECT_NEAR(view->getContentOffset().y, 0, 0.01);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetReportsEveryFrameAndOnceAtTheEnd)
{
    OpenScrollView* view = column();
    // Counting the reports frame by frame, not just in total, shows that the animation reports
    // steadily and then falls silent.
    view->setContentOffset(ccp(0, -500), true);
    std::vector<size_t> perFrame;
    for (int i = 0; i < 15; ++i) {
        const size_t before = delegate.scrolls();
        frames.tick();
        perFrame.push_back(delegate.scrolls() - before);
    }
    EXPECT_TRUE(view->getContentOffset().equals(ccp(0, -500)));
    // 0.15 s is nine frames; the frame the move ends reports twice (step and end).
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(perFrame[i], 1u) << "frame " << i;
    size_t total = 0;
    for (size_t n : perFrame)
        total += n;
    // The first frame and the frame of the end are left out of the exact check above, so the total
    // is given a lower bound only.
    EXPECT_GE(total, 9u);
    EXPECT_EQ(perFrame.back(), 0u) << "nothing after the end";
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrBeyondThreeAreRefusedAndTwoFingersZoom)
{
    OpenScrollView* view = OpenScrollView::create(CCSizeMake(128, 128), containerOfSize(512, 512));
    // Leaves headroom above the pinch to scale 2 below, which would otherwise be clamped.
    view->setMaxScale(4);
    view->setPosition(ccp(64, 64));
    scene->addChild(view);

    // The view covers 64 to 192 on both axes, so (10, 10) misses it.
    touchWith(1, InjectedTouchPhase::Began, 10, 10);
    EXPECT_EQ(view->heldTouches(), 0u) << "outside the view rectangle";
    touchWith(1, InjectedTouchPhase::Ended, 10, 10);

    // The fingers start 140 - 100 = 40 points apart. Moving the second to 180 makes that 80, and
    // 80 / 40 doubles the scale.
    touchWith(1, InjectedTouchPhase::Began, 100, 128);
    touchWith(2, InjectedTouchPhase::Began, 140, 128);
    EXPECT_EQ(view->heldTouches(), 2u);
    EXPECT_FALSE(view->isDragging()) << "two fingers pinch";
    touchWith(2, InjectedTouchPhase::Moved, 180, 128);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2) << "the fingers' distance doubled";

    touchWith(3, InjectedTouchPhase::Began, 120, 100);
    // This point is inside the view, so the fourth finger is turned away by the count and not by
    // its position.
    touchWith(4, InjectedTouchPhase::Began, 120, 110);
    EXPECT_EQ(view->heldTouches(), 3u);
    // Finger 4 was never taken, and its end must not upset the count for the other three.
    for (int id = 1; id <= 4; ++id)
        touchWith(id, InjectedTouchPhase::Ended, 120, 110);
    EXPECT_EQ(view->heldTouches(), 0u);

    // Once the held finger has moved, a second one is not taken.
    down(100, 100);
    move(100, 100 + pointsForInches(0.05f));
    touchWith(2, InjectedTouchPhase::Began, 150, 150);
    EXPECT_EQ(view->heldTouches(), 1u);
    touchWith(2, InjectedTouchPhase::Cancelled, 150, 150);
    cancel(100, 100);
    EXPECT_EQ(view->heldTouches(), 0u);
    EXPECT_FALSE(view->isTouchMoved());
}

TEST_F(ScrollViewTest, DisablingTouchesDropsTheDragAndHiddenViewsIgnoreTouches)
{
    OpenScrollView* view = column();
    down(128, 128);
    EXPECT_TRUE(view->isDragging());
    // Disabling has to let go of the held finger at once. The release that follows then reaches a
    // view that no longer tracks it.
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->heldTouches(), 0u);
    up(128, 128);

    view->setTouchEnabled(true);
    view->setVisible(false);
    down(128, 128);
    EXPECT_EQ(view->heldTouches(), 0u);
    up(128, 128);
}

TEST_F(ScrollViewTest, ContainerReplacementAndChildrenGoIntoTheContainer)
{
    // With no container given, the view makes one of its own, and children added to the view land
    // in there.
    CCScrollView* view = CCScrollView::create(CCSizeMake(100, 100), NULL);
    CCNode* child = CCNode::create();
    // Any anchor other than (0, 0) will do here, as it shows that addChild resets it.
    child->setAnchorPoint(ccp(0.5f, 0.5f));
    view->addChild(child, 3, 9);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(child->getZOrder(), 3);
    EXPECT_EQ(child->getTag(), 9);
    EXPECT_TRUE(child->getAnchorPoint().equals(ccp(0, 0)));

    view->setContainer(NULL);
    EXPECT_EQ(child->getParent(), view->getContainer()) << "a null container is ignored";
    CCNode* other = containerOfSize(300, 300);
    // Children are not carried over: the child stays in the old container, which now has no
    // parent.
    view->setContainer(other);
    EXPECT_EQ(view->getContainer(), other);
    EXPECT_EQ(other->getParent(), view);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(child->getParent()->getParent(), nullptr) << "the old container left the view";
    EXPECT_EQ(view->getViewSize().width, 100);

    // The 100 x 100 view now shows container coordinates 150 to 250. One node covers 200 to 210
    // and the other 20 to 30. Neither is added to the container, since the check works from their
    // own boxes.
    view->setContentOffset(ccp(-150, -150));
    CCNode* seen = containerOfSize(10, 10);
    seen->setPosition(ccp(200, 200));
    CCNode* hidden = containerOfSize(10, 10);
    hidden->setPosition(ccp(20, 20));
    EXPECT_TRUE(view->isNodeVisible(seen));
    EXPECT_FALSE(view->isNodeVisible(hidden));
}

class ScrollViewPixelTest : public fennec_test::ControlPixelTest
{
};

TEST_F(ScrollViewPixelTest, DrawingIsClippedAndNestedViewsClipToTheIntersection)
{
    // The outer view covers 10 to 40 and the inner one, placed at 10 inside it, 20 to 50, so they
    // share 20 to 40. The blue sprite is larger than both, which leaves clipping as its limit.
    CCScrollView* outer = CCScrollView::create(CCSizeMake(30, 30), NULL);
    outer->setPosition(ccp(10, 10));
    CCScrollView* inner = CCScrollView::create(CCSizeMake(30, 30), NULL);
    inner->setPosition(ccp(10, 10));
    inner->addChild(sprite(64, 64, 0x0000FFFF));
    outer->addChild(inner);
    // Drawn after the inner view: it shows only if the outer rectangle was put back.
    outer->addChild(sprite(10, 30, 0x00FF00FF), 1);
    scene->addChild(outer);
    // Drawn after the views: clipping must be off again.
    CCSprite* after = sprite(8, 8, 0xFF0000FF);
    after->setPosition(ccp(56, 56));
    scene->addChild(after);
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    // Nothing is drawn at (2, 2), so the background is sampled there instead of assuming a clear
    // colour.
    const uint8_t* background = at(pixels, 2, 2);
    const uint32_t backgroundRgb = uint32_t(background[0]) << 16 | uint32_t(background[1]) << 8 | background[2];
    EXPECT_TRUE(near(at(pixels, 25, 25), 0x0000FF));
    EXPECT_TRUE(near(at(pixels, 38, 38), 0x0000FF));
    EXPECT_TRUE(near(at(pixels, 45, 45), backgroundRgb)) << "inside the inner view, outside the outer";
    EXPECT_TRUE(near(at(pixels, 15, 25), 0x00FF00));
    EXPECT_TRUE(near(at(pixels, 15, 45), backgroundRgb));
    EXPECT_TRUE(near(at(pixels, 56, 56), 0xFF0000));
    // Scissoring is global GL state and would cut off whatever is drawn later.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

} // namespace
