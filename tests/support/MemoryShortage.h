// A shortage of memory made on purpose: while one lives, the process cannot get a block of a
// given size, as a game that has used up its memory cannot, and small allocations still
// succeed. Not for sanitizer builds, whose allocator stops the process where one fails.
#ifndef FENNEC_TESTS_SUPPORT_MEMORYSHORTAGE_H
#define FENNEC_TESTS_SUPPORT_MEMORYSHORTAGE_H

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fennec_test {

// The process's address space now, in bytes.
inline long addressSpaceBytes()
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (fscanf(statm, "%ld", &pages) != 1) {
            pages = 0;
        }
        fclose(statm);
    }
    return pages * sysconf(_SC_PAGESIZE);
}

class MemoryShortage
{
public:
    // The address space is held to a few MiB past what the process uses; large blocks come from
    // mappings of their own, which the limit refuses; and whatever room for a block of `bytes`
    // the allocator's heaps still hold (free blocks earlier tests left, the unused part of a
    // thread's heap, which the limit does not count) is taken.
    explicit MemoryShortage(size_t bytes)
    {
        const long used = addressSpaceBytes();
        if (used <= 0 || getrlimit(RLIMIT_AS, &m_saved) != 0 || mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 1) {
            return;
        }
        // Its list made before the limit, so that keeping a block never needs memory.
        m_taken.reserve(4096);
        struct rlimit held = m_saved;
        held.rlim_cur = static_cast<rlim_t>(used) + (8 << 20);
        m_active = setrlimit(RLIMIT_AS, &held) == 0;
        while (m_active && m_taken.size() < m_taken.capacity()) {
            void* block = malloc(bytes);
            if (block == nullptr) {
                break;
            }
            m_taken.push_back(block);
        }
    }

    ~MemoryShortage()
    {
        for (void* block : m_taken) {
            free(block);
        }
        if (m_active) {
            setrlimit(RLIMIT_AS, &m_saved);
        }
    }

    MemoryShortage(const MemoryShortage&) = delete;
    MemoryShortage& operator=(const MemoryShortage&) = delete;

    // False when the limit could not be set: the test cannot show what it means to.
    bool active() const { return m_active; }

private:
    struct rlimit m_saved = {};
    bool m_active = false;
    std::vector<void*> m_taken;
};

} // namespace fennec_test

#endif
