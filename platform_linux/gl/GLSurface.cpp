// The parts of the GL surface that both backends share: present bookkeeping and read-back.
#include "platform_linux/gl/GLSurface.h"

#include "platform_linux/gl/GLCommandStream.h"

#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform_linux/gl/HeadlessSurface.h"
#include "platform_linux/gl/WindowSurface.h"
#include "shaders/ccGLStateCache.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace fennec {

namespace {

GLSurface* s_pMainSurface = nullptr;

const GLSurface* s_pLoadingSurface = nullptr;

// A rectangle of the bound read framebuffer, as readFramebufferPixels gives it, with no flush
// of the engine's held-back draws: what the render thread calls, which must not touch them.
std::vector<uint8_t> readBoundPixels(int x, int y, int width, int height);

void* loadThroughSurface(const char* name)
{
    return glStreamEntryPoint(name, s_pLoadingSurface->getProcAddress(name));
}

// The software renderer takes its vertex and binning storage from the heap for every draw and
// gives it back at the end of the frame, megabytes a frame for a big batch. Freed at the top
// of the heap, that memory goes back to the kernel at once (glibc keeps 128 KiB), so every
// frame faulted the same pages in again: a third of a headless frame of 100,000 sprites went
// to page faults and clearing fresh pages. Frames keep their scratch memory instead, from the
// first present on.
void keepFrameScratchMemory()
{
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)kept;
}

} // namespace

GLSurface* GLSurface::create(const GLSurfaceSettings& settings)
{
    if (settings.widthInPixels <= 0 || settings.heightInPixels <= 0 ||
        !(settings.contentScaleFactor > 0.0f)) {
        platformLog("fennec: GL surface: invalid device size %dx%d at scale %g",
                    settings.widthInPixels, settings.heightInPixels,
                    static_cast<double>(settings.contentScaleFactor));
        return nullptr;
    }
#ifdef FENNEC_SANITIZE
    // Mesa writes its shader cache from a background thread; one still busy when the
    // process exits makes LeakSanitizer's exit-time scan crash.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
#endif
    glStreamResetState();
    if (settings.backend == GLSurfaceBackend::Window) {
        return WindowSurface::create(settings);
    }
    return HeadlessSurface::create(settings);
}

GLSurface* GLSurface::mainSurface()
{
    return s_pMainSurface;
}

void GLSurface::setMainSurface(GLSurface* surface)
{
    s_pMainSurface = surface;
}

GLSurface::GLSurface(float contentScaleFactor) : m_fContentScaleFactor(contentScaleFactor) {}

GLSurface::~GLSurface()
{
    if (s_pMainSurface == this) {
        s_pMainSurface = nullptr;
    }
}

void GLSurface::loadEntryPoints() const
{
    s_pLoadingSurface = this;
    ccGLLoadExtensionEntryPoints(loadThroughSurface);
    s_pLoadingSurface = nullptr;
}

bool GLSurface::renderbufferStorageFromDrawable(GLenum internalFormat)
{
    // Errors left by earlier calls must not count against this one (a few at most: GL keeps
    // one flag per kind).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, drawableWidth(), drawableHeight());
    return glGetError() == GL_NO_ERROR;
}

bool GLSurface::startRenderThread()
{
    if (GLCommandStream::isRunning()) {
        return m_bStartedRenderThread;
    }
    clearCurrent();
    if (!GLCommandStream::start([this] { return makeCurrent(); }, [this] { leaveRenderThread(); })) {
        platformLog("fennec: GL surface: the context cannot be made current on a render thread");
        makeCurrent();
        return false;
    }
    m_bStartedRenderThread = true;
    return true;
}

void GLSurface::stopRenderThread()
{
    if (!m_bStartedRenderThread) {
        return;
    }
    GLCommandStream::stop();
    m_bStartedRenderThread = false;
    makeCurrent();
}

struct RecordedPresent
{
    GLSurface* surface;
    GLuint framebuffer;
};

void GLSurface::presentRecorded(uint8_t* payload)
{
    const RecordedPresent* present = reinterpret_cast<const RecordedPresent*>(payload);
    present->surface->presentHere(present->framebuffer);
}

bool GLSurface::presentFramebuffer(GLuint framebuffer)
{
    ccGLFlushPendingDraws();
    keepFrameScratchMemory();
    m_uPresentedFramebuffer = framebuffer;
    if (!GLCommandStream::recording()) {
        return presentHere(framebuffer);
    }
    // The frame is shown once the render thread reaches it; what showing it says is not waited
    // for (a window that cannot show a framebuffer says so in the log, once).
    new (GLCommandStream::reserve(sizeof(RecordedPresent))) RecordedPresent{this, framebuffer};
    GLCommandStream::commit(&GLSurface::presentRecorded);
    GLCommandStream::endFrame();
    return true;
}

void* GLSurface::lookUpForPacer(const void* surface, const char* name)
{
    return static_cast<const GLSurface*>(surface)->getProcAddress(name);
}

void GLSurface::handOffRecorded(uint8_t* payload)
{
    GLSurface* surface = *reinterpret_cast<GLSurface**>(payload);
    surface->m_framePartPacer.handOff(lookUpForPacer, surface);
}

void GLSurface::handOffFramePart()
{
    GLSurface* surface = s_pMainSurface;
    if (surface == nullptr) {
        glFlush();
        return;
    }
    if (!GLCommandStream::recording()) {
        surface->m_framePartPacer.handOff(lookUpForPacer, surface);
        return;
    }
    new (GLCommandStream::reserve(sizeof(GLSurface*))) GLSurface*(surface);
    GLCommandStream::commit(&GLSurface::handOffRecorded);
}

bool GLSurface::presentHere(GLuint framebuffer)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    m_keptFrame.clear();
    if (framebuffer == 0 && hasDrawableFramebuffer() && m_bKeepsPresentedFrames) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_keptFrame = readBoundPixels(0, 0, drawableWidth(), drawableHeight());
    }
    const bool shown = showFramebuffer(framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return shown;
}

std::vector<uint8_t> GLSurface::readPixels() const
{
    ccGLFlushPendingDraws();
    std::vector<uint8_t> pixels;
    GLCommandStream::call([&] { pixels = readPixelsHere(); });
    return pixels;
}

std::vector<uint8_t> GLSurface::readPixelsHere() const
{
    if (m_uPresentedFramebuffer == 0 && !m_keptFrame.empty()) {
        return m_keptFrame;
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (m_uPresentedFramebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_uPresentedFramebuffer);
    }
    std::vector<uint8_t> pixels = readBoundPixels(0, 0, drawableWidth(), drawableHeight());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return pixels;
}

std::vector<uint8_t> readFramebufferPixels(int x, int y, int width, int height)
{
    // A screenshot shows every draw made so far.
    ccGLFlushPendingDraws();
    return readBoundPixels(x, y, width, height);
}

namespace {

std::vector<uint8_t> readBoundPixels(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return {};
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // An error left by earlier calls is not this read's: it is reported, then the read's own
    // is checked. A failed read leaves the buffer as it was, which must not pass for pixels.
    for (int pending = 0; pending < 8; ++pending) {
        const GLenum earlier = glGetError();
        if (earlier == GL_NO_ERROR) {
            break;
        }
        platformLog("fennec: GL error 0x%04x was pending before a framebuffer read",
                    static_cast<unsigned>(earlier));
    }
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        platformLog("fennec: reading the framebuffer failed: GL error 0x%04x", static_cast<unsigned>(error));
        return {};
    }
    // GL's row 0 is the bottom one; callers (screenshots, tests) want the top row first.
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels.data() + rowBytes * static_cast<size_t>(top);
        uint8_t* b = pixels.data() + rowBytes * static_cast<size_t>(bottom);
        memcpy(row.data(), a, rowBytes);
        memcpy(a, b, rowBytes);
        memcpy(b, row.data(), rowBytes);
    }
    return pixels;
}

} // namespace

void platformLog(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    CCLog("%s", buffer);
}

} // namespace fennec
