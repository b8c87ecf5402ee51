// The stand-in keyboard: fixed frames, synchronous notifications.
#include "platform/ios/UIKeyboard.h"

#include <algorithm>

#include "platform/ios/EAGLView.h"

// Keeps one shared keyboard state and tells the registered views when it changes. A show or hide
// flips the visible flag, switches the text backend if there is one, then posts the "will" and
// "did" notifications one after the other before returning. Frames are computed from the view's
// original rectangle, so a view shifted for editing does not move the keyboard.
NS_FN_BEGIN

const float UIKeyboard::kKeyboardHeight = 216.0f;
// Only carried in the notifications; nothing here waits for it.
const double UIKeyboard::kAnimationDuration = 0.25;

UIKeyboard* UIKeyboard::sharedKeyboard()
{
    static UIKeyboard s_keyboard;
    return &s_keyboard;
}

void UIKeyboard::addObserver(EAGLView* view)
{
    if (view && std::find(m_observers.begin(), m_observers.end(), view) == m_observers.end()) {
        m_observers.push_back(view);
    }
}

void UIKeyboard::removeObserver(EAGLView* view)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), view), m_observers.end());
}

void UIKeyboard::postNotification(const UIKeyboardNotification& notification)
{
    // An observer may stop observing (or go away) while it handles the notification.
    const std::vector<EAGLView*> snapshot = m_observers;
    for (EAGLView* view : snapshot) {
        // Checked against the live list before each call, so a view removed by an earlier observer
        // is not touched. Views added meanwhile wait for the next notification.
        if (std::find(m_observers.begin(), m_observers.end(), view) != m_observers.end()) {
            view->onUIKeyboardNotification(notification);
        }
    }
}

CCRect UIKeyboard::shownFrame(EAGLView* view)
{
    const CCSize screen = view->originalRect().size;
    // The height is capped by the screen: 320 x 480 gives a frame at y 264, while a screen 200
    // high is covered from y 0.
    const float height = std::min(kKeyboardHeight, screen.height);
    return CCRectMake(0, screen.height - height, screen.width, height);
}

CCRect UIKeyboard::hiddenFrame(EAGLView* view)
{
    const CCSize screen = view->originalRect().size;
    const float height = std::min(kKeyboardHeight, screen.height);
    return CCRectMake(0, screen.height, screen.width, height);
}

void UIKeyboard::show(EAGLView* view)
{
    if (m_bVisible || !view) {
        return;
    }
    // Set before anything is called, so a nested show returns at once instead of posting again.
    m_bVisible = true;
    if (m_pBackend) {
        m_pBackend->startTextInput();
    }
    UIKeyboardNotification n{ UIKeyboardWillShowNotification, hiddenFrame(view), shownFrame(view),
                              kAnimationDuration };
    postNotification(n);
    n.name = UIKeyboardDidShowNotification;
    postNotification(n);
}

void UIKeyboard::hide(EAGLView* view)
{
    if (!m_bVisible || !view) {
        return;
    }
    m_bVisible = false;
    if (m_pBackend) {
        m_pBackend->stopTextInput();
    }
    UIKeyboardNotification n{ UIKeyboardWillHideNotification, shownFrame(view), hiddenFrame(view),
                              kAnimationDuration };
    postNotification(n);
    // The same frames serve both notifications; only the name changes.
    n.name = UIKeyboardDidHideNotification;
    postNotification(n);
}

NS_FN_END
