// Property-list reading time: each file named is read N times into engine containers, from
// its bytes already in memory and from its path, and the best and median time of one read is
// printed. The baseline, python3's plistlib reading the same files, runs beside it in
// bench/plist/run.sh, which makes the files and sets the two side by side. Run by hand:
//   build/fennec_bench_plist [--reads N] [--array] FILE...
//   build/fennec_bench_plist --first [--array] FILE
// A file's top is read as a dictionary, or as an array after --array. --first reads one file
// once, from its path, as a game's first read in a fresh process does, and prints its time and
// the process's peak resident memory (at the end, and before the read).
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "platform_linux/plist/PropertyListFile.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// One read of a list whose top is a dictionary or an array; false when it was refused.
bool readOnce(bool isDictionary, const std::string& path, const std::vector<char>* bytes, double* milliseconds)
{
    fennec::CCPoolManager::sharedPoolManager()->push();
    const Clock::time_point start = Clock::now();
    fennec::CCObject* read = nullptr;
    if (isDictionary) {
        read = bytes != nullptr ? fennec::platform::readPropertyListDictionary(bytes->data(), bytes->size())
                                : fennec::platform::readPropertyListDictionary(path);
    } else {
        read = bytes != nullptr ? fennec::platform::readPropertyListArray(bytes->data(), bytes->size())
                                : fennec::platform::readPropertyListArray(path);
    }
    *milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Freeing what was read is not timed: plistlib's figure does not include it either.
    if (read != nullptr) {
        read->release();
    }
    fennec::CCPoolManager::sharedPoolManager()->pop();
    return read != nullptr;
}

void report(const std::string& path, const char* from, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("plist-bench: %s %s reads %zu best %.3f ms median %.3f ms\n", path.c_str(), from, times.size(),
                times.front(), times[times.size() / 2]);
    std::fflush(stdout);
}

long peakKilobytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int firstRead(const std::string& path, bool isDictionary)
{
    const long before = peakKilobytes();
    double milliseconds = 0;
    if (!readOnce(isDictionary, path, nullptr, &milliseconds)) {
        std::fprintf(stderr, "plist-bench: %s was refused\n", path.c_str());
        return 1;
    }
    std::printf("plist-bench: %s first %.3f ms peak %ld kB before %ld kB\n", path.c_str(), milliseconds, peakKilobytes(),
                before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const kUsage = "usage: fennec_bench_plist [--reads N] [--array] FILE...\n"
                               "       fennec_bench_plist --first [--array] FILE\n";
    if (argc >= 2 && std::strcmp(argv[1], "--first") == 0) {
        const bool isArray = argc == 4 && std::strcmp(argv[2], "--array") == 0;
        if (argc != (isArray ? 4 : 3) || argv[argc - 1][0] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return firstRead(argv[argc - 1], !isArray);
    }
    int reads = 5;
    std::vector<std::pair<std::string, bool>> files; // path, top is a dictionary
    bool nextIsArray = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reads") == 0 && i + 1 < argc) {
            reads = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--array") == 0) {
            nextIsArray = true;
        } else if (argv[i][0] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            files.emplace_back(argv[i], !nextIsArray);
            nextIsArray = false;
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (const auto& [path, isDictionary] : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> fromMemory;
        std::vector<double> fromPath;
        bool refused = false;
        for (int round = 0; round < reads && !refused; ++round) {
            double milliseconds = 0;
            refused = !readOnce(isDictionary, path, &bytes, &milliseconds);
            fromMemory.push_back(milliseconds);
            refused = refused || !readOnce(isDictionary, path, nullptr, &milliseconds);
            fromPath.push_back(milliseconds);
        }
        if (refused) {
            std::fprintf(stderr, "plist-bench: %s was refused\n", path.c_str());
            status = 1;
            continue;
        }
        report(path, "memory", fromMemory);
        report(path, "path", fromPath);
    }
    return status;
}
