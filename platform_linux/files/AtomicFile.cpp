// Temporary file + fsync + rename + fsync of the folder: readers see the old content or the new,
// never a mix, and the new content is on the disk when the write says so.
#include "platform_linux/files/AtomicFile.h"

#include "platform/CCCommon.h"

#include <dirent.h>
#include <fcntl.h>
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

const char kTemporarySuffix[] = ".tmp";
// mkstemp replaces these six characters with letters and digits.
const size_t kTemporaryUniqueLength = 6;

bool isTemporaryNameOf(const std::string& entry, const std::string& base)
{
    const size_t prefix = base.size() + strlen(kTemporarySuffix);
    if (entry.size() != prefix + kTemporaryUniqueLength || entry.compare(0, base.size(), base) != 0 ||
        entry.compare(base.size(), strlen(kTemporarySuffix), kTemporarySuffix) != 0) {
        return false;
    }
    for (size_t i = prefix; i < entry.size(); ++i) {
        if (!isalnum(static_cast<unsigned char>(entry[i]))) {
            return false;
        }
    }
    return true;
}

// The temporary files this process is writing: a save of the same path on another thread must
// not take one of them for the leftover of a killed process. A name is made and recorded under
// the lock, and a stale one checked and removed under it.
std::mutex s_writingMutex;
std::multiset<std::string>& temporariesBeingWritten()
{
    static std::multiset<std::string> names;
    return names;
}

// Made with s_writingMutex held, by the code that made the temporary file.
class WritingTemporary
{
public:
    explicit WritingTemporary(const std::string& name)
        : m_name(name)
    {
        temporariesBeingWritten().insert(m_name);
    }
    ~WritingTemporary()
    {
        std::lock_guard<std::mutex> lock(s_writingMutex);
        temporariesBeingWritten().erase(temporariesBeingWritten().find(m_name));
    }

private:
    std::string m_name;
};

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

} // namespace

void syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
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
        struct stat info;
        std::lock_guard<std::mutex> lock(s_writingMutex);
        if (temporariesBeingWritten().count(stale) == 0 && lstat(stale.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && unlink(stale.c_str()) == 0) {
            CCLog("fennec: removed %s, left by an interrupted write", stale.c_str());
        }
    }
    closedir(listing);
}

unsigned int modeUnderUmask(unsigned int mode)
{
    // The umask can only be read by setting it: put it straight back.
    const mode_t mask = umask(022);
    umask(mask);
    return mode & ~static_cast<unsigned int>(mask);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode)
{
    std::string pattern = path + kTemporarySuffix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    std::unique_lock<std::mutex> naming(s_writingMutex);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        const int error = errno;
        naming.unlock();
        CCLog("fennec: cannot write %s: %s", path.c_str(), strerror(error));
        return false;
    }
    WritingTemporary writing(name.data());
    naming.unlock();
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, static_cast<const unsigned char*>(data), size) &&
              fsync(fd) == 0;
    int savedErrno = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        unlink(name.data());
        CCLog("fennec: cannot write %s: %s", path.c_str(), strerror(savedErrno));
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool setFileAside(const std::string& path, std::string* keptAs, int* error)
{
    // Past this many copies something is wrong with the folder, not with one more file.
    const unsigned long kMostCopies = 100000;
    for (unsigned long copy = 0; copy < kMostCopies; ++copy) {
        const std::string name = path + ".damaged" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        if (renameWithoutReplacing(path, name)) {
            *keptAs = name;
            syncFolderOf(path);
            return true;
        }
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
