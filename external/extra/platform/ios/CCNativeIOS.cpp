// Alert and indicator state with the log lines scripts and tests rely on.
#include "external/extra/platform/ios/CCNativeIOS.h"

#include "external/extra/ScriptListener.h"
#include "external/extra/native/NativeOverlay.h"
#include "platform/CCCommon.h"

namespace fennec {
namespace extra {

// Keeps the one alert and the activity indicator's flag, and passes what should show to
// NativeOverlay. An alert is created, given buttons and then shown with either a delegate or a
// script listener. A click comes back through alertViewClickedButtonAtIndex(), which tells
// whichever was set and then removes the alert. Calls that do not fit the current state are logged
// and change nothing.
CCNativeIOS* CCNativeIOS::sharedInstance()
{
    static CCNativeIOS* instance = new CCNativeIOS();
    return instance;
}

CCNativeIOS::CCNativeIOS()
    : m_activityIndicatorVisible(false)
    , m_alertViewDelegates(nullptr)
    , m_alertViewLuaListener(0)
    , m_alertGeneration(0)
{
}

void CCNativeIOS::showActivityIndicator()
{
    // A flag and not a count: however often it was shown, one hide is enough.
    if (m_activityIndicatorVisible) {
        CCLog("[CCNativeIOS] ERR, showActivityIndicator() activity indicator already visible");
        return;
    }
    CCLog("[CCNativeIOS] showActivityIndicator()");
    m_activityIndicatorVisible = true;
    NativeOverlay::shared()->showActivityIndicator();
}

void CCNativeIOS::hideActivityIndicator()
{
    if (!m_activityIndicatorVisible) {
        CCLog("[CCNativeIOS] ERR, hideActivityIndicator() activity indicator not visible");
        return;
    }
    CCLog("[CCNativeIOS] hideActivityIndicator()");
    m_activityIndicatorVisible = false;
    NativeOverlay::shared()->hideActivityIndicator();
}

// Builds the alert without showing it. The cancel button, if there is one, is the first in the
// list and so has index 0; a null cancel title means none. Until the alert is removed, a second
// create is refused.
void CCNativeIOS::createAlertView(const char* title, const char* message, const char* cancelButtonTitle)
{
    if (m_alertView) {
        CCLog("[CCNativeIOS] ERR, createAlertView() alert view already exists");
        return;
    }
    CCLog("[CCNativeIOS] createAlertView() title: %s, message: %s, cancelButtonTitle: %s",
          alertTextForLog(title).c_str(), alertTextForLog(message).c_str(), alertTextForLog(cancelButtonTitle).c_str());
    m_alertView.reset(new NativeAlertView());
    ++m_alertGeneration;
    m_alertView->title = title ? title : "";
    m_alertView->message = message ? message : "";
    if (cancelButtonTitle != nullptr) {
        m_alertView->buttons.emplace_back(cancelButtonTitle);
        m_alertView->hasCancelButton = true;
    }
}

int CCNativeIOS::addAlertButton(const char* buttonTitle)
{
    if (!m_alertView) {
        CCLog("[CCNativeIOS] ERR, addAlertButton() alert view not exists");
        return 0;
    }
    const char* title = buttonTitle ? buttonTitle : "Button";
    CCLog("[CCNativeIOS] addAlertButton() buttonTitle: %s", alertTextForLog(title).c_str());
    m_alertView->buttons.emplace_back(title);
    // A button added to a shown alert shows at once.
    if (m_alertView->visible)
        NativeOverlay::shared()->showAlert(*m_alertView);
    // Counts from 0 with the cancel button included: after a cancel button the first added one
    // returns 1, which a script listener later sees as 2.
    return static_cast<int>(m_alertView->buttons.size()) - 1;
}

void CCNativeIOS::showAlertViewWithLuaListener(int listener)
{
    if (!m_alertView) {
        CCLog("[CCNativeIOS] ERR, showAlertViewWithLuaListener() alert view not exists");
        // Nobody will ever call it: give the handler back at once.
        releaseScriptListener(listener);
        return;
    }
    CCLog("[CCNativeIOS] showAlertViewWithLuaListener()");
    // The previous listener is given back before its handle is overwritten, or nothing could
    // release it any more.
    removeAlertViewLuaListener();
    m_alertViewLuaListener = listener;
    m_alertViewDelegates = nullptr;
    m_alertView->visible = true;
    NativeOverlay::shared()->showAlert(*m_alertView);
}

void CCNativeIOS::showAlertViewWithDelegate(CCAlertViewDelegate* delegate)
{
    if (!m_alertView) {
        CCLog("[CCNativeIOS] ERR, showAlertViewWithDelegate() alert view not exists");
        return;
    }
    CCLog("[CCNativeIOS] showAlertViewWithDelegate()");
    m_alertViewDelegates = delegate;
    removeAlertViewLuaListener();
    m_alertView->visible = true;
    NativeOverlay::shared()->showAlert(*m_alertView);
}

void CCNativeIOS::removeAlertView()
{
    if (!m_alertView) {
        CCLog("[CCNativeIOS] ERR, removeAlertView() alert view not exists");
        return;
    }
    CCLog("[CCNativeIOS] removeAlertView()");
    // From here on a click is turned away by alertViewClickedButtonAtIndex().
    m_alertView.reset();
    NativeOverlay::shared()->removeAlert();
    removeAlertViewLuaListener();
    m_alertViewDelegates = nullptr;
}

void CCNativeIOS::removeAlertViewLuaListener()
{
    releaseScriptListener(m_alertViewLuaListener);
    // Zero keeps a later click from calling the handler that was just released.
    m_alertViewLuaListener = 0;
}

// Closes the alert without an answer: the delegate or listener is forgotten and not called.
void CCNativeIOS::cancelAlertView()
{
    if (!m_alertView) {
        CCLog("[CCNativeIOS] ERR, cancelAlertView() alert view not exists");
        return;
    }
    CCLog("[CCNativeIOS] cancelAlertView()");
    removeAlertView();
}

// False means the click was ignored, because no alert is showing or the index has no button. True
// means it was handled and that alert is gone.
bool CCNativeIOS::alertViewClickedButtonAtIndex(int buttonIndex)
{
    if (!m_alertView || !m_alertView->visible || buttonIndex < 0 ||
        buttonIndex >= static_cast<int>(m_alertView->buttons.size()))
        return false;
    // Remembers which alert was clicked, as the callbacks may replace it. If alert 3 is clicked
    // and its delegate cancels it and creates alert 4, the numbers differ, so alert 4 neither
    // hears this click nor is removed by it.
    const unsigned int clicked = m_alertGeneration;
    if (m_alertViewDelegates != nullptr)
        m_alertViewDelegates->alertViewClickedButtonAtIndex(buttonIndex);
    if (m_alertViewLuaListener != 0 && m_alertGeneration == clicked) {
        CCLuaValueDict event;
        event["action"] = CCLuaValue::stringValue("clicked");
        // Scripts count buttons from 1, the delegate from 0.
        event["buttonIndex"] = CCLuaValue::intValue(buttonIndex + 1);
        callScriptListener(m_alertViewLuaListener, event);
    }
    // A listener may have cancelled this alert and made the next one, which stays.
    if (m_alertView && m_alertGeneration == clicked)
        removeAlertView();
    return true;
}

} // namespace extra
} // namespace fennec
