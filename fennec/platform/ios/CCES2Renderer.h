// The renderer of the GL view: the engine's framebuffer with its colour renderbuffer,
// optional depth/stencil and multisample buffers, re-given storage whenever the drawable
// changes size. In a window the framebuffer is the window's own (framebuffer 0, names 0).
#ifndef FENNEC_PLATFORM_IOS_CCES2RENDERER_H
#define FENNEC_PLATFORM_IOS_CCES2RENDERER_H

#include "platform/ios/CCESRenderer.h"

#include <string>

NS_FN_BEGIN

class CCES2Renderer : public CCESRenderer
{
public:
    // NULL when no OpenGL ES 2 context can be made current.
    static CCES2Renderer* create(unsigned int depthFormat, unsigned int pixelFormat, void* sharegroup,
                                 bool multiSampling, unsigned int requestedSamples);
    ~CCES2Renderer() override;

    bool resizeFromLayer(CAEAGLLayer* layer) override;
    GLSurface* context() const override { return context_; }
    CCSize backingSize() const override;
    GLuint colorRenderBuffer() const override { return colorRenderbuffer_; }
    GLuint defaultFrameBuffer() const override { return defaultFramebuffer_; }
    GLuint msaaFrameBuffer() const override { return msaaFramebuffer_; }
    GLuint msaaColorBuffer() const override { return msaaColorbuffer_; }

    GLuint defaultFramebuffer() const { return defaultFramebuffer_; }
    GLuint colorRenderbuffer() const { return colorRenderbuffer_; }
    GLuint msaaFramebuffer() const { return msaaFramebuffer_; }
    GLuint msaaColorbuffer() const { return msaaColorbuffer_; }
    GLuint depthBuffer() const { return depthBuffer_; }
    unsigned int samplesToUse() const { return samplesToUse_; }

    // "<CCES2Renderer = address | size = WxH>"
    std::string description() const;

private:
    CCES2Renderer();
    bool initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat, void* sharegroup,
                             bool multiSampling, unsigned int requestedSamples);
    bool giveMultisampleColourStorage();
    void attachDepthBuffer();

    int backingWidth_;
    int backingHeight_;
    unsigned int samplesToUse_;
    bool multiSampling_;
    unsigned int depthFormat_;
    unsigned int pixelFormat_;
    GLuint defaultFramebuffer_;
    GLuint colorRenderbuffer_;
    GLuint depthBuffer_;
    GLuint msaaFramebuffer_;
    GLuint msaaColorbuffer_;
    // The context: the GL surface made current for this renderer. The surface itself
    // belongs to whoever created the window.
    GLSurface* context_;
};

// Logs a pending GL error as "OpenGL error 0x%04X in %s %d" (code, method, line), the way the
// platform view and its renderer report them.
void ccPrintPendingGLError(const char* method, int line);

// Resolves the multisample framebuffer bound for reading into the one bound for drawing.
void ccResolveMultisampleFramebuffer(const GLSurface* context, int width, int height);

NS_FN_END

#endif
