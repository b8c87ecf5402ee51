// The test binary's operator new, which counts the allocations of a path and fails the one
// numbered N with std::bad_alloc (the nothrow forms give NULL), as a process out of memory does at
// that point. The counts live in memory shared with the process's children, so that a child that
// runs the path (and may end inside it) tells its parent how far it got.
#ifndef FENNEC_TESTS_SUPPORT_USER_DEFAULT_FAILINGALLOCATION_H
#define FENNEC_TESTS_SUPPORT_USER_DEFAULT_FAILINGALLOCATION_H

#include <functional>
#include <string>

namespace fennec_test {

// From now on, counts the allocations of this process from 1 and fails the one numbered
// `failAt` (0: none fails); the counts start again at each call.
void failAllocation(long failAt);
// Counts no more; what was counted stays to be read.
void stopFailingAllocations();

// How a path ran in a child process.
struct FailedPathRun
{
    // The exit status, or -1 when the child died of a signal (`signal`) or was killed after the
    // time allowed (`hung`).
    int status = -1;
    int signal = 0;
    bool hung = false;
    // The allocations counted while failing was on, and whether the one to fail was reached.
    long counted = 0;
    bool failed = false;
    std::string log; // what the child wrote to its standard output
};

// Runs `path` in a child process, which calls failAllocation itself where the path starts, and
// ends with status 0 when `path` returns; at most `seconds` are allowed.
FailedPathRun runFailingPath(const std::function<void()>& path, int seconds = 20);

} // namespace fennec_test

#endif
