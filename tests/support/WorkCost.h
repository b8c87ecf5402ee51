// What a piece of work cost the process, counted rather than timed so that a busy machine does
// not change it: the bytes its reads returned (/proc/self/io) and how far it raised the peak of
// resident memory (/proc/self/status, the peak reset when the watch starts).
#ifndef FENNEC_TESTS_SUPPORT_WORKCOST_H
#define FENNEC_TESTS_SUPPORT_WORKCOST_H

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/ProcessMemory.h"

namespace fennec_test {

// The bytes every read of the process has returned so far ("rchar"); -1 when unknown.
inline long long processBytesRead()
{
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.compare(0, 6, "rchar:") == 0) {
            return std::atoll(line.c_str() + 6);
        }
    }
    return -1;
}

class WorkCost
{
public:
    WorkCost()
    {
        m_residentBefore = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        m_readBefore = processBytesRead();
    }

    // Bytes read since the watch began.
    long long bytesRead() const { return processBytesRead() - m_readBefore; }
    // How many kB the peak of resident memory rose above what was resident when it began.
    long peakKilobytes() const { return statusKilobytes("VmHWM:") - m_residentBefore; }

private:
    long m_residentBefore = 0;
    long long m_readBefore = 0;
};

} // namespace fennec_test

#endif
