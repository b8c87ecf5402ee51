// SDL is loaded the first time a window is asked for: a headless run never maps it, nor the
// thirty-odd display, sound-server and input libraries it brings.
#pragma once

#include <SDL2/SDL.h>

namespace fennec {
namespace platform_sdl {

// The entry points the window and its events use, in SDL's own signatures.
struct SDLLibrary {
    decltype(&::SDL_SetHint) SetHint;
    decltype(&::SDL_InitSubSystem) InitSubSystem;
    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem;
    decltype(&::SDL_GetError) GetError;
    decltype(&::SDL_GL_LoadLibrary) GL_LoadLibrary;
    decltype(&::SDL_GL_SetAttribute) GL_SetAttribute;
    decltype(&::SDL_CreateWindow) CreateWindow;
    decltype(&::SDL_DestroyWindow) DestroyWindow;
    decltype(&::SDL_SetWindowSize) SetWindowSize;
    decltype(&::SDL_GL_CreateContext) GL_CreateContext;
    decltype(&::SDL_GL_DeleteContext) GL_DeleteContext;
    decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent;
    decltype(&::SDL_TLSCleanup) TLSCleanup;
    decltype(&::SDL_GL_GetCurrentContext) GL_GetCurrentContext;
    decltype(&::SDL_GL_GetProcAddress) GL_GetProcAddress;
    decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize;
    decltype(&::SDL_GL_SwapWindow) GL_SwapWindow;
    decltype(&::SDL_PollEvent) PollEvent;
    decltype(&::SDL_StartTextInput) StartTextInput;
    decltype(&::SDL_StopTextInput) StopTextInput;
    decltype(&::SDL_WasInit) WasInit;
    decltype(&::SDL_SetClipboardText) SetClipboardText;
    decltype(&::SDL_GetClipboardText) GetClipboardText;
    decltype(&::SDL_free) free;
};

// Loads SDL on first use; null (and logged once) when it or one of its entry points is missing.
const SDLLibrary* loadSDL();

// SDL if something already loaded it, else null: event polling and text input have nothing
// to do before a window exists.
const SDLLibrary* loadedSDL();

} // namespace platform_sdl
} // namespace fennec
