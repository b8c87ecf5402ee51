// A mapping of the descriptor that RegularFile opened and checked.
#include "platform_linux/files/MappedFile.h"

#include <sys/mman.h>

#include "platform_linux/files/RegularFile.h"

namespace fennec {
namespace platform {

MappedFile::MappedFile(const std::string& path)
{
    RegularFile file;
    if (!file.open(path)) {
        return;
    }
    const off_t size = file.status().st_size;
    if (size <= 0) {
        m_bOpen = size == 0;
        return;
    }
    // The mapping outlives the descriptor, which closes with `file`.
    void* mapped = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (mapped != MAP_FAILED) {
        m_data = mapped;
        m_size = static_cast<size_t>(size);
        m_bOpen = true;
    }
}

MappedFile::~MappedFile()
{
    if (m_data != nullptr) {
        munmap(m_data, m_size);
    }
}

} // namespace platform
} // namespace fennec
