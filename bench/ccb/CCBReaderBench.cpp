// Reading a scene file of 2,000 nodes (layers, colour layers and sprites in nested groups,
// each with a position, a size, a tag and a custom property) into its tree. Reports the
// time per node; the file's bytes are copied once, into the reader's data.
#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "extensions/CCBReader/SceneFileWriter.h"
#include "extensions/CCBReader/SceneFixtures.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;

namespace {

// Writes a scene file in memory once, then times reading it back into a node tree. The fixture
// helpers describe the scene, SceneFile turns it into bytes, and each iteration gives those bytes
// to a new reader. Every iteration has its own autorelease pool, which frees the tree before the
// next one starts.
constexpr int kGroups = 40;
constexpr int kPerGroup = 49; // with its group node, 50 nodes a group: 2,000 in all

// Describes 40 groups of 50 nodes under a root layer, 2,001 nodes with the root. The classes take
// turns by i % 3, so a group holds 17 plain nodes, 16 colour layers and 16 sprites.
std::vector<unsigned char> twoThousandNodes()
{
    static const char* kClasses[] = {"CCNode", "CCLayerColor", "CCSprite"};
    SceneFile f;
    f.root = sceneNode("CCLayer", {scenePoint(kCCBPropTypeSize, "contentSize", 100, 100, 1)});
    for (int g = 0; g < kGroups; ++g)
    {
        SceneNode group = sceneNode("CCNode", {scenePoint(kCCBPropTypePosition, "position", 10, 10, 4)});
        for (int i = 0; i < kPerGroup; ++i)
            group.children.push_back(sceneNode(kClasses[i % 3],
                                               {scenePoint(kCCBPropTypePosition, "position", float(i), float(g), 0),
                                                scenePoint(kCCBPropTypeSize, "contentSize", 8, 8, 0),
                                                sceneInt("tag", i), sceneFloat("speed", 1.5f)}));
        // push_back stores a copy, so the group must have all its children by now.
        f.root.children.push_back(group);
    }
    return f.bytes();
}

// Counts the node itself and everything below it. The node must not be null; a leaf gives 1.
int countNodes(CCNode* node)
{
    int count = 1;
    CCObject* child = NULL;
    CCARRAY_FOREACH(node->getChildren(), child)
    {
        count += countNodes(static_cast<CCNode*>(child));
    }
    return count;
}

void BM_ReadTwoThousandNodes(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CCDirector::sharedDirector();
    const std::vector<unsigned char> file = twoThousandNodes();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    int nodes = 0;
    // The time covers copying the bytes, reading, counting the nodes and freeing the tree, not
    // only the read.
    for (auto _ : state) {
        CCPoolManager::sharedPoolManager()->push();
        CCData* data = new CCData(file.data(), file.size());
        CCBReader* reader = new CCBReader(library);
        CCNode* root = reader->readNodeGraphFromData(data, NULL, CCSize(480, 320));
        if (root == NULL) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        // Must come before the pop, since nothing here retains the root.
        nodes = countNodes(root);
        reader->release();
        data->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.counters["nodes"] = nodes;
    state.counters["file_bytes"] = static_cast<double>(file.size());
    // Time divided by the nodes of one iteration: 4 ms for 2,001 nodes is about 2 microseconds
    // each.
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReadTwoThousandNodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
