// The desktop clipboard behind copy, cut and paste: SDL's (the window system's) once a window
// has brought SDL's video up, else one kept in the process, so that a headless run pastes
// back what it copied.
#ifndef PLATFORM_LINUX_INPUT_CLIPBOARD_H
#define PLATFORM_LINUX_INPUT_CLIPBOARD_H

#include <string>

namespace fennec {
namespace platform_clipboard {

void setClipboardText(const std::string& text);
// "" when the clipboard holds no text.
std::string clipboardText();

} // namespace platform_clipboard
} // namespace fennec

#endif
