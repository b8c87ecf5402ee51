// Counts the instructions of a benchmark's timed loop when the program runs under callgrind,
// which a busy machine cannot disturb: the loop's costs are dumped under "<name> calls=<N>",
// and bench/instructions.sh turns the dumps into instructions per call and ratios. Outside
// callgrind both calls cost a few instructions.
#pragma once

#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FENNEC_BENCH_CALLGRIND 1
#endif

namespace fennec_bench {

inline void startCountingInstructions()
{
#ifdef FENNEC_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
}

inline void stopCountingInstructions(const char* name, long long calls)
{
#ifdef FENNEC_BENCH_CALLGRIND
    char label[160];
    std::snprintf(label, sizeof(label), "%s calls=%lld", name, calls);
    CALLGRIND_DUMP_STATS_AT(label);
#else
    (void)name;
    (void)calls;
#endif
}

} // namespace fennec_bench
