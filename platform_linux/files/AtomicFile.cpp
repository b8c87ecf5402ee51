// Temporary file + fsync + rename: readers see the old content or the new, never a mix.
#include "platform_linux/files/AtomicFile.h"

#include "platform/CCCommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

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
