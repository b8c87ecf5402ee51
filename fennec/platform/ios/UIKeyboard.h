// The on-screen keyboard as the GL view sees it. A desktop has none: this stand-in shows
// and hides a keyboard of fixed height along the bottom of the screen when a text receiver
// takes or gives up the keyboard, raising the four keyboard notifications for every
// observing view, and switches the platform's text input on and off through a backend.
#ifndef FENNEC_PLATFORM_IOS_UIKEYBOARD_H
#define FENNEC_PLATFORM_IOS_UIKEYBOARD_H

#include <vector>

#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

class EAGLView;

enum UIKeyboardNotificationName
{
    UIKeyboardWillShowNotification,
    UIKeyboardDidShowNotification,
    UIKeyboardWillHideNotification,
    UIKeyboardDidHideNotification,
};

// What a keyboard notification carries: the keyboard's frames in screen points (origin
// top left) before and after its animation, and the animation's duration.
struct UIKeyboardNotification
{
    UIKeyboardNotificationName name;
    CCRect frameBegin;
    CCRect frameEnd;
    double animationDuration;
};

// Where typed text comes from on this platform (SDL's text input on a desktop).
class UITextInputBackend
{
public:
    virtual ~UITextInputBackend() {}
    virtual void startTextInput() = 0;
    virtual void stopTextInput() = 0;
};

class UIKeyboard
{
public:
    static const float kKeyboardHeight;
    static const double kAnimationDuration;

    static UIKeyboard* sharedKeyboard();

    // Views hear every notification until they stop observing.
    void addObserver(EAGLView* view);
    void removeObserver(EAGLView* view);
    void postNotification(const UIKeyboardNotification& notification);
    const std::vector<EAGLView*>& observers() const { return m_observers; }

    // Slides the keyboard in below the view (will show, did show) unless it is shown.
    void show(EAGLView* view);
    // Slides it out (will hide, did hide) when it is shown.
    void hide(EAGLView* view);
    bool isVisible() const { return m_bVisible; }

    void setTextInputBackend(UITextInputBackend* backend) { m_pBackend = backend; }
    UITextInputBackend* getTextInputBackend() const { return m_pBackend; }

private:
    UIKeyboard() {}
    // The keyboard's frame when shown and when hidden, for a screen the size of the view.
    static CCRect shownFrame(EAGLView* view);
    static CCRect hiddenFrame(EAGLView* view);

    std::vector<EAGLView*> m_observers;
    UITextInputBackend* m_pBackend = nullptr;
    bool m_bVisible = false;
};

NS_FN_END

#endif
