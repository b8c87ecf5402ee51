// Input without a window: tests and the player's scripted events hand touches, text, keys
// and accelerometer samples to the same entry points the windowed backend feeds.
#ifndef PLATFORM_LINUX_INPUT_INJECTEDINPUT_H
#define PLATFORM_LINUX_INPUT_INJECTEDINPUT_H

#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/ios/CustomUITextField.h"

namespace fennec {

struct UITouch;

enum class InjectedTouchPhase
{
    Began,
    Moved,
    Ended,
    Cancelled,
};

// One touch of the shared GL view, located in the view's points (origin top left).
// False when there is no GL view to take it.
bool injectTouch(InjectedTouchPhase phase, int identity, float x, float y);
// Several fingers that changed together, as one platform event: the game sees one touch set.
bool injectTouches(InjectedTouchPhase phase, const UITouch* touches, int count);
// Typed UTF-8 text, as the keyboard delivers it to the view (committed text).
bool injectText(const char* utf8);
bool injectDeleteBackward();
// The back or menu key; false without a director.
bool injectKeypad(ccKeypadMSGType type);
// An editing key for the text field holding the keyboard; false when no field takes it.
bool injectEditingKey(UITextEditingKey key, bool extendSelection);
// A device accelerometer sample (turned to the interface orientation on delivery).
void injectAcceleration(double x, double y, double z, double timestamp);

} // namespace fennec

#endif
