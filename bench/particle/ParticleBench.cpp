// 100 quad emitters of 500 particles each, stepped and drawn headless. Reports the cost of one
// particle's step (emission, aging, motion, its quad and the upload) and the frame time with
// the draws, beside the draw calls per frame and the heap allocations the frames made (there
// must be none: the step reuses its records, quads and buffers).
#include "CCDirector.h"
#include "particle/Fountain.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"
#include "support/Projection2D.h"
#include "textures/CCTexture2D.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fennec;

namespace {

constexpr int kFrame = 256;
constexpr int kEmitters = 100;
constexpr unsigned int kParticles = 500;
constexpr float kStep = 1.0f / 60;

class Fountains
{
public:
    Fountains()
    {
        m_pTexture = fennec_bench::whiteParticleTexture();
        for (int i = 0; i < kEmitters; ++i) {
            CCParticleSystemQuad* emitter = fennec_bench::newFountain(
                m_pTexture, kParticles, ccp(float(i % 10) * 25 + 12, float(i / 10) * 25 + 12));
            m_emitters.push_back(emitter);
        }
        // Two seconds: every emitter is in its steady state of births and deaths.
        for (int frame = 0; frame < 120; ++frame) {
            step();
        }
    }
    ~Fountains()
    {
        for (CCParticleSystemQuad* emitter : m_emitters) {
            emitter->cleanup();
            emitter->release();
        }
        m_pTexture->release();
    }

    void step()
    {
        for (CCParticleSystemQuad* emitter : m_emitters) {
            emitter->update(kStep);
        }
    }
    void draw()
    {
        for (CCParticleSystemQuad* emitter : m_emitters) {
            emitter->visit();
        }
    }
    double liveParticles() const
    {
        double live = 0;
        for (CCParticleSystemQuad* emitter : m_emitters) {
            live += emitter->getParticleCount();
        }
        return live;
    }

private:
    CCTexture2D* m_pTexture;
    std::vector<CCParticleSystemQuad*> m_emitters;
};

void reportAllocations(benchmark::State& state, long allocations)
{
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError("the particle frames allocated on the heap");
    }
}

void BM_ParticleStep(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    Fountains fountains;
    const double particles = kEmitters * double(kParticles);
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        fountains.step();
    }
    glFinish();
    reportAllocations(state, fennec_bench::heapAllocations() - allocationsBefore);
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
    Fountains fountains;
    fennec_bench::project2D(kFrame);
    fountains.draw();
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        const unsigned int before = g_uNumberOfDraws;
        fountains.step();
        fountains.draw();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    reportAllocations(state, fennec_bench::heapAllocations() - allocationsBefore);
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    state.counters["live_particles"] = fountains.liveParticles();
}

BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
