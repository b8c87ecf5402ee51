#include "platform_linux/gl/SDLLibrary.h"

#include "platform/CCCommon.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace fennec {
namespace platform_sdl {

namespace {

SDLLibrary s_library;
std::atomic<bool> s_bLoaded{false};
std::once_flag s_loadOnce;

template <typename Function>
bool bind(void* handle, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(dlsym(handle, name));
    if (entry == nullptr) {
        CCLog("fennec: SDL: %s is missing from the SDL library", name);
        return false;
    }
    return true;
}

void load()
{
    // The soname is SDL's stable ABI; RTLD_LOCAL keeps its symbols out of later lookups.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        CCLog("fennec: SDL: cannot load libSDL2-2.0.so.0: %s", reason ? reason : "unknown error");
        return;
    }
    SDLLibrary& l = s_library;
    const bool complete = bind(handle, "SDL_SetHint", l.SetHint) && bind(handle, "SDL_InitSubSystem", l.InitSubSystem) &&
                          bind(handle, "SDL_QuitSubSystem", l.QuitSubSystem) && bind(handle, "SDL_GetError", l.GetError) &&
                          bind(handle, "SDL_GL_LoadLibrary", l.GL_LoadLibrary) &&
                          bind(handle, "SDL_GL_SetAttribute", l.GL_SetAttribute) &&
                          bind(handle, "SDL_CreateWindow", l.CreateWindow) &&
                          bind(handle, "SDL_DestroyWindow", l.DestroyWindow) &&
                          bind(handle, "SDL_SetWindowSize", l.SetWindowSize) &&
                          bind(handle, "SDL_GL_CreateContext", l.GL_CreateContext) &&
                          bind(handle, "SDL_GL_DeleteContext", l.GL_DeleteContext) &&
                          bind(handle, "SDL_GL_MakeCurrent", l.GL_MakeCurrent) &&
                          bind(handle, "SDL_GL_GetCurrentContext", l.GL_GetCurrentContext) &&
                          bind(handle, "SDL_GL_GetProcAddress", l.GL_GetProcAddress) &&
                          bind(handle, "SDL_GL_GetDrawableSize", l.GL_GetDrawableSize) &&
                          bind(handle, "SDL_GL_SwapWindow", l.GL_SwapWindow) && bind(handle, "SDL_PollEvent", l.PollEvent) &&
                          bind(handle, "SDL_StartTextInput", l.StartTextInput) &&
                          bind(handle, "SDL_StopTextInput", l.StopTextInput);
    // The library stays mapped for the process: SDL keeps threads and atexit state of its own.
    s_bLoaded = complete;
}

} // namespace

const SDLLibrary* loadSDL()
{
    std::call_once(s_loadOnce, load);
    return s_bLoaded ? &s_library : nullptr;
}

const SDLLibrary* loadedSDL()
{
    if (!s_bLoaded) {
        // A process that links SDL itself (a test, a tool) has it without asking for it.
        void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle == nullptr) {
            return nullptr;
        }
        dlclose(handle);
    }
    return loadSDL();
}

} // namespace platform_sdl
} // namespace fennec
