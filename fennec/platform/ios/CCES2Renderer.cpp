// The GL view's renderer over the GL surface.
#include "platform/ios/CCES2Renderer.h"

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform_linux/gl/GLCommandStream.h"
#include "platform_linux/gl/GLSurface.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#ifndef GL_MAX_SAMPLES_APPLE
// Stands in where the GL headers lack the extension's name.
#define GL_MAX_SAMPLES_APPLE 0x8D57
#endif
#ifndef GL_READ_FRAMEBUFFER_APPLE
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#endif

// Sets up the framebuffers that frames are drawn into, in two stages. Creation makes the context
// current and generates names, or uses framebuffer 0 when the surface has a drawable one;
// resizeFromLayer then takes the drawable's size and gives storage to the multisample colour
// buffer and the depth buffer, in that order. The GL calls rely on the context made current at
// creation. Error checks and driver entry points looked up by name go through GLCommandStream, to
// run where the context is.
NS_FN_BEGIN

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {

const char* const kInitMethod =
    "-[CCES2Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:withNumberOfSamples:]";
const char* const kResizeMethod = "-[CCES2Renderer resizeFromLayer:]";

// One signature serves both the APPLE and the ES 3 entry point, so callers need not know which one
// they got.
typedef void (*RenderbufferStorageMultisampleFunction)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);

// Multisample storage: the APPLE extension on the phone, ES 3's core function on Mesa.
// Entry points are only taken for what the context offers: the loader hands out stubs for
// any name.
RenderbufferStorageMultisampleFunction multisampleStorage(const GLSurface* surface)
{
    const char* name = nullptr;
    if (ccGLHasExtension("GL_APPLE_framebuffer_multisample")) {
        name = "glRenderbufferStorageMultisampleAPPLE";
    } else if (ccGLIsES3OrLater()) {
        name = "glRenderbufferStorageMultisample";
    }
    // Null when the context offers neither; the colour path then skips its storage call and the
    // depth path falls back to single-sample storage.
    return name ? reinterpret_cast<RenderbufferStorageMultisampleFunction>(surface->getProcAddress(name))
                : nullptr;
}

} // namespace

namespace {

// Payload of a recorded check. It holds the pointer to the method name, not the text, so the
// string must live until the check is played; constants such as kInitMethod do.
struct PendingErrorCheck
{
    const char* method;
    int line;
};

void checkRecordedError(uint8_t* payload)
{
    const PendingErrorCheck* check = reinterpret_cast<const PendingErrorCheck*>(payload);
    // Enters the same function a second time, now to read the error. This relies on recording()
    // being false where commands are played, or the check would just be queued again.
    ccPrintPendingGLError(check->method, check->line);
}

} // namespace

void ccPrintPendingGLError(const char* method, int line)
{
    // With a render thread the check is made there, after the calls before it: waiting for
    // it here would keep the next frame from starting while this one is drawn.
    if (GLCommandStream::recording()) {
        // The record is built in place in the stream's own memory and no destructor is run for it,
        // so it must stay a plain struct.
        new (GLCommandStream::reserve(sizeof(PendingErrorCheck))) PendingErrorCheck{method, line};
        GLCommandStream::commit(&checkRecordedError);
        return;
    }
    // glGetError clears the flag it returns, so an error is reported by the first check after it,
    // which may not be next to the call that caused it.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        CCLog("OpenGL error 0x%04X in %s %d", error, method, line);
    }
}

void ccResolveMultisampleFramebuffer(const GLSurface* context, int width, int height)
{
    typedef void (*ResolveFunction)();
    typedef void (*BlitFunction)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
    // Entry points looked up by name are the driver's own: they are called where the context is.
    if (ccGLHasExtension("GL_APPLE_framebuffer_multisample")) {
        ResolveFunction resolve =
            reinterpret_cast<ResolveFunction>(context->getProcAddress("glResolveMultisampleFramebufferAPPLE"));
        // The lambda borrows the local by reference, so it must have run by the time call returns.
        GLCommandStream::call([&] { resolve(); });
    } else if (ccGLIsES3OrLater()) {
        BlitFunction blit = reinterpret_cast<BlitFunction>(context->getProcAddress("glBlitFramebuffer"));
        // Source and destination rectangles are equal because a multisample blit cannot scale.
        // Only colour is copied; depth and stencil are left unresolved.
        GLCommandStream::call(
            [&] { blit(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST); });
    }
}

CCES2Renderer* CCES2Renderer::create(unsigned int depthFormat, unsigned int pixelFormat,
                                     void* sharegroup, bool multiSampling,
                                     unsigned int requestedSamples)
{
    CCES2Renderer* renderer = new CCES2Renderer();
    // A failed init leaves context_ null, so the destructor run by this delete makes no GL calls.
    // On success the caller owns the renderer.
    if (!renderer->initWithDepthFormat(depthFormat, pixelFormat, sharegroup, multiSampling,
                                       requestedSamples)) {
        delete renderer;
        return nullptr;
    }
    return renderer;
}

CCES2Renderer::CCES2Renderer()
    : backingWidth_(0),
      backingHeight_(0),
      samplesToUse_(0),
      multiSampling_(false),
      depthFormat_(0),
      pixelFormat_(0),
      defaultFramebuffer_(0),
      colorRenderbuffer_(0),
      depthBuffer_(0),
      msaaFramebuffer_(0),
      msaaColorbuffer_(0),
      context_(nullptr)
{
}

bool CCES2Renderer::initWithDepthFormat(unsigned int depthFormat, unsigned int pixelFormat,
                                        void* sharegroup, bool multiSampling,
                                        unsigned int requestedSamples)
{
    // One context per process: contexts sharing objects are not offered on this platform.
    CC_UNUSED_PARAM(sharegroup);
    context_ = GLSurface::mainSurface();
    if (!context_ || !context_->makeCurrent()) {
        context_ = nullptr;
        return false;
    }
    depthFormat_ = depthFormat;
    pixelFormat_ = pixelFormat;
    multiSampling_ = multiSampling;

    if (context_->hasDrawableFramebuffer()) {
        // A window's framebuffer 0 is the layer's own storage, with the depth and stencil
        // buffers the context was made with: frames are drawn straight into it, and the
        // default framebuffer and colour renderbuffer names stay 0.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        glGenFramebuffers(1, &defaultFramebuffer_);
        CCAssert(defaultFramebuffer_, "Can't create default frame buffer");
        glGenRenderbuffers(1, &colorRenderbuffer_);
        CCAssert(colorRenderbuffer_, "Can't create default render buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
        // The renderbuffer is attached while it still has no storage; the framebuffer becomes
        // usable after resizeFromLayer gives it some.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);
    }

    if (multiSampling_) {
        GLint maxSamplesAllowed = 0;
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamplesAllowed);
        // A limit of 4 with a request for 8 gives 4. If the query is rejected the limit keeps its
        // initial 0, and so does the sample count.
        samplesToUse_ = std::min(static_cast<unsigned int>(maxSamplesAllowed), requestedSamples);
        glGenFramebuffers(1, &msaaFramebuffer_);
        CCAssert(msaaFramebuffer_, "Can't create default MSAA frame buffer");
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    }
    ccPrintPendingGLError(kInitMethod, __LINE__);
    return true;
}

// Replaces the multisample colour buffer with a new one of the current backing size, so
// backingWidth_ and backingHeight_ must be set first. It leaves msaaFramebuffer_ bound, which
// attachDepthBuffer and the final check in resizeFromLayer depend on.
bool CCES2Renderer::giveMultisampleColourStorage()
{
    if (msaaColorbuffer_) {
        glDeleteRenderbuffers(1, &msaaColorbuffer_);
        msaaColorbuffer_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glGenRenderbuffers(1, &msaaColorbuffer_);
    CCAssert(msaaColorbuffer_, "Can't create MSAA color buffer");
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColorbuffer_);
    if (RenderbufferStorageMultisampleFunction storage = multisampleStorage(context_)) {
        GLCommandStream::call([&] {
            storage(GL_RENDERBUFFER, static_cast<GLsizei>(samplesToUse_), pixelFormat_, backingWidth_,
                    backingHeight_);
        });
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColorbuffer_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        platformLog("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

void CCES2Renderer::attachDepthBuffer()
{
    // Made on the first resize and kept: later resizes only give it new storage.
    if (!depthBuffer_) {
        glGenRenderbuffers(1, &depthBuffer_);
        CCAssert(depthBuffer_, "Can't create depth buffer");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    // Depth must have the same sample count as colour, or the framebuffer is incomplete; hence
    // samplesToUse_ in both places.
    RenderbufferStorageMultisampleFunction storage = multiSampling_ ? multisampleStorage(context_) : nullptr;
    if (storage) {
        GLCommandStream::call([&] {
            storage(GL_RENDERBUFFER, static_cast<GLsizei>(samplesToUse_), depthFormat_, backingWidth_,
                    backingHeight_);
        });
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth_, backingHeight_);
    }
    // Attaches to whichever framebuffer is bound: the multisample one if
    // giveMultisampleColourStorage has just run.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    // A packed format carries both depth and stencil, so the same renderbuffer serves both
    // attachment points.
    if (depthFormat_ == GL_DEPTH24_STENCIL8_OES) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    }
    // Puts the colour renderbuffer back, so that later calls on GL_RENDERBUFFER do not act on the
    // depth buffer.
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
}

bool CCES2Renderer::resizeFromLayer(CAEAGLLayer* layer)
{
    const bool drawableFramebuffer = context_ && context_->hasDrawableFramebuffer();
    if (drawableFramebuffer) {
        // The layer's framebuffer already has the drawable's size.
        if (!layer || !layer->surface) {
            platformLog("failed to call context");
        } else {
            backingWidth_ = layer->surface->drawableWidth();
            backingHeight_ = layer->surface->drawableHeight();
        }
    } else {
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
        if (!layer || !layer->surface || !layer->surface->renderbufferStorageFromDrawable(pixelFormat_)) {
            platformLog("failed to call context");
        }
        // The drawable decides the storage size, so the size is read back from the renderbuffer
        // instead of being assumed.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);
    }
    platformLog("fennec: surface size: %dx%d", backingWidth_, backingHeight_);

    // Comes before the depth buffer, since it binds the framebuffer that depth is attached to.
    if (multiSampling_ && !giveMultisampleColourStorage()) {
        return false;
    }
    ccPrintPendingGLError(kResizeMethod, __LINE__);

    // The window's framebuffer has its depth and stencil buffers already; a multisample
    // framebuffer drawn in its place needs its own.
    if (depthFormat_ && (!drawableFramebuffer || multiSampling_)) {
        attachDepthBuffer();
    }
    ccPrintPendingGLError(kResizeMethod, __LINE__);

    // Looks at the framebuffer bound at this point, which is the multisample one when
    // multisampling is on.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        platformLog("Failed to make complete framebuffer object 0x%X", status);
        return false;
    }
    return true;
}

CCSize CCES2Renderer::backingSize() const
{
    return CCSizeMake(static_cast<float>(backingWidth_), static_cast<float>(backingHeight_));
}

std::string CCES2Renderer::description() const
{
    // The whole address: eight hex digits would cut a 64-bit one.
    char text[96];
    // The 08 is a minimum width, so longer addresses print in full. With 16 digits and two
    // 11-character ints the text is at most 67 characters, within the buffer.
    snprintf(text, sizeof(text), "<CCES2Renderer = %08" PRIXPTR " | size = %ix%i>",
             reinterpret_cast<uintptr_t>(this), backingWidth_, backingHeight_);
    return text;
}

CCES2Renderer::~CCES2Renderer()
{
    platformLog("fennec: deallocing %s", description().c_str());
    // Names mean something only in their own context: deleting them while another is current could
    // free that context's objects, so they are deleted only if this one is current.
    const bool current = context_ && context_->isCurrent();
    if (current) {
        GLuint* framebuffers[] = {&defaultFramebuffer_, &msaaFramebuffer_};
        for (GLuint* name : framebuffers) {
            if (*name) {
                glDeleteFramebuffers(1, name);
            }
        }
        GLuint* renderbuffers[] = {&colorRenderbuffer_, &depthBuffer_, &msaaColorbuffer_};
        for (GLuint* name : renderbuffers) {
            if (*name) {
                glDeleteRenderbuffers(1, name);
            }
        }
        // Comes after the deletions, which need a current context.
        context_->clearCurrent();
    }
    defaultFramebuffer_ = msaaFramebuffer_ = colorRenderbuffer_ = depthBuffer_ = msaaColorbuffer_ = 0;
    context_ = nullptr;
}

NS_FN_END
