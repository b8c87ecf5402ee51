// The windowed backend's input: SDL mouse events injected into a real SDL window reach a
// node of the running scene as began, moved and ended at the right design points; SDL
// text and keys reach the keyboard receiver and the keypad.
#include "platform_linux/input/SDLInput.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/gl/GLSurface.h"
#include "platform_linux/textfield/UITextField.h"
#include "support/FrameFixture.h"
#include "support/GLTestContext.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Drives the windowed input path from SDL's event queue to scene nodes, the keyboard receiver and
// a text field. The fixture opens a real window, puts a view and the director on it and builds the
// input object. The tests push made-up events into the queue, where they wait until pumpEvents
// handles them in order. Small receivers turn their callbacks into strings, so one comparison
// checks content, order and the absence of extra calls.
class DragTarget : public CCNode
{
public:
    bool ccTouchBegan(CCTouch* t, CCEvent*) override { return record("began", t); }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { record("moved", t); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { record("ended", t); }

    Log log;

private:
    // Rounds rather than truncates, so a coordinate a hair under 30 still logs as 30. The result
    // matters to ccTouchBegan alone: true claims the touch, and the moves and the end then follow.
    bool record(const char* phase, CCTouch* t)
    {
        const CCPoint p = t->getLocation();
        log.push_back(std::string(phase) + "@" + std::to_string(std::lround(p.x)) + "," +
                      std::to_string(std::lround(p.y)));
        return true;
    }
};

// The "insert:" prefix keeps typed text apart from a deletion, even if the text itself were
// "delete".
class Typist : public CCIMEDelegate
{
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override { log.push_back("insert:" + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
    Log log;
};

class BackKey : public CCLayer
{
public:
    void keyBackClicked() override { log.push_back("back"); }
    void keyMenuClicked() override { log.push_back("menu"); }
    Log log;
};

// A 320 x 480 pixel SDL window (the tests' video driver: offscreen, or X under xvfb-run)
// showing a 160 x 240 design area: two pixels per design point.
class SDLInputTest : public fennec_test::DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        CCEGLViewProtocol::releaseAllTouches();
        GLSurfaceSettings settings;
        settings.backend = GLSurfaceBackend::Window;
        settings.widthInPixels = 320;
        settings.heightInPixels = 480;
        settings.videoDriver = fennec_test::testVideoDriver();
        surface.reset(GLSurface::create(settings));
        ASSERT_NE(surface, nullptr) << "no SDL window";
        GLSurface::setMainSurface(surface.get());
        view = EAGLView::viewWithFrame(CCRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8,
                                       GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
        ASSERT_NE(view, nullptr);
        view->retain();

        CCEGLView* glView = CCEGLView::sharedOpenGLView();
        glView->setFrameSize(320, 480);
        // Both axes scale by 2 (320 / 160 and 480 / 240), so the show-all policy leaves no borders
        // and touch positions need no offset.
        glView->setDesignResolutionSize(160, 240, kResolutionShowAll);
        director()->setOpenGLView(glView);
        director()->setProjection(kCCDirectorProjection2D);
        input.reset(new SDLInput(view));
        // Opening a window queues events of its own; they are dropped so that a test pumps just
        // what it pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Undoes SetUp from the user to the used: the input object was built on the view, and the view
    // goes before the surface it was made on.
    void TearDown() override
    {
        input.reset();
        DirectorTest::TearDown();
        CCEGLViewProtocol::releaseAllTouches();
        // TearDown also runs after a failed assertion in SetUp, when the view may still be null.
        if (view) {
            view->resignFirstResponder();
            view->release();
        }
        GLSurface::setMainSurface(nullptr);
        surface.reset();
        fennec_test::sharedHeadlessSurface();
    }

    // SDL_Event is a union, so motion and button events fill different members, and zeroing first
    // leaves no stray values in the rest. A failed assertion here leaves this helper but not the
    // calling test.
    void pushMouse(Uint32 type, int x, int y)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            // Marks the left button as held during the motion, which makes it a drag rather than a
            // hover.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Pushes the key press alone. SDL adds no text event to a pushed key, so a letter sent this
    // way types nothing.
    void pushKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<GLSurface> surface;
    // Holds a reference from the retain in SetUp until TearDown releases it.
    EAGLView* view = nullptr;
    std::unique_ptr<SDLInput> input;
};

TEST_F(SDLInputTest, AMouseDragReachesANodeAsBeganMovedEnded)
{
    CCScene* scene = CCScene::create();
    DragTarget* target = new DragTarget();
    target->init();
    target->autorelease();
    // The bare node has no size of its own; the box gives the press at design point (30, 40)
    // something to hit.
    target->setCascadeBoundingBox(CCRectMake(0, 0, 40, 40));
    target->setPosition(ccp(20, 20));
    scene->addChild(target);
    target->setTouchEnabled(true);
    director()->runWithScene(scene);
    // The director enters the scene on a frame, so one must pass before the node can receive
    // touches.
    frames.tick();

    // Window pixels (origin top left) to design points (origin bottom left): x / 2, 240 - y / 2.
    pushMouse(SDL_MOUSEBUTTONDOWN, 60, 400);
    pushMouse(SDL_MOUSEMOTION, 80, 380);
    pushMouse(SDL_MOUSEBUTTONUP, 100, 360);
    EXPECT_TRUE(input->pumpEvents());

    // The press at (60, 400) becomes 60 / 2 = 30 and 240 - 400 / 2 = 40; the release at (100, 360)
    // becomes (50, 60).
    EXPECT_EQ(target->log, (Log{ "began@30,40", "moved@40,50", "ended@50,60" }));
}

TEST_F(SDLInputTest, TextAndKeysReachTheReceiverAndTheKeypad)
{
    CCScene* scene = CCScene::create();
    BackKey* layer = new BackKey();
    layer->init();
    layer->autorelease();
    layer->setKeypadEnabled(true);
    scene->addChild(layer);
    director()->runWithScene(scene);
    frames.tick();

    Typist typist;
    ASSERT_TRUE(typist.attachWithIME());
    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(true);
    EXPECT_TRUE(SDL_IsTextInputActive());

    SDL_Event e;
    SDL_zero(e);
    // An unfinished composition: its "ka" must not be inserted, and the expected log has no entry
    // for it.
    e.type = SDL_TEXTEDITING;
    strcpy(e.edit.text, "ka");
    SDL_PushEvent(&e);
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    // One character in three UTF-8 bytes, which must arrive whole in a single insertText.
    strcpy(e.text.text, "\xe3\x81\x8b");
    SDL_PushEvent(&e);
    pushKey(SDLK_BACKSPACE);
    // Return reaches the receiver as an inserted line feed, while Escape and F1 go to the keypad
    // as back and menu.
    pushKey(SDLK_RETURN);
    pushKey(SDLK_ESCAPE);
    pushKey(SDLK_F1);
    input->pumpEvents();

    EXPECT_EQ(typist.log, (Log{ "insert:\xe3\x81\x8b", "delete", "insert:\n" }));
    EXPECT_EQ(layer->log, (Log{ "back", "menu" }));

    CCEGLView::sharedOpenGLView()->setIMEKeyboardState(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    typist.detachWithIME();
}

// Arrows with Shift select, Ctrl+C copies to the window system's clipboard and Ctrl+V pastes
// what another program put there.
TEST_F(SDLInputTest, EditingKeysAndTheClipboardReachTheTextField)
{
    UITextField field(CCRectMake(0, 0, 100, 20));
    field.addToView(view);
    field.setText("abcd");
    ASSERT_TRUE(field.becomeFirstResponder());

    // Home and two Shift+Right select "ab", which Ctrl+C copies. End moves the caret behind
    // "abcd", the paste makes "abcdab", Left steps before the last "b" and Delete removes it,
    // leaving "abcda".
    pushKey(SDLK_HOME);
    pushKey(SDLK_RIGHT, KMOD_LSHIFT);
    pushKey(SDLK_RIGHT, KMOD_LSHIFT);
    pushKey(SDLK_c, KMOD_LCTRL);
    pushKey(SDLK_END);
    pushKey(SDLK_v, KMOD_RCTRL);
    pushKey(SDLK_LEFT);
    pushKey(SDLK_DELETE);
    input->pumpEvents();
    EXPECT_EQ(field.text(), "abcda");
    // SDL returns an allocated copy, which the caller must free with SDL_free.
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "ab");
    SDL_free(copied);

    ASSERT_EQ(SDL_SetClipboardText("from elsewhere"), 0);
    // Selecting everything first makes the paste replace "abcda" instead of adding to it.
    pushKey(SDLK_a, KMOD_LCTRL);
    pushKey(SDLK_v, KMOD_LCTRL);
    pushKey(SDLK_a);  // a plain letter is typed text, not a key for the field
    input->pumpEvents();
    EXPECT_EQ(field.text(), "from elsewhere");
    field.resignFirstResponder();
}

} // namespace
