// 200 armatures of 20 bones, each bone a skin on one shared sheet, playing a looping movement
// headless. Reports the cost of one bone per frame (movement clock, tween, transform, skin) and
// the frame with the draws, beside the draw calls per frame and the heap allocations the frames
// made (there must be none: tweens, transforms and quads reuse their storage).
#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/display/CCBatchNode.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCSpriteFrameCacheHelper.h"
#include "platform/ios/CCImage.h"
#include "textures/CCTextureCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/FrameLoop.h"
#include "support/GLTestContext.h"
#include "support/Projection2D.h"
#include "textures/CCTexture2D.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace fennec;
using namespace fennec::extension;

namespace {

// Builds a crowd of identical armatures in code, with no files, and times it in two ways: stepping
// alone, and whole frames. Crowd registers one sheet, one skeleton and one movement under fixed
// names, creates the armatures from them and runs them for 60 steps before anything is measured.
// Its destructor empties the armature and sprite frame caches, so the next benchmark can register
// the same names again. A GL context must be current before a Crowd is made, because it creates a
// texture.
constexpr int kFrame = 256;
constexpr int kArmatures = 200;
constexpr int kBones = 20;
constexpr float kStep = 1.0f / 60;

// A chain of 20 bones that sways over a looping movement of 40 frames.
class Crowd
{
public:
    // Makes everything inside its own autorelease pool, so the descriptions and dictionaries lose
    // their temporary references at the pop. The armatures and the batch node are retained before
    // that and belong to the Crowd from then on.
    explicit Crowd(bool batched)
    {
        CCPoolManager::sharedPoolManager()->push();
        // A one-frame sheet registered through the armature's sheet loader, so the skins share
        // its atlas.
        unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        // Two by two opaque red pixels, four bytes each, which is the 16 bytes above; the 8 passed
        // below is the bits per channel.
        CCImage* image = new CCImage();
        image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 2, 2, 8);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, "bench-sheet.png");
        image->release();
        CCDictionary* frame = CCDictionary::create();
        // The frame covers the whole 2 x 2 texture, and its values are strings, as in a sheet read
        // from a property list.
        for (const char* key : {"width", "height", "originalWidth", "originalHeight"})
            frame->setObject(CCString::create("2"), key);
        CCDictionary* frames = CCDictionary::create();
        frames->setObject(frame, "bench.png");
        CCDictionary* sheet = CCDictionary::create();
        sheet->setObject(frames, "frames");
        CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromDict(sheet, texture,
                                                                                        "bench-sheet.png");

        CCArmatureData* data = CCArmatureData::create();
        data->name = "chain";
        CCAnimationData* animation = CCAnimationData::create();
        animation->name = "chain";
        CCMovementData* sway = CCMovementData::create();
        sway->name = "sway";
        // The two key frames of 20 made for each bone below add up to these 40 frames.
        sway->duration = 40;
        sway->durationTween = 40;
        sway->loop = true;
        for (int i = 0; i < kBones; ++i) {
            CCBoneData* bone = CCBoneData::create();
            bone->name = "b" + std::to_string(i);
            // Each later bone hangs from the one before, so b7 names b6 and b19 ends the chain.
            // Counting upwards adds a parent before its child.
            bone->parentName = i == 0 ? "" : "b" + std::to_string(i - 1);
            CCSpriteDisplayData* skin = CCSpriteDisplayData::create();
            skin->displayName = "bench.png";
            bone->addDisplayData(skin);
            data->addBoneData(bone);

            CCMovementBoneData* track = CCMovementBoneData::create();
            track->name = bone->name;
            for (int k = 0; k < 2; ++k) {
                CCFrameData* frame = CCFrameData::create();
                frame->duration = 20;
                frame->x = 2;
                // The skew goes from 0.1 to -0.1 and back as the movement loops, which gives the
                // tween changing values to work out.
                frame->skewX = frame->skewY = k == 0 ? 0.1f : -0.1f;
                track->addFrameData(frame);
            }
            sway->addMovementBoneData(track);
        }
        animation->addMovement(sway);
        CCArmatureDataManager::sharedArmatureDataManager()->addArmatureData("chain", data);
        CCArmatureDataManager::sharedArmatureDataManager()->addAnimationData("chain", animation);

        if (batched) {
            m_pBatch = CCBatchNode::create();
            m_pBatch->retain();
        }
        for (int i = 0; i < kArmatures; ++i) {
            CCArmature* armature = CCArmature::create("chain");
            // Twenty columns 12 apart and ten rows 24 apart. The row uses integer division:
            // armature 199 is in column 19 and row 9, at (232, 220), still inside the 256 pixel
            // frame.
            armature->setPosition(ccp(float(i % 20) * 12 + 4, float(i / 20) * 24 + 4));
            armature->getAnimation()->play("sway");
            if (m_pBatch != nullptr)
                m_pBatch->addChild(armature);
            // Without a batch node this is the only reference that outlives the pop below.
            armature->retain();
            m_armatures.push_back(armature);
        }
        CCPoolManager::sharedPoolManager()->pop();
        // One second of movement in steps of 1/60, so that work done only in the first frames
        // stays out of the measurements.
        for (int frame = 0; frame < 60; ++frame)
            step();
    }
    ~Crowd()
    {
        for (CCArmature* armature : m_armatures)
            armature->release();
        if (m_pBatch != nullptr)
            m_pBatch->release();
        CCArmatureDataManager::purgeArmatureSystem();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    }

    // Updates the armatures directly, without the scheduler, and by a fixed step, so the movement
    // does not depend on how fast the machine runs.
    void step()
    {
        for (CCArmature* armature : m_armatures)
            armature->update(kStep);
    }
    void draw()
    {
        if (m_pBatch != nullptr) {
            m_pBatch->visit();
            // The batch has already visited the armatures as its children; going on would draw
            // them twice.
            return;
        }
        for (CCArmature* armature : m_armatures)
            armature->visit();
    }

private:
    // Null when the armatures draw themselves; draw and the destructor go by this.
    CCBatchNode* m_pBatch = nullptr;
    std::vector<CCArmature*> m_armatures;
};

constexpr const char* kAllocated = "the armature frames allocated on the heap";

// One iteration steps 200 x 20 = 4,000 bones, so an iteration of 8 ms reports 2 microseconds per
// bone. Nothing is drawn, but the crowd's texture still needs the context.
void BM_ArmatureStep(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Crowd crowd(false);
    // Read after the crowd is built and warmed up, so only allocations made by the timed steps
    // count.
    const long allocationsBefore = fennec_bench::heapAllocations();
    for (auto _ : state)
        crowd.step();
    fennec_bench::reportFrameAllocations(state, fennec_bench::heapAllocations() - allocationsBefore,
                                         kAllocated);
    // Seconds per bone and frame.
    state.counters["per_bone_frame"] = benchmark::Counter(double(kArmatures) * kBones,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void BM_ArmatureFrame(benchmark::State& state)
{
    if (!fennec_test::sharedHeadlessSurface()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Declared before the crowd, so it is destroyed after it.
    fennec_test::ScratchFramebuffer target(kFrame, kFrame);
    Crowd crowd(state.range(0) != 0);
    fennec_bench::project2D(kFrame);
    // One untimed draw, waited for with glFinish, so that first-use work in the renderer does not
    // fall into the measured frames.
    crowd.draw();
    glFinish();
    fennec_bench::measureFrames(state, crowd, kAllocated);
}

BENCHMARK(BM_ArmatureStep)->Unit(benchmark::kMillisecond);
// 0: each armature draws its own run; 1: all of them in one batch node.
BENCHMARK(BM_ArmatureFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
