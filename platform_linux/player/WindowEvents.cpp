// SDL events to the application's life cycle and to the GL view's input.
#include "platform_linux/player/WindowEvents.h"

#include <SDL2/SDL.h>

#include "CCDirector.h"
#include "ios/AppController.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/ios/CCEGLView.h"
#include "text_input_node/CCIMEDispatcher.h"

namespace fennec {
namespace player {

namespace {

// The mouse is the one finger of the window; its platform touch identity.
const int kMouseTouchId = 1;

void sendMouseTouch(Uint32 type, int x, int y)
{
    int ids[1] = { kMouseTouchId };
    float xs[1] = { static_cast<float>(x) };
    float ys[1] = { static_cast<float>(y) };
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (type == SDL_MOUSEBUTTONDOWN) {
        view->handleTouchesBegin(1, ids, xs, ys);
    } else if (type == SDL_MOUSEMOTION) {
        view->handleTouchesMove(1, ids, xs, ys);
    } else {
        view->handleTouchesEnd(1, ids, xs, ys);
    }
}

void handleKey(const SDL_KeyboardEvent& key)
{
    if (!CCDirector::hasSharedDirector()) {
        return;
    }
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
        break;
    case SDLK_F1:
    case SDLK_MENU:
        CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeMenuClicked);
        break;
    case SDLK_BACKSPACE:
        CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
        break;
    case SDLK_RETURN:
        CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
        break;
    default:
        break;
    }
}

} // namespace

bool WindowEvents::pump()
{
    bool closed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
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
                m_pController->applicationDidEnterBackground();
                break;
            case SDL_WINDOWEVENT_RESTORED:
                m_pController->applicationWillEnterForeground();
                break;
            case SDL_WINDOWEVENT_CLOSE:
                closed = true;
                break;
            default:
                break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                m_bMouseDown = true;
                sendMouseTouch(event.type, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_bMouseDown) {
                sendMouseTouch(event.type, event.motion.x, event.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && m_bMouseDown) {
                m_bMouseDown = false;
                sendMouseTouch(event.type, event.button.x, event.button.y);
            }
            break;
        case SDL_TEXTINPUT:
            CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(
                event.text.text, static_cast<int>(SDL_strlen(event.text.text)));
            break;
        case SDL_KEYDOWN:
            handleKey(event.key);
            break;
        default:
            break;
        }
    }
    return closed;
}

} // namespace player
} // namespace fennec
