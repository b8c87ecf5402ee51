// 10,000 stand-alone sprites of one texture drawn headless, the same sprites moved every frame
// under one batch node (also 100,000, and 50,000 of 32 pixels, where filling pixels is the
// work) and standing still under it, against the same quads drawn with raw GL from one
// client-side buffer in a single call (the floor on this renderer). Reports the frame time and
// the draw calls per frame of each, the heap allocations the sprites' frames made (there must
// be none: visit and draw reuse what they have), and at the end each batch's ratio to the floor.
#include "CCDirector.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"
#include "support/Projection2D.h"
#include "support/RatioReporter.h"
#include "textures/CCTexture2D.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace fennec;

namespace {

constexpr int kFrame = 256;

// A square texture of `side` pixels (2 unless the benchmark's second argument says otherwise).
CCTexture2D* smallTexture(int side = 2)
{
    std::vector<unsigned char> pixels(size_t(side) * size_t(side) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<unsigned char>((i % 4 == 3) ? 255 : (i * 37) % 256);
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(side), unsigned(side),
                          CCSizeMake(float(side), float(side)));
    return texture;
}

int sideOf(const benchmark::State& state)
{
    return state.range(1) > 0 ? static_cast<int>(state.range(1)) : 2;
}

// Rows of 100 sprites 2.5 points apart, wrapped into the frame so that every sprite is drawn.
float gridX(int i)
{
    return float(i % 100) * 2.5f + 2;
}

float gridY(int i)
{
    return float(int(float(i / 100) * 2.5f) % (kFrame - 4)) + 2;
}

// Draw calls and heap allocations per measured frame; any allocation fails the benchmark.
void reportFrames(benchmark::State& state, double draws, long allocationsBefore, const char* whenAllocating)
{
    const long allocations = fennec_bench::heapAllocations() - allocationsBefore;
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError(whenAllocating);
    }
}

void BM_StandAloneSprites(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCTexture2D* texture = smallTexture();
    const int count = static_cast<int>(state.range(0));
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = new CCSprite();
        sprite->initWithTexture(texture);
        sprite->setPosition(ccp(gridX(i), gridY(i)));
        sprites.push_back(sprite);
    }
    fennec_bench::project2D(kFrame);
    // The first frame fills the programs' uniform caches and lets the driver compile its
    // variants; the steady state after it is what a game runs.
    for (CCSprite* sprite : sprites) {
        sprite->visit();
    }
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        const unsigned int before = g_uNumberOfDraws;
        for (CCSprite* sprite : sprites) {
            sprite->visit();
        }
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    reportFrames(state, draws, allocationsBefore, "the sprite frames allocated on the heap");
    for (CCSprite* sprite : sprites) {
        sprite->release();
    }
    texture->release();
}

// The same sprites under one batch node, every one moved each frame as a game moves them:
// each frame rewrites every quad, uploads the atlas once and draws it in one call.
void BM_BatchedSprites(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCTexture2D* texture = smallTexture(sideOf(state));
    const int count = static_cast<int>(state.range(0));
    CCSpriteBatchNode* batch = new CCSpriteBatchNode();
    batch->initWithTexture(texture, static_cast<unsigned int>(count));
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = new CCSprite();
        sprite->initWithTexture(texture);
        sprite->setPosition(ccp(gridX(i), gridY(i)));
        batch->addChild(sprite);
        sprites.push_back(sprite);
    }
    fennec_bench::project2D(kFrame);
    batch->visit();
    glFinish();
    double draws = 0;
    float shift = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        shift = shift > 0 ? 0.0f : 0.5f;
        for (int i = 0; i < count; ++i) {
            sprites[size_t(i)]->setPosition(ccp(gridX(i) + shift, gridY(i)));
        }
        const unsigned int before = g_uNumberOfDraws;
        batch->visit();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    reportFrames(state, draws, allocationsBefore, "the batched frames allocated on the heap");
    for (CCSprite* sprite : sprites) {
        sprite->release();
    }
    batch->release();
    texture->release();
}

// The same batch standing still, as most of a game's scenery does: a frame rewrites no quad and
// uploads nothing, so what is left is the batch's own cost per frame beside the drawing.
void BM_StaticBatchedSprites(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    CCTexture2D* texture = smallTexture(sideOf(state));
    const int count = static_cast<int>(state.range(0));
    CCSpriteBatchNode* batch = new CCSpriteBatchNode();
    batch->initWithTexture(texture, static_cast<unsigned int>(count));
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = new CCSprite();
        sprite->initWithTexture(texture);
        sprite->setPosition(ccp(gridX(i), gridY(i)));
        batch->addChild(sprite);
        sprite->release();
    }
    fennec_bench::project2D(kFrame);
    batch->visit();
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        const unsigned int before = g_uNumberOfDraws;
        batch->visit();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    reportFrames(state, draws, allocationsBefore, "the static batch's frames allocated on the heap");
    batch->release();
    texture->release();
}

void BM_RawQuadsInOneBuffer(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    const int side = sideOf(state);
    CCTexture2D* texture = smallTexture(side);
    const int count = static_cast<int>(state.range(0));
    const float half = float(side) / 2;
    // Two triangles per quad, the sprite's own vertex layout.
    std::vector<ccV3F_C4B_T2F> vertices;
    vertices.reserve(size_t(count) * 6);
    const ccColor4B white = {255, 255, 255, 255};
    for (int i = 0; i < count; ++i) {
        const float x = gridX(i) - half, y = gridY(i) - half, w = float(side);
        const ccV3F_C4B_T2F bl = {vertex3(x, y, 0), white, tex2(0, 1)};
        const ccV3F_C4B_T2F br = {vertex3(x + w, y, 0), white, tex2(1, 1)};
        const ccV3F_C4B_T2F tl = {vertex3(x, y + w, 0), white, tex2(0, 0)};
        const ccV3F_C4B_T2F tr = {vertex3(x + w, y + w, 0), white, tex2(1, 0)};
        vertices.insert(vertices.end(), {bl, br, tl, br, tr, tl});
    }
    fennec_bench::project2D(kFrame);
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    double draws = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins();
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ccGLBindTexture2D(texture->getName());
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        const GLsizei stride = sizeof(ccV3F_C4B_T2F);
        const char* base = reinterpret_cast<const char*>(vertices.data());
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, base);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 12);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + 16);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glFinish();
        draws += 1;
    }
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    texture->release();
}

BENCHMARK(BM_StandAloneSprites)->Arg(10000)->Unit(benchmark::kMillisecond);
// Arguments: sprites, and their side in pixels.
BENCHMARK(BM_BatchedSprites)->Args({10000, 2})->Args({100000, 2})->Args({50000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticBatchedSprites)->Args({10000, 2})->Args({100000, 2})->Unit(benchmark::kMillisecond);
// 10,000 of 32 pixels too: bench/bunnymark/compare.sh gives the floor of each of its cases.
BENCHMARK(BM_RawQuadsInOneBuffer)
    ->Args({10000, 2})
    ->Args({100000, 2})
    ->Args({10000, 32})
    ->Args({50000, 32})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The ratio is of frame rates: below 1 the batch draws fewer frames a second than the floor.
    fennec_bench::RatioReporter reporter("frame_ms", 1.0, true);
    reporter.ratioTo("BM_BatchedSprites", "BM_RawQuadsInOneBuffer");
    reporter.ratioTo("BM_StaticBatchedSprites", "BM_RawQuadsInOneBuffer");
    return fennec_bench::runWithRatios(argc, argv, reporter);
}
