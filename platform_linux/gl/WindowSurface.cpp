// SDL2 window with an OpenGL ES 2.0 context, for the desktop player.
#include "platform_linux/gl/WindowSurface.h"

#include "platform_linux/gl/GLCommandStream.h"

#include "platform/CCGL.h"
#include "platform_linux/gl/SDLLibrary.h"

#include <EGL/egl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef GL_READ_FRAMEBUFFER
#define GL_READ_FRAMEBUFFER 0x8CA8
#define GL_DRAW_FRAMEBUFFER 0x8CA9
#endif

namespace fennec {

namespace {

// Only called once initialize loaded SDL: nothing SDL-made exists before that.
const platform_sdl::SDLLibrary& sdl()
{
    return *platform_sdl::loadSDL();
}

// Starting video starts SDL's input-method support, which asks the session message bus for
// the input method. With no session bus (a bare X server, Xvfb, a remote display) the bus
// library then forks to run dbus-launch, from a process whose threads are already running,
// and a child forked so can stay blocked on a lock another thread held, never reaching the
// exec: the player then hung before its first frame, waiting on that child. Without a bus
// there is no input method to find, so while video starts the bus address is one that
// fails at once; the environment is given back after, for the programs the game opens.
class NoBusLaunchWhileVideoStarts
{
public:
    NoBusLaunchWhileVideoStarts()
    {
        const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address != nullptr && address[0] != '\0') {
            return;
        }
        // The bus library finds a user bus at $XDG_RUNTIME_DIR/bus by itself.
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        struct stat socketStat;
        if (runtime != nullptr && runtime[0] != '\0' &&
            stat((std::string(runtime) + "/bus").c_str(), &socketStat) == 0 && S_ISSOCK(socketStat.st_mode)) {
            return;
        }
        m_bHadEmptyAddress = address != nullptr;
        m_bSet = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
    }

    ~NoBusLaunchWhileVideoStarts()
    {
        if (!m_bSet) {
            return;
        }
        if (m_bHadEmptyAddress) {
            setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

    NoBusLaunchWhileVideoStarts(const NoBusLaunchWhileVideoStarts&) = delete;
    NoBusLaunchWhileVideoStarts& operator=(const NoBusLaunchWhileVideoStarts&) = delete;

private:
    bool m_bSet = false;
    bool m_bHadEmptyAddress = false;
};

} // namespace

WindowSurface* WindowSurface::create(const GLSurfaceSettings& settings)
{
    WindowSurface* surface = new WindowSurface(settings);
    if (!surface->initialize(settings)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

WindowSurface::WindowSurface(const GLSurfaceSettings& settings)
    : GLSurface(settings.contentScaleFactor)
{
}

bool WindowSurface::initialize(const GLSurfaceSettings& settings)
{
    // A context of another EGL display (a headless surface) still current on this thread
    // makes X11 refuse every GLX context made current here (BadAccess, which ends the
    // process). SDL already makes one current when it loads the GL driver to probe its
    // extensions, so let go of it before SDL touches GL at all.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (platform_sdl::loadSDL() == nullptr) {
        return false;
    }
    if (!settings.videoDriver.empty()) {
        sdl().SetHint(SDL_HINT_VIDEODRIVER, settings.videoDriver.c_str());
    }
    bool videoStarted = false;
    {
        const NoBusLaunchWhileVideoStarts noBusLaunch;
        videoStarted = sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!videoStarted) {
        platformLog("fennec: SDL: cannot start video: %s", sdl().GetError());
        return false;
    }
    m_bVideoStarted = true;
    const char* driver = sdl().GetCurrentVideoDriver();
    m_bDrawableFollowsWindow = driver == nullptr || strcmp(driver, "offscreen") != 0;
    // Video and the GL driver stay loaded for the rest of the process once a window was
    // made: unloading the driver leaves LeakSanitizer with allocations it cannot attribute
    // (as eglTerminate does for the headless surface), and a later window starts faster.
    static const bool driverPinned = (sdl().InitSubSystem(SDL_INIT_VIDEO) == 0 &&
                                      sdl().GL_LoadLibrary(nullptr) == 0);
    (void)driverPinned;
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl().GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    sdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    m_pWindow = sdl().CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, settings.widthInPixels,
                                 settings.heightInPixels, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!m_pWindow) {
        platformLog("fennec: SDL: cannot open a %dx%d window: %s", settings.widthInPixels,
                    settings.heightInPixels, sdl().GetError());
        return false;
    }
    m_pContext = sdl().GL_CreateContext(m_pWindow);
    if (!m_pContext) {
        platformLog("fennec: SDL: cannot create an OpenGL ES 2.0 context: %s", sdl().GetError());
        return false;
    }
    if (!makeCurrent()) {
        platformLog("fennec: SDL: cannot make the context current: %s", sdl().GetError());
        return false;
    }
    // Copying a framebuffer object into the window is a blit, which ES 3 contexts (what
    // Mesa hands out for 2.0 requests) and the NV extension offer. The loader returns stubs
    // for any name, so ask the context what it has first.
    if (ccGLIsES3OrLater()) {
        m_pBlitFramebuffer = reinterpret_cast<BlitFramebufferFunction>(getProcAddress("glBlitFramebuffer"));
    } else if (ccGLHasExtension("GL_NV_framebuffer_blit")) {
        m_pBlitFramebuffer = reinterpret_cast<BlitFramebufferFunction>(getProcAddress("glBlitFramebufferNV"));
    }
    loadEntryPoints();
    return true;
}

WindowSurface::~WindowSurface()
{
    stopRenderThread();
    // Release the window's drawable from the thread before it goes, or the next window's
    // context cannot become current on X11.
    if (isCurrent()) {
        clearCurrent();
    }
    if (m_pContext) {
        sdl().GL_DeleteContext(static_cast<SDL_GLContext>(m_pContext));
    }
    if (m_pWindow) {
        sdl().DestroyWindow(m_pWindow);
    }
    if (m_bVideoStarted) {
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool WindowSurface::makeCurrent()
{
    if (GLCommandStream::recording()) {
        return true;
    }
    return sdl().GL_MakeCurrent(m_pWindow, static_cast<SDL_GLContext>(m_pContext)) == 0;
}

void WindowSurface::clearCurrent()
{
    if (GLCommandStream::recording()) {
        return;
    }
    sdl().GL_MakeCurrent(m_pWindow, nullptr);
}

void WindowSurface::leaveRenderThread()
{
    clearCurrent();
    // SDL keeps the current context in storage of its own for each thread, freed only for the
    // threads it made itself.
    sdl().TLSCleanup();
}

bool WindowSurface::isCurrent() const
{
    if (GLCommandStream::recording()) {
        return true;
    }
    return m_pContext && sdl().GL_GetCurrentContext() == m_pContext;
}

void* WindowSurface::getProcAddress(const char* name) const
{
    return sdl().GL_GetProcAddress(name);
}

int WindowSurface::drawableWidth() const
{
    int width = 0, height = 0;
    sdl().GL_GetDrawableSize(m_pWindow, &width, &height);
    return width;
}

int WindowSurface::drawableHeight() const
{
    int width = 0, height = 0;
    sdl().GL_GetDrawableSize(m_pWindow, &width, &height);
    return height;
}

void WindowSurface::resizeDrawable(int widthInPixels, int heightInPixels)
{
    if (widthInPixels <= 0 || heightInPixels <= 0) {
        return;
    }
    sdl().SetWindowSize(m_pWindow, widthInPixels, heightInPixels);
}

bool WindowSurface::showFramebuffer(GLuint framebuffer)
{
    if (framebuffer == 0) {
        // The frame is already in the window's framebuffer: copying it there was a
        // full-screen textured draw on a software renderer, half of a blank frame's time.
        sdl().GL_SwapWindow(m_pWindow);
        return true;
    }
    if (!m_pBlitFramebuffer) {
        if (!m_bReportedMissingBlit) {
            platformLog("fennec: SDL: the driver cannot copy the frame into the window");
            m_bReportedMissingBlit = true;
        }
        return false;
    }
    const int width = drawableWidth();
    const int height = drawableHeight();
    // A scissor box left on by a clipping node would cut the copy short.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_pBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    sdl().GL_SwapWindow(m_pWindow);
    return true;
}

} // namespace fennec

// SDL's X11 backend talks to D-Bus, and libdbus keeps a buffer for the process's life when
// it looks for a session bus through the X display. It is not ours to free: keep the leak
// checker of sanitizer builds (which asks for this hook by name) from failing a windowed run on it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

#ifdef FENNEC_SANITIZE
// The GL driver's dynamically loaded modules carry thread-local storage whose tracking by the
// sanitizer goes wrong on this glibc: the leak checker's exit scan then reads a bogus range
// and dies, depending on how the process happens to be laid out. Every sanitizer-built
// program that draws (the player, the tests) links this file.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
