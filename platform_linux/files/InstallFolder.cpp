// Staging, the atomic switch and the recovery of an install folder, with *at() calls on
// descriptors so that no path of the staged tree is ever resolved through a symbolic link.
#include "platform_linux/files/InstallFolder.h"
#include "platform_linux/files/AtomicFile.h"
#include "platform_linux/files/PlatformDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fennec {
namespace platform {

namespace {

// removeLeftovers() finds what it may delete by these two prefixes; the package and the lock file
// match neither and stay in the work folder.
const char kInstallPrefix[] = "install-";
const char kRetiredPrefix[] = "retired-";
const char kPackageName[] = "fennec-update-temp-package.zip";
// Deeper trees than entry names of 511 bytes can make are not ours.
const int kMaxDepth = 256;

// Reads errno, so it has to be called directly after the call that failed, before anything else
// can change it.
std::string reason(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + strerror(errno);
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// Errors are dropped: a tree that is only partly removed keeps its prefixed name, and a later
// removeLeftovers() tries it again.
void removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// O_EXCL makes the copy fail rather than write into a name that exists in the target. A failed
// copy may leave a partial file there; beginStaging() then discards the whole staged tree.
bool copyFile(int fromDir, const char* name, int toDir, mode_t mode)
{
    const int in = openat(fromDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = openat(toDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    bool copied = out >= 0;
    char buffer[8192];
    while (copied) {
        const ssize_t got = read(in, buffer, sizeof(buffer));
        if (got == 0)
            break;
        // A read error or a write shorter than requested ends the loop with copied false; only a
        // read of 0 bytes ends it as a success.
        copied = got > 0 && write(out, buffer, static_cast<size_t>(got)) == got;
    }
    close(in);
    if (out >= 0)
        close(out);
    return copied;
}

// Mirrors the tree under `from` into `to`: folders made, plain files hard-linked (copied
// when the file system refuses links); anything else is not part of an install.
bool linkTree(int from, int to, int depth)
{
    // The root is depth 0, so folders down to depth 256 are mirrored and one at depth 257 fails
    // the whole call.
    if (depth > kMaxDepth)
        return false;
    // closedir() closes the descriptor it was given, while `from` belongs to the caller and is
    // still needed for the *at() calls, so the listing gets a duplicate.
    const int listFd = dup(from);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            close(listFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir() returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart. Without this a half-read folder would pass as complete.
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (fstatat(from, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            const int source = openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int target = -1;
            if (source >= 0 && mkdirat(to, name, 0755) == 0)
                target = openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Each level keeps its own descriptors open until its subtree is done, then closes
            // them whether or not the recursion succeeded.
            ok = source >= 0 && target >= 0 && linkTree(source, target, depth + 1);
            if (source >= 0)
                close(source);
            if (target >= 0)
                close(target);
        } else if (S_ISREG(info.st_mode)) {
            // A hard link shares its content with the current install, which is why createFile()
            // unlinks a name before writing it.
            ok = linkat(from, name, to, name, 0) == 0 || copyFile(from, name, to, info.st_mode);
        }
    }
    closedir(dir);
    return ok;
}

bool isSymbolicLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

// Derives the paths from the storage path without touching the disk. For "saves/game/" the link is
// "saves/game", the work folder "saves/.game.fennec-update/", the pending link
// "saves/.game.fennec-link" and the link prefix ".game.fennec-update/install-".
InstallFolder::InstallFolder(const std::string& storagePath)
{
    std::string link = storagePath;
    while (link.size() > 1 && link.back() == '/')
        link.pop_back();
    const size_t slash = link.rfind('/');
    const std::string name = slash == std::string::npos ? link : link.substr(slash + 1);
    // No usable last name, as with an empty path or "/": the members stay empty, and open() and
    // recover() test m_linkPath for that.
    if (name.empty() || name == "/" || name == "." || name == "..")
        return;
    m_linkPath = link;
    m_parentPath = slash == std::string::npos ? std::string() : link.substr(0, slash + 1);
    const std::string workName = "." + name + ".fennec-update";
    // Relative to the folder that holds the link, as symbolic link targets are resolved, so it
    // leaves out the parent path.
    m_linkPrefix = workName + "/" + kInstallPrefix;
    m_workFolder = m_parentPath + workName + "/";
    m_pendingLink = m_parentPath + "." + name + ".fennec-link";
    m_packagePath = m_workFolder + kPackageName;
}

// Staging that was not committed is removed while the lock is still held; closing the descriptor
// then releases the lock.
InstallFolder::~InstallFolder()
{
    discardStaging();
    if (m_lockFd >= 0)
        close(m_lockFd);
}

// Finishes a switch that was cut short and clears leftovers, holding the lock only for the
// duration of the call. It does nothing when this object already has the folder open: a second
// descriptor would be refused by its own flock.
void InstallFolder::recover()
{
    if (m_linkPath.empty() || m_lockFd >= 0)
        return;
    // Only while no worker holds the folder: a switch under way is not a leftover.
    const std::string lockPath = m_workFolder + "lock";
    // Opened without O_CREAT: no lock file means open() has not prepared this work folder, and
    // there is nothing to recover.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (m_lockFd < 0)
        return;
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        struct stat info;
        // commit() makes the pending link before it moves a plain storage folder away. A missing
        // storage path beside a pending link therefore means it stopped between the two renames,
        // and the second one is done here. This must come before removeLeftovers(), which then
        // sees the finished install as the current one and keeps it.
        if (lstat(m_linkPath.c_str(), &info) != 0 && errno == ENOENT && isSymbolicLink(m_pendingLink) &&
            rename(m_pendingLink.c_str(), m_linkPath.c_str()) == 0)
            syncFolder(m_parentPath.empty() ? "." : m_parentPath);
        removeLeftovers();
    }
    close(m_lockFd);
    m_lockFd = -1;
}

// On success the lock stays with this object until its destructor, and beginStaging() and
// removeLeftovers() refuse to work without it.
bool InstallFolder::open(std::string* error)
{
    if (m_linkPath.empty()) {
        *error = "no storage folder";
        return false;
    }
    // A fresh writable folder may not hold the storage folder's parents yet.
    if (!platform::makeDirectories(m_workFolder, 0755)) {
        *error = reason("can not create folder", m_workFolder);
        return false;
    }
    const std::string lockPath = m_workFolder + "lock";
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_lockFd < 0) {
        *error = reason("can not create file", lockPath);
        return false;
    }
    // Does not wait: a second updater gets an error at once.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        *error = "another update is using " + m_workFolder;
        close(m_lockFd);
        m_lockFd = -1;
        return false;
    }
    return true;
}

// Gives the folder name of the install the storage link points to, or an empty string when the
// path is missing, is no link, or leads anywhere but directly to an install in our work folder.
std::string InstallFolder::currentInstallName() const
{
    char target[4096];
    const ssize_t length = readlink(m_linkPath.c_str(), target, sizeof(target) - 1);
    if (length <= 0)
        return std::string();
    const std::string text(target, static_cast<size_t>(length));
    if (text.compare(0, m_linkPrefix.size(), m_linkPrefix) != 0 || text.find('/', m_linkPrefix.size()) != std::string::npos)
        return std::string();
    // Steps back over "install-", the last 8 characters of the prefix:
    // ".game.fennec-update/install-Ab12Cd" gives "install-Ab12Cd".
    return text.substr(m_linkPrefix.size() - strlen(kInstallPrefix));
}

void InstallFolder::removeLeftovers()
{
    if (m_lockFd < 0)
        return;
    const std::string current = currentInstallName();
    struct stat info;
    // Without a storage path the pending link is what recover() needs: keep it.
    if (lstat(m_linkPath.c_str(), &info) == 0)
        unlink(m_pendingLink.c_str());
    DIR* dir = opendir(m_workFolder.c_str());
    if (dir == nullptr)
        return;
    // Names are collected first and removed after the listing is closed, because deleting entries
    // during readdir() makes it unspecified which ones it still returns.
    std::vector<std::string> stale;
    while (struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if ((startsWith(name, kInstallPrefix) && name != current) || startsWith(name, kRetiredPrefix))
            stale.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : stale)
        removeTree(m_workFolder + name);
}

// Makes a new install folder and fills it with the current install, so that an update only has to
// write what changes. Earlier staging is dropped first.
bool InstallFolder::beginStaging(std::string* error)
{
    discardStaging();
    if (m_lockFd < 0) {
        *error = "the work folder is not open";
        return false;
    }
    std::string pattern = m_workFolder + kInstallPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *error = reason("can not create folder", pattern);
        return false;
    }
    const std::string path(name.data());
    m_stagingName = path.substr(m_workFolder.size());
    // mkdtemp() creates the folder with mode 0700; an install gets the 0755 of the other folders.
    chmod(path.c_str(), 0755);
    m_stagingFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_stagingFd < 0) {
        *error = reason("can not open folder", path);
        discardStaging();
        return false;
    }
    // The current install: the storage path, followed when it is our link or a plain folder.
    const int current = ::open(m_linkPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // With no folder to open at the storage path, staging starts empty, and that counts as
    // success.
    if (current < 0)
        return true;
    const bool linked = linkTree(current, m_stagingFd, 0);
    close(current);
    if (!linked) {
        *error = "can not copy the current install into " + path;
        discardStaging();
    }
    return linked;
}

// Walks down one level at a time, so a symbolic link at any level makes the open fail instead of
// being followed. Empty and "." levels are skipped: "a//b" opens "a", then "b". The caller owns
// the descriptor returned; -1 means failure.
int InstallFolder::openStagedFolder(const std::string& relativePath, bool create)
{
    if (m_stagingFd < 0)
        return -1;
    // The loop closes each descriptor as it moves on, so it starts from a duplicate and
    // m_stagingFd stays open.
    int fd = dup(m_stagingFd);
    size_t start = 0;
    while (fd >= 0 && start < relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        const std::string level = relativePath.substr(start, end - start);
        start = end + 1;
        if (level.empty() || level == ".")
            continue;
        // An existing name is accepted here; if it is not a folder, the openat() below fails.
        if (create && mkdirat(fd, level.c_str(), 0755) != 0 && errno != EEXIST) {
            close(fd);
            return -1;
        }
        const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

bool InstallFolder::makeDirectories(const std::string& relativePath)
{
    const int fd = openStagedFolder(relativePath, true);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Returns a write descriptor that the caller must close, or -1. Missing folders on the way are
// made.
int InstallFolder::createFile(const std::string& relativePath)
{
    const size_t slash = relativePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return -1;
    const int dirFd = openStagedFolder(folder, true);
    if (dirFd < 0)
        return -1;
    // The staged name may be a hard link into the current install: writing through it would
    // change the install in use, so the name gets a file of its own.
    int fd = -1;
    // A folder of that name cannot be unlinked this way, so the call then fails and leaves it in
    // place.
    if (unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT)
        fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    close(dirFd);
    return fd;
}

// Switches the storage path to the staged install by renaming a prepared link over it. On failure
// the staged tree is kept until discardStaging() runs, and the pending link is removed.
bool InstallFolder::commit(std::string* error)
{
    if (m_stagingFd < 0) {
        *error = "nothing staged";
        return false;
    }
    // The unpacked files were flushed as they were closed; the folder's own entries too
    // before anything points at it.
    fsync(m_stagingFd);
    // The suffix from mkdtemp() is carried over: "install-Ab12Cd" gives a target ending in
    // "install-Ab12Cd", and a retired folder would be "retired-Ab12Cd".
    const std::string target = m_linkPrefix + m_stagingName.substr(strlen(kInstallPrefix));
    unlink(m_pendingLink.c_str());
    if (symlink(target.c_str(), m_pendingLink.c_str()) != 0) {
        *error = reason("can not create link", m_pendingLink);
        return false;
    }

    // Read before the switch, since afterwards the link names the new install. It is empty when
    // the storage path is a plain folder.
    const std::string oldInstall = currentInstallName();
    std::string retired;
    struct stat info;
    if (lstat(m_linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        // A plain storage folder: it moves into the work folder, and for the moment until the
        // link takes its name recover() knows to finish the switch.
        retired = m_workFolder + kRetiredPrefix + m_stagingName.substr(strlen(kInstallPrefix));
        if (!S_ISDIR(info.st_mode) || rename(m_linkPath.c_str(), retired.c_str()) != 0) {
            *error = reason("can not move the storage folder", m_linkPath);
            unlink(m_pendingLink.c_str());
            return false;
        }
    }
    // Replaces an old link in one step. A link cannot be renamed over a folder, which is why a
    // plain one was moved away above.
    if (rename(m_pendingLink.c_str(), m_linkPath.c_str()) != 0) {
        *error = reason("can not switch", m_linkPath);
        // Puts the plain storage folder back under its own name.
        if (!retired.empty())
            rename(retired.c_str(), m_linkPath.c_str());
        unlink(m_pendingLink.c_str());
        return false;
    }
    syncFolder(m_parentPath.empty() ? "." : m_parentPath);

    close(m_stagingFd);
    m_stagingFd = -1;
    // The staged folder is now the install in use; with its name cleared, discardStaging() cannot
    // delete it.
    m_stagingName.clear();
    if (!retired.empty())
        removeTree(retired);
    // Files that the new install shares with the old one survive this, as each has its own hard
    // link.
    if (!oldInstall.empty())
        removeTree(m_workFolder + oldInstall);
    return true;
}

// Can be called repeatedly, and with nothing staged: both members are reset, and an empty name
// skips the removal, which would otherwise hit the work folder itself.
void InstallFolder::discardStaging()
{
    if (m_stagingFd >= 0)
        close(m_stagingFd);
    m_stagingFd = -1;
    if (!m_stagingName.empty())
        removeTree(m_workFolder + m_stagingName);
    m_stagingName.clear();
}

} // namespace platform
} // namespace fennec
