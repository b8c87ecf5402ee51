// Where a game lives on Linux: its folder stands in for the application bundle, and its
// writable (Documents) and cache folders default to per-game folders of the XDG base dirs.
#ifndef PLATFORM_LINUX_FILES_PLATFORMDIRECTORIES_H
#define PLATFORM_LINUX_FILES_PLATFORMDIRECTORIES_H

#include <string>

namespace fennec {
namespace platform {

// The resource root (ends in "/"). Defaults to the current directory at first use.
void setBundleDirectory(const std::string& path);
std::string bundleDirectory();

// Names the per-game folders; defaults to the last component of the bundle directory.
void setGameName(const std::string& name);
std::string gameName();

// The writable and cache directories, created on first use (mode 0700) and ending in "/".
// An explicit path replaces the XDG default. A directory that cannot be created is refused:
// logged once and returned as the empty string.
void setWritableDirectory(const std::string& path);
std::string writableDirectory();
void setCacheDirectory(const std::string& path);
std::string cacheDirectory();

// Creates a directory and its missing parents; true when it exists afterwards.
bool makeDirectories(const std::string& path, unsigned int mode);

} // namespace platform
} // namespace fennec

#endif
