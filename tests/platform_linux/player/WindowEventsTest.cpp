// The player's window events: focus, minimise, restore and close become the platform
// delegate's life-cycle calls; a restore after a maximise is no foreground.
#include "platform_linux/player/WindowEvents.h"

#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ios/AppController.h"

namespace {

// Stands in for the game's delegate and notes each life-cycle call by name. The overrides do not
// call the base class, so the list shows just the calls made and their order.
class RecordingController : public AppController
{
public:
    void applicationWillResignActive() override { calls.push_back("resign"); }
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    std::vector<std::string> calls;
};

void pushWindowEvent(Uint8 what)
{
    SDL_Event event;
    // Clearing the whole union first leaves the fields not set below, such as the window's id, at
    // zero instead of stack leftovers.
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it. A failed
    // assert leaves only this helper, not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class WindowEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Empties the queue, so that events already waiting in it do not add calls to the test
        // about to run.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(WindowEventsTest, LifeCycleOfTheWindow)
{
    RecordingController controller;
    fennec::player::WindowEvents events(&controller, nullptr);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    // One pump handles all seven queued events, yet only four calls result: the second minimise
    // repeats no background.
    EXPECT_FALSE(events.pump());
    const std::vector<std::string> expected = { "resign", "background", "foreground", "active" };
    EXPECT_EQ(controller.calls, expected);
}

TEST_F(WindowEventsTest, ClosingTheWindowOrQuittingEnds)
{
    RecordingController controller;
    fennec::player::WindowEvents events(&controller, nullptr);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(events.pump());
    // The queue is empty by now, so the request to end is reported by the pump that meets it and
    // is not remembered.
    EXPECT_FALSE(events.pump());
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(events.pump());
}

} // namespace
