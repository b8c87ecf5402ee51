// What /proc/self/status says of the process's memory, for tests that measure it.
#ifndef FENNEC_TESTS_SUPPORT_PROCESSMEMORY_H
#define FENNEC_TESTS_SUPPORT_PROCESSMEMORY_H

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace fennec_test {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:", "VmSize:"); -1 when it is missing.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, std::strlen(field), field) == 0) {
            return std::atol(line.c_str() + std::strlen(field) + 1);
        }
    }
    return -1;
}

} // namespace fennec_test

#endif
