// Device identifier file, host name, URL opener and vibration counter.
#include "platform_linux/native/DeviceServices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <thread>

#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/RegularFile.h"
#include "platform_linux/gl/GLSurface.h"

extern char** environ;

namespace fennec {
namespace platform {

namespace {

const char kIdentifierFile[] = ".fennec-device-id";
// An identifier file holds 36 characters; anything much larger is not one.
const size_t kLargestIdentifierFile = 4096;
const size_t kRecordedURLs = 64;

std::vector<std::string>& urls()
{
    static std::vector<std::string> list;
    return list;
}

int& vibrations()
{
    static int count = 0;
    return count;
}

bool isIdentifier(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A version 4 (random) UUID in lower case.
std::string makeIdentifier()
{
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
        return std::string();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool hasOpenableScheme(const std::string& url)
{
    static const char* const kSchemes[] = { "http://", "https://", "mailto:" };
    for (const char* scheme : kSchemes) {
        const std::string prefix(scheme);
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

bool hasControlCharacter(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The identifier each directory gave this run, which a call that cannot read the file answers.
std::string& knownIdentifier(const std::string& writableDirectory)
{
    static std::map<std::string, std::string> known;
    return known[writableDirectory];
}

std::string trimmedBlanks(const std::string& text)
{
    const char* const kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The identifier is kept like a save: only a missing file means there is none yet. A file that
// cannot be read now (no descriptor, no access) is left alone and answered with what this run
// knows; one that reads but holds no identifier is set aside, never overwritten, before a new
// identifier takes its place.
std::string identifierOf(const std::string& writableDirectory)
{
    const std::string path = writableDirectory + kIdentifierFile;
    std::string& known = knownIdentifier(writableDirectory);
    RegularFile file;
    std::vector<char> bytes;
    std::string unusable;
    if (file.open(path) && file.readAll(kLargestIdentifierFile, &bytes)) {
        const std::string stored = trimmedBlanks(std::string(bytes.begin(), bytes.end()));
        if (isIdentifier(stored))
            return known = stored;
        unusable = "it holds no identifier";
    } else if (file.problem() == RegularFile::kNotRegular || file.problem() == RegularFile::kTooLarge) {
        unusable = file.reason();
    } else if (file.problem() != RegularFile::kMissing) {
        CCLog("fennec: the device identifier in %s cannot be read (%s); the file is left as it is", path.c_str(),
              file.reason().c_str());
        return known;
    }
    file.close();
    if (!unusable.empty()) {
        std::string kept;
        int error = 0;
        if (!setFileAside(path, &kept, &error)) {
            CCLog("fennec: the device identifier file %s is not usable (%s) and cannot be set aside (%s); it is left "
                  "as it is, and a new identifier serves this run unsaved",
                  path.c_str(), unusable.c_str(), strerror(error));
            if (known.empty())
                known = makeIdentifier();
            return known;
        }
        CCLog("fennec: the device identifier file %s is not usable (%s); it is kept as %s", path.c_str(),
              unusable.c_str(), kept.c_str());
    }
    // Unsaved (an unwritable directory), the identifier still serves this run, and is saved at
    // the next call that can.
    if (known.empty())
        known = makeIdentifier();
    if (!known.empty()) {
        removeStaleTemporaryFiles(path);
        writeFileAtomically(path, known.data(), known.size(), 0600);
    }
    return known;
}

} // namespace

// Memory that runs out on the way leaves the file as it was (or set aside whole) and gives no
// identifier: the next call tries again.
std::string deviceIdentifier(const std::string& writableDirectory)
{
    if (writableDirectory.empty())
        return std::string();
    try {
        return identifierOf(writableDirectory);
    } catch (const std::bad_alloc&) {
        CCLog("fennec: the device identifier in %s%s cannot be had: there is no memory for it",
              writableDirectory.c_str(), kIdentifierFile);
        return std::string();
    }
}

std::string deviceName()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return name;
}

bool openURL(const std::string& url)
{
    // A record for tests and logs, not a history: only the latest few are kept.
    if (urls().size() >= kRecordedURLs)
        urls().erase(urls().begin());
    urls().push_back(url);
    if (!hasOpenableScheme(url) || hasControlCharacter(url))
        return false;
    if (!runsInWindow())
        return true;
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = { program, &argument[0], nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) {
        CCLog("[CCNativeIOS] openURL() xdg-open is not available");
        return false;
    }
    // Some openers wait for the browser they start: reap the child off the main thread.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

const std::vector<std::string>& openedURLs()
{
    return urls();
}

void clearOpenedURLs()
{
    urls().clear();
}

void vibrate()
{
    ++vibrations();
}

int vibrationCount()
{
    return vibrations();
}

bool runsInWindow()
{
    GLSurface* surface = GLSurface::mainSurface();
    return surface != nullptr && surface->backend() == GLSurfaceBackend::Window;
}

} // namespace platform
} // namespace fennec
