// Files from outside, opened once: without blocking (a pipe at the path cannot stall the
// caller), close-on-exec, and checked on the very descriptor that is then read, so that
// nothing swapped in between a check and an open is taken. Only a regular file is read.
#ifndef PLATFORM_LINUX_FILES_REGULARFILE_H
#define PLATFORM_LINUX_FILES_REGULARFILE_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennec {
namespace platform {

class RegularFile
{
public:
    // Why a file could not be taken or read.
    enum Problem {
        kNone,
        kMissing,    // nothing at the path (ENOENT, or a folder on the way is missing)
        kNotRegular, // a folder, a pipe, a device, a socket
        kTooLarge,   // larger than the reader's bound
        kNoMemory,   // the bytes do not fit in memory
        kSystem,     // any other failure of open, fstat or read: systemError() says which
    };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens path for reading and checks what it is. False, with problem() set, when it is not
    // a regular file that can be opened.
    bool open(const std::string& path);
    // Whether the opened file is at most `limit` bytes, as fstat gave its size; false, with
    // kTooLarge, when it is larger. Readers that read the file themselves check this first, so
    // that a file past its bound costs nothing.
    bool fitsWithin(size_t limit);
    // Reads the whole file (its size as fstat gave it; fewer bytes when it shrinks meanwhile)
    // after open(). False when it is larger than `limit` bytes, does not fit in memory or a
    // read fails; `bytes` is then empty.
    bool readAll(size_t limit, std::vector<char>* bytes);
    // Reads up to `capacity` bytes into `buffer`; `*done` is what was read.
    bool readInto(void* buffer, size_t capacity, size_t* done);
    void close();

    // Hands the descriptor over to the caller, who closes it; -1 when none is open.
    int release();

    int descriptor() const { return m_fd; }
    // What fstat said of the opened descriptor.
    const struct stat& status() const { return m_status; }
    Problem problem() const { return m_problem; }
    // errno of a kSystem problem (EMFILE, EACCES, EIO, ...); 0 otherwise.
    int systemError() const { return m_systemError; }
    // The problem in words, for a log line: "no such file", "not a regular file",
    // "larger than 268435456 bytes", "not enough memory", or the system's own text.
    std::string reason() const;

private:
    bool fail(Problem problem, int systemError);

    int m_fd = -1;
    struct stat m_status = {};
    Problem m_problem = kNone;
    int m_systemError = 0;
    size_t m_limit = 0;
};

// Reads up to `count` bytes at `offset` of a descriptor, through interrupted reads, without
// moving its position; `*done` is what was read (fewer at the end of the file). False when a read
// fails, with errno set.
bool readAt(int fd, uint64_t offset, void* buffer, size_t count, size_t* done);

} // namespace platform
} // namespace fennec

#endif
