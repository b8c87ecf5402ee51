// The cost of one grid effect update: a 64 x 48 vertex mesh bent by waves and a 64 x 48 tile
// grid shuffled, each rewritten from the undistorted mesh every frame. Reports ns per vertex
// or tile and the heap allocations the updates made (there must be none: every update writes
// into the arrays the grid made once).
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "effects/CCGrid.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"
#include "textures/CCTexture2D.h"

#include <benchmark/benchmark.h>

using namespace fennec;

namespace {

const CCSize kGridSize = CCSizeMake(64, 48);

// Puts a grid over a blank 1024 x 1024 texture on the node, marked so that the next effect of
// the same size takes it over (the benchmark has no window for the effect to size its own).
void installGrid(CCNode* node, CCGridBase* grid)
{
    node->setGrid(grid);
    grid->setActive(true);
    grid->setReuseGrid(1);
}

CCTexture2D* blankTexture()
{
    std::vector<unsigned char> zeroes(1024 * 1024 * 4, 0);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(zeroes.data(), kCCTexture2DPixelFormat_RGBA8888, 1024, 1024, CCSizeMake(1024, 768));
    return texture;
}

template <class Grid>
void runUpdates(benchmark::State& state, CCGridAction* effect, double elementsPerUpdate)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CCPoolManager::sharedPoolManager()->push();
    CCTexture2D* texture = blankTexture();
    CCNode* node = CCNode::create();
    installGrid(node, Grid::create(kGridSize, texture, false));
    effect->startWithTarget(node);
    effect->update(0.1f);

    float t = 0;
    const long before = fennec_bench::heapAllocations();
    for (auto _ : state) {
        t = t < 1 ? t + 1.0f / 60 : 0;
        effect->update(t);
    }
    const long allocations = fennec_bench::heapAllocations() - before;
    state.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(state.iterations()) * elementsPerUpdate,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_update"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError("a grid effect update allocated on the heap");
    }
    texture->release();
    CCPoolManager::sharedPoolManager()->pop();
}

void BM_Waves3DUpdate(benchmark::State& state)
{
    CCWaves3D* waves = CCWaves3D::create(1, kGridSize, 2, 10);
    waves->retain();
    runUpdates<CCGrid3D>(state, waves, 65.0 * 49.0);
    waves->release();
}
BENCHMARK(BM_Waves3DUpdate)->Unit(benchmark::kMicrosecond);

void BM_ShuffleTilesUpdate(benchmark::State& state)
{
    CCShuffleTiles* shuffle = CCShuffleTiles::create(1, kGridSize, 5);
    shuffle->retain();
    runUpdates<CCTiledGrid3D>(state, shuffle, 64.0 * 48.0);
    shuffle->release();
}
BENCHMARK(BM_ShuffleTilesUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
