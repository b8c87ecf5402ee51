// The child process a failing path of the saves runs in.
#include "support/user_default/FailingPath.h"

#include "allocation_failure/FailingAllocator.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <new>

namespace fennec_test {

namespace {

// Written by the child as it ends, read by the parent: memory shared across the fork.
struct Counts
{
    // Plain types are enough: the child writes them as it ends, and the parent reads them after
    // waitpid.
    long counted;
    bool failed;
};

Counts* s_counts = nullptr;

// Stops the allocator before anything else, so that the flushes are not counted or failed. They
// are needed because both callers end in _exit, which leaves stdio buffers unwritten.
void tellParent()
{
    const bool failed = stopFailingAllocations();
    s_counts->counted = allocationsCounted();
    s_counts->failed = failed;
    fflush(stdout);
    fflush(stderr);
}

} // namespace

void endFailingPath()
{
    tellParent();
    _exit(0);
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
    // The allocator is off in the parent and so in the child at its start. Clearing the counts
    // makes a child that dies before tellParent report 0 and false, not the numbers of the run
    // before.
    stopFailingAllocations();
    *s_counts = Counts();
    int output[2];
    if (pipe(output) != 0) {
        run.log = "no pipe";
        return run;
    }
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
            // Told before the printf, which then runs with the allocator stopped; its own line
            // needs the second flush.
            tellParent();
            printf("std::bad_alloc out of the path\n");
            fflush(stdout);
            _exit(1);
        }
        // Does not return, so the child cannot run on into the parent's half below.
        endFailingPath();
    }
    // The loop below ends at the end of the pipe, which comes only once the parent's copy of the
    // write end is closed too.
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        run.log = "fork failed";
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.hung = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd waiting = { output[0], POLLIN, 0 };
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            // Nothing arrived or the wait was interrupted: the time left is worked out again.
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
    // Reaps the child, also after SIGKILL, and makes the counts final before they are copied.
    waitpid(child, &status, 0);
    if (!run.hung && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.counted = s_counts->counted;
    run.failed = s_counts->failed;
    return run;
}

} // namespace fennec_test
