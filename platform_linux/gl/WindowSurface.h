// Windowed GL surface: an SDL2 window with an OpenGL ES 2.0 context. The engine draws into
// the window's own framebuffer (framebuffer 0) and present swaps it; a framebuffer object
// presented instead is copied into the window first. SDL's offscreen driver is the
// exception: its drawable is a pbuffer made once at the window's first size, which a resize
// cannot change, so there the engine keeps a framebuffer of its own at the window's size.
#ifndef PLATFORM_LINUX_GL_WINDOWSURFACE_H
#define PLATFORM_LINUX_GL_WINDOWSURFACE_H

#include "platform_linux/gl/GLSurface.h"

struct SDL_Window;

namespace fennec {

class WindowSurface : public GLSurface
{
public:
    static WindowSurface* create(const GLSurfaceSettings& settings);
    ~WindowSurface() override;

    GLSurfaceBackend backend() const override { return GLSurfaceBackend::Window; }
    bool makeCurrent() override;
    void clearCurrent() override;
    bool isCurrent() const override;
    void* getProcAddress(const char* name) const override;
    int drawableWidth() const override;
    int drawableHeight() const override;
    void resizeDrawable(int widthInPixels, int heightInPixels) override;
    bool hasDrawableFramebuffer() const override { return m_bDrawableFollowsWindow; }

    SDL_Window* window() const { return m_pWindow; }

protected:
    bool showFramebuffer(GLuint framebuffer) override;
    void leaveRenderThread() override;

private:
    WindowSurface(const GLSurfaceSettings& settings);
    bool initialize(const GLSurfaceSettings& settings);

    typedef void (*BlitFramebufferFunction)(GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                            GLint, GLbitfield, GLenum);

    SDL_Window* m_pWindow = nullptr;
    void* m_pContext = nullptr;
    bool m_bVideoStarted = false;
    bool m_bDrawableFollowsWindow = false;
    BlitFramebufferFunction m_pBlitFramebuffer = nullptr;
    bool m_bReportedMissingBlit = false;
};

} // namespace fennec

#endif
