// A frame handed to GL in parts through the surface's pacer: the pixels are those of the frame
// drawn whole, and past kPartsInFlight parts each hand-off waits for the oldest, on the thread
// that makes the GL calls (the render thread's, while it runs). Mesa's software rasteriser on
// the test's thread has drawn each part by the time the next comes, so a driver that keeps parts
// until they are waited for stands in for one that is behind: what it keeps is the limit.
#include "draw_nodes/DrawTestSupport.h"
#include "platform_linux/gl/FramePartPacer.h"
#include "platform_linux/gl/GLSurface.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/GLTestContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>

USING_NS_FN;

namespace fennec_test {
namespace {

// The real driver's fences behind a driver that keeps every part handed on until a wait that may
// block asks for it (and draws the parts before it, in order). Deleting a fence keeps its part.
struct HoldingDriver
{
    struct Part
    {
        GLsync fence; // nullptr once deleted: the handle may come back for a later fence
    };

    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
    std::vector<Part> held; // oldest first
    size_t mostHeld = 0;
    unsigned waits = 0;
};

HoldingDriver* s_pDriver = nullptr;
FramePartPacer* s_pPacer = nullptr;

GLsync GL_APIENTRY holdingFenceSync(GLenum condition, GLbitfield flags)
{
    const GLsync fence = s_pDriver->fenceSync(condition, flags);
    s_pDriver->held.push_back({fence});
    s_pDriver->mostHeld = std::max(s_pDriver->mostHeld, s_pDriver->held.size());
    return fence;
}

GLenum GL_APIENTRY holdingClientWaitSync(GLsync fence, GLbitfield flags, GLuint64 timeout)
{
    const GLenum result = s_pDriver->clientWaitSync(fence, flags, timeout);
    ++s_pDriver->waits;
    if (timeout != 0 && (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED)) {
        std::vector<HoldingDriver::Part>& held = s_pDriver->held;
        const auto part = std::find_if(held.begin(), held.end(),
                                       [fence](const HoldingDriver::Part& p) { return p.fence == fence; });
        if (part != held.end()) {
            held.erase(held.begin(), part + 1);
        }
    }
    return result;
}

void GL_APIENTRY holdingDeleteSync(GLsync fence)
{
    s_pDriver->deleteSync(fence);
    for (HoldingDriver::Part& part : s_pDriver->held) {
        if (part.fence == fence) {
            part.fence = nullptr;
        }
    }
}

void* lookUpHolding(const void*, const char* name)
{
    const std::string entry = name;
    if (entry == "glFenceSync") {
        return reinterpret_cast<void*>(holdingFenceSync);
    }
    if (entry == "glClientWaitSync") {
        return reinterpret_cast<void*>(holdingClientWaitSync);
    }
    if (entry == "glDeleteSync") {
        return reinterpret_cast<void*>(holdingDeleteSync);
    }
    return nullptr;
}

void handOffToHoldingDriver()
{
    s_pPacer->handOff(lookUpHolding, s_pDriver);
}

class FramePartPacerTest : public DrawFrameTest
{
protected:
    void TearDown() override
    {
        s_pDriver = nullptr;
        s_pPacer = nullptr;
        ccGLSetFrameParts(false);
        ccGLSetFramePartHandOff(nullptr);
        DrawFrameTest::TearDown();
    }

    // 30,000 quads of a batch node, each tinted by its place, so that a quad drawn out of
    // order shows: parts of 1,024, 2,048, 4,096, 8,192 and 8,192 quads are handed on, the
    // rest goes with the frame.
    std::vector<uint8_t> drawBatch(CCTexture2D* texture)
    {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 30000);
        for (int i = 0; i < 30000; ++i) {
            CCSprite* s = CCSprite::createWithTexture(texture);
            s->setPosition(ccp(float((i * 3) % 67), float((i * 5) % 61)));
            s->setScale(0.75f);
            s->setColor(ccc3(GLubyte(i * 7), GLubyte(i * 13), GLubyte(255 - i % 200)));
            batch->addChild(s);
        }
        return drawFrame(batch);
    }
};

TEST_F(FramePartPacerTest, PartsPastTheLimitWaitForTheOldestAndTheFrameIsTheSame)
{
    GLSurface* surface = GLSurface::mainSurface();
    ASSERT_NE(surface, nullptr);
    CCTexture2D* texture = patternTexture(200, 255, 120);
    const std::vector<uint8_t> whole = drawBatch(texture);

    ccGLSetFrameParts(true);
    ccGLSetFramePartHandOff(GLSurface::handOffFramePart);
    const unsigned long long handOffs = 5;
    // The render thread's frame comes first: the pacer finds the context's fences there. The
    // first frame's first hand-offs find no parts before them; the next frame's find the last
    // frame's, drawn by then and waited for at once. The surface lasts as long as the test
    // process: a run before this one in the same process left its last parts to be waited for.
    const bool fresh = surface->framePartPacer().partsWaitedFor() == 0;
    const struct {
        bool renderThread;
        unsigned long long waited;
    } frames[] = {{true, fresh ? handOffs - FramePartPacer::kPartsInFlight : handOffs}, {false, handOffs}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.renderThread ? "the render thread makes the GL calls" : "the main thread makes them");
        if (frame.renderThread) {
            ASSERT_TRUE(surface->startRenderThread());
        }
        const unsigned long long before = surface->framePartPacer().partsWaitedFor();
        const std::vector<uint8_t> parts = drawBatch(texture);
        if (frame.renderThread) {
            surface->stopRenderThread();
        }
        const FrameComparison comparison = compareFrames(whole, parts);
        EXPECT_GT(comparison.lit, 2000) << "the batch draws";
        EXPECT_EQ(comparison.differing, 0) << comparison.first;
        EXPECT_EQ(surface->framePartPacer().partsWaitedFor() - before, frame.waited);
    }
    texture->release();
}

TEST_F(FramePartPacerTest, ADriverThatKeepsPartsHoldsNoMoreThanTheLimit)
{
    GLSurface* surface = GLSurface::mainSurface();
    ASSERT_NE(surface, nullptr);
    HoldingDriver driver;
    driver.fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(surface->getProcAddress("glFenceSync"));
    driver.clientWaitSync = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(surface->getProcAddress("glClientWaitSync"));
    driver.deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(surface->getProcAddress("glDeleteSync"));
    ASSERT_TRUE(driver.fenceSync != nullptr && driver.clientWaitSync != nullptr && driver.deleteSync != nullptr);
    FramePartPacer pacer;
    s_pDriver = &driver;
    s_pPacer = &pacer;
    CCTexture2D* texture = patternTexture(200, 255, 120);
    const std::vector<uint8_t> whole = drawBatch(texture);

    ccGLSetFrameParts(true);
    ccGLSetFramePartHandOff(handOffToHoldingDriver);
    // Five parts a frame. The first frame's first four go on without a wait and the fifth waits
    // for the first; the second frame finds four of the last frame's parts still kept, so each
    // of its parts waits for one of them.
    const unsigned waits[] = {5 - FramePartPacer::kPartsInFlight, 5};
    for (unsigned frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        driver.waits = 0;
        driver.mostHeld = 0;
        const FrameComparison comparison = compareFrames(whole, drawBatch(texture));
        EXPECT_GT(comparison.lit, 2000) << "the batch draws";
        EXPECT_EQ(comparison.differing, 0) << comparison.first;
        EXPECT_EQ(driver.waits, waits[frame]);
        EXPECT_EQ(driver.mostHeld, size_t(FramePartPacer::kPartsInFlight));
    }
    texture->release();
}

} // namespace
} // namespace fennec_test
