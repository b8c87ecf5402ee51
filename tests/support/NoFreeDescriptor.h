// While one lives, no file descriptor is free in the process: every open, socket or dup fails
// with EMFILE, as in a game that leaks sockets. The soft limit on descriptors is lowered to the
// lowest free one, and put back when it goes.
#ifndef FENNEC_TESTS_SUPPORT_NOFREEDESCRIPTOR_H
#define FENNEC_TESTS_SUPPORT_NOFREEDESCRIPTOR_H

#include <sys/resource.h>
#include <unistd.h>

namespace fennec_test {

class NoFreeDescriptor
{
public:
    NoFreeDescriptor()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = dup(0);
        if (lowestFree < 0) {
            return;
        }
        close(lowestFree);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }

    ~NoFreeDescriptor()
    {
        if (m_active) {
            setrlimit(RLIMIT_NOFILE, &m_saved);
        }
    }

    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

    // False when the limit could not be lowered: the test cannot show what it means to.
    bool active() const { return m_active; }

private:
    struct rlimit m_saved = {};
    bool m_active = false;
};

} // namespace fennec_test

#endif
