// The replaced operator new and delete of the user-defaults test binary, and the child process a
// failing path runs in.
#include "support/user_default/FailingAllocation.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

struct Counts
{
    // Atomic, as threads of one process may allocate at the same time; the values stay readable in
    // the shared mapping after a child has died of a signal.
    std::atomic<long> counted;
    std::atomic<bool> failed;
};

// Shared with the children; made by the parent before its first child.
Counts* s_counts = nullptr;
// This process's own: a child that fails allocations leaves its parent's alone.
std::atomic<bool> s_on{ false };
// Allocations are numbered from 1, so 0 matches none.
long s_failAt = 0;

// Numbers the calling allocation and tells whether it is the one to fail. With s_failAt 3, the
// third call gets 3 and fails, while the fourth gets 4 and goes through: one arming fails one
// allocation. s_counts needs no check here, since s_on turns true only in failAllocation, past its
// own check for NULL.
bool failsNow()
{
    if (!s_on.load(std::memory_order_relaxed)) {
        return false;
    }
    const long number = s_counts->counted.fetch_add(1, std::memory_order_relaxed) + 1;
    if (number != s_failAt) {
        return false;
    }
    s_counts->failed = true;
    return true;
}

void* allocate(std::size_t size)
{
    // malloc(0) may return NULL, which the callers would take for a failure, so an empty request
    // asks for one byte.
    return failsNow() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const std::size_t align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc wants it: 40 bytes
    // aligned to 32 become 64. A size of 0 rounds to 0 and gets one whole alignment instead.
    return failsNow() ? nullptr : std::aligned_alloc(align, (size + align - 1) / align * align + (size == 0 ? align : 0));
}

} // namespace

void* operator new(std::size_t size)
{
    void* memory = allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// Forwards to the single-object form, so an array is counted once.
void* operator new[](std::size_t size)
{
    return operator new(size);
}

// Calls allocate rather than the throwing form, so the failure comes back as NULL without an
// exception being raised.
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
    void* memory = allocateAligned(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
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

// Memory from malloc and from aligned_alloc both goes back through free, so the forms of delete
// below can ignore the size and the alignment.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace fennec_test {

void failAllocation(long failAt)
{
    // The counts are made by runFailingPath; in a process that has not called it yet, arming does
    // nothing.
    if (s_counts == nullptr) {
        return;
    }
    // Counting is off while the counts and the number are set, and goes on last, so the next
    // allocation is number 1.
    s_on = false;
    s_counts->counted = 0;
    s_counts->failed = false;
    s_failAt = failAt;
    s_on = true;
}

void stopFailingAllocations()
{
    s_on = false;
}

FailedPathRun runFailingPath(const std::function<void()>& path, int seconds)
{
    FailedPathRun run;
    if (s_counts == nullptr) {
        void* shared = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            run.log = "no shared memory for the counts";
            return run;
        }
        s_counts = new (shared) Counts();
    }
    // The child inherits s_on across the fork: it starts with counting off, until the path arms
    // it. A path that does not arm reports 0 and false.
    stopFailingAllocations();
    s_counts->counted = 0;
    s_counts->failed = false;
    int output[2];
    if (pipe(output) != 0) {
        run.log = "no pipe";
        return run;
    }
    // Text still buffered here would be copied into the child and turn up in its log as well.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[1]);
        try {
            path();
        } catch (const std::bad_alloc&) {
            // Stopped first, so that the report itself is neither counted nor failed.
            stopFailingAllocations();
            printf("std::bad_alloc out of the path\n");
            fflush(stdout);
            _exit(1);
        }
        stopFailingAllocations();
        fflush(stdout);
        // _exit skips the exit handlers and static destructors copied from the parent, and does
        // not flush stdio, hence the flush before it.
        _exit(0);
    }
    // While the parent held a write end, read would not report the end of the output after the
    // child is gone.
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        run.log = "fork failed";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    // Reading as the child runs keeps it from blocking on a full pipe. Each round waits only for
    // what is left: output after 3 of 20 seconds leaves about 17000 ms.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.hung = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd waiting = { output[0], POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the deadline check, which decides.
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const ssize_t got = read(output[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        run.log.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed for its time keeps status -1, even if it exited just before the kill.
    if (!run.hung && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    // Read after waitpid, when the child can change them no more.
    run.counted = s_counts->counted;
    run.failed = s_counts->failed;
    return run;
}

} // namespace fennec_test
