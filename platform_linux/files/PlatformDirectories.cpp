// Bundle, writable and cache directories of the running game.
#include "platform_linux/files/PlatformDirectories.h"

#include "platform/CCCommon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fennec {
namespace platform {

namespace {

// Works out the game's bundle, writable and cache directories from explicit settings or, without
// those, from the current directory and the environment. The setters store strings under one
// mutex; the getters build the path under the same mutex on each call, and the writable and cache
// ones also create it. Unless a game name is set, the bundle's last component names the per-game
// folders, so a bundle set later moves the default paths. Helpers ending in Locked need the mutex
// held and must not call the public getters, because std::mutex is not recursive.
std::mutex s_lock;
std::string s_bundle;
std::string s_gameName;
std::string s_writable;
std::string s_cache;
// Remember refusals so a directory that cannot be made is reported once, not per lookup.
std::string s_refusedWritable;
std::string s_refusedCache;

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string currentDirectory()
{
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) == nullptr) {
        return "./";
    }
    return withSlash(buffer);
}

std::string bundleLocked()
{
    // The working directory is captured once, so a later chdir does not move the bundle.
    if (s_bundle.empty()) {
        s_bundle = currentDirectory();
    }
    return s_bundle;
}

std::string gameNameLocked()
{
    if (!s_gameName.empty()) {
        return s_gameName;
    }
    // The bundle ends in "/", so dropping one character exposes the last component:
    // "/games/puzzle/" gives "puzzle", while "/" leaves nothing and falls back to "fennec".
    std::string bundle = bundleLocked();
    bundle.pop_back();
    size_t slash = bundle.find_last_of('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    return name.empty() ? "fennec" : name;
}

// $XDG_x_HOME when set to an absolute path (the XDG rule), else $HOME + fallback.
std::string xdgBase(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return withSlash(value);
    }
    const char* home = getenv("HOME");
    return withSlash(std::string(home != nullptr ? home : "/tmp") + fallback);
}

std::string ensureDirectory(const std::string& path, std::string& refused, const char* what)
{
    // Creation is tried on each lookup, so a directory that becomes possible later is returned
    // then; only the log line is held back, and a different refused path logs again.
    if (makeDirectories(path, 0700)) {
        return path;
    }
    if (refused != path) {
        refused = path;
        CCLog("fennec: cannot create the %s directory %s: %s", what, path.c_str(), strerror(errno));
    }
    return std::string();
}

} // namespace

bool makeDirectories(const std::string& path, unsigned int mode)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    // The search starts at 1 to skip the root slash: "/a/b/" makes "/a" and "/a/b", and the last
    // mkdir below then meets EEXIST, which counts as success.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
        return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the result is checked to be a
    // directory.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void setBundleDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_bundle = withSlash(path);
}

std::string bundleDirectory()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return bundleLocked();
}

void setGameName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_gameName = name;
}

std::string gameName()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return gameNameLocked();
}

void setWritableDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_writable = withSlash(path);
}

std::string writableDirectory()
{
    std::lock_guard<std::mutex> guard(s_lock);
    std::string path = s_writable;
    if (path.empty()) {
        path = xdgBase("XDG_DATA_HOME", "/.local/share") + "fennec/" + gameNameLocked() + "/";
    }
    return ensureDirectory(path, s_refusedWritable, "writable");
}

void setCacheDirectory(const std::string& path)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_cache = withSlash(path);
}

std::string cacheDirectory()
{
    std::lock_guard<std::mutex> guard(s_lock);
    std::string path = s_cache;
    if (path.empty()) {
        path = xdgBase("XDG_CACHE_HOME", "/.cache") + "fennec/" + gameNameLocked() + "/";
    }
    return ensureDirectory(path, s_refusedCache, "cache");
}

} // namespace platform
} // namespace fennec
