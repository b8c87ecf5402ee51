// Shared by every fuzz target: the entry points libFuzzer (or the replay main) calls, and the
// per-run clean-up that keeps one run from feeding the next.
#ifndef FENNEC_FUZZ_FUZZTARGET_H
#define FENNEC_FUZZ_FUZZTARGET_H

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fennec {
namespace fuzz {

// Inputs above a format's limit are skipped: the reader's cost on them says nothing new and
// slows every run down.
inline bool tooLarge(size_t size, size_t limit)
{
    return size > limit;
}

// Quiets the engine's log and readies what the readers share (pool manager, file service).
void initialiseEngine();

// Drains the autorelease pool the run filled, so a leak shows as a finding, not as growth.
void endRun();

// A folder of the process's own, with a trailing slash, for readers that work on real files:
// in memory-backed /dev/shm where there is one (files are written on every run), removed with
// its contents when the process ends.
std::string privateFolder(const char* name);

// Writes the input as the file at path; a target that cannot do so stops, as it would test
// nothing.
void writeWholeFile(const std::string& path, const uint8_t* data, size_t size);

} // namespace fuzz
} // namespace fennec

#endif
