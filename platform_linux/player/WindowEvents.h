// The window system's events for the player's window: focus, minimise and restore, close,
// the mouse as one touch, and the keys that stand for the phone's buttons and keyboard.
#ifndef PLATFORM_LINUX_PLAYER_WINDOWEVENTS_H
#define PLATFORM_LINUX_PLAYER_WINDOWEVENTS_H

class AppController;

namespace fennec {
namespace player {

class WindowEvents
{
public:
    explicit WindowEvents(AppController* controller) : m_pController(controller) {}

    // Handles every pending event. True when the window was closed.
    bool pump();

private:
    AppController* m_pController;
    bool m_bMouseDown = false;
};

} // namespace player
} // namespace fennec

#endif
