// SDL events to the application's life cycle and to the GL view's input.
#include "platform_linux/player/WindowEvents.h"

#include <SDL2/SDL.h>

#include "ios/AppController.h"
#include "platform_linux/gl/GLSurface.h"
#include "platform_linux/gl/SDLLibrary.h"
#include "platform_linux/player/ViewLayout.h"

namespace fennec {
namespace player {

// Drains SDL's event queue and routes what it finds to the application controller, the view's
// layout or the input object, in queue order and before pump() returns. The minimised flag
// outlives a call, so a minimise seen in one pump pairs with a restore seen in a later one. The
// controller and view are kept as plain pointers and not deleted here, so both must outlive this
// object.
WindowEvents::WindowEvents(AppController* controller, EAGLView* view)
: m_pController(controller)
, m_pView(view)
, m_input(view)
{
}

bool WindowEvents::pump()
{
    bool closed = false;
    const platform_sdl::SDLLibrary* sdl = platform_sdl::loadedSDL();
    if (sdl == nullptr) {
        return closed;
    }
    SDL_Event event;
    while (sdl->PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            // Only noted: the loop goes on, so events queued behind the close are still delivered.
            closed = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                m_pController->applicationWillResignActive();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                m_pController->applicationDidBecomeActive();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // A repeated minimise without a restore between enters the background once.
                if (!m_bMinimized) {
                    m_bMinimized = true;
                    m_pController->applicationDidEnterBackground();
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (m_bMinimized) {
                    m_bMinimized = false;
                    m_pController->applicationWillEnterForeground();
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The size comes from the surface, not the event, whose numbers are window units
                // and can differ from pixels on a high-density display.
                if (GLSurface* surface = GLSurface::mainSurface()) {
                    layOutViewForDrawableSize(m_pView, surface->drawableWidth(), surface->drawableHeight());
                }
                break;
            case SDL_WINDOWEVENT_CLOSE:
                closed = true;
                break;
            default:
                break;
            }
            break;
        default:
            m_input.handleEvent(event);
            break;
        }
    }
    return closed;
}

} // namespace player
} // namespace fennec
