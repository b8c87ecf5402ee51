// 50 emitters of 200 particles, stepped and drawn headless, once each drawing itself and once
// all through one particle batch node. Reports the frame time and the draw calls per frame of
// both, the batched frame time as a ratio to the unbatched one measured in the same run, and
// the heap allocations the frames made (there must be none).
#include "CCDirector.h"
#include "particle/Fountain.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"
#include "support/Projection2D.h"
#include "textures/CCTexture2D.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace fennec;

namespace {

constexpr int kFrame = 256;
constexpr int kEmitters = 50;
constexpr unsigned int kParticles = 200;
constexpr float kStep = 1.0f / 60;

// Small fountains that emit and lose particles every frame, alone or under one batch node.
class Fountains
{
public:
    explicit Fountains(bool batched)
    {
        m_pTexture = fennec_bench::whiteParticleTexture();
        if (batched) {
            m_pBatch = new CCParticleBatchNode();
            m_pBatch->initWithTexture(m_pTexture, kEmitters * kParticles);
        }
        for (int i = 0; i < kEmitters; ++i) {
            CCParticleSystemQuad* emitter = fennec_bench::newFountain(
                m_pTexture, kParticles, ccp(float(i % 10) * 25 + 12, float(i / 10) * 50 + 12));
            if (m_pBatch != nullptr) {
                m_pBatch->addChild(emitter);
            }
            m_emitters.push_back(emitter);
        }
        for (int frame = 0; frame < 120; ++frame) {
            step();
        }
    }
    ~Fountains()
    {
        if (m_pBatch != nullptr) {
            m_pBatch->cleanup();
            m_pBatch->release();
        }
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
        if (m_pBatch != nullptr) {
            m_pBatch->visit();
            return;
        }
        for (CCParticleSystemQuad* emitter : m_emitters) {
            emitter->visit();
        }
    }
    // One frame as the director makes it; returns the draw calls it took.
    unsigned int frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const unsigned int before = g_uNumberOfDraws;
        step();
        draw();
        glFinish();
        return g_uNumberOfDraws - before;
    }

private:
    CCTexture2D* m_pTexture = nullptr;
    CCParticleBatchNode* m_pBatch = nullptr;
    std::vector<CCParticleSystemQuad*> m_emitters;
};

// Seconds per frame over a fixed number of frames: the baseline the batched run is set against.
double secondsPerFrame(Fountains& fountains, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        fountains.frame();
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
        Fountains alone(false);
        baseline = secondsPerFrame(alone, 120);
    }
    Fountains fountains(batched);
    fountains.frame();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draws += fountains.frame();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long allocations = fennec_bench::heapAllocations() - allocationsBefore;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = draws / iterations;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / iterations;
    if (batched && baseline > 0) {
        // Below 1: the batch draws the same particles in less time than the emitters alone.
        state.counters["frame_time_vs_alone"] = (elapsed / iterations) / baseline;
    }
    if (allocations != 0) {
        state.SkipWithError("the particle frames allocated on the heap");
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
