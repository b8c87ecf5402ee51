// A headless GL context shared by the GL tests of one test process, plus pixel probes.
#ifndef TESTS_SUPPORT_GLTESTCONTEXT_H
#define TESTS_SUPPORT_GLTESTCONTEXT_H

#include "platform_linux/gl/GLSurface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fennec_test {

// The process's headless surface (created on first use, 64x64 pixels) made current.
// NULL when no GL is available; tests then fail with the surface's log line.
fennec::GLSurface* sharedHeadlessSurface();

// The SDL video driver for window tests: SDL_VIDEODRIVER when set (e.g. "x11" under
// xvfb-run), otherwise "offscreen", which needs no display server.
std::string testVideoDriver();

// A framebuffer object with RGBA8 colour and DEPTH24_STENCIL8, bound while it lives.
class ScratchFramebuffer
{
public:
    ScratchFramebuffer(int width, int height);
    ~ScratchFramebuffer();
    bool complete() const;
    // RGBA bytes, top row first.
    std::vector<uint8_t> read() const;
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }

private:
    int m_nWidth;
    int m_nHeight;
    unsigned m_uFramebuffer = 0;
    unsigned m_uColor = 0;
    unsigned m_uDepthStencil = 0;
};

// "" when the pixel at (x, y) (top-left origin) is within tolerance of rgba, else a
// description of the difference for the failure message.
std::string probePixel(const std::vector<uint8_t>& pixels, int width, int x, int y,
                       const uint8_t rgba[4], int tolerance);

} // namespace fennec_test

#endif
