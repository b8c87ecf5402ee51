// 1,000 system-font labels drawn headless, each given new text every frame as a score or a
// timer is, against the same labels drawn with their text unchanged: what changing the text
// costs beside drawing. Two kinds of new text: numbers that come back the next frame in
// another label (frame * 7 + i), and numbers no label has shown for 13 frames
// ((frame * 7 + i * 13) % 100000: 13,000 texts in turn, more than any cache of whole texts
// keeps). Reports the frame time, the draw calls and the heap allocations per frame (there
// must be none once the glyphs the texts use are kept), and at the end the ratio of each to
// the unchanged labels.
#include "CCDirector.h"
#include "label_nodes/CCLabelTTF.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/HeapAllocationCounter.h"
#include "support/Projection2D.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace fennec;

namespace {

constexpr int kFrame = 640;
constexpr int kColumns = 20;

// The grid of the side-by-side labels workload: 20 columns 48 points apart, rows 12.8 apart.
std::vector<CCLabelTTF*> makeLabels(int count)
{
    std::vector<CCLabelTTF*> labels;
    char text[16];
    for (int i = 0; i < count; ++i) {
        snprintf(text, sizeof(text), "%d", i + 1);
        CCLabelTTF* label = new CCLabelTTF();
        label->initWithString(text, "DejaVu Sans", 12);
        label->setAnchorPoint(ccp(0, 1));
        label->setPosition(ccp(float(i % kColumns) * 48, float(kFrame) - float(i / kColumns) * 12.8f));
        labels.push_back(label);
    }
    return labels;
}

enum class Text { Unchanged, Recent, Unseen };

// New numbers every frame, as the side-by-side workloads' scripts give them (i from 1).
void giveNewText(std::vector<CCLabelTTF*>& labels, int frame, Text kind)
{
    char text[16];
    for (int i = 1; i <= int(labels.size()); ++i) {
        const int number = kind == Text::Recent ? frame * 7 + i : (frame * 7 + i * 13) % 100000;
        snprintf(text, sizeof(text), "%d", number);
        labels[size_t(i - 1)]->setString(text);
    }
}

void drawLabels(const std::vector<CCLabelTTF*>& labels)
{
    for (CCLabelTTF* label : labels) {
        label->visit();
    }
}

void runLabels(benchmark::State& state, Text kind)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    fennec_bench::project2D(kFrame);
    std::vector<CCLabelTTF*> labels = makeLabels(static_cast<int>(state.range(0)));
    // Warm-up frames: the fonts get their sizes and the glyphs of the digits are drawn and kept
    // once; the steady state after them is what a game runs. The recent numbers keep five
    // digits (all as wide in this font) for 12,000 frames, so each label's text keeps its size.
    int frame = 2000;
    for (const int warm = frame + 20; frame < warm; ++frame) {
        giveNewText(labels, frame, kind == Text::Unchanged ? Text::Recent : kind);
        drawLabels(labels);
        ccGLFlushPendingDraws();
    }
    glFinish();
    double draws = 0;
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (kind != Text::Unchanged) {
            giveNewText(labels, frame++, kind);
        }
        const unsigned int before = g_uNumberOfDraws;
        drawLabels(labels);
        // The draws held back for a batch are made, as the director does at a frame's end.
        ccGLFlushPendingDraws();
        glFinish();
        draws += g_uNumberOfDraws - before;
    }
    const long allocations = fennec_bench::heapAllocations() - allocationsBefore;
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        state.SkipWithError("the label frames allocated on the heap");
    }
    for (CCLabelTTF* label : labels) {
        label->release();
    }
}

void BM_LabelsGivenNewText(benchmark::State& state)
{
    runLabels(state, Text::Recent);
}

void BM_LabelsGivenUnseenText(benchmark::State& state)
{
    runLabels(state, Text::Unseen);
}

void BM_LabelsUnchanged(benchmark::State& state)
{
    runLabels(state, Text::Unchanged);
}

BENCHMARK(BM_LabelsGivenNewText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsGivenUnseenText)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsUnchanged)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A cost ratio: 2x means a frame with new text takes twice as long as drawing alone.
    fennec_bench::RatioReporter reporter("frame_ms");
    reporter.ratioTo("BM_LabelsGivenNewText", "BM_LabelsUnchanged");
    reporter.ratioTo("BM_LabelsGivenUnseenText", "BM_LabelsUnchanged");
    return fennec_bench::runWithRatios(argc, argv, reporter);
}
