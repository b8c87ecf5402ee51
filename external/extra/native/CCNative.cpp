// Forwards the alert and indicator to the platform's shared instance and the device facts to
// the platform layer.
#include "external/extra/native/CCNative.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/native/DeviceServices.h"

namespace fennec {
namespace extra {

// Alert and indicator calls go to one CCNativeIOS instance, so whatever an alert gathers between
// createAlert, addAlertButton and a show call is kept there; this class has no state of its own.
// URLs, the identifier, the device name and vibration go to the platform functions, and a request
// for input text gets an empty string.
void CCNative::showActivityIndicator()
{
    CCNativeIOS::sharedInstance()->showActivityIndicator();
}

void CCNative::hideActivityIndicator()
{
    CCNativeIOS::sharedInstance()->hideActivityIndicator();
}

void CCNative::createAlert(const char* title, const char* message, const char* cancelButtonTitle)
{
    CCNativeIOS::sharedInstance()->createAlertView(title, message, cancelButtonTitle);
}

int CCNative::addAlertButton(const char* buttonTitle)
{
    return CCNativeIOS::sharedInstance()->addAlertButton(buttonTitle);
}

void CCNative::showAlert(CCAlertViewDelegate* delegate)
{
    CCNativeIOS::sharedInstance()->showAlertViewWithDelegate(delegate);
}

void CCNative::showAlertLua(int listener)
{
    CCNativeIOS::sharedInstance()->showAlertViewWithLuaListener(listener);
}

void CCNative::cancelAlert()
{
    CCNativeIOS::sharedInstance()->cancelAlertView();
}

void CCNative::openURL(const char* url)
{
    // A null URL ends here and never reaches the platform layer.
    if (url == nullptr)
        return;
    platform::openURL(url);
}

std::string CCNative::getOpenUDID()
{
    // The writable path is looked up on each call and handed over with the request; nothing is
    // cached here.
    return platform::deviceIdentifier(CCFileUtils::sharedFileUtils()->getWritablePath());
}

std::string CCNative::getDeviceName()
{
    return platform::deviceName();
}

void CCNative::vibrate()
{
    CCLog("[CCNativeIOS] vibrate()");
    platform::vibrate();
}

std::string CCNative::getInputText(const char* title, const char* message, const char* defaultValue)
{
    // No dialog opens, and the default value is not returned either.
    CC_UNUSED_PARAM(title);
    CC_UNUSED_PARAM(message);
    CC_UNUSED_PARAM(defaultValue);
    CCLog("CCNative::getInputText() - not support this platform.");
    return std::string();
}

} // namespace extra
} // namespace fennec
