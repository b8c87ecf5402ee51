// The platform GL view (drawing side): a view of a frame in points whose layer is the GL
// surface's drawable. It owns the renderer, lays the buffers out again when its size
// changes (drawing a frame at once), and presents frames.
#ifndef FENNEC_PLATFORM_IOS_EAGLVIEW_H
#define FENNEC_PLATFORM_IOS_EAGLVIEW_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/ios/CCESRenderer.h"

#include <string>

NS_FN_BEGIN

class EAGLView : public CCObject
{
public:
    // Autoreleased views; NULL when no GL surface can be set up.
    static EAGLView* viewWithFrame(const CCRect& frame);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format, GLuint depth);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* format, GLuint depth,
                                   bool retained, void* sharegroup, bool multisampling,
                                   unsigned int samples);

    // The last view whose initialisation succeeded (not retained).
    static EAGLView* sharedEGLView();

    EAGLView();
    virtual ~EAGLView();

    bool initWithFrame(const CCRect& frame);
    bool initWithFrame(const CCRect& frame, const char* format);
    bool initWithFrame(const CCRect& frame, const char* format, GLuint depth, bool retained,
                       void* sharegroup, bool multisampling, unsigned int samples);

    // The surface size in pixels: bounds times the content scale factor, truncated.
    int getWidth() const;
    int getHeight() const;

    // Gives the renderbuffers storage for the current size and draws one frame at once.
    void layoutSubviews();
    // Asks for a layout, which layoutIfNeeded (called before each frame and after a
    // change of frame) performs.
    void setNeedsLayout() { m_bNeedsLayout = true; }
    void layoutIfNeeded();
    void swapBuffers();

    // View geometry, in points.
    const CCRect& getFrame() const { return m_obFrame; }
    CCRect getBounds() const;
    void setFrame(const CCRect& frame);
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float factor);
    void removeFromSuperview() { m_bInWindow = false; }
    bool isInWindow() const { return m_bInWindow; }

    // The keyboard side: the view answers for the text field while it is first responder.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_bFirstResponder; }

    static GLenum convertPixelFormat(const char* pixelFormat);
    CCPoint convertPointFromViewToSurface(const CCPoint& point) const;
    CCRect convertRectFromViewToSurface(const CCRect& rect) const;

    const std::string& pixelFormat() const { return pixelformat_; }
    GLuint depthFormat() const { return depthFormat_; }
    GLSurface* context() const { return context_; }
    CCESRenderer* renderer() const { return renderer_; }
    CAEAGLLayer* layer() { return &m_tLayer; }
    const CCSize& surfaceSize() const { return size_; }
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool multiSampling) { multiSampling_ = multiSampling; }
    const CCRect& originalRect() const { return originalRect_; }

private:
    bool setupSurfaceWithSharegroup(void* sharegroup);

    CCESRenderer* renderer_;
    GLSurface* context_;
    std::string pixelformat_;
    GLuint depthFormat_;
    bool preserveBackbuffer_;
    CCSize size_;
    bool multiSampling_;
    unsigned int requestedSamples_;
    CCRect originalRect_;

    // What UIView and its layer hold on the phone.
    CAEAGLLayer m_tLayer;
    CCRect m_obFrame;
    float m_fContentScaleFactor;
    bool m_bNeedsLayout;
    bool m_bInWindow;
    bool m_bFirstResponder;
};

NS_FN_END

#endif
