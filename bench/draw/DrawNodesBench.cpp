// Vector drawing per headless frame: N circle and polygon shape nodes (one primitive draw
// each), against the same N figures as dots of one draw node (one draw call, no upload while
// nothing changes), and N shapes under a stencil clipping node. Reports the frame time, the
// draw calls and the heap allocations per frame (there must be none: the primitives reuse one
// scratch array, the shapes their own vertex arrays).
#include "CCDirector.h"
#include "cocoa/CCPointArray.h"
#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/CCShapeNode.h"
#include "kazmath/GL/matrix.h"
#include "misc_nodes/CCClippingNode.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

using namespace fennec;

namespace {

constexpr int kFrame = 256;

void project2D()
{
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, kFrame, 0, kFrame, -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, kFrame, kFrame);
}

CCPoint gridPoint(int i)
{
    return ccp(float(i % 50) * 5 + 3, float(i / 50) * 5 + 3);
}

// A node holding N circles and N closed polygons on a grid.
CCNode* shapeField(int count)
{
    CCNode* root = new CCNode();
    root->init();
    CCPointArray* triangle = CCPointArray::create(3);
    triangle->add(ccp(-2, -2));
    triangle->add(ccp(2, -2));
    triangle->add(ccp(0, 2));
    for (int i = 0; i < count; ++i) {
        CCCircleShape* circle = CCCircleShape::create(2);
        circle->setPosition(gridPoint(i));
        root->addChild(circle);
        CCPolygonShape* polygon = CCPolygonShape::create(triangle);
        polygon->setClose(true);
        polygon->setPosition(gridPoint(i));
        root->addChild(polygon);
    }
    return root;
}

// Visits the node once per iteration and reports draws and allocations per frame.
void measureFrames(benchmark::State& state, CCNode* node)
{
    project2D();
    // The first frame fills the programs' uniform caches and the shared scratch array.
    node->visit();
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const unsigned int before = g_uNumberOfDraws;
        node->visit();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    const long allocations = fennec_bench::heapAllocations() - allocationsBefore;
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError("the drawing frames allocated on the heap");
    }
}

void BM_ShapeNodes(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCNode* field = shapeField(static_cast<int>(state.range(0)));
    measureFrames(state, field);
    field->release();
}

void BM_DrawNodeDots(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCDrawNode* node = new CCDrawNode();
    node->init();
    const ccColor4F white = {1, 1, 1, 1};
    for (int i = 0; i < 2 * static_cast<int>(state.range(0)); ++i) {
        node->drawDot(gridPoint(i / 2), 2, white);
    }
    measureFrames(state, node);
    node->release();
}

void BM_ClippedShapeNodes(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCRectShape* stencil = CCRectShape::create(CCSizeMake(kFrame, kFrame / 2));
    stencil->setFill(true);
    CCClippingNode* clipper = new CCClippingNode();
    clipper->init(stencil);
    CCNode* field = shapeField(static_cast<int>(state.range(0)));
    clipper->addChild(field);
    field->release();
    measureFrames(state, clipper);
    clipper->release();
}

} // namespace

BENCHMARK(BM_ShapeNodes)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawNodeDots)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClippedShapeNodes)->Arg(500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
