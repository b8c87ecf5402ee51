// Cost of the action pass: 10,000 nodes, each running a repeat-forever of a move followed
// by a rotation, stepped one frame per iteration. Reports ns per action per frame and the
// heap allocations the frames made (there must be none: the pass reuses what it has).
#include <vector>

#include <benchmark/benchmark.h>

#include "CCDirector.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionTransform.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/HeapAllocationCounter.h"

USING_NS_FN;

namespace {

const int kNodes = 10000;

void RepeatForeverMoveRotate(benchmark::State& state)
{
    CCPoolManager::sharedPoolManager()->push();
    CCActionManager* manager = CCDirector::sharedDirector()->getActionManager();
    std::vector<CCNode*> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        CCNode* node = CCNode::create();
        node->retain();
        nodes.push_back(node);
        CCActionInterval* cycle = CCSequence::createWithTwoActions(CCMoveBy::create(0.5f, ccp(10, 0)),
                                                                    CCRotateBy::create(0.5f, 90));
        manager->addAction(CCRepeatForever::create(cycle), node, false);
    }
    // The first frame starts every inner action; measure the steady state after it.
    manager->update(1.0f / 60);

    const long before = fennec_bench::heapAllocations();
    for (auto _ : state)
        manager->update(1.0f / 60);
    const long allocations = fennec_bench::heapAllocations() - before;

    state.counters["ns_per_action"] = benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0)
        state.SkipWithError("the action pass allocated on the heap");

    for (CCNode* node : nodes) {
        manager->removeAllActionsFromTarget(node);
        node->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(RepeatForeverMoveRotate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
