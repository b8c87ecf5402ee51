// The measured frames of the headless scene benchmarks: each frame clears, steps the scene,
// draws it and waits for the driver, as the director's frame would; the loop counts the draw
// calls and the heap allocations the frames made (there must be none).
#pragma once

#include "CCDirector.h"
#include "platform/CCGL.h"
#include "support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace fennec_bench {

// One frame of a scene that has step() and draw(); returns the draw calls it took.
template <typename Scene>
unsigned int stepAndDrawFrame(Scene& scene)
{
    glClear(GL_COLOR_BUFFER_BIT);
    const unsigned int before = fennec::g_uNumberOfDraws;
    scene.step();
    scene.draw();
    glFinish();
    return fennec::g_uNumberOfDraws - before;
}

// Reports the allocations per iteration and fails the benchmark when there were any.
inline void reportFrameAllocations(benchmark::State& state, long allocations, const char* failure)
{
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError(failure);
    }
}

// Runs the benchmark's iterations as frames of the scene and reports the draw calls and the
// allocations per frame; returns the seconds the frames took. `failure` is the error given
// when the frames allocated.
template <typename Scene>
double measureFrames(benchmark::State& state, Scene& scene, const char* failure)
{
    double draws = 0;
    const long allocationsBefore = heapAllocations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draws += stepAndDrawFrame(scene);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrameAllocations(state, heapAllocations() - allocationsBefore, failure);
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    return seconds;
}

}  // namespace fennec_bench
