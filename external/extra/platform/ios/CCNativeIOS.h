// The one native alert and the activity indicator, with their listeners. On the desktop the
// engine draws both over the game (NativeOverlay), where a tap or the back key answers the
// alert through alertViewClickedButtonAtIndex, as the platform's alert view would.
#ifndef FENNEC_EXTRA_PLATFORM_IOS_CCNATIVEIOS_H
#define FENNEC_EXTRA_PLATFORM_IOS_CCNATIVEIOS_H

#include <memory>
#include <string>
#include <vector>

namespace fennec {
namespace extra {

class CCAlertViewDelegate
{
public:
    // The chosen button, counted from 0 in the alert's order (the cancel button first).
    virtual void alertViewClickedButtonAtIndex(int buttonIndex) = 0;

protected:
    ~CCAlertViewDelegate() = default;
};

// What the platform's alert view holds.
struct NativeAlertView
{
    std::string title;
    std::string message;
    // The buttons in index order; the cancel button, when there is one, comes first.
    std::vector<std::string> buttons;
    bool hasCancelButton = false;
    bool visible = false;
};

class CCNativeIOS
{
public:
    static CCNativeIOS* sharedInstance();

    void showActivityIndicator();
    void hideActivityIndicator();
    bool isActivityIndicatorVisible() const { return m_activityIndicatorVisible; }

    void createAlertView(const char* title, const char* message, const char* cancelButtonTitle);
    int addAlertButton(const char* buttonTitle);
    void showAlertViewWithLuaListener(int listener);
    void showAlertViewWithDelegate(CCAlertViewDelegate* delegate);
    void removeAlertView();
    void cancelAlertView();
    // The alert being prepared or shown; NULL when none.
    const NativeAlertView* alertView() const { return m_alertView.get(); }

    // The platform's callback when a button of the shown alert is chosen: the listeners are
    // called, then the alert is removed. False when no shown alert has that button.
    bool alertViewClickedButtonAtIndex(int buttonIndex);

private:
    CCNativeIOS();
    void removeAlertViewLuaListener();

    bool m_activityIndicatorVisible;
    std::unique_ptr<NativeAlertView> m_alertView;
    CCAlertViewDelegate* m_alertViewDelegates;
    int m_alertViewLuaListener;
    // Counts the alerts made, so a click knows whether its alert is still the current one.
    unsigned int m_alertGeneration;
};

} // namespace extra
} // namespace fennec

#endif
