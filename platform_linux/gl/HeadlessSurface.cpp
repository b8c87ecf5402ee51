// EGL surfaceless context for tests, CI and the headless player.
#include "platform_linux/gl/HeadlessSurface.h"

#include "platform_linux/gl/GLCommandStream.h"

#include <EGL/eglext.h>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace fennec {

namespace {

// Every headless surface opens the same EGL display; it is terminated when the last goes,
// since terminating it would also invalidate the other surfaces' contexts.
int s_nDisplayUsers = 0;

// eglChooseConfig ranks deeper colour first; the engine wants exactly 8/8/8/8 with a
// 24-bit depth and 8-bit stencil buffer. Without one the context needs no config at all
// (it never draws to an EGL surface), which EGL_KHR_no_config_context allows.
EGLConfig chooseConfig(EGLDisplay display)
{
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) {
        return nullptr;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        EGLint r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0;
        eglGetConfigAttrib(display, config, EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &a);
        eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(display, config, EGL_STENCIL_SIZE, &stencil);
        if (r == 8 && g == 8 && b == 8 && a == 8 && depth == 24 && stencil == 8) {
            return config;
        }
    }
    return nullptr;
}

EGLDisplay openDisplay()
{
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                 reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
}

} // namespace

HeadlessSurface* HeadlessSurface::create(const GLSurfaceSettings& settings)
{
    HeadlessSurface* surface = new HeadlessSurface(settings);
    if (!surface->initialize()) {
        delete surface;
        return nullptr;
    }
    return surface;
}

HeadlessSurface::HeadlessSurface(const GLSurfaceSettings& settings)
    : GLSurface(settings.contentScaleFactor),
      m_nWidth(settings.widthInPixels),
      m_nHeight(settings.heightInPixels)
{
}

bool HeadlessSurface::initialize()
{
    m_display = openDisplay();
    if (m_display == EGL_NO_DISPLAY) {
        platformLog("fennec: EGL: no display on the surfaceless platform (error 0x%04X)",
                    eglGetError());
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(m_display, &major, &minor)) {
        platformLog("fennec: EGL: cannot initialise the display (error 0x%04X)", eglGetError());
        m_display = EGL_NO_DISPLAY;
        return false;
    }
    ++s_nDisplayUsers;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        platformLog("fennec: EGL: OpenGL ES is not available (error 0x%04X)", eglGetError());
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_context = eglCreateContext(m_display, chooseConfig(m_display), EGL_NO_CONTEXT,
                                 contextAttributes);
    if (m_context == EGL_NO_CONTEXT) {
        platformLog("fennec: EGL: cannot create an OpenGL ES 2.0 context (error 0x%04X)",
                    eglGetError());
        return false;
    }
    if (!makeCurrent()) {
        platformLog("fennec: EGL: cannot make the context current (error 0x%04X)", eglGetError());
        return false;
    }
    loadEntryPoints();
    return true;
}

HeadlessSurface::~HeadlessSurface()
{
    stopRenderThread();
    if (m_display == EGL_NO_DISPLAY) {
        return;
    }
    if (m_previousFrame != EGL_NO_SYNC) {
        eglDestroySync(m_display, m_previousFrame);
    }
    if (m_context != EGL_NO_CONTEXT) {
        if (isCurrent()) {
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(m_display, m_context);
    }
    if (--s_nDisplayUsers > 0) {
        return;
    }
#ifndef FENNEC_SANITIZE
    // Terminating unloads the driver, whose allocations LeakSanitizer then reports
    // without a stack it can attribute; sanitizer builds leave the display open.
    eglTerminate(m_display);
#endif
}

bool HeadlessSurface::makeCurrent()
{
    if (GLCommandStream::recording()) {
        return true;
    }
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

void HeadlessSurface::clearCurrent()
{
    if (GLCommandStream::recording()) {
        return;
    }
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool HeadlessSurface::isCurrent() const
{
    if (GLCommandStream::recording()) {
        return true;
    }
    return m_context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_context;
}

void* HeadlessSurface::getProcAddress(const char* name) const
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void HeadlessSurface::resizeDrawable(int widthInPixels, int heightInPixels)
{
    if (widthInPixels <= 0 || heightInPixels <= 0) {
        return;
    }
    m_nWidth = widthInPixels;
    m_nHeight = heightInPixels;
}

bool HeadlessSurface::showFramebuffer(GLuint)
{
    // Nothing to show: the pixels stay in the framebuffer for read-back (which waits for
    // them). As a swap chain of two buffers does, a present lets the frame render while the
    // next one is made and waits only for the frame before: finishing each frame here kept
    // the renderer's threads idle through all of the game's update and the driver's vertex
    // work, and made headless frames far slower than a window's.
    const EGLSync previous = m_previousFrame;
    m_previousFrame = eglCreateSync(m_display, EGL_SYNC_FENCE, nullptr);
    if (m_previousFrame == EGL_NO_SYNC) {
        glFinish();
    } else {
        glFlush();
    }
    if (previous != EGL_NO_SYNC) {
        eglClientWaitSync(m_display, previous, 0, EGL_FOREVER);
        eglDestroySync(m_display, previous);
    }
    return true;
}

} // namespace fennec
