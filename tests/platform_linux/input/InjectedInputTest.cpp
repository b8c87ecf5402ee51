// Injected input takes the same path as platform events: the view's touch slots and
// keyboard receiver, the keypad dispatcher and the accelerometer's orientation mapping.
#include "platform_linux/input/InjectedInput.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "platform/ios/CCAccelerometer.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/gl/GLSurface.h"
#include "support/GLTestContext.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;

namespace {

// Feeds touches, text, key presses and accelerometer readings through the inject functions and
// checks what the receivers hear. Three small receivers record their callbacks, and the single
// test wires each one up, injects, compares and unhooks it again. Touches need a live view on a
// main surface, so the test builds both first and ends by tearing them down and showing that
// injection then fails.
class Phases : public EGLTouchDelegate
{
public:
    void touchesBegan(CCSet* t, CCEvent*) override { record("began", t); }
    void touchesMoved(CCSet* t, CCEvent*) override { record("moved", t); }
    void touchesEnded(CCSet* t, CCEvent*) override { record("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { record("cancelled", t); }
    std::vector<std::string> log;

private:
    // Each injected call carries one touch, so any object of the set is the right one. The cast
    // drops the fraction, which loses nothing for the whole numbers used here.
    void record(const char* phase, CCSet* touches)
    {
        CCTouch* t = static_cast<CCTouch*>(touches->anyObject());
        log.push_back(std::string(phase) + "@" + std::to_string(static_cast<int>(t->getLocationInView().x)));
    }
};

class Typist : public CCIMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Built from the given length, so the text need not end in a zero byte.
    void insertText(const char* text, int len) override { log.push_back(std::string(text, len)); }
    void deleteBackward() override { log.push_back("<-"); }
    std::vector<std::string> log;
};

class Tilt : public CCAccelerometerDelegate
{
public:
    void didAccelerate(CCAcceleration* a) override { x = a->x; }
    double x = 0;
};

TEST(InjectedInputTest, InjectedEventsTakeThePlatformPath)
{
    GLSurfaceSettings settings;
    settings.backend = GLSurfaceBackend::Headless;
    settings.widthInPixels = 100;
    settings.heightInPixels = 100;
    std::unique_ptr<GLSurface> surface(GLSurface::create(settings));
    ASSERT_NE(surface, nullptr);
    GLSurface::setMainSurface(surface.get());
    EAGLView* view = EAGLView::viewWithFrame(CCRectMake(0, 0, 100, 100), kEAGLColorFormatRGBA8,
                                             GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    ASSERT_NE(view, nullptr);
    view->retain();
    // The slots are static state that outlives a view; clearing them keeps touches of earlier
    // tests out of this one.
    CCEGLViewProtocol::releaseAllTouches();
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    glView->setFrameSize(100, 100);
    // A 100-pixel frame over 50 design points gives a scale of 2, so an injected x of 20 is logged
    // as 10.
    glView->setDesignResolutionSize(50, 50, kResolutionShowAll);
    Phases phases;
    glView->setTouchDelegate(&phases);

    EXPECT_TRUE(injectTouch(InjectedTouchPhase::Began, 3, 20, 20));
    injectTouch(InjectedTouchPhase::Moved, 3, 40, 20);
    // The id 3 ties the three calls to one touch, and the cancel carries its own position: 60 / 2
    // = 30.
    injectTouch(InjectedTouchPhase::Cancelled, 3, 60, 20);
    EXPECT_EQ(phases.log, (std::vector<std::string>{ "began@10", "moved@20", "cancelled@30" }));

    Typist typist;
    ASSERT_TRUE(typist.attachWithIME());
    injectText("ok");
    injectDeleteBackward();
    // Null text is refused and leaves no entry, as the comparison below shows.
    EXPECT_FALSE(injectText(nullptr));
    EXPECT_EQ(typist.log, (std::vector<std::string>{ "ok", "<-" }));
    typist.detachWithIME();

    Tilt tilt;
    CCAccelerometer accelerometer;
    accelerometer.setDelegate(&tilt);
    injectAcceleration(0.5, 0, 0, 1);
    EXPECT_DOUBLE_EQ(tilt.x, 0.5);
    accelerometer.setDelegate(nullptr);

    glView->setTouchDelegate(nullptr);
    // Gives back the reference taken by retain; popping the pool then drops autoreleased ones, so
    // the view can go before its surface does.
    view->release();
    CCPoolManager::sharedPoolManager()->pop();
    GLSurface::setMainSurface(nullptr);
    surface.reset();
    fennec_test::sharedHeadlessSurface();
    // No view, no touches.
    EXPECT_FALSE(injectTouch(InjectedTouchPhase::Began, 4, 1, 1));
}

} // namespace
