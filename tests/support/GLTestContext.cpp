// Shared headless GL context and small pixel helpers for the GL tests.
#include "support/GLTestContext.h"
#include "shaders/ccGLStateCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fennec_test {

// Gives GL tests a context, an offscreen target and a way to check pixels. The surface is made
// once for the process and made current again when another context has taken over. With it
// current, a test builds a ScratchFramebuffer, draws, reads the pixels back and hands them to
// probePixel, whose empty answer means a match.
fennec::GLSurface* sharedHeadlessSurface()
{
    // The initialiser runs on the first call only, so a null result is kept too and later calls do
    // not try again.
    static std::unique_ptr<fennec::GLSurface> surface([] {
        fennec::GLSurfaceSettings settings;
        settings.backend = fennec::GLSurfaceBackend::Headless;
        settings.widthInPixels = 64;
        settings.heightInPixels = 64;
        return fennec::GLSurface::create(settings);
    }());
    if (surface && !surface->isCurrent()) {
        surface->makeCurrent();
    }
    return surface.get();
}

std::string testVideoDriver()
{
    const char* chosen = getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as unset.
    return (chosen && chosen[0]) ? chosen : "offscreen";
}

ScratchFramebuffer::ScratchFramebuffer(int width, int height) : m_nWidth(width), m_nHeight(height)
{
    // Sprites held back to be drawn together belong to the framebuffer bound before this one.
    fennec::ccGLFlushPendingDraws();
    glGenFramebuffers(1, &m_uFramebuffer);
    glGenRenderbuffers(1, &m_uColor);
    glGenRenderbuffers(1, &m_uDepthStencil);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // GLES2 has no combined depth and stencil attachment point, so the one packed renderbuffer is
    // attached to both.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthStencil);
    glViewport(0, 0, width, height);
}

ScratchFramebuffer::~ScratchFramebuffer()
{
    // Held back draws must go out while this framebuffer is still bound, or they would land in the
    // next one.
    fennec::ccGLFlushPendingDraws();
    // Binds framebuffer 0, not the one bound before the constructor, so an outer
    // ScratchFramebuffer is not bound again when an inner one ends.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &m_uDepthStencil);
    glDeleteRenderbuffers(1, &m_uColor);
    glDeleteFramebuffers(1, &m_uFramebuffer);
}

bool ScratchFramebuffer::complete() const
{
    // Asks about the framebuffer bound right now, so call it while this one is still bound.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::vector<uint8_t> ScratchFramebuffer::read() const
{
    return fennec::readFramebufferPixels(0, 0, m_nWidth, m_nHeight);
}

std::string probePixel(const std::vector<uint8_t>& pixels, int width, int x, int y,
                       const uint8_t rgba[4], int tolerance)
{
    // Four bytes per pixel, row after row: with width 64, the pixel (3, 2) starts at (2 * 64 + 3)
    // * 4 = 524. The check below is against the whole buffer, so x must stay below width; x = 64
    // in row 0 would read the first pixel of row 1.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    if (at + 4 > pixels.size()) {
        return "probe outside the image";
    }
    const uint8_t* p = pixels.data() + at;
    for (int i = 0; i < 4; ++i) {
        // The tolerance is inclusive: 128 wanted with tolerance 2 accepts 126 to 130. The first
        // channel outside it ends the search, and the text shows all four.
        if (std::abs(int(p[i]) - int(rgba[i])) > tolerance) {
            char text[160];
            snprintf(text, sizeof(text), "pixel (%d,%d) is (%d,%d,%d,%d), wanted (%d,%d,%d,%d) +-%d",
                     x, y, p[0], p[1], p[2], p[3], rgba[0], rgba[1], rgba[2], rgba[3], tolerance);
            return text;
        }
    }
    return "";
}

} // namespace fennec_test
