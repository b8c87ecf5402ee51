// Injected input goes through the platform view like real events.
#include "platform_linux/input/InjectedInput.h"

#include "CCDirector.h"
#include "platform/ios/AccelerometerDispatcher.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/native/NativeOverlayView.h"

namespace fennec {

// Delivers made-up input synchronously to whatever would receive the real thing: the shared GL
// view, the keypad dispatcher, the text field holding the keyboard or the shared accelerometer.
// Nothing is queued, so the effects have happened by the time a call returns. For touches and
// text, true means only that a view was there to take them, while keypad and editing keys pass on
// the receiver's own answer.
bool injectTouch(InjectedTouchPhase phase, int identity, float x, float y)
{
    const UITouch touch{ identity, CCPointMake(x, y) };
    return injectTouches(phase, &touch, 1);
}

bool injectTouches(InjectedTouchPhase phase, const UITouch* touches, int count)
{
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view || !touches || count <= 0) {
        return false;
    }
    switch (phase) {
    case InjectedTouchPhase::Began:
        view->touchesBegan(touches, count);
        break;
    case InjectedTouchPhase::Moved:
        view->touchesMoved(touches, count);
        break;
    case InjectedTouchPhase::Ended:
        view->touchesEnded(touches, count);
        break;
    case InjectedTouchPhase::Cancelled:
        view->touchesCancelled(touches, count);
        break;
    }
    return true;
}

bool injectText(const char* utf8)
{
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view || !utf8) {
        return false;
    }
    view->insertText(utf8);
    return true;
}

bool injectDeleteBackward()
{
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) {
        return false;
    }
    view->deleteBackward();
    return true;
}

bool injectKeypad(ccKeypadMSGType type)
{
    // Asked first because sharedDirector() creates a director when there is none, and a key press
    // must not do that.
    if (!CCDirector::hasSharedDirector()) {
        return false;
    }
    // A shown alert lies over the game: the back key is its cancel button.
    if (type == kTypeBackClicked && platform::nativeOverlayTakesBackKey()) {
        // Counts as handled, and the game's keypad dispatcher does not see this press.
        return true;
    }
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    return keypad && keypad->dispatchKeypadMSG(type);
}

bool injectEditingKey(UITextEditingKey key, bool extendSelection)
{
    EAGLView* view = EAGLView::sharedEGLView();
    // Without a view there is no field either, so both cases end in false below.
    CustomUITextField* field = view ? view->firstResponderField() : nullptr;
    return field && field->editingKey(key, extendSelection);
}

void injectAcceleration(double x, double y, double z, double timestamp)
{
    UIAccelerometer::sharedAccelerometer()->injectSample(UIAcceleration{ x, y, z, timestamp });
}

} // namespace fennec
