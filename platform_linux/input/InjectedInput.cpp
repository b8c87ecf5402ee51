// Injected input goes through the platform view like real events.
#include "platform_linux/input/InjectedInput.h"

#include "CCDirector.h"
#include "platform/ios/AccelerometerDispatcher.h"
#include "platform/ios/EAGLView.h"

namespace fennec {

bool injectTouch(InjectedTouchPhase phase, int identity, float x, float y)
{
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) {
        return false;
    }
    const UITouch touch{ identity, CCPointMake(x, y) };
    switch (phase) {
    case InjectedTouchPhase::Began:
        view->touchesBegan(&touch, 1);
        break;
    case InjectedTouchPhase::Moved:
        view->touchesMoved(&touch, 1);
        break;
    case InjectedTouchPhase::Ended:
        view->touchesEnded(&touch, 1);
        break;
    case InjectedTouchPhase::Cancelled:
        view->touchesCancelled(&touch, 1);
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
    if (!CCDirector::hasSharedDirector()) {
        return false;
    }
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    return keypad && keypad->dispatchKeypadMSG(type);
}

bool injectEditingKey(UITextEditingKey key, bool extendSelection)
{
    EAGLView* view = EAGLView::sharedEGLView();
    CustomUITextField* field = view ? view->firstResponderField() : nullptr;
    return field && field->editingKey(key, extendSelection);
}

void injectAcceleration(double x, double y, double z, double timestamp)
{
    UIAccelerometer::sharedAccelerometer()->injectSample(UIAcceleration{ x, y, z, timestamp });
}

} // namespace fennec
