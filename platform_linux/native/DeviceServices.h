// The device facts and system services behind the native services on a desktop: a random
// per-device identifier kept in the writable directory, the host name as the device name,
// URLs handed to the desktop's opener in a window, and vibration counted (a desktop has none).
#ifndef PLATFORM_LINUX_NATIVE_DEVICESERVICES_H
#define PLATFORM_LINUX_NATIVE_DEVICESERVICES_H

#include <string>
#include <vector>

namespace fennec {
namespace platform {

// The identifier stored in the directory (ending in "/"), made once from random bytes as a
// UUID and kept in a file only the user may read (mode 0600), blanks around it ignored. Never
// derived from hardware or machine ids. A file that holds no identifier is set aside (logged)
// before a new one is made; one that cannot be read now is left alone and the call answers the
// identifier this run already had, or nothing. Empty when no identifier can be had (memory that
// runs out on the way included, said in one line).
std::string deviceIdentifier(const std::string& writableDirectory);

std::string deviceName();

// Records the URL; in a window, hands http, https and mailto URLs to xdg-open as one argument
// (no shell). Other schemes and text that is no URL are refused with false.
bool openURL(const std::string& url);
// The URLs given to openURL, oldest first (the latest 64).
const std::vector<std::string>& openedURLs();
void clearOpenedURLs();

void vibrate();
int vibrationCount();

// Whether the game shows in a desktop window (not headless).
bool runsInWindow();

} // namespace platform
} // namespace fennec

#endif
