// 10,000 stand-alone sprites of one texture drawn headless, the same sprites moved every frame
// under one batch node (also 100,000, and 50,000 of 32 pixels, where filling pixels is the
// work) and standing still under it, against the same quads drawn with raw GL from one
// client-side buffer in a single call (the floor on this renderer); and a 200 x 200 tile map
// scrolled across a 960 x 640 frame, against the same layer's quads all drawn. Reports the frame
// time and the draw calls per frame of each, the heap allocations the frames made (there must
// be none: visit and draw reuse what they have), and at the end each one's ratio to its
// baseline.
#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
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
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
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

// A PNG of eight 32-pixel tiles in a row, each a flat colour of its own, stored without
// filtering (the map's tileset image, written for the benchmark).
std::string tileStripPng()
{
    const unsigned width = 256, height = 32;
    std::string rows;
    for (unsigned y = 0; y < height; ++y) {
        rows += char(0);
        for (unsigned x = 0; x < width; ++x) {
            const unsigned kind = x / 32;
            rows += char(40 + 25 * kind);
            rows += char(200 - 20 * kind);
            rows += char(90 + 17 * kind);
            rows += char(255);
        }
    }
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&be32](const std::string& kind, const std::string& data) {
        const std::string body = kind + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
    };
    std::vector<Bytef> packed(compressBound(uLong(rows.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    const std::string header = be32(width) + be32(height) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize)) + chunk("IEND", "");
}

// A side x side orthogonal map of 32-pixel tiles as TMX text, its cells zlib-compressed in
// base64 as map editors write them.
std::string squareMap(int side)
{
    std::string gids;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint32_t gid = uint32_t((x * 7 + y * 13) % 8 + 1);
            gids += std::string{char(gid), char(gid >> 8), char(gid >> 16), char(gid >> 24)};
        }
    }
    std::vector<Bytef> packed(compressBound(uLong(gids.size())));
    uLongf packedSize = uLongf(packed.size());
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(gids.data()), uLong(gids.size()));
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (uLongf i = 0; i < packedSize; i += 3) {
        const uint32_t group = uint32_t(packed[i]) << 16 | (i + 1 < packedSize ? uint32_t(packed[i + 1]) << 8 : 0) |
                               (i + 2 < packedSize ? uint32_t(packed[i + 2]) : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += i + 1 < packedSize ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < packedSize ? kAlphabet[group & 63] : '=';
    }
    const std::string size = "width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) + "\"";
    return "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" " + size +
           " tilewidth=\"32\" tileheight=\"32\">\n <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"32\" "
           "tileheight=\"32\">\n  <image source=\"tiles.png\" width=\"256\" height=\"32\"/>\n </tileset>\n"
           " <layer name=\"ground\" " + size + ">\n  <data encoding=\"base64\" compression=\"zlib\">" + text +
           "</data>\n </layer>\n</map>\n";
}

// The bench/sidebyside tile-map workload without a window: the map moved 4 x 3 points a frame
// back and forth across itself, drawn by its layer (`whole` 0) or with all the layer's quads
// drawn where the layer stands (`whole` 1, what the layer did before it drew only what shows).
void scrolledTileMap(benchmark::State& state, bool whole)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int side = static_cast<int>(state.range(0));
    char folder[] = "/tmp/fennec-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string image = std::string(folder) + "/tiles.png";
    if (FILE* file = fopen(image.c_str(), "wb")) {
        const std::string png = tileStripPng();
        fwrite(png.data(), 1, png.size(), file);
        fclose(file);
    }
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(squareMap(side).c_str(), folder);
    remove(image.c_str());
    rmdir(folder);
    if (map == nullptr) {
        state.SkipWithError("the map was not built");
        return;
    }
    map->retain();
    CCTMXLayer* layer = map->layerNamed("ground");
    const int width = 960, height = 640;
    fennec_test::ScratchFramebuffer target(width, height);
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, width, 0, height, -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, width, height);

    const float rangeX = float(side * 32 - width), rangeY = float(side * 32 - height);
    int frame = 0;
    auto drawFrame = [&]() {
        ++frame;
        float x = std::fmod(frame * 4.0f, 2 * rangeX), y = std::fmod(frame * 3.0f, 2 * rangeY);
        x = x > rangeX ? 2 * rangeX - x : x;
        y = y > rangeY ? 2 * rangeY - y : y;
        map->setPosition(ccp(-x, -y));
        glClear(GL_COLOR_BUFFER_BIT);
        if (!whole) {
            map->visit();
            return;
        }
        kmGLPushMatrix();
        const CCAffineTransform t = layer->nodeToWorldTransform();
        kmGLMultAffine(t.a, t.b, t.c, t.d, t.tx, t.ty, 0);
        layer->getShaderProgram()->use();
        layer->getShaderProgram()->setUniformsForBuiltins();
        ccGLBlendFunc(layer->getBlendFunc().src, layer->getBlendFunc().dst);
        layer->getTextureAtlas()->drawQuads();
        kmGLPopMatrix();
    };
    drawFrame();
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        const unsigned int before = g_uNumberOfDraws;
        drawFrame();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    reportFrames(state, draws, allocationsBefore, "the tile map's frames allocated on the heap");
    map->release();
}

void BM_ScrolledTileMap(benchmark::State& state)
{
    scrolledTileMap(state, false);
}

void BM_ScrolledTileMapDrawnWhole(benchmark::State& state)
{
    scrolledTileMap(state, true);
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
BENCHMARK(BM_ScrolledTileMap)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrolledTileMapDrawnWhole)->Arg(200)->Unit(benchmark::kMillisecond);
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
    reporter.ratioTo("BM_ScrolledTileMap", "BM_ScrolledTileMapDrawnWhole");
    return fennec_bench::runWithRatios(argc, argv, reporter);
}
