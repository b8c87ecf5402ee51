// Device services for scripts: the activity indicator, one alert at a time, opening URLs,
// the per-device identifier, the device name and vibration.
#ifndef FENNEC_EXTRA_NATIVE_CCNATIVE_H
#define FENNEC_EXTRA_NATIVE_CCNATIVE_H

#include <string>

#include "external/extra/platform/ios/CCNativeIOS.h"

namespace fennec {
namespace extra {

class CCNative
{
public:
    static void showActivityIndicator();
    static void hideActivityIndicator();

    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    static int addAlertButton(const char* buttonTitle);
    static void showAlert(CCAlertViewDelegate* delegate = nullptr);
    static void showAlertLua(int listener);
    static void cancelAlert();

    static void openURL(const char* url);
    static std::string getOpenUDID();
    static std::string getDeviceName();
    static void vibrate();
    static std::string getInputText(const char* title, const char* message, const char* defaultValue);
};

} // namespace extra
} // namespace fennec

#endif
