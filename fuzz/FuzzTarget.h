// Shared by every fuzz target: the entry points libFuzzer (or the replay main) calls, and the
// per-run clean-up that keeps one run from feeding the next.
#ifndef FENNEC_FUZZ_FUZZTARGET_H
#define FENNEC_FUZZ_FUZZTARGET_H

#include <cstddef>
#include <cstdint>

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

} // namespace fuzz
} // namespace fennec

#endif
