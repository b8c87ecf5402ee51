// One run of a game by the player: it launches the game through the platform delegate and
// drives its frames, in real time or with a fixed 1/60 s step, delivers the scripted and the
// window's events between frames, and after the last frame writes the screenshot and ends
// the director.
#ifndef PLATFORM_LINUX_PLAYER_PLAYERSESSION_H
#define PLATFORM_LINUX_PLAYER_PLAYERSESSION_H

#include <memory>
#include <string>
#include <vector>

#include "ios/AppController.h"
#include "platform_linux/frame/FrameDriver.h"
#include "platform_linux/player/EventScript.h"
#include "platform_linux/player/WindowEvents.h"

namespace fennec {
namespace player {

struct SessionSettings
{
    LaunchOptions launch;
    // 0: until the director ends, the window closes or SIGINT/SIGTERM arrives.
    long frames = 0;
    bool fixedDelta = false;
    std::string screenshotPath;
};

class PlayerSession : public FrameDriverFactory
{
public:
    PlayerSession(const SessionSettings& settings, const std::vector<ScriptedEvent>& events);
    ~PlayerSession();

    // The process's exit status: 0 after a normal end, 1 when the launch failed or the
    // screenshot could not be written.
    int run();

    // Every display link the director asks for ticks through the session.
    FrameDriver* createDriver(int interval, FrameDriver::Tick tick) override;

    // Design points (origin bottom left) to pixels of the view (origin top left).
    static void designToViewPixels(float x, float y, float& px, float& py);

private:
    // Between two frames: signals, the window's events, then the scripted events due.
    void beforeFrame();
    void afterFrame();
    void deliver(const ScriptedEvent& event);
    void chooseAlertButton(const ScriptedEvent& event);
    // The touch events [first, end) of m_events, as one touch set.
    void deliverTouches(size_t first, size_t end);
    void endDirector();
    bool writeScreenshot();

    SessionSettings m_settings;
    std::vector<ScriptedEvent> m_events;
    size_t m_nNextEvent = 0;
    long m_nFramesDone = 0;
    bool m_bEnding = false;
    bool m_bScreenshotFailed = false;
    AppController m_controller;
    std::unique_ptr<WindowEvents> m_pWindowEvents;
    FrameDriverFactory* m_pInnerFactory = nullptr;
    std::unique_ptr<ManualFrameSource> m_pManualSource;
};

} // namespace player
} // namespace fennec

#endif
