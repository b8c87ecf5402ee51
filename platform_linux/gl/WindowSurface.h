// Windowed GL surface: an SDL2 window with an OpenGL ES 2.0 context. The engine draws into
// its own framebuffer object; present copies it into the window and swaps.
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

    SDL_Window* window() const { return m_pWindow; }

protected:
    bool showFramebuffer(GLuint framebuffer) override;

private:
    WindowSurface(const GLSurfaceSettings& settings);
    bool initialize(const GLSurfaceSettings& settings);

    typedef void (*BlitFramebufferFunction)(GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                            GLint, GLbitfield, GLenum);

    SDL_Window* m_pWindow = nullptr;
    void* m_pContext = nullptr;
    bool m_bVideoStarted = false;
    BlitFramebufferFunction m_pBlitFramebuffer = nullptr;
    bool m_bReportedMissingBlit = false;
};

} // namespace fennec

#endif
