// Files a test has just written are, for the engine, files that may still be changing: a
// reader that remembers a refused file by its stamp vouches for nothing changed within the
// clock's current tick. Shipped files were written long before they are read.
#ifndef FENNEC_TESTS_SUPPORT_PASTLASTCHANGE_H
#define FENNEC_TESTS_SUPPORT_PASTLASTCHANGE_H

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace fennec_test {

// Waits until the system clock has moved past the file's last change, as it has for the
// files a game ships: a file changed within the clock's current tick is read again at each
// try, since a further change in that tick could leave its times as they are.
inline void waitPastLastChange(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
    for (;;) {
        struct timespec tick;
        clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        if (status.st_ctim.tv_sec < tick.tv_sec ||
            (status.st_ctim.tv_sec == tick.tv_sec && status.st_ctim.tv_nsec < tick.tv_nsec)) {
            return;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << path << " changed in the future";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace fennec_test

#endif
