// Temporary file + fsync + rename + fsync of the folder: readers see the old content or the new,
// never a mix, and the new content is on the disk when the write says so.
#include "platform_linux/files/AtomicFile.h"

#include "platform/CCCommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace fennec {
namespace platform {

const char kTemporaryInfix[] = ".tmp.fennec-";

namespace {

bool writeAll(int fd, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// mkstemp replaces these six characters with letters and digits.
const char kTemporaryUnique[] = "XXXXXX";
const size_t kTemporaryUniqueLength = sizeof(kTemporaryUnique) - 1;

bool isTemporaryNameOf(const std::string& entry, const std::string& base)
{
    const size_t infix = strlen(kTemporaryInfix);
    const size_t prefix = base.size() + infix;
    if (entry.size() != prefix + kTemporaryUniqueLength || entry.compare(0, base.size(), base) != 0 ||
        entry.compare(base.size(), infix, kTemporaryInfix) != 0) {
        return false;
    }
    for (size_t i = prefix; i < entry.size(); ++i) {
        if (!isalnum(static_cast<unsigned char>(entry[i]))) {
            return false;
        }
    }
    return true;
}

// The temporary files this process is writing. Their locks keep other processes' clean-ups
// away; on a file system that refuses locks, this record still keeps this process's own
// clean-up (a save of the same path on another thread) from taking one for a leftover. A name is
// made, locked and recorded under the mutex, and a stale one checked and removed under it.
std::mutex s_writingMutex;
std::multiset<std::string>& temporariesBeingWritten()
{
    static std::multiset<std::string> names;
    return names;
}

// Recorded with s_writingMutex held, by the code that made the temporary file.
class WritingTemporary
{
public:
    WritingTemporary() = default;
    ~WritingTemporary()
    {
        if (m_recorded) {
            std::lock_guard<std::mutex> lock(s_writingMutex);
            temporariesBeingWritten().erase(temporariesBeingWritten().find(m_name));
        }
    }
    WritingTemporary(const WritingTemporary&) = delete;
    WritingTemporary& operator=(const WritingTemporary&) = delete;

    void record(const char* name)
    {
        m_name = name;
        temporariesBeingWritten().insert(m_name);
        m_recorded = true;
    }

private:
    std::string m_name;
    bool m_recorded = false;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the new temporary's lock. A clean-up in another process may have taken it between the
// file's making and here, and then removes the name, or has removed it already: false then, and
// the writer makes another. A file system that has no locks leaves the temporary unlocked.
bool lockNewTemporary(int fd, const char* name)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno != EWOULDBLOCK;
    }
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && lstat(name, &named) == 0 && sameFile(held, named);
}

// Removes name, in folder, when it is a regular file whose lock nobody holds: its writer was
// killed, or has renamed it away (the name then no longer leads to the file locked here). A
// writer that has made the file but not locked it yet finds it gone and makes another.
bool removeIfLeftOver(int folder, const char* name)
{
    // Not waiting on a pipe so named, nor following a link: neither is a temporary.
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat held;
    struct stat named;
    const bool removed = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named) &&
                         unlinkat(folder, name, 0) == 0;
    close(fd);
    return removed;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder that holds the name is on the disk too.
void syncFolderOf(const std::string& path)
{
    syncFolder(folderOf(path));
}

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without that flag: a hard link never replaces either.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno != EPERM) {
        return false;
    }
    // A folder cannot be linked: the check and the rename are two steps there.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// The umask as the kernel shows it in /proc (since Linux 4.7), or -1.
int umaskFromProc()
{
    const int fd = open("/proc/thread-self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // "Umask:" is the second line, after the thread's name, which the kernel escapes.
    char text[512];
    size_t got = 0;
    while (got + 1 < sizeof(text)) {
        const ssize_t n = read(fd, text + got, sizeof(text) - 1 - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    text[got] = '\0';
    const char* line = strstr(text, "\nUmask:");
    if (line == nullptr) {
        return -1;
    }
    char* end = nullptr;
    const unsigned long mask = strtoul(line + strlen("\nUmask:"), &end, 8);
    return end == line + strlen("\nUmask:") || *end != '\n' || mask > 0777 ? -1 : static_cast<int>(mask);
}

} // namespace

bool syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!synced) {
        CCLog("fennec: cannot flush the folder %s to the disk: %s; a crash may undo its last change", folder.c_str(),
              strerror(error));
    }
    return synced;
}

void removeStaleTemporaryFiles(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryNameOf(entry->d_name, base)) {
            continue;
        }
        const std::string stale = (slash == std::string::npos ? std::string() : directory) + entry->d_name;
        std::lock_guard<std::mutex> lock(s_writingMutex);
        if (temporariesBeingWritten().count(stale) == 0 && removeIfLeftOver(dirfd(listing), entry->d_name)) {
            CCLog("fennec: removed %s, left by an interrupted write", stale.c_str());
        }
    }
    closedir(listing);
}

unsigned int modeUnderUmask(unsigned int mode)
{
    int mask = umaskFromProc();
    if (mask < 0) {
        mask = static_cast<int>(umask(022));
        umask(static_cast<mode_t>(mask));
    }
    return mode & ~static_cast<unsigned int>(mask);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode)
{
    // Another process's clean-up can take a new name in the moment before it is locked; a few
    // names are tried before the write is given up.
    const int kMostNames = 8;
    const std::string pattern = path + kTemporaryInfix + kTemporaryUnique;
    std::vector<char> name;
    WritingTemporary writing;
    int fd = -1;
    int error = EAGAIN;
    {
        std::lock_guard<std::mutex> naming(s_writingMutex);
        for (int attempt = 0; attempt < kMostNames && fd < 0; ++attempt) {
            name.assign(pattern.begin(), pattern.end());
            name.push_back('\0');
            // Close-on-exec: a program the game starts must not hold the lock after this process.
            fd = mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                break;
            }
            if (!lockNewTemporary(fd, name.data())) {
                close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            writing.record(name.data());
        }
    }
    if (fd < 0) {
        CCLog("fennec: cannot write %s: %s", path.c_str(), strerror(error));
        return false;
    }
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, static_cast<const unsigned char*>(data), size) &&
              fsync(fd) == 0;
    int savedErrno = errno;
    // Renamed while its lock is held: a clean-up that took the lock first would remove it.
    if (ok && rename(name.data(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        unlink(name.data());
    }
    // fsync has said whatever the write could fail on; the close has nothing left to report.
    close(fd);
    if (!ok) {
        CCLog("fennec: cannot write %s: %s", path.c_str(), strerror(savedErrno));
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool setFileAside(const std::string& path, std::string* keptAs, int* error)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        *error = errno;
        return false;
    }
    // Each start of a game whose store stays damaged sets another copy aside: without a bound
    // in bytes, copies of a large file would fill the disk.
    uint64_t bytes = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    for (unsigned long copy = 0; copy < kMostCopiesSetAside; ++copy) {
        const std::string name = path + ".damaged" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        struct stat kept;
        if (lstat(name.c_str(), &kept) == 0) {
            bytes += S_ISREG(kept.st_mode) ? static_cast<uint64_t>(kept.st_size) : 0;
            continue;
        }
        if (errno != ENOENT) {
            *error = errno;
            return false;
        }
        if (bytes > kMostBytesSetAside) {
            *error = EDQUOT;
            return false;
        }
        if (renameWithoutReplacing(path, name)) {
            *keptAs = name;
            syncFolderOf(path);
            return true;
        }
        // Another process took the name since: the next one is tried.
        if (errno != EEXIST && errno != ENOTEMPTY) {
            *error = errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

} // namespace platform
} // namespace fennec
