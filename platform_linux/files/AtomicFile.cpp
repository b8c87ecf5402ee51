// Temporary file + fsync + rename: readers see the old content or the new, never a mix.
#include "platform_linux/files/AtomicFile.h"

#include "platform/CCCommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

} // namespace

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
        if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && unlink(stale.c_str()) == 0) {
            CCLog("fennec: removed %s, left by an interrupted write", stale.c_str());
        }
    }
    closedir(listing);
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned int mode)
{
    std::string pattern = path + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    int fd = mkstemp(name.data());
    if (fd < 0) {
        CCLog("fennec: cannot write %s: %s", path.c_str(), strerror(errno));
        return false;
    }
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
    }
    return ok;
}

} // namespace platform
} // namespace fennec
