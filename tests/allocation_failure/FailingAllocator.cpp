// The allocation test binary's operator new and delete: malloc and free, with one allocation of
// the arming thread refused on request.
#include "allocation_failure/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations still to go before the refused one; negative when nothing is armed. Per thread:
// the engine's other threads (fonts, audio) allocate as they please meanwhile.
thread_local long t_allocationsBeforeFailure = -1;
thread_local bool t_failed = false;

void* allocate(std::size_t size)
{
    if (t_allocationsBeforeFailure >= 0 && t_allocationsBeforeFailure-- == 0) {
        t_failed = true;
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

} // namespace

namespace fennec_test {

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

void failAllocation(long index)
{
    t_failed = false;
    t_allocationsBeforeFailure = index;
}

bool stopFailingAllocations()
{
    t_allocationsBeforeFailure = -1;
    return t_failed;
}

} // namespace fennec_test

// The replacements pair malloc with free themselves, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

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

#pragma GCC diagnostic pop
