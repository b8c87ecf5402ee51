// 50 emitters of 200 particles, stepped and drawn headless, once each drawing itself and once
// all through one particle batch node. Reports the frame time and the draw calls per frame of
// both, the batched frame time as a ratio to the unbatched one measured in the same run, and
// the heap allocations the frames made (there must be none).
#include "support/Fountains.h"
#include "support/FrameLoop.h"
#include "support/GLTestContext.h"
#include "support/Projection2D.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace fennec;

namespace {

constexpr int kFrame = 256;
constexpr int kEmitters = 50;
constexpr unsigned int kParticles = 200;
constexpr float kRowSpacing = 50;

// Seconds per frame over a fixed number of frames: the baseline the batched run is set against.
double secondsPerFrame(fennec_bench::Fountains& fountains, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        fennec_bench::stepAndDrawFrame(fountains);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void runFrames(benchmark::State& state, bool batched)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    fennec_bench::project2D(kFrame);
    double baseline = 0;
    if (batched) {
        fennec_bench::Fountains alone(kEmitters, kParticles, kRowSpacing, false);
        baseline = secondsPerFrame(alone, 120);
    }
    fennec_bench::Fountains fountains(kEmitters, kParticles, kRowSpacing, batched);
    fennec_bench::stepAndDrawFrame(fountains);
    const double elapsed =
        fennec_bench::measureFrames(state, fountains, "the particle frames allocated on the heap");
    if (batched && baseline > 0) {
        // Below 1: the batch draws the same particles in less time than the emitters alone.
        state.counters["frame_time_vs_alone"] = (elapsed / static_cast<double>(state.iterations())) / baseline;
    }
}

void BM_FiftyEmittersAlone(benchmark::State& state)
{
    runFrames(state, false);
}

void BM_FiftyEmittersBatched(benchmark::State& state)
{
    runFrames(state, true);
}

BENCHMARK(BM_FiftyEmittersAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiftyEmittersBatched)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
