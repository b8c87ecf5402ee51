// Counts every C++ heap allocation of a benchmark program, so a benchmark can check that the
// frames it measures allocate nothing. It replaces the global operator new and delete, so
// include it from exactly one source file of each benchmark program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace fennec_bench {

inline std::atomic<long> g_heapAllocations{0};

// The allocations made so far; take the difference of two readings around the measured frames.
inline long heapAllocations()
{
    return g_heapAllocations.load();
}

} // namespace fennec_bench

// The replacements pair malloc with free themselves, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    fennec_bench::g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
