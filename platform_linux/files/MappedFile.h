// An outside file read whole through a mapping, for readers that walk it back and forth (an
// archive's directory) or need it in one piece (a signature over the whole file). It is
// opened once through RegularFile: without blocking, and mapped only when that descriptor is
// a regular file.
#ifndef PLATFORM_LINUX_FILES_MAPPEDFILE_H
#define PLATFORM_LINUX_FILES_MAPPEDFILE_H

#include <cstddef>
#include <string>

namespace fennec {
namespace platform {

class MappedFile
{
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Whether a regular file opened and, unless it is empty, was mapped.
    bool isOpen() const { return m_bOpen; }
    // Null for an empty file, or one that did not open.
    const unsigned char* data() const { return static_cast<const unsigned char*>(m_data); }
    size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_bOpen = false;
};

} // namespace platform
} // namespace fennec

#endif
