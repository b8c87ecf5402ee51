// While one lives, the process's fsync and flock calls are shown to it first: a test sees what a
// writer flushes and locks, and in what order, and fails a call as a failing disk or a file
// system without locks would. Calls made while a hook function runs go straight through.
#ifndef FENNEC_TESTS_SUPPORT_FILECALLHOOK_H
#define FENNEC_TESTS_SUPPORT_FILECALLHOOK_H

#include <functional>

namespace fennec_test {

class FileCallHook
{
public:
    FileCallHook();
    ~FileCallHook();

    FileCallHook(const FileCallHook&) = delete;
    FileCallHook& operator=(const FileCallHook&) = delete;

    // Each returns 0 to let the call go on, or the errno value it fails with.
    std::function<int(int fd)> fsync;
    std::function<int(int fd, int operation)> flock;
};

} // namespace fennec_test

#endif
