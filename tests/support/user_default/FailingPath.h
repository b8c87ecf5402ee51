// A path of the saves run in a child process with one of its allocations failing (see
// allocation_failure/FailingAllocator.h), so that a path that aborts, hangs or ends the process
// inside it is seen from outside, with what it logged and how far its allocations got.
#ifndef FENNEC_TESTS_SUPPORT_USER_DEFAULT_FAILINGPATH_H
#define FENNEC_TESTS_SUPPORT_USER_DEFAULT_FAILINGPATH_H

#include <functional>
#include <string>

namespace fennec_test {

// How a path ran in a child process.
struct FailedPathRun
{
    // The exit status, or -1 when the child died of a signal (`signal`) or was killed after the
    // time allowed (`hung`).
    int status = -1;
    int signal = 0;
    bool hung = false;
    // The allocations counted while failing was on, and whether the one to fail was reached;
    // told by a child that returned from the path or ended it with endFailingPath.
    long counted = 0;
    bool failed = false;
    std::string log; // what the child wrote to its standard output and error
};

// Runs `path` in a child process, which arms the allocator itself where the path starts, and
// ends with status 0 when `path` returns; at most `seconds` are allowed.
FailedPathRun runFailingPath(const std::function<void()>& path, int seconds = 20);

// Ends the child at once with status 0, after telling the parent what the allocator counted:
// what the path left on the disk is what the parent sees, not what the process's end would do.
[[noreturn]] void endFailingPath();

} // namespace fennec_test

#endif
