// The GL surface the engine draws on: an OpenGL ES 2.0 context with a drawable of a given
// size in pixels. Two backends sit behind it, chosen at start-up: a headless one (EGL
// surfaceless on Mesa, no display server) and a window (SDL2). A window's drawable is the
// context's own framebuffer (framebuffer 0), which the engine draws into directly and present
// swaps; a headless drawable is only a size, and the engine renders into a framebuffer object
// of its own that present keeps for read-back. This is what the phone's GL context and layer
// stand for in the GL view.
#ifndef PLATFORM_LINUX_GL_GLSURFACE_H
#define PLATFORM_LINUX_GL_GLSURFACE_H

#include <GLES2/gl2.h>

#include "platform_linux/gl/FramePartPacer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fennec {

enum class GLSurfaceBackend
{
    Headless,
    Window,
};

// The device the surface stands for: its frame in pixels and its content scale factor
// (for example 960x640 at scale 1, or 640x960 at scale 2).
struct GLSurfaceSettings
{
    GLSurfaceBackend backend = GLSurfaceBackend::Headless;
    int widthInPixels = 960;
    int heightInPixels = 640;
    float contentScaleFactor = 1.0f;
    std::string title = "Fennec";
    // The SDL video driver of the window ("x11", "wayland", "offscreen"...); empty lets SDL
    // choose (or follow SDL_VIDEODRIVER).
    std::string videoDriver;
};

class GLSurface
{
public:
    // Makes the backend the settings ask for, with its context current; NULL after a log
    // line when the platform offers no usable GL (no display, no ES 2.0 context).
    static GLSurface* create(const GLSurfaceSettings& settings);

    // The surface the GL view draws on (the "main screen"); set by whoever creates it.
    static GLSurface* mainSurface();
    static void setMainSurface(GLSurface* surface);

    virtual ~GLSurface();

    virtual GLSurfaceBackend backend() const = 0;

    // Context currency: the engine's context is current on the main thread for the run, or,
    // while the render thread runs, on it (asked from another thread, these then say it is
    // current and change nothing).
    virtual bool makeCurrent() = 0;
    virtual void clearCurrent() = 0;
    virtual bool isCurrent() const = 0;

    // Moves the context to the render thread (GLCommandStream.h): from here on the GL calls of
    // the main thread are recorded and replayed there, and a present returns once the frame
    // before it has been replayed. False, with the context still current here, when the
    // context cannot be made current on the new thread.
    bool startRenderThread();
    // Replays what is left and brings the context back to the calling thread.
    void stopRenderThread();

    // Entry points of extensions, which the GL library does not export.
    virtual void* getProcAddress(const char* name) const = 0;

    // Hands a full frame part of the main surface on to the driver (the engine's
    // ccGLSetFramePartHandOff), paced by its FramePartPacer on the thread its context is
    // current on; with the render thread running, the main thread records it and goes on.
    static void handOffFramePart();
    const FramePartPacer& framePartPacer() const { return m_framePartPacer; }

    // The drawable in pixels: what a renderbuffer gets as storage "from the layer".
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Changes the drawable size (a window resize); the view lays its buffers out again.
    virtual void resizeDrawable(int widthInPixels, int heightInPixels) = 0;

    // Whether the drawable has pixels of its own: framebuffer 0 of a window's context, drawn
    // into directly. Without them (headless) the renderer makes a framebuffer to draw into.
    virtual bool hasDrawableFramebuffer() const { return false; }

    float contentScaleFactor() const { return m_fContentScaleFactor; }

    // Storage for the renderbuffer bound to GL_RENDERBUFFER: the given colour format at the
    // drawable size. False when GL refuses it.
    bool renderbufferStorageFromDrawable(GLenum internalFormat);

    // Shows the colour of the framebuffer (the engine's own, or 0 for the drawable's) and
    // remembers it for read-back. The framebuffer binding is left as it was.
    bool presentFramebuffer(GLuint framebuffer);

    // The last presented framebuffer (0 before the first present, and for the drawable's own).
    GLuint presentedFramebuffer() const { return m_uPresentedFramebuffer; }

    // The drawable's own framebuffer holds nothing readable once a present swapped it: while
    // this is on, each present of it reads the frame back first (a full-frame read, so only
    // for the frames that will be read: a screenshot's).
    void setKeepsPresentedFrames(bool keep) { m_bKeepsPresentedFrames = keep; }
    bool keepsPresentedFrames() const { return m_bKeepsPresentedFrames; }

    // The whole drawable of the last presented frame as RGBA bytes, top row first: the
    // presented framebuffer object's pixels, or the drawable's frame kept at its present.
    // Otherwise (before the first present, or the drawable's frame was not kept) the pixels
    // of the bound framebuffer.
    std::vector<uint8_t> readPixels() const;

protected:
    explicit GLSurface(float contentScaleFactor);

    // The last thing the render thread does: releases the context (and whatever the backend
    // keeps for the thread).
    virtual void leaveRenderThread() { clearCurrent(); }

    // Backend part of present: copy the framebuffer to the screen, if there is one.
    virtual bool showFramebuffer(GLuint framebuffer) = 0;

    // Loads the engine's extension entry points once the context is current.
    void loadEntryPoints() const;

private:
    // What presentFramebuffer does on the thread the context is current on.
    bool presentHere(GLuint framebuffer);
    std::vector<uint8_t> readPixelsHere() const;
    static void presentRecorded(uint8_t* payload);
    static void handOffRecorded(uint8_t* payload);
    static void* lookUpForPacer(const void* surface, const char* name);

    float m_fContentScaleFactor;
    GLuint m_uPresentedFramebuffer = 0;
    bool m_bKeepsPresentedFrames = false;
    // The drawable's frame read at its last present, while frames are kept (else empty).
    std::vector<uint8_t> m_keptFrame;
    bool m_bStartedRenderThread = false;
    FramePartPacer m_framePartPacer;
};

// Reads a rectangle of the framebuffer bound for reading as RGBA bytes with the top row
// first (GL hands rows bottom first). Empty for an empty rectangle and when GL refuses the
// read (an incomplete framebuffer, a lost context); the failure is logged.
std::vector<uint8_t> readFramebufferPixels(int x, int y, int width, int height);

// The platform's diagnostics, one log line each through CCLog.
void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace fennec

#endif
