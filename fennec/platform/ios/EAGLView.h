// The platform GL view (drawing side): a view of a frame in points whose layer is the GL
// surface's drawable. It owns the renderer, lays the buffers out again when its size
// changes (drawing a frame at once), and presents frames.
#ifndef FENNEC_PLATFORM_IOS_EAGLVIEW_H
#define FENNEC_PLATFORM_IOS_EAGLVIEW_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/ios/CCESRenderer.h"

#include <string>
#include <vector>

#include "platform/ios/UIKeyboard.h"

NS_FN_BEGIN

class CustomUITextField;

// One platform touch: its identity (stable from its beginning to its end, unique among the
// touches held at the same time) and its location in the view, in points, origin top left.
struct UITouch
{
    int identity;
    CCPoint locationInView;
};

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
    // What the platform shows over every view (its alerts and activity indicator): drawn
    // after the view's subviews, the last thing before a frame is presented.
    static void setOverlayDrawer(void (*drawer)());

    // View geometry, in points.
    const CCRect& getFrame() const { return m_obFrame; }
    CCRect getBounds() const;
    void setFrame(const CCRect& frame);
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float factor);
    void removeFromSuperview() { m_bInWindow = false; }
    bool isInWindow() const { return m_bInWindow; }

    // ---- Input side (EAGLViewInput.cpp) ----

    // Platform touch callbacks: at most kMaxTouchesPerEvent touches of an event are taken.
    static const int kMaxTouchesPerEvent = 10;
    void touchesBegan(const UITouch* touches, int count);
    void touchesMoved(const UITouch* touches, int count);
    void touchesEnded(const UITouch* touches, int count);
    void touchesCancelled(const UITouch* touches, int count);
    // While the keyboard is shown a new touch only makes a native text field resign.
    void handleTouchesAfterKeyboardShow();

    // The keyboard side: the view answers for the engine's text fields while it is first
    // responder, and shows the keyboard then.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return m_bFirstResponder; }
    bool hasText() const { return false; }
    // Typed UTF-8 text; drops the composition without delivering it.
    void insertText(const char* text);
    void deleteBackward();
    // Composition of an input method: kept until committed by unmarkText.
    void setMarkedText(const char* text);
    void unmarkText();
    const char* markedText() const { return m_bHasMarkedText ? markedText_.c_str() : nullptr; }
    const CCRect& caretRect() const { return caretRect_; }

    // Native text fields of the edit box living on this view (not owned).
    void addSubview(CustomUITextField* field);
    void removeSubview(CustomUITextField* field);
    // The subview holding the keyboard, if any: it takes typed text before the engine does.
    CustomUITextField* firstResponderField() const;
    // Whether typed text, Backspace and Return currently reach anyone.
    bool hasTextReceiver() const { return m_bFirstResponder || firstResponderField(); }

    // Keyboard notifications and the view shift that keeps a field visible.
    void didMoveToWindow();
    void onUIKeyboardNotification(const UIKeyboardNotification& notification);
    bool isKeyboardShown() const { return isKeyboardShown_; }
    const UIKeyboardNotification* keyboardShowNotification() const
    {
        return m_bHasKeyboardShowNotification ? &keyboardShowNotification_ : nullptr;
    }
    void setKeyboardShowNotification(const UIKeyboardNotification& notification);
    // Moves the view by a distance in design points (0 moves it back); no animation here.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Replays the last will-show notification to every observer.
    void doAnimationWhenAnotherEditBeClicked();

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

    // Input side.
    void collectTouches(const UITouch* touches, int count, int& num);
    void forgetTouch(int identity);
    int collectEndingTouches(const UITouch* touches, int count);
    bool isUseUITextField;
    std::string markedText_;
    bool m_bHasMarkedText;
    CCRect caretRect_;
    UIKeyboardNotification keyboardShowNotification_;
    bool m_bHasKeyboardShowNotification;
    bool isKeyboardShown_;
    std::vector<CustomUITextField*> m_subviews;
    // The identities of touches handed to the engine and not yet ended: their ends still
    // go through while the keyboard is shown.
    std::vector<int> m_deliveredTouches;
    int m_touchIds[kMaxTouchesPerEvent];
    float m_touchXs[kMaxTouchesPerEvent];
    float m_touchYs[kMaxTouchesPerEvent];
};

NS_FN_END

#endif
