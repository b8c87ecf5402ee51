// Design resolution policies, viewport and scissor of the GL view.
#include "platform/CCEGLViewProtocol.h"

#include "platform/CCDirectorHooks.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fennec;

namespace {

// Drives the view protocol through a subclass whose platform calls are stubs, so only the
// resolution arithmetic and the GL calls are exercised. Each test gives the view a frame size in
// pixels, then a design size with a policy, and reads back the scale, viewport and visible area
// that follow from them. Two tests also touch state that outlives the view, the director hooks and
// the GL context, and put back the hooks and the scissor switch they changed.
class TestView : public CCEGLViewProtocol
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

int s_nDesignChanges = 0;

void countDesignChange()
{
    ++s_nDesignChanges;
}

// The policy is the input and the rest is expected. The design size is listed because some
// policies replace the requested one. Viewport values are frame pixels; visible size and origin
// are design points.
struct PolicyCase
{
    const char* name;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float designW, designH;
    float viewX, viewY, viewW, viewH;
    float visibleW, visibleH, originX, originY;
};

} // namespace

// The width ratio is 1136 / 960 = 1.18333 and the height ratio 1. NoBorder takes the larger: the
// viewport is 640 * 1.18333 = 757.33 high, starts at (640 - 757.33) / 2 = -58.67, and 640 /
// 1.18333 = 540.85 points stay visible from 58.67 / 1.18333 = 49.58 up. ShowAll takes the smaller,
// leaving borders of (1136 - 960) / 2 = 88. FixedWidth turns 540.85 into a whole 541, so its
// viewport is 640.18 high and starts at -0.09.
TEST(CCEGLViewProtocolTest, FivePoliciesForAWideFrame)
{
    // Frame 1136x640 pixels, design 960x640 points.
    const PolicyCase cases[] = {
        {"ExactFit", kResolutionExactFit, 1.18333f, 1.0f, 960, 640, 0, 0, 1136, 640, 960, 640, 0, 0},
        {"NoBorder", kResolutionNoBorder, 1.18333f, 1.18333f, 960, 640, 0, -58.67f, 1136, 757.33f,
         960, 540.85f, 0, 49.58f},
        {"ShowAll", kResolutionShowAll, 1.0f, 1.0f, 960, 640, 88, 0, 960, 640, 960, 640, 0, 0},
        {"FixedHeight", kResolutionFixedHeight, 1.0f, 1.0f, 1136, 640, 0, 0, 1136, 640, 1136, 640, 0, 0},
        {"FixedWidth", kResolutionFixedWidth, 1.18333f, 1.18333f, 960, 541, 0, -0.09f, 1136, 640.18f,
         960, 541, 0, 0},
    };
    // Wide enough for table values written with two decimals; the scales have five and get a
    // tighter bound.
    const float tolerance = 0.01f;
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row, so no design size or policy carries over from the row before.
        TestView view;
        view.setFrameSize(1136, 640);
        view.setDesignResolutionSize(960, 640, c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4);
        EXPECT_NEAR(view.getDesignResolutionSize().width, c.designW, tolerance);
        EXPECT_NEAR(view.getDesignResolutionSize().height, c.designH, tolerance);
        const CCRect& viewport = view.getViewPortRect();
        EXPECT_NEAR(viewport.origin.x, c.viewX, tolerance);
        EXPECT_NEAR(viewport.origin.y, c.viewY, tolerance);
        EXPECT_NEAR(viewport.size.width, c.viewW, tolerance);
        EXPECT_NEAR(viewport.size.height, c.viewH, tolerance);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, tolerance);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, tolerance);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, tolerance);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, tolerance);
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_EQ(view.getFrameSize().width, 1136);
    }
}

TEST(CCEGLViewProtocolTest, DesignChangeTellsTheDirectorAndZeroSizeChangesNothing)
{
    s_nDesignChanges = 0;
    ccDirectorHooks().designResolutionChanged = countDesignChange;
    TestView view;
    view.setFrameSize(960, 640);
    // Until a design size is set, the design area equals the frame and the scale is 1.
    EXPECT_EQ(view.getDesignResolutionSize().width, 960);
    EXPECT_EQ(view.getScaleX(), 1.0f);

    // One zero dimension is enough to have the whole call ignored: size and policy stay as they
    // were and the hook is not called.
    view.setDesignResolutionSize(0, 320, kResolutionShowAll);
    EXPECT_EQ(s_nDesignChanges, 0);
    EXPECT_EQ(view.getDesignResolutionSize().width, 960);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionUnKnown);

    view.setDesignResolutionSize(480, 320, kResolutionShowAll);
    EXPECT_EQ(s_nDesignChanges, 1);
    EXPECT_EQ(view.getScaleX(), 2.0f);
    EXPECT_EQ(view.getScaleY(), 2.0f);
    EXPECT_TRUE(view.getViewPortRect().equals(CCRectMake(0, 0, 960, 640)));
    // The hooks are global, so the counter would otherwise stay installed for later tests.
    ccDirectorHooks() = CCDirectorHooks();
}

TEST(CCEGLViewProtocolTest, ViewportAndScissorInPointsLandInPixels)
{
    // The GL queries below need a current context.
    ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
    TestView view;
    view.setFrameSize(1136, 640);
    view.setDesignResolutionSize(960, 640, kResolutionShowAll);

    // Points scaled by 1 and moved by the 88-pixel border; values truncate toward zero.
    view.setViewPortInPoints(10.7f, 20, 100.9f, 50);
    GLint box[4];
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 98);
    EXPECT_EQ(box[1], 20);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 50);

    view.setScissorInPoints(0, 0, 480, 320);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 88);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 480);
    EXPECT_EQ(box[3], 320);
    // Reading back undoes the border and the scale: pixel 88 is point 0 again.
    EXPECT_TRUE(view.getScissorRect().equals(CCRectMake(0, 0, 480, 320)));

    // Numbers from scripts that no pixel count can hold stay in range; NaN is 0.
    view.setScissorInPoints(1e30f, std::nanf(""), 1e30f, -1e30f);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The height is still negative after being brought into range, so GL rejects the call and
    // keeps the old box. Reading the error also clears it for later checks. The next call repeats
    // the extreme values with a height GL accepts, so that they can be read back.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << "a negative height";
    view.setScissorInPoints(1e30f, std::nanf(""), 1e30f, 7);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], std::numeric_limits<int>::max());
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], std::numeric_limits<int>::max());
    EXPECT_EQ(box[3], 7);

    EXPECT_FALSE(view.isScissorEnabled());
    // Switched directly in GL, which shows that the view's answer follows the GL state and not a
    // flag of its own.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

TEST(CCEGLViewProtocolDeathTest, UnknownPolicyIsAMisuseCheck)
{
    TestView view;
    view.setFrameSize(960, 640);
    // This is the value a view reports before a policy is set, but it may not be passed in. Both
    // dimensions are nonzero, so the call is not simply ignored as a zero size would be.
    EXPECT_MISUSE(view.setDesignResolutionSize(480, 320, kResolutionUnKnown), "should set resolutionPolicy");
}
