// The window system's events for the player's window: focus, minimise and restore and close
// become the application's life cycle, a new size lays the view out again; input (mouse,
// fingers, keys, text) goes to the view.
#ifndef PLATFORM_LINUX_PLAYER_WINDOWEVENTS_H
#define PLATFORM_LINUX_PLAYER_WINDOWEVENTS_H

#include <memory>

#include "platform_linux/input/SDLInput.h"

class AppController;

namespace fennec {
namespace player {

class WindowEvents
{
public:
    WindowEvents(AppController* controller, EAGLView* view);

    // Handles every pending event. True when the window was closed.
    bool pump();

private:
    AppController* m_pController;
    EAGLView* m_pView;
    SDLInput m_input;
    // Restoring also follows a maximise; only a restore from minimised is a foreground.
    bool m_bMinimized = false;
};

} // namespace player
} // namespace fennec

#endif
