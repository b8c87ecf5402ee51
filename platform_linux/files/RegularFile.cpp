// One open of an outside file, checked on its descriptor.
#include "platform_linux/files/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace fennec {
namespace platform {

// Opens a file once, decides from its descriptor whether it is a regular file, and reads it within
// the caller's bound. open() fills m_fd and m_status, fitsWithin() compares the stored size with
// the limit, and readAll() combines that check with readInto(). The methods record failures
// through fail(), and reason() puts them into words. The object owns the descriptor until close(),
// release() or this destructor.
RegularFile::~RegularFile()
{
    close();
}

bool RegularFile::fail(Problem problem, int systemError)
{
    m_problem = problem;
    m_systemError = systemError;
    return false;
}

bool RegularFile::open(const std::string& path)
{
    close();
    m_problem = kNone;
    m_systemError = 0;
    // O_NONBLOCK: opening a pipe that no one writes to returns at once, and fstat then
    // refuses it; a regular file ignores the flag.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) {
        const int error = errno;
        return fail(error == ENOENT || error == ENOTDIR ? kMissing : kSystem, error);
    }
    if (fstat(m_fd, &m_status) != 0) {
        // errno is saved first because close() may overwrite it.
        const int error = errno;
        close();
        return fail(kSystem, error);
    }
    if (!S_ISREG(m_status.st_mode)) {
        close();
        return fail(kNotRegular, 0);
    }
    return true;
}

bool readAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* done)
{
    *done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (*done < count) {
        const ssize_t n = pread(fd, bytes + *done, count - *done, static_cast<off_t>(offset + *done));
        // A signal arrived before any byte was read; the same range is asked for again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        *done += static_cast<size_t>(n);
    }
    return true;
}

// Reads from the descriptor's current position and advances it, so a second call continues where
// the first stopped; a short read only makes the loop ask for the rest.
bool RegularFile::readInto(void* buffer, size_t capacity, size_t* done)
{
    *done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (*done < capacity) {
        const ssize_t n = ::read(m_fd, bytes + *done, capacity - *done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(kSystem, errno);
        }
        if (n == 0) {
            break;
        }
        *done += static_cast<size_t>(n);
    }
    return true;
}

bool RegularFile::fitsWithin(size_t limit)
{
    if (m_fd < 0) {
        // After a failed open() the first problem is kept, so reason() still says "no such file"
        // rather than reporting a bad descriptor.
        return m_problem != kNone ? false : fail(kSystem, EBADF);
    }
    m_limit = limit;
    // The sign is tested before the cast, and a file of exactly `limit` bytes passes.
    if (m_status.st_size < 0 || static_cast<unsigned long long>(m_status.st_size) > limit) {
        return fail(kTooLarge, 0);
    }
    return true;
}

bool RegularFile::readAll(size_t limit, std::vector<char>* bytes)
{
    bytes->clear();
    if (!fitsWithin(limit)) {
        return false;
    }
    const size_t size = static_cast<size_t>(m_status.st_size);
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc&) {
        return fail(kNoMemory, 0);
    }
    size_t done = 0;
    if (!readInto(bytes->data(), size, &done)) {
        // Swapping with an empty vector also frees the buffer, which clear() would keep.
        std::vector<char>().swap(*bytes);
        return false;
    }
    // If the file shrank from 100 to 60 bytes since fstat, the 40 unread zero bytes are cut off
    // here.
    bytes->resize(done);
    return true;
}

void RegularFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int RegularFile::release()
{
    const int fd = m_fd;
    // Forgetting the descriptor keeps the destructor from closing what the caller now owns.
    m_fd = -1;
    return fd;
}

std::string RegularFile::reason() const
{
    switch (m_problem) {
    case kNone:
        return "";
    case kMissing:
        return "no such file";
    case kNotRegular:
        return "not a regular file";
    case kTooLarge:
        return "larger than " + std::to_string(m_limit) + " bytes";
    case kNoMemory:
        return "not enough memory";
    case kSystem:
        break;
    }
    return strerror(m_systemError);
}

} // namespace platform
} // namespace fennec
