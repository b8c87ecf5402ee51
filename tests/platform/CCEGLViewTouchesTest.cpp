// The view's touch slots: platform identities become five reusable ids, locations become
// design points under every resolution policy.
#include "platform/CCEGLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;

namespace {

// Feeds platform touches into a view and checks what its delegate receives. SlotView stubs the
// platform calls, and DeliveryLog turns each delivered set into a line of text plus a list of
// locations. The slots that map platform identities to ids belong to the class and not to one
// view, so they must be released between tests, and also between views that reuse an identity.
class SlotView : public CCEGLViewProtocol
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Keeps each delivery as "<phase>:<ids>" and the last touches' view locations.
class DeliveryLog : public EGLTouchDelegate
{
public:
    void touchesBegan(CCSet* touches, CCEvent*) override { record("began", touches); }
    void touchesMoved(CCSet* touches, CCEvent*) override { record("moved", touches); }
    void touchesEnded(CCSet* touches, CCEvent*) override { record("ended", touches); }
    void touchesCancelled(CCSet* touches, CCEvent*) override { record("cancelled", touches); }

    // Lines pile up over the whole test, while locations hold just the latest delivery.
    std::vector<std::string> lines;
    std::vector<CCPoint> locations;

private:
    // Builds one line from a set: touches with ids 2, 0 and 1 give "began:012", and an empty set
    // gives "ended:" with nothing after the colon.
    void record(const char* phase, CCSet* touches)
    {
        std::vector<int> ids;
        locations.clear();
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* t = static_cast<CCTouch*>(*it);
            ids.push_back(t->getID());
            locations.push_back(t->getLocationInView());
        }
        // Sorted so that the expected text does not depend on the set's order. The locations are
        // not sorted along, so an index into them matches an id only when a single touch was
        // delivered.
        std::sort(ids.begin(), ids.end());
        std::string line = std::string(phase) + ":";
        for (int id : ids)
            line += std::to_string(id);
        lines.push_back(line);
    }
};

// Gives each test empty slots and a view with a 960x640 frame that reports to the log. With no
// design size set, ids can be tested apart from any scaling.
class ViewTouchesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCEGLViewProtocol::releaseAllTouches();
        view.setFrameSize(960, 640);
        view.setTouchDelegate(&delivered);
    }
    void TearDown() override { CCEGLViewProtocol::releaseAllTouches(); }

    // Starts touches at (0, 0); the tests using these helpers look at ids, not positions.
    void begin(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0), ys(ids.size(), 0);
        view.handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void end(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0), ys(ids.size(), 0);
        view.handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void move(std::vector<int> ids)
    {
        std::vector<float> xs(ids.size(), 0), ys(ids.size(), 0);
        view.handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    SlotView view;
    DeliveryLog delivered;
};

TEST_F(ViewTouchesTest, SixNewTouchesFillTheFiveSlotsAndTheSixthIsLogged)
{
    // Identities 101 to 105 take ids 0 to 4 and 106 finds no free slot. Its later move delivers
    // nothing, so "began" stays the sole line.
    testing::internal::CaptureStdout();
    begin({ 101, 102, 103, 104, 105, 106 });
    move({ 106 });
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(delivered.lines, (std::vector<std::string>{ "began:01234" }));
    EXPECT_NE(out.find("The touches is more than MAX_TOUCHES, nUnusedIndex = -1\n"), std::string::npos);
    // The refused touch stays unknown in its later phases.
    EXPECT_NE(out.find("if the index doesn't exist, it is an error\n"), std::string::npos);
    EXPECT_NE(out.find("touchesMoved: count = 0\n"), std::string::npos);
}

TEST_F(ViewTouchesTest, ARepeatedIdentityAloneDeliversNothing)
{
    begin({ 7 });
    testing::internal::CaptureStdout();
    // Identity 7 still holds slot 0, so it is not a new touch, and a begin without new touches
    // does not call the delegate.
    begin({ 7 });
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(delivered.lines, (std::vector<std::string>{ "began:0" }));
    EXPECT_NE(out.find("touchesBegan: count = 0\n"), std::string::npos);
}

TEST_F(ViewTouchesTest, AnEndedSlotIsTheNextOneHandedOut)
{
    begin({ 10, 11, 12 });
    end({ 11 });
    // Ending 11 frees slot 1, and 13 gets that one although slot 3 has not been used yet.
    begin({ 13 });

    EXPECT_EQ(delivered.lines, (std::vector<std::string>{ "began:012", "ended:1", "began:1" }));
}

TEST_F(ViewTouchesTest, EndsOfUnknownTouchesStillReachTheDelegateEmpty)
{
    testing::internal::CaptureStdout();
    // Unlike begin and move, the end and cancel phases call the delegate even when no touch was
    // recognised, so a delegate has to cope with an empty set.
    end({ 55 });
    int id = 56;
    float x = 0, y = 0;
    view.handleTouchesCancel(1, &id, &x, &y);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(delivered.lines, (std::vector<std::string>{ "ended:", "cancelled:" }));
    EXPECT_NE(out.find("touchesEnded or touchesCancel: count = 0\n"), std::string::npos);
}

TEST_F(ViewTouchesTest, TouchesMoveAndEndWithTheirLocations)
{
    // A 960x640 frame over a 480x320 design area gives a scale of 2, so each location is half the
    // pixel position.
    view.setDesignResolutionSize(480, 320, kResolutionShowAll);
    int id = 9;
    float x = 100, y = 50;
    view.handleTouchesBegin(1, &id, &x, &y);
    x = 120;
    view.handleTouchesMove(1, &id, &x, &y);
    ASSERT_EQ(delivered.locations.size(), 1u);
    // 120 / 2 = 60 and 50 / 2 = 25.
    EXPECT_TRUE(delivered.locations[0].equals(CCPointMake(60, 25)));
    x = 140;
    view.handleTouchesEnd(1, &id, &x, &y);
    // The end brings its own position, 140 / 2 = 70, and does not repeat the one from the last
    // move.
    EXPECT_TRUE(delivered.locations[0].equals(CCPointMake(70, 25)));
    EXPECT_EQ(delivered.lines, (std::vector<std::string>{ "began:0", "moved:0", "ended:0" }));
}

// The pixel position is the input and the view position the expected design point.
struct ConversionCase
{
    const char* name;
    float frameW, frameH, designW, designH;
    ResolutionPolicy policy;
    float pixelX, pixelY;
    float viewX, viewY;
};

TEST_F(ViewTouchesTest, PixelsBecomeDesignPointsUnderEveryPolicy)
{
    // A point is the pixel minus the viewport origin, divided by the scale. With the 88-pixel
    // border, (88 - 88) / 1 = 0. ExactFit scales each axis by itself: 1136 / 1.18333 = 960, while
    // 320 stays 320. FixedWidth gives (320 + 0.09) / 1.18333 = 270.5, half of its 541-point
    // height.
    const ConversionCase cases[] = {
        { "ShowAll 2x", 960, 640, 480, 320, kResolutionShowAll, 100, 50, 50, 25 },
        { "ShowAll bordered", 1136, 640, 960, 640, kResolutionShowAll, 88, 0, 0, 0 },
        { "ExactFit", 1136, 640, 960, 640, kResolutionExactFit, 1136, 320, 960, 320 },
        // Viewport y is -58.67: the top pixel row is 49.58 points into the design area.
        { "NoBorder", 1136, 640, 960, 640, kResolutionNoBorder, 0, 0, 0, 49.5775f },
        { "FixedHeight", 1136, 640, 960, 640, kResolutionFixedHeight, 1136, 640, 1136, 640 },
        { "FixedWidth", 1136, 640, 960, 640, kResolutionFixedWidth, 568, 320, 480, 270.5f },
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses identity 1. Without this release it would still hold its slot from the
        // case before, the begin would deliver nothing, and the size check below would fail.
        CCEGLViewProtocol::releaseAllTouches();
        SlotView v;
        DeliveryLog log;
        v.setTouchDelegate(&log);
        v.setFrameSize(c.frameW, c.frameH);
        v.setDesignResolutionSize(c.designW, c.designH, c.policy);
        int id = 1;
        float x = c.pixelX, y = c.pixelY;
        v.handleTouchesBegin(1, &id, &x, &y);
        // Must stop the test on failure, since the lines after it read the first element.
        ASSERT_EQ(log.locations.size(), 1u);
        EXPECT_NEAR(log.locations[0].x, c.viewX, 0.01f);
        EXPECT_NEAR(log.locations[0].y, c.viewY, 0.01f);
    }
}

} // namespace
