// Fails one chosen C++ heap allocation of the calling thread, so that a test can run an
// operation with its first, second, ... allocation failing and look at what each failure left
// behind. The test binaries that link this replace the global operator new and delete with it;
// no other binary may, so that every other test keeps the sanitizers' own checks of new and
// delete.
#ifndef FENNEC_TESTS_ALLOCATION_FAILURE_FAILINGALLOCATOR_H
#define FENNEC_TESTS_ALLOCATION_FAILURE_FAILINGALLOCATOR_H

namespace fennec_test {

class FailingAllocation
{
public:
    // The allocation numbered `index` (0: the next one) that this thread makes while the
    // object lives fails: operator new throws std::bad_alloc, its nothrow form returns NULL.
    explicit FailingAllocation(long index);
    ~FailingAllocation();

    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the chosen allocation came, so far.
    bool failed() const;
};

// The same for code that cannot hold the object (a script): arms and disarms by hand. A negative
// index fails none: the allocations are only counted.
void failAllocation(long index);
// Disarms; returns whether the chosen allocation came.
bool stopFailingAllocations();
// The allocations this thread made while it was last armed.
long allocationsCounted();

} // namespace fennec_test

#endif
