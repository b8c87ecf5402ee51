// A frame handed to GL in parts through the surface's pacer: the pixels are those of the frame
// drawn whole, and past kPartsInFlight parts each hand-off waits for the oldest, on the thread
// that makes the GL calls (the render thread's, while it runs).
#include "draw_nodes/DrawTestSupport.h"
#include "platform_linux/gl/FramePartPacer.h"
#include "platform_linux/gl/GLSurface.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

USING_NS_FN;

namespace fennec_test {
namespace {

class FramePartPacerTest : public DrawFrameTest
{
protected:
    void TearDown() override
    {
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
    // frame's, drawn by then and waited for at once.
    const struct {
        bool renderThread;
        unsigned long long waited;
    } frames[] = {{true, handOffs - FramePartPacer::kPartsInFlight}, {false, handOffs}};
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

} // namespace
} // namespace fennec_test
