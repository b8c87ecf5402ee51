// The GL view's drawing side over the GL surface.
#include "platform/ios/EAGLView.h"

#include "ccMacros.h"
#include "platform/CCDevice.h"
#include "platform/CCDirectorHooks.h"
#include "platform/ios/CCES2Renderer.h"
#include "platform/ios/CustomUITextField.h"
#include "platform_linux/gl/GLSurface.h"

#include <cstring>
#include "shaders/ccGLStateCache.h"

// Creates the view, keeps its drawable and layout in step with its frame and scale, and presents
// finished frames. Initialisation stores the settings, builds the renderer from them, publishes
// the view as the shared one and then sizes the drawable in pixels. A change of size or scale
// resizes the drawable at once but only marks the layout; the next layout lets the renderer
// follow, records the backing size in size_ and draws a frame. Presentation and the point
// conversions rely on that recorded size, so a layout has to come first.
NS_FN_BEGIN

namespace {

// The last view whose initialisation succeeded; not retained.
EAGLView* view = nullptr;

// One drawer serves the whole process, whichever view presents; null means there is no overlay.
void (*s_overlayDrawer)() = nullptr;

const char* const kSetupMethod = "-[EAGLView setupSurfaceWithSharegroup:]";
const char* const kSwapMethod = "-[EAGLView swapBuffers]";

// Separate read and draw targets let swapBuffers bind the multisampled source and the resolve
// destination at the same time.
const GLenum kReadFramebuffer = 0x8CA8;
const GLenum kDrawFramebuffer = 0x8CA9;

// Settles ownership for the factories: a failed view gives up its creation reference and the
// caller gets null; a good one goes to the autorelease pool, so a caller that keeps it must retain
// it.
EAGLView* autoreleasedOrNull(EAGLView* created, bool initialised)
{
    if (!initialised) {
        created->release();
        return nullptr;
    }
    created->autorelease();
    return created;
}

} // namespace

EAGLView* EAGLView::viewWithFrame(const CCRect& frame)
{
    EAGLView* created = new EAGLView();
    return autoreleasedOrNull(created, created->initWithFrame(frame));
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format)
{
    EAGLView* created = new EAGLView();
    return autoreleasedOrNull(created, created->initWithFrame(frame, format));
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format, GLuint depth)
{
    EAGLView* created = new EAGLView();
    return autoreleasedOrNull(created,
                              created->initWithFrame(frame, format, depth, false, nullptr, false, 0));
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* format, GLuint depth,
                                  bool retained, void* sharegroup, bool multisampling,
                                  unsigned int samples)
{
    EAGLView* created = new EAGLView();
    return autoreleasedOrNull(created, created->initWithFrame(frame, format, depth, retained,
                                                              sharegroup, multisampling, samples));
}

EAGLView* EAGLView::sharedEGLView()
{
    return view;
}

EAGLView::EAGLView()
    : renderer_(nullptr),
      context_(nullptr),
      depthFormat_(0),
      preserveBackbuffer_(false),
      size_(0, 0),
      multiSampling_(false),
      requestedSamples_(0),
      originalRect_(0, 0, 0, 0),
      m_obFrame(0, 0, 0, 0),
      m_fContentScaleFactor(1.0f),
      m_bNeedsLayout(true),
      m_bInWindow(true),
      m_bFirstResponder(false),
      isUseUITextField(true),
      m_bHasMarkedText(false),
      caretRect_(0, 0, 0, 0),
      keyboardShowNotification_(),
      m_bHasKeyboardShowNotification(false),
      isKeyboardShown_(false),
      m_touchIds(),
      m_touchXs(),
      m_touchYs()
{
}

EAGLView::~EAGLView()
{
    // A view must never be called after it is gone.
    UIKeyboard::sharedKeyboard()->removeObserver(this);
    // Only the renderer is deleted here; context_ and the layer's surface are plain pointers that
    // the destructor leaves alone.
    delete renderer_;
    renderer_ = nullptr;
    // sharedEGLView must not hand out a dead view.
    if (view == this) {
        view = nullptr;
    }
}

bool EAGLView::initWithFrame(const CCRect& frame)
{
    return initWithFrame(frame, kEAGLColorFormatRGB565);
}

bool EAGLView::initWithFrame(const CCRect& frame, const char* format)
{
    return initWithFrame(frame, format, 0, false, nullptr, false, 0);
}

bool EAGLView::initWithFrame(const CCRect& frame, const char* format, GLuint depth, bool retained,
                             void* sharegroup, bool multisampling, unsigned int samples)
{
    // The settings are stored before the setup call because it reads them from the members, not
    // from arguments.
    m_obFrame = frame;
    pixelformat_ = format ? format : kEAGLColorFormatRGB565;
    depthFormat_ = depth;
    multiSampling_ = multisampling;
    requestedSamples_ = samples;
    preserveBackbuffer_ = retained;

    if (!setupSurfaceWithSharegroup(sharegroup)) {
        return false;
    }
    // Published only after setup succeeded, so a failed initialisation leaves the earlier shared
    // view in place.
    view = this;
    originalRect_ = m_obFrame;
    didMoveToWindow();
    // The main screen's scale: the device's pixels per point.
    m_fContentScaleFactor = context_->contentScaleFactor();
    // The drag thresholds measured in inches follow this screen's density.
    CCDevice::setScreenMetrics(CCDevice::kIdiomDesktop, m_fContentScaleFactor);
    // The layer covers the view: its drawable takes the view's size in pixels.
    if (m_tLayer.surface && (m_tLayer.surface->drawableWidth() != getWidth() ||
                             m_tLayer.surface->drawableHeight() != getHeight())) {
        // getWidth and getHeight already use the scale just read from the context: a 320 x 480
        // point frame at scale 2 asks for 640 x 960 pixels.
        m_tLayer.surface->resizeDrawable(getWidth(), getHeight());
    }
    return true;
}

bool EAGLView::setupSurfaceWithSharegroup(void* sharegroup)
{
    m_tLayer.surface = GLSurface::mainSurface();
    m_tLayer.opaque = true;
    m_tLayer.retainedBacking = preserveBackbuffer_;
    m_tLayer.colorFormat = pixelformat_;

    renderer_ = CCES2Renderer::create(depthFormat_, convertPixelFormat(pixelformat_.c_str()),
                                      sharegroup, multiSampling_, requestedSamples_);
    CCAssert(renderer_, "OpenGL ES 2.O is required.");
    // Still tested after the assertion, since a build with assertions disabled would otherwise go
    // on to use a null renderer.
    if (!renderer_) {
        return false;
    }
    context_ = renderer_->context();
    ccPrintPendingGLError(kSetupMethod, __LINE__);
    return true;
}

int EAGLView::getWidth() const
{
    // The cast drops any fraction: 100.5 points at scale 1.5 make 150.75, hence 150 pixels.
    return static_cast<int>(m_obFrame.size.width * m_fContentScaleFactor);
}

int EAGLView::getHeight() const
{
    return static_cast<int>(m_obFrame.size.height * m_fContentScaleFactor);
}

CCRect EAGLView::getBounds() const
{
    return CCRectMake(0, 0, m_obFrame.size.width, m_obFrame.size.height);
}

void EAGLView::setFrame(const CCRect& frame)
{
    // Compared before m_obFrame is overwritten; a frame that merely moves needs neither a new
    // drawable nor a layout.
    const bool resized = !frame.size.equals(m_obFrame.size);
    m_obFrame = frame;
    if (resized) {
        if (m_tLayer.surface) {
            m_tLayer.surface->resizeDrawable(getWidth(), getHeight());
        }
        setNeedsLayout();
    }
}

void EAGLView::setContentScaleFactor(float factor)
{
    // A zero or negative factor would give a drawable without a usable size, and an unchanged one
    // needs no work.
    if (factor <= 0.0f || factor == m_fContentScaleFactor) {
        return;
    }
    // Stored before the resize, because getWidth and getHeight multiply by it.
    m_fContentScaleFactor = factor;
    if (m_tLayer.surface) {
        m_tLayer.surface->resizeDrawable(getWidth(), getHeight());
    }
    setNeedsLayout();
}

void EAGLView::layoutIfNeeded()
{
    if (m_bNeedsLayout) {
        layoutSubviews();
    }
}

void EAGLView::layoutSubviews()
{
    // Cleared before drawing: a layoutIfNeeded from within the drawn frame then does not recurse,
    // and a layout requested meanwhile stays pending.
    m_bNeedsLayout = false;
    renderer_->resizeFromLayer(&m_tLayer);
    // Read after the resize, so that it describes the new buffers; the resolve and the conversions
    // use it.
    size_ = renderer_->backingSize();
    // A layout draws one frame at once, outside the frame loop and without draining the
    // autorelease pool.
    if (ccDirectorHooks().drawScene) {
        ccDirectorHooks().drawScene();
    }
}

void EAGLView::setOverlayDrawer(void (*drawer)())
{
    s_overlayDrawer = drawer;
}

void EAGLView::swapBuffers()
{
    // The native fields lie over the GL content, so they are drawn last.
    for (size_t i = 0; i < m_subviews.size(); ++i) {
        // Fields draw in list order, so a later one covers an earlier one where they overlap.
        m_subviews[i]->drawOverFrame();
    }
    if (s_overlayDrawer) {
        s_overlayDrawer();
    }
    // The overlay and the fields may have held draws back.
    ccGLFlushPendingDraws();
    if (multiSampling_) {
        // The multisampled image is resolved into the default framebuffer, which is the one
        // presented below; this must follow the flush, or late draws would miss the frame.
        glBindFramebuffer(kReadFramebuffer, renderer_->msaaFrameBuffer());
        glBindFramebuffer(kDrawFramebuffer, renderer_->defaultFrameBuffer());
        ccResolveMultisampleFramebuffer(context_, static_cast<int>(size_.width),
                                        static_cast<int>(size_.height));
    }
    context_->presentFramebuffer(renderer_->defaultFrameBuffer());
    ccPrintPendingGLError(kSwapMethod, __LINE__);
    if (multiSampling_) {
        // Rebinds the multisampled framebuffer for the next frame, which would otherwise start on
        // whatever binding the resolve and presentation left.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer_->msaaFrameBuffer());
    }
}

// Null and unrecognised names fall back to RGBA8.
GLenum EAGLView::convertPixelFormat(const char* pixelFormat)
{
    if (pixelFormat && strcmp(pixelFormat, "EAGLColorFormat565") == 0) {
        return 0x8D62;  // GL_RGB565
    }
    return GL_RGBA8_OES;
}

CCPoint EAGLView::convertPointFromViewToSurface(const CCPoint& point) const
{
    const CCRect bounds = getBounds();
    // Scales by the ratio of backing pixels to view points: with a view 320 points wide and a
    // backing 640 wide, x = 80 becomes 80 / 320 * 640 = 160. Before the first layout size_ is
    // zero, and so is the result.
    return CCPointMake((point.x - bounds.origin.x) / bounds.size.width * size_.width,
                       (point.y - bounds.origin.y) / bounds.size.height * size_.height);
}

CCRect EAGLView::convertRectFromViewToSurface(const CCRect& rect) const
{
    const CCRect bounds = getBounds();
    // The origin is converted like a point, while width and height are only scaled, since an
    // extent has no offset to subtract.
    return CCRectMake((rect.origin.x - bounds.origin.x) / bounds.size.width * size_.width,
                      (rect.origin.y - bounds.origin.y) / bounds.size.height * size_.height,
                      rect.size.width / bounds.size.width * size_.width,
                      rect.size.height / bounds.size.height * size_.height);
}

NS_FN_END
