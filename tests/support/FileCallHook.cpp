// The test binary's own fsync and flock, which the engine linked into it calls: each asks the
// live FileCallHook, then calls the C library's.
#include "support/FileCallHook.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace fennec_test {

namespace {

std::atomic<FileCallHook*> s_active{nullptr};
thread_local bool t_inHook = false;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The errno value the hook fails the call with, or 0.
template <typename Call>
int asked(const Call& call)
{
    FileCallHook* hook = s_active.load();
    if (hook == nullptr || t_inHook) {
        return 0;
    }
    t_inHook = true;
    const int error = call(*hook);
    t_inHook = false;
    return error;
}

} // namespace

FileCallHook::FileCallHook()
{
    s_active.store(this);
}

FileCallHook::~FileCallHook()
{
    s_active.store(nullptr);
}

} // namespace fennec_test

extern "C" {

int fsync(int fd)
{
    using fennec_test::FileCallHook;
    static const auto real = fennec_test::next<int (*)(int)>("fsync");
    const int error = fennec_test::asked([fd](FileCallHook& hook) { return hook.fsync ? hook.fsync(fd) : 0; });
    if (error != 0) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int flock(int fd, int operation)
{
    using fennec_test::FileCallHook;
    static const auto real = fennec_test::next<int (*)(int, int)>("flock");
    const int error = fennec_test::asked(
        [fd, operation](FileCallHook& hook) { return hook.flock ? hook.flock(fd, operation) : 0; });
    if (error != 0) {
        errno = error;
        return -1;
    }
    return real(fd, operation);
}

} // extern "C"
