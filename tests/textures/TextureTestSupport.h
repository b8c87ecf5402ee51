// Shared set-up of the texture tests: the headless GL context made current with a clean state
// cache, a texture's level 0 read back through a framebuffer, and log capture.
#ifndef TESTS_TEXTURES_TEXTURETESTSUPPORT_H
#define TESTS_TEXTURES_TEXTURETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CCGL.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

namespace fennec_test {

class GLTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        fennec::ccGLInvalidateStateCache();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

// The texture's level 0 as RGBA bytes, bottom row first (GL's order); the texture must be
// colour-renderable (RGBA8888, RGBA4444, RGB5A1, RGB565, RGB888).
inline std::vector<uint8_t> readTexture(GLuint name, int width, int height)
{
    fennec::ccGLFlushPendingDraws();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        pixels.clear();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

inline uint32_t rgbaAtRow(const std::vector<uint8_t>& pixels, int width, int x, int row)
{
    const uint8_t* p = &pixels.at((size_t(row) * width + x) * 4);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Standard output written while the object lives (CCLog writes there).
class CapturedLog
{
public:
    CapturedLog() { ::testing::internal::CaptureStdout(); }
    ~CapturedLog()
    {
        if (!m_taken) {
            ::testing::internal::GetCapturedStdout();
        }
    }
    std::string text()
    {
        m_taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool m_taken = false;
};

}  // namespace fennec_test

#endif
