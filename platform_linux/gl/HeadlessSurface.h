// Headless GL surface: an OpenGL ES 2.0 context on Mesa's surfaceless EGL platform, with no
// window and no display server. The drawable is only a size; the engine's framebuffer object
// holds the pixels, which present keeps for read-back.
#ifndef PLATFORM_LINUX_GL_HEADLESSSURFACE_H
#define PLATFORM_LINUX_GL_HEADLESSSURFACE_H

#include "platform_linux/gl/GLSurface.h"

#include <EGL/egl.h>

namespace fennec {

class HeadlessSurface : public GLSurface
{
public:
    static HeadlessSurface* create(const GLSurfaceSettings& settings);
    ~HeadlessSurface() override;

    GLSurfaceBackend backend() const override { return GLSurfaceBackend::Headless; }
    bool makeCurrent() override;
    void clearCurrent() override;
    bool isCurrent() const override;
    void* getProcAddress(const char* name) const override;
    int drawableWidth() const override { return m_nWidth; }
    int drawableHeight() const override { return m_nHeight; }
    void resizeDrawable(int widthInPixels, int heightInPixels) override;

protected:
    bool showFramebuffer(GLuint framebuffer) override;

private:
    HeadlessSurface(const GLSurfaceSettings& settings);
    bool initialize();

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    // The fence after the last presented frame's commands: the next present waits for it.
    EGLSync m_previousFrame = EGL_NO_SYNC;
    int m_nWidth;
    int m_nHeight;
};

} // namespace fennec

#endif
