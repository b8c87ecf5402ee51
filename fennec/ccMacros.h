// The engine's misuse check, CCAssert, and the helpers it needs to name the failing source.
#ifndef FENNEC_CCMACROS_H
#define FENNEC_CCMACROS_H

#include <cstddef>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// A source file named relative to the repository and without its extension
// ("fennec/cocoa/CCObject"), so reports never leak the build machine's paths.
struct CCSourceText
{
    const char* text;
    std::size_t length;
};

namespace detail {

constexpr bool sourceMarkerAt(const char* path, std::size_t at, const char* marker)
{
    // A marker only counts at the start of a path component.
    if (at > 0 && path[at - 1] != '/' && path[at - 1] != '\\')
        return false;
    std::size_t i = 0;
    while (marker[i] != '\0') {
        if (path[at + i] != marker[i])
            return false;
        ++i;
    }
    return true;
}

constexpr std::size_t sourceLength(const char* path)
{
    std::size_t n = 0;
    while (path[n] != '\0')
        ++n;
    return n;
}

} // namespace detail

// The top-level folders that start a repository-relative path. The latest
// marker wins so that a checkout which itself sits in a folder named like one
// of them still yields the inner path.
constexpr CCSourceText ccSourceTextOf(const char* path)
{
    const char* const markers[] = { "fennec/", "platform_linux/", "extensions/", "scripting/", "tests/" };
    const std::size_t length = detail::sourceLength(path);

    std::size_t start = 0;
    bool found = false;
    std::size_t lastSlash = 0;
    bool hasSlash = false;
    for (std::size_t at = 0; at < length; ++at) {
        if (path[at] == '/' || path[at] == '\\') {
            lastSlash = at;
            hasSlash = true;
        }
        for (const char* marker : markers) {
            if (detail::sourceMarkerAt(path, at, marker)) {
                start = at;
                found = true;
            }
        }
    }
    if (!found && hasSlash)
        start = lastSlash + 1;

    std::size_t end = length;
    for (std::size_t at = length; at > start; --at) {
        const char c = path[at - 1];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            end = at - 1;
            break;
        }
    }
    return CCSourceText{ path + start, end - start };
}

// Runs the failure path of a misuse check: offers the message to the script
// engine, logs it, then stops the process. Returns only by unwinding, when an
// installed engine turns the check into a script error.
[[noreturn]] void ccAssertFailed(const char* checkText, const char* message, const char* function,
                                 CCSourceText source, int line);

NS_FN_END

// The misuse check. The condition is evaluated exactly once.
#define CCAssert(cond, msg)                                                                  \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            static constexpr ::fennec::CCSourceText fnSourceText_ = ::fennec::ccSourceTextOf(__FILE__); \
            ::fennec::ccAssertFailed(#cond, (msg), __PRETTY_FUNCTION__, fnSourceText_, __LINE__); \
        }                                                                                    \
    } while (0)

#endif
