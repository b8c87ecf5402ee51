// Draws N quads per frame with one program and one texture, headless, and reports the GL
// state calls per frame: through the state cache they stay constant as N grows; with the
// cache forgotten before every quad they grow with N.
#include "support/GLCallCounter.h"
#include "support/GLTestContext.h"
#include "support/QuadDrawer.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void drawFrames(benchmark::State& state, bool forgetCacheEachQuad)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(256, 256);
    fennec_test::QuadDrawer drawer;
    const int quads = static_cast<int>(state.range(0));
    double stateCalls = 0;
    double draws = 0;
    for (auto _ : state) {
        fennec_test::resetGLCallCounts();
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < quads; ++i) {
            if (forgetCacheEachQuad) {
                fennec::ccGLInvalidateStateCache();
            }
            drawer.drawQuad(-1 + (i % 100) * 0.02f, -1 + (i / 100) * 0.02f, 0.02f);
        }
        glFinish();
        stateCalls += fennec_test::glCallCounts().stateCalls();
        draws += fennec_test::glCallCounts().drawArrays;
    }
    state.counters["gl_state_calls_per_frame"] = stateCalls / static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    fennec::CCShaderCache::purgeSharedShaderCache();
    fennec::ccGLInvalidateStateCache();
}

void BM_QuadsThroughStateCache(benchmark::State& state)
{
    drawFrames(state, false);
}

void BM_QuadsWithoutStateCache(benchmark::State& state)
{
    drawFrames(state, true);
}

BENCHMARK(BM_QuadsThroughStateCache)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_QuadsWithoutStateCache)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
