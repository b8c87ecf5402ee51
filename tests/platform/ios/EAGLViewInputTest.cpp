// The GL view's input side: platform touches to touch sets in design points, the keyboard
// blocking new touches but never the ends of held ones, typed and composed text, keyboard
// notifications in design points and the view shift.
#include "platform/ios/EAGLView.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "platform/CCDirectorHooks.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/CustomUITextField.h"
#include "platform_linux/gl/GLSurface.h"
#include "support/GLTestContext.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Feeds hand-made touches, text and focus changes into a real view and checks what arrives at
// recorders on the far side. Touches pass through the shared engine view to TouchLog, text and
// keyboard notifications reach TextReceiver, and both turn calls into short strings, so one
// comparison covers content and order. Each test calls open() first, since there is no view before
// it. The engine view, the keyboard and the touch slots outlive a test, so TearDown undoes what
// was left in them.
class TouchLog : public EGLTouchDelegate
{
public:
    void touchesBegan(CCSet* t, CCEvent*) override { record("began", t); }
    void touchesMoved(CCSet* t, CCEvent*) override { record("moved", t); }
    void touchesEnded(CCSet* t, CCEvent*) override { record("ended", t); }
    void touchesCancelled(CCSet* t, CCEvent*) override { record("cancelled", t); }

    Log lines;
    CCPoint lastLocation;

private:
    // Ids are sorted so that the set's order does not matter, and joined without a separator:
    // touches 0 and 1 give "began:01", which is clear only for one-digit ids. lastLocation keeps
    // the touch visited last, so it is of use only for events with a single touch.
    void record(const char* phase, CCSet* touches)
    {
        std::vector<int> ids;
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* t = static_cast<CCTouch*>(*it);
            ids.push_back(t->getID());
            lastLocation = t->getLocationInView();
        }
        std::sort(ids.begin(), ids.end());
        std::string line = std::string(phase) + ":";
        for (int id : ids)
            line += std::to_string(id);
        lines.push_back(line);
    }
};

class TextReceiver : public CCIMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override { log.push_back("insert:" + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override { record("willShow", info); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override { record("didShow", info); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override { record("willHide", info); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override { record("didHide", info); }

    Log log;
    CCIMEKeyboardNotificationInfo last;

private:
    // Each notification overwrites last, so after a show it holds the values of didShow.
    void record(const char* name, CCIMEKeyboardNotificationInfo& info)
    {
        log.push_back(name);
        last = info;
    }
};

// Resigning clears the flag but the count runs on, so a test that wants another resignation sets
// the flag again.
class NativeField : public CustomUITextField
{
public:
    bool isFirstResponder() override { return firstResponder; }
    bool resignFirstResponder() override
    {
        ++resigns;
        firstResponder = false;
        return true;
    }
    bool firstResponder = false;
    int resigns = 0;
};

// A portrait device of 320 x 480 points at the given content scale, the engine's view
// sized to it with a design resolution of 320 x 480 (show all).
class ViewInputTest : public ::testing::Test
{
protected:
    void open(float scale)
    {
        // A view another test of this process keeps (the shell makes one per process)
        // would hear the keyboard too.
        earlierViews = UIKeyboard::sharedKeyboard()->observers();
        // The loop runs over the fixture's own list, so removing observers does not disturb it,
        // and TearDown can put the same views back.
        for (EAGLView* v : earlierViews)
            UIKeyboard::sharedKeyboard()->removeObserver(v);
        GLSurfaceSettings settings;
        settings.backend = GLSurfaceBackend::Headless;
        settings.widthInPixels = static_cast<int>(320 * scale);
        settings.heightInPixels = static_cast<int>(480 * scale);
        settings.contentScaleFactor = scale;
        surface.reset(GLSurface::create(settings));
        ASSERT_NE(surface, nullptr);
        GLSurface::setMainSurface(surface.get());
        view = EAGLView::viewWithFrame(CCRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8,
                                       GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        ASSERT_NE(view, nullptr);
        view->retain();
        // The frame is in pixels: at scale 2 it is 640 x 960 over a 320 x 480 design, a factor of
        // 2. A touch at point (10, 20) is pixel (20, 40) and design point (10, 20) again.
        glView()->setFrameSize(320 * scale, 480 * scale);
        glView()->setDesignResolutionSize(320, 480, kResolutionShowAll);
        glView()->setTouchDelegate(&touches);
    }

    // The order matters. The view is released while its surface still exists, the delegate is
    // unset because it is a member of this fixture, and the main surface is cleared before the
    // surface is destroyed. Touches are dropped since a test may end with some still held.
    void TearDown() override
    {
        if (view) {
            view->resignFirstResponder();
            view->release();
        }
        glView()->setTouchDelegate(nullptr);
        CCEGLViewProtocol::releaseAllTouches();
        CCPoolManager::sharedPoolManager()->pop();
        GLSurface::setMainSurface(nullptr);
        surface.reset();
        fennec_test::sharedHeadlessSurface();
        for (EAGLView* v : earlierViews)
            UIKeyboard::sharedKeyboard()->addObserver(v);
    }

    CCEGLView* glView() { return CCEGLView::sharedOpenGLView(); }

    // Sends one touch in view points. The identity is the platform's number, not the logged id:
    // identity 40 is logged as 0.
    void touch(void (EAGLView::*phase)(const UITouch*, int), int identity, float x, float y)
    {
        UITouch t{ identity, CCPointMake(x, y) };
        (view->*phase)(&t, 1);
    }

    std::unique_ptr<GLSurface> surface;
    EAGLView* view = nullptr;
    std::vector<EAGLView*> earlierViews;
    TouchLog touches;
};

TEST_F(ViewInputTest, TouchesArriveInDesignPoints)
{
    open(2.0f);
    touch(&EAGLView::touchesBegan, 40, 10, 20);
    EXPECT_TRUE(touches.lastLocation.equals(CCPointMake(10, 20)));
    touch(&EAGLView::touchesMoved, 40, 30, 50);
    EXPECT_TRUE(touches.lastLocation.equals(CCPointMake(30, 50)));
    touch(&EAGLView::touchesEnded, 40, 31, 51);
    EXPECT_EQ(touches.lines, (Log{ "began:0", "moved:0", "ended:0" }));

    // More touches in one event than the view takes: the first ten are kept.
    std::vector<UITouch> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(UITouch{ 100 + i, CCPointMake(1, 1) });
    view->touchesBegan(many.data(), static_cast<int>(many.size()));
    // Twelve were sent, yet the delegate hears of five. Id 0 is among them because the end of the
    // first touch freed it.
    EXPECT_EQ(touches.lines.back(), "began:01234");
}

TEST_F(ViewInputTest, TheKeyboardBlocksNewTouchesButHeldTouchesStillEnd)
{
    open(1.0f);
    NativeField field;
    view->addSubview(&field);

    // Five times: a touch held while the keyboard comes up, ended under the keyboard.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        touches.lines.clear();
        touch(&EAGLView::touchesBegan, 7, 5, 5);
        ASSERT_TRUE(view->becomeFirstResponder());
        ASSERT_TRUE(view->isKeyboardShown());

        field.firstResponder = true;
        // This touch is not reported, but it makes the focused field resign.
        touch(&EAGLView::touchesBegan, 8, 6, 6);
        EXPECT_EQ(field.resigns, round + 1);
        touch(&EAGLView::touchesMoved, 7, 9, 9);
        touch(&EAGLView::touchesMoved, 8, 9, 9);
        touch(&EAGLView::touchesEnded, 8, 9, 9);
        touch(&EAGLView::touchesEnded, 7, 9, 9);
        // No move is logged, not even that of held touch 7, and touch 8 leaves no trace because
        // its beginning was dropped. Were the end of 7 lost too, its slot would stay taken and the
        // next round could not log "began:0".
        EXPECT_EQ(touches.lines, (Log{ "began:0", "ended:0" }));

        view->resignFirstResponder();
        EXPECT_FALSE(view->isKeyboardShown());
    }
    // Every slot is free again: a new touch still gets the first one.
    touches.lines.clear();
    touch(&EAGLView::touchesBegan, 9, 1, 1);
    EXPECT_EQ(touches.lines, (Log{ "began:0" }));
    touch(&EAGLView::touchesCancelled, 9, 1, 1);
    // The field is a local, so it has to leave the view before it goes out of scope.
    view->removeSubview(&field);
}

TEST_F(ViewInputTest, TypedTextAndCommittedCompositionReachTheAttachedReceiver)
{
    open(1.0f);
    TextReceiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());

    view->insertText("\xc3\xa9");
    view->setMarkedText("ni");
    EXPECT_STREQ(view->markedText(), "ni");
    view->unmarkText();
    view->setMarkedText("xx");
    view->insertText("y");
    view->unmarkText();
    view->deleteBackward();
    view->insertText("");

    // "ni" arrives only with unmarkText. Typing "y" discards the composition "xx", so the second
    // unmarkText has nothing to commit, and the empty string adds no entry.
    EXPECT_EQ(receiver.log, (Log{ "insert:\xc3\xa9", "insert:ni", "insert:y", "delete" }));
    EXPECT_FALSE(view->hasText());
    receiver.detachWithIME();
}

class KeyboardNotificationTest : public ViewInputTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(KeyboardNotificationTest, NotificationsCarryDesignPoints)
{
    open(GetParam());
    TextReceiver receiver;
    ASSERT_TRUE(view->becomeFirstResponder());
    // The receiver never attaches here: existing is enough to hear the keyboard. Both entries are
    // in the log as soon as becomeFirstResponder returns.
    EXPECT_EQ(receiver.log, (Log{ "willShow", "didShow" }));
    // A 216-point keyboard along the bottom of a 480-point screen.
    EXPECT_TRUE(receiver.last.end.equals(CCRectMake(0, 0, 320, 216)));
    // The y axis points up, so the keyboard starts one height below the screen and rises to 0. At
    // content scale 2 its 432 pixels are divided by 2, so both parameters expect the same numbers.
    EXPECT_TRUE(receiver.last.begin.equals(CCRectMake(0, -216, 320, 216)));
    EXPECT_FLOAT_EQ(receiver.last.duration, 0.25f);
    ASSERT_NE(view->keyboardShowNotification(), nullptr);

    // Another field taking the focus replays the will-show notification.
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(receiver.log.back(), "willShow");

    view->resignFirstResponder();
    EXPECT_EQ(receiver.log.back(), "didHide");
    EXPECT_TRUE(view->caretRect().equals(CCRectMake(0, 0, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(ContentScales, KeyboardNotificationTest, ::testing::Values(1.0f, 2.0f));

TEST_F(ViewInputTest, TheViewShiftsUpByTheDistanceAndBackAtZero)
{
    open(2.0f);
    glView()->setDesignResolutionSize(160, 240, kResolutionShowAll);
    ASSERT_FLOAT_EQ(glView()->getScaleY(), 4.0f);
    // 25 design points = 100 pixels = 50 points at content scale 2.
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 25);
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, -50);
    // By the sum above, -10 would move the view down by 10 * 4 / 2 = 20 points; instead it goes
    // back to its original place. The frame has its final value once the call returns, whatever
    // the duration.
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, -10);
    EXPECT_TRUE(view->getFrame().equals(view->originalRect()));
}

} // namespace
