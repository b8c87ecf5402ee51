// The windowed backend's input: SDL mouse (touch identity 0) and finger events become the
// GL view's platform touches, SDL text input and composition feed its keyboard receiver,
// editing keys (arrows, Home, End, Delete, Ctrl+A/C/X/V) go to the text field holding the
// keyboard, and Escape and F1 raise the keypad's back and menu messages. Headless runs skip this
// and call the same view entry points directly.
#ifndef PLATFORM_LINUX_INPUT_SDLINPUT_H
#define PLATFORM_LINUX_INPUT_SDLINPUT_H

#include "platform/ios/UIKeyboard.h"

union SDL_Event;

namespace fennec {

class EAGLView;

class SDLInput : public UITextInputBackend
{
public:
    // Becomes the keyboard's text-input backend while it lives.
    explicit SDLInput(EAGLView* view);
    ~SDLInput() override;
    SDLInput(const SDLInput&) = delete;
    SDLInput& operator=(const SDLInput&) = delete;

    // Turns one event into view input; false when the event is not input.
    bool handleEvent(const SDL_Event& event);
    // Handles every pending event; false once the window asked to quit.
    bool pumpEvents();

    void startTextInput() override;
    void stopTextInput() override;

    // The identity of the mouse as a touch; fingers take identities from 1.
    static const int kMouseTouchIdentity = 0;

private:
    void mouseTouch(void (EAGLView::*phase)(const struct UITouch*, int), int x, int y);
    void fingerTouch(void (EAGLView::*phase)(const struct UITouch*, int), const SDL_Event& event);
    bool handleKey(const SDL_Event& event);

    EAGLView* m_pView;
    bool m_bMouseDown = false;
};

} // namespace fennec

#endif
