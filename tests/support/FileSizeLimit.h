// While one lives, files may not grow past a number of bytes: every write of a longer file fails
// (EFBIG), for root too, whom permissions would not stop. Writes that must fail half-way use it.
#ifndef FENNEC_TESTS_SUPPORT_FILESIZELIMIT_H
#define FENNEC_TESTS_SUPPORT_FILESIZELIMIT_H

#include <sys/resource.h>

#include <csignal>

namespace fennec_test {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_previousHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved;
    sighandler_t m_previousHandler;
};

} // namespace fennec_test

#endif
