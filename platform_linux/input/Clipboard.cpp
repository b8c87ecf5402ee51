// The clipboard: SDL's while its video subsystem runs, the process's own otherwise.
#include "platform_linux/input/Clipboard.h"

#include <mutex>

#include "platform_linux/gl/SDLLibrary.h"

namespace fennec {
namespace platform_clipboard {

namespace {

std::mutex s_mutex;
std::string s_processClipboard;

// SDL's clipboard needs its video subsystem; before a window exists there is none to ask.
const platform_sdl::SDLLibrary* windowClipboard()
{
    const platform_sdl::SDLLibrary* sdl = platform_sdl::loadedSDL();
    return sdl && sdl->WasInit(SDL_INIT_VIDEO) != 0 ? sdl : nullptr;
}

} // namespace

void setClipboardText(const std::string& text)
{
    if (const platform_sdl::SDLLibrary* sdl = windowClipboard()) {
        if (sdl->SetClipboardText(text.c_str()) == 0) {
            return;
        }
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    s_processClipboard = text;
}

std::string clipboardText()
{
    if (const platform_sdl::SDLLibrary* sdl = windowClipboard()) {
        // SDL hands back an empty string, never null, when it has nothing; it is ours to free.
        if (char* text = sdl->GetClipboardText()) {
            std::string copy = text;
            sdl->free(text);
            return copy;
        }
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_processClipboard;
}

} // namespace platform_clipboard
} // namespace fennec
