// The allocation-failure tests' operator new and delete: malloc and free, with one allocation of
// the arming thread refused on request.
#include "allocation_failure/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread: the engine's other threads (fonts, audio) allocate as they please meanwhile.
thread_local bool t_armed = false;
// Compared with a count that starts at 0, so a negative index matches no allocation and the
// thread's allocations are merely counted.
thread_local long t_failAt = -1;
thread_local long t_counted = 0;
thread_local bool t_failed = false;

// Counts an allocation only while armed. The count moves on past the chosen index, so one
// allocation is refused and later ones succeed: with index 2 the first two pass, the third fails
// and the fourth passes.
bool failsNow()
{
    if (!t_armed) {
        return false;
    }
    if (t_counted++ != t_failAt) {
        return false;
    }
    t_failed = true;
    return true;
}

// A request for 0 bytes becomes 1, because malloc(0) may return null and the callers take null for
// a failure.
void* allocate(std::size_t size)
{
    return failsNow() ? nullptr : std::malloc(size != 0 ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    // With an alignment of 16, a size of 20 is rounded up to 32.
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes a whole number of alignments, and at least one.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    return failsNow() ? nullptr : std::aligned_alloc(align, rounded);
}

} // namespace

namespace fennec_test {

// The state belongs to the thread, not to the object. Two objects must not overlap in one thread:
// the second restarts the count, and the first to die disarms both.
FailingAllocation::FailingAllocation(long index)
{
    failAllocation(index);
}

FailingAllocation::~FailingAllocation()
{
    stopFailingAllocations();
}

bool FailingAllocation::failed() const
{
    return t_failed;
}

// Clears what the last arming left and arms last, so a repeated index counts from the next
// allocation again.
void failAllocation(long index)
{
    t_armed = false;
    t_counted = 0;
    t_failed = false;
    t_failAt = index;
    t_armed = true;
}

// Leaves the count and the flag in place; both can be read until the next arming.
bool stopFailingAllocations()
{
    t_armed = false;
    return t_failed;
}

long allocationsCounted()
{
    return t_counted;
}

} // namespace fennec_test

// The replacements pair malloc with free themselves, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    // Null stands for a refused allocation as well as for a real shortage, and either becomes the
    // exception.
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    // Passes through the single form, so an array counts as one allocation.
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

// free takes memory from both malloc and aligned_alloc, and accepts null, so the delete forms
// below can all do the same and ignore size and alignment.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop
