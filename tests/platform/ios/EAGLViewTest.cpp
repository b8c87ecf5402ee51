// The GL view's drawing side over both surface backends: buffers laid out at the device
// size, depth buffer kept across layouts, frames presented and read back.
#include "platform/ios/EAGLView.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCDirectorHooks.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/CCES2Renderer.h"
#include "platform_linux/gl/GLSurface.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace fennec;
using fennec_test::probePixel;

namespace {

int s_nFramesDrawn = 0;

void countFrame()
{
    ++s_nFramesDrawn;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A device (surface) of the given backend and size, made the main surface, with a view
// over it as the shell makes it: RGBA8, DEPTH24_STENCIL8, no multisampling.
class EAGLViewTest : public ::testing::TestWithParam<GLSurfaceBackend>
{
protected:
    void SetUp() override
    {
        s_nFramesDrawn = 0;
        ccDirectorHooks().drawScene = countFrame;
    }

    void TearDown() override
    {
        if (m_pView) {
            m_pView->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
        m_pSurface.reset();
        ccDirectorHooks() = CCDirectorHooks();
        fennec_test::sharedHeadlessSurface();
    }

    void open(int widthInPixels, int heightInPixels, float scale, bool multisampling = false,
              unsigned samples = 0)
    {
        GLSurfaceSettings settings;
        settings.backend = GetParam();
        settings.widthInPixels = widthInPixels;
        settings.heightInPixels = heightInPixels;
        settings.contentScaleFactor = scale;
        settings.videoDriver = fennec_test::testVideoDriver();
        m_pSurface.reset(GLSurface::create(settings));
        ASSERT_NE(m_pSurface, nullptr);
        GLSurface::setMainSurface(m_pSurface.get());
        m_pView = EAGLView::viewWithFrame(CCRectMake(0, 0, widthInPixels / scale, heightInPixels / scale),
                                          kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false,
                                          nullptr, multisampling, samples);
        ASSERT_NE(m_pView, nullptr);
        m_pView->retain();
    }

    CCES2Renderer* renderer() const { return static_cast<CCES2Renderer*>(m_pView->renderer()); }

    std::unique_ptr<GLSurface> m_pSurface;
    EAGLView* m_pView = nullptr;
};

GLint renderbufferParameter(GLuint renderbuffer, GLenum parameter)
{
    GLint value = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    return value;
}

} // namespace

TEST_P(EAGLViewTest, LayoutGivesBuffersTheDeviceSizeAndDrawsAFrame)
{
    ASSERT_NO_FATAL_FAILURE(open(640, 960, 2.0f));
    EXPECT_EQ(EAGLView::sharedEGLView(), m_pView);
    EXPECT_EQ(m_pView->getContentScaleFactor(), 2.0f);
    EXPECT_EQ(m_pView->getWidth(), 640);
    EXPECT_EQ(m_pView->getHeight(), 960);
    EXPECT_TRUE(m_pView->originalRect().equals(CCRectMake(0, 0, 320, 480)));

    m_pView->layoutIfNeeded();
    EXPECT_EQ(s_nFramesDrawn, 1);
    m_pView->layoutIfNeeded();
    EXPECT_EQ(s_nFramesDrawn, 1) << "no layout without a change";
    EXPECT_TRUE(m_pView->surfaceSize().equals(CCSizeMake(640, 960)));
    EXPECT_TRUE(m_pView->convertPointFromViewToSurface(CCPointMake(160, 120)).equals(CCPointMake(320, 240)));
    EXPECT_TRUE(m_pView->convertRectFromViewToSurface(CCRectMake(10, 20, 100, 50))
                    .equals(CCRectMake(20, 40, 200, 100)));

    // The renderer names itself with its whole address, however wide pointers are.
    char expected[96];
    snprintf(expected, sizeof(expected), "<CCES2Renderer = %08" PRIXPTR " | size = 640x960>",
             reinterpret_cast<uintptr_t>(renderer()));
    EXPECT_EQ(renderer()->description(), expected);

    // A window is drawn into directly (but for SDL's offscreen driver, whose fixed-size
    // pbuffer cannot follow the window): its framebuffer 0 is the default framebuffer, with
    // the depth and stencil bits the context was made with.
    EXPECT_EQ(m_pSurface->hasDrawableFramebuffer(),
              GetParam() == GLSurfaceBackend::Window && fennec_test::testVideoDriver() != "offscreen");
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer()->defaultFramebuffer());
    if (m_pSurface->hasDrawableFramebuffer()) {
        EXPECT_EQ(renderer()->defaultFramebuffer(), 0u);
        EXPECT_EQ(renderer()->colorRenderbuffer(), 0u);
    } else {
        EXPECT_NE(renderer()->defaultFramebuffer(), 0u);
        EXPECT_EQ(renderbufferParameter(renderer()->colorRenderbuffer(), GL_RENDERBUFFER_INTERNAL_FORMAT),
                  GL_RGBA8_OES);
    }
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
}

TEST_P(EAGLViewTest, PresentKeepsTheFrameForReadBack)
{
    ASSERT_NO_FATAL_FAILURE(open(48, 32, 1.0f));
    m_pSurface->setKeepsPresentedFrames(true);
    m_pView->layoutIfNeeded();
    // The layout's frame cleared to blue; paint the top half red the way GL counts rows.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 48, 16);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_pView->swapBuffers();
    glDisable(GL_SCISSOR_TEST);

    EXPECT_EQ(m_pSurface->presentedFramebuffer(), renderer()->defaultFramebuffer());
    if (m_pSurface->hasDrawableFramebuffer()) {
        // The frame went straight into the window's framebuffer, which holds nothing
        // defined after the swap and is where the next frame draws: the read gives the
        // frame as it was presented, read before the swap.
        EXPECT_EQ(renderer()->defaultFramebuffer(), 0u);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const std::vector<uint8_t> frame = m_pSurface->readPixels();
    ASSERT_EQ(frame.size(), 48u * 32u * 4u);
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(probePixel(frame, 48, 0, 0, red, 0), "");
    EXPECT_EQ(probePixel(frame, 48, 47, 15, red, 0), "");
    EXPECT_EQ(probePixel(frame, 48, 0, 16, blue, 0), "");
    EXPECT_EQ(probePixel(frame, 48, 47, 31, blue, 0), "");
}

TEST_P(EAGLViewTest, ResizeLaysOutAgainAndKeepsTheDepthBuffer)
{
    ASSERT_NO_FATAL_FAILURE(open(64, 48, 1.0f));
    m_pSurface->setKeepsPresentedFrames(true);
    m_pView->layoutIfNeeded();
    // A window's depth and stencil buffers are its framebuffer's own: the renderer makes none.
    const bool ownFramebuffer = !m_pSurface->hasDrawableFramebuffer();
    const GLuint depth = renderer()->depthBuffer();
    EXPECT_EQ(depth != 0u, ownFramebuffer);

    m_pView->layoutSubviews();
    EXPECT_EQ(renderer()->depthBuffer(), depth) << "same size, same depth buffer";

    m_pView->setFrame(CCRectMake(0, 0, 80, 40));
    m_pView->layoutIfNeeded();
    EXPECT_EQ(s_nFramesDrawn, 3);
    EXPECT_EQ(renderer()->depthBuffer(), depth);
    EXPECT_TRUE(m_pView->surfaceSize().equals(CCSizeMake(80, 40)));
    if (ownFramebuffer) {
        EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_WIDTH), 80);
        EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_HEIGHT), 40);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, renderer()->defaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    if (!ownFramebuffer) {
        // The window system resizes the window's own framebuffer, and the driver takes the
        // new size at a swap: the frame after that one is drawn at the new size.
        m_pView->swapBuffers();
        m_pView->layoutSubviews();
    }
    m_pView->swapBuffers();
    const std::vector<uint8_t> frame = m_pSurface->readPixels();
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(probePixel(frame, 80, 79, 39, blue, 0), "");
}

TEST_P(EAGLViewTest, MultisamplingUsesAtMostTheDeviceMaximum)
{
    ASSERT_NO_FATAL_FAILURE(open(32, 32, 1.0f, true, 64));
    m_pSurface->setKeepsPresentedFrames(true);
    GLint maxSamples = 0;
    glGetIntegerv(0x8D57, &maxSamples);
    EXPECT_EQ(renderer()->samplesToUse(), static_cast<unsigned>(std::min(maxSamples, 64)));
    ASSERT_NE(renderer()->msaaFramebuffer(), 0u);
    m_pView->layoutIfNeeded();
    ASSERT_NE(renderer()->msaaColorbuffer(), 0u);

    // Draws land in the multisample buffer and are resolved into the presented one.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer()->msaaFramebuffer());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_pView->swapBuffers();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), renderer()->msaaFramebuffer());
    const std::vector<uint8_t> frame = m_pSurface->readPixels();
    const uint8_t green[4] = {0, 255, 0, 255};
    EXPECT_EQ(probePixel(frame, 32, 16, 16, green, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, EAGLViewTest,
                         ::testing::Values(GLSurfaceBackend::Headless, GLSurfaceBackend::Window),
                         [](const ::testing::TestParamInfo<GLSurfaceBackend>& info) {
                             return info.param == GLSurfaceBackend::Headless ? "Headless" : "Window";
                         });

TEST(EAGLViewFormatTest, PixelFormatNames)
{
    EXPECT_EQ(EAGLView::convertPixelFormat(kEAGLColorFormatRGBA8), 0x8058u);
    EXPECT_EQ(EAGLView::convertPixelFormat(kEAGLColorFormatRGB565), 0x8D62u);
    EXPECT_EQ(EAGLView::convertPixelFormat("anything else"), 0x8058u);
}

// The engine-side view is a process-wide object built on first use from the platform view,
// so its checks run in a child process each.
TEST(CCEGLViewDeathTest, SharedViewTakesThePlatformViewSizeAndScaleOnlyBeforeADesignSize)
{
    auto openRetinaView = [] {
        GLSurfaceSettings settings;
        settings.widthInPixels = 640;
        settings.heightInPixels = 960;
        settings.contentScaleFactor = 2.0f;
        GLSurface::setMainSurface(GLSurface::create(settings));
        EAGLView* view = EAGLView::viewWithFrame(CCRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8,
                                                 GL_DEPTH24_STENCIL8_OES);
        view->retain();
        view->layoutIfNeeded();
        return view;
    };
    EXPECT_EXIT(
        {
            EAGLView* view = openRetinaView();
            CCEGLView* glView = CCEGLView::sharedOpenGLView();
            const bool sized = glView->getFrameSize().equals(CCSizeMake(640, 960)) &&
                               glView->getDesignResolutionSize().equals(CCSizeMake(640, 960));
            const bool ready = glView->isOpenGLReady();
            // Before a design size: both scales, and the platform view lays out again.
            glView->setContentScaleFactor(2.0f);
            const bool scaled = glView->getScaleX() == 2.0f && glView->getScaleY() == 2.0f;
            int frames = 0;
            static int* counter = &frames;
            ccDirectorHooks().drawScene = [] { ++*counter; };
            view->layoutIfNeeded();
            glView->setIMEKeyboardState(true);
            const bool responder = view->isFirstResponder();
            glView->end();
            exit(sized && ready && scaled && frames == 1 && responder && !view->isInWindow() ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_DEATH(
        {
            openRetinaView();
            CCEGLView* glView = CCEGLView::sharedOpenGLView();
            glView->setDesignResolutionSize(320, 480, kResolutionShowAll);
            glView->setContentScaleFactor(2.0f);
        },
        "Assertion `m_eResolutionPolicy == kResolutionUnKnown' failed");
}
