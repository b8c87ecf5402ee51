/*
 * Binds SDL2's functions at run time into one shared table of function pointers. loadSDL opens the
 * library on first use, while loadedSDL gives the table only when SDL is already in the process.
 * Both go through the same one-time load and can return null, so callers check before calling
 * through the table.
 */
#include "platform_linux/gl/SDLLibrary.h"

#include "platform_linux/native/LoadedLibrary.h"

#include <atomic>
#include <mutex>

namespace fennec {
namespace platform_sdl {

namespace {

const char* const kSoname = "libSDL2-2.0.so.0";
const char* const kPurpose = "SDL";

SDLLibrary s_library;
// Atomic because loadedSDL reads it outside the call_once, possibly while another thread is still
// in load.
std::atomic<bool> s_bLoaded{false};
std::once_flag s_loadOnce;

void load()
{
    SDLLibrary& l = s_library;
    // The && chain stops at the first name that fails to bind, leaving later pointers unset, so
    // the table is handed out only once s_bLoaded is true.
    s_bLoaded = platform::openAndBind(kSoname, kPurpose, [&l](auto bind) {
        return bind("SDL_SetHint", l.SetHint) && bind("SDL_InitSubSystem", l.InitSubSystem) &&
               bind("SDL_GetCurrentVideoDriver", l.GetCurrentVideoDriver) &&
               bind("SDL_QuitSubSystem", l.QuitSubSystem) && bind("SDL_GetError", l.GetError) &&
               bind("SDL_GL_LoadLibrary", l.GL_LoadLibrary) && bind("SDL_GL_SetAttribute", l.GL_SetAttribute) &&
               bind("SDL_CreateWindow", l.CreateWindow) && bind("SDL_DestroyWindow", l.DestroyWindow) &&
               bind("SDL_SetWindowSize", l.SetWindowSize) && bind("SDL_GL_CreateContext", l.GL_CreateContext) &&
               bind("SDL_GL_DeleteContext", l.GL_DeleteContext) && bind("SDL_GL_MakeCurrent", l.GL_MakeCurrent) &&
               bind("SDL_TLSCleanup", l.TLSCleanup) &&
               bind("SDL_GL_GetCurrentContext", l.GL_GetCurrentContext) &&
               bind("SDL_GL_GetProcAddress", l.GL_GetProcAddress) &&
               bind("SDL_GL_GetDrawableSize", l.GL_GetDrawableSize) && bind("SDL_GL_SwapWindow", l.GL_SwapWindow) &&
               bind("SDL_PollEvent", l.PollEvent) && bind("SDL_StartTextInput", l.StartTextInput) &&
               bind("SDL_StopTextInput", l.StopTextInput) && bind("SDL_WasInit", l.WasInit) &&
               bind("SDL_SetClipboardText", l.SetClipboardText) &&
               bind("SDL_GetClipboardText", l.GetClipboardText) && bind("SDL_free", l.free);
    });
}

} // namespace

const SDLLibrary* loadSDL()
{
    // A load that returns with failure still uses up the flag: later calls get null without
    // another try.
    std::call_once(s_loadOnce, load);
    return s_bLoaded ? &s_library : nullptr;
}

const SDLLibrary* loadedSDL()
{
    // A process that links SDL itself (a test, a tool) has it without asking for it.
    if (!s_bLoaded && platform::findLoadedLibrary(kSoname) == nullptr) {
        return nullptr;
    }
    return loadSDL();
}

} // namespace platform_sdl
} // namespace fennec
