// 100 quad emitters of 500 particles each, stepped and drawn headless. Reports the cost of one
// particle's step (emission, aging, motion, its quad and the upload) and the frame time with
// the draws, beside the draw calls per frame and the heap allocations the frames made (there
// must be none: the step reuses its records, quads and buffers).
#include "support/Fountains.h"
#include "support/FrameLoop.h"
#include "support/GLTestContext.h"
#include "support/Projection2D.h"

#include <benchmark/benchmark.h>

using namespace fennec;

namespace {

constexpr int kFrame = 256;
constexpr int kEmitters = 100;
constexpr unsigned int kParticles = 500;
constexpr const char* kAllocated = "the particle frames allocated on the heap";

void BM_ParticleStep(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    fennec_bench::Fountains fountains(kEmitters, kParticles, 25, false);
    const double particles = kEmitters * double(kParticles);
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        fountains.step();
    }
    glFinish();
    fennec_bench::reportFrameAllocations(state, fennec_bench::heapAllocations() - allocationsBefore,
                                         kAllocated);
    state.counters["live_particles"] = fountains.liveParticles();
    // Seconds per particle slot and step.
    state.counters["per_particle_step"] =
        benchmark::Counter(particles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParticleFrame(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    fennec_bench::Fountains fountains(kEmitters, kParticles, 25, false);
    fennec_bench::project2D(kFrame);
    fountains.draw();
    glFinish();
    fennec_bench::measureFrames(state, fountains, kAllocated);
    state.counters["live_particles"] = fountains.liveParticles();
}

BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
