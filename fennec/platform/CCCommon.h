// The engine's log writers and the native message box.
#ifndef FENNEC_PLATFORM_CCCOMMON_H
#define FENNEC_PLATFORM_CCCOMMON_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Longest formatted CCLog message, terminator included; longer output is cut.
static const int kMaxLogLen = 16 * 1024;
// Longest script text CCLuaLog prints whole; longer text is cut to kMaxLogLen bytes.
static const int kMaxLuaLogLen = 64 * 1024;

// Writes "Fennec: " + the formatted message + a newline to standard output as one line.
void CCLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Writes what scripts print, prefixed with "Fennec: ".
void CCLuaLog(const char* pszText);

// Shows a non-modal alert with one "OK" button; a NULL message or title shows nothing.
void CCMessageBox(const char* pszMsg, const char* pszTitle);

// The platform layer installs how message boxes appear; NULL restores the default,
// which writes the alert to the log.
typedef void (*CCMessageBoxHandler)(const char* pszMsg, const char* pszTitle);
void CCSetMessageBoxHandler(CCMessageBoxHandler handler);

// The engine version text.
const char* fennecVersion();

NS_FN_END

#endif
