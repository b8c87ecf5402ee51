// The GL surface backends: context start-up, the engine framebuffer, present and read-back.
#include "platform_linux/gl/GLSurface.h"
#include "platform/CCGL.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace fennec;
using fennec_test::ScratchFramebuffer;
using fennec_test::probePixel;
using fennec_test::sharedHeadlessSurface;

TEST(GLSurfaceTest, HeadlessContextClearsToExactRedWithDepthAndStencil)
{
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    ScratchFramebuffer target(16, 8);
    ASSERT_TRUE(target.complete());

    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = target.read();
    ASSERT_EQ(pixels.size(), 16u * 8u * 4u);
    const uint8_t red[4] = {255, 0, 0, 255};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(probePixel(pixels, 16, x, y, red, 0), "");
        }
    }
}

TEST(GLSurfaceTest, ReadBackHandsTheTopRowFirst)
{
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    ScratchFramebuffer target(4, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's y grows upwards: the scissored rows 2..3 are the top half of the image.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 2, 4, 2);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::vector<uint8_t> pixels = target.read();
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(probePixel(pixels, 4, 0, 0, blue, 0), "");
    EXPECT_EQ(probePixel(pixels, 4, 3, 1, blue, 0), "");
    EXPECT_EQ(probePixel(pixels, 4, 0, 2, red, 0), "");
    EXPECT_EQ(probePixel(pixels, 4, 3, 3, red, 0), "");
}

// A headless present lets the frame render while the next one is made: each frame, read back
// after its present or after the next frame's drawing has begun, is the one drawn.
TEST(GLSurfaceTest, HeadlessPresentsKeepEveryFrameAsDrawn)
{
    GLSurface* surface = sharedHeadlessSurface();
    ASSERT_NE(surface, nullptr);
    // The surface is shared: it must not keep presenting the scratch framebuffer once that
    // is gone, or later read-backs of the surface would read a deleted framebuffer.
    const GLuint presentedBefore = surface->presentedFramebuffer();
    ScratchFramebuffer target(8, 8);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int frame = 0; frame < 9; ++frame) {
        const uint8_t* colour = colours[frame % 3];
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(surface->presentFramebuffer(static_cast<GLuint>(framebuffer)));
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, framebuffer);
        const std::vector<uint8_t> pixels = target.read();
        EXPECT_EQ(probePixel(pixels, 8, 0, 0, colour, 0), "") << "frame " << frame;
        EXPECT_EQ(probePixel(pixels, 8, 7, 7, colour, 0), "") << "frame " << frame;
    }
    surface->presentFramebuffer(presentedBefore);
}

// A read GL refuses gives no pixels: a buffer of zeros would pass for a black frame (and
// be written as the player's screenshot).
TEST(GLSurfaceTest, AReadGLRefusesGivesNoPixels)
{
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint incomplete = 0;
    glGenFramebuffers(1, &incomplete);
    glBindFramebuffer(GL_FRAMEBUFFER, incomplete);
    ASSERT_NE(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_TRUE(readFramebufferPixels(0, 0, 4, 4).empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &incomplete);

    ScratchFramebuffer target(4, 4);
    EXPECT_EQ(readFramebufferPixels(0, 0, 4, 4).size(), 64u);
}

TEST(GLSurfaceTest, ExtensionEntryPointsAreLoaded)
{
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    EXPECT_TRUE(ccGLSupportsVertexArrayObjects());
    EXPECT_NE(g_ccGLExtensions.mapBuffer, nullptr);
    EXPECT_NE(g_ccGLExtensions.discardFramebuffer, nullptr);

    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u);
    glBindVertexArray(vao);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLSurfaceTest, InvalidDeviceSizeGivesNoSurface)
{
    GLSurfaceSettings settings;
    settings.widthInPixels = 0;
    EXPECT_EQ(GLSurface::create(settings), nullptr);
    settings.widthInPixels = 10;
    settings.contentScaleFactor = 0.0f;
    EXPECT_EQ(GLSurface::create(settings), nullptr);
}

// A broken GL driver: the EGL loader finds no vendor library, so there is no display.
// Runs in a child process, which must not have touched EGL before.
TEST(GLSurfaceDeathTest, NoEGLDisplayFailsWithALogLineInsteadOfCrashing)
{
    EXPECT_EXIT(
        {
            // The log line goes to standard output, which the death test does not read.
            fennec_test::routeStdoutToStderr();
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
            setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
            GLSurfaceSettings settings;
            GLSurface* surface = GLSurface::create(settings);
            exit(surface == nullptr ? 3 : 0);
        },
        ::testing::ExitedWithCode(3), "Fennec: fennec: EGL: ");
}

TEST(GLSurfaceDeathTest, HeadlessNeedsNoDisplayServer)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("EGL_PLATFORM");
            std::unique_ptr<GLSurface> surface(GLSurface::create(GLSurfaceSettings()));
            exit(surface && surface->isCurrent() && surface->drawableWidth() == 960 ? 5 : 1);
        },
        ::testing::ExitedWithCode(5), "");
}

TEST(GLSurfaceTest, WindowPresentCopiesTheEngineFramebufferIntoTheWindow)
{
    // A headless context current on the thread must not keep the window from starting
    // (under X11 it made the driver refuse the window's contexts).
    ASSERT_NE(sharedHeadlessSurface(), nullptr);
    GLSurfaceSettings settings;
    settings.backend = GLSurfaceBackend::Window;
    settings.videoDriver = fennec_test::testVideoDriver();
    settings.widthInPixels = 32;
    settings.heightInPixels = 16;
    std::unique_ptr<GLSurface> window(GLSurface::create(settings));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isCurrent());
    EXPECT_EQ(window->backend(), GLSurfaceBackend::Window);
    EXPECT_EQ(window->drawableWidth(), 32);
    EXPECT_EQ(window->drawableHeight(), 16);

    {
        ScratchFramebuffer target(32, 16);
        ASSERT_TRUE(target.complete());
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_TRUE(window->presentFramebuffer(static_cast<GLuint>(bound)));

        // Present leaves the engine's framebuffer bound and keeps it for read-back.
        GLint after = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
        EXPECT_EQ(after, bound);
        const std::vector<uint8_t> frame = window->readPixels();
        const uint8_t green[4] = {0, 255, 0, 255};
        EXPECT_EQ(probePixel(frame, 32, 0, 0, green, 0), "");
        EXPECT_EQ(probePixel(frame, 32, 31, 15, green, 0), "");

    }
    window.reset();
    sharedHeadlessSurface();
}
