// Clipping nodes on the screen: stencil clipping (plain, inverted, nested, alpha-tested, too
// deep, without a stencil buffer) and scissor clipping.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCClippingRegionNode.h"
#include "platform/ios/CCEGLView.h"
#include "sprite_nodes/CCSprite.h"
#include "support/GLTestContext.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"

// Draws small scenes into the 64 x 64 window and judges clipping by single pixels read back from
// the frame. drawFrame shows a node and returns its pixels; after a later change to that node, a
// tick and readFrame give the next picture. probe returns an empty string when the pixel has the
// expected colour, which is why results are compared with "". State that can only be seen during
// drawing is recorded by hook nodes placed among the children. Cases that depend on something
// happening once per process run in a child process and report through printed lines.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kBlue[4] = {0, 0, 255, 255};
// The colour of a pixel nothing was drawn on, so a black probe means that the content was clipped
// away there.
const uint8_t kBlack[4] = {0, 0, 0, 255};

// Nine clipping nodes inside one another, each clipping to the whole window but the ninth,
// whose stencil is a small square; the innermost content is red everywhere.
CCNode* nineNested()
{
    CCClippingNode* outermost = nullptr;
    CCClippingNode* parent = nullptr;
    for (int level = 0; level < 9; ++level) {
        // Levels 0 to 7 use up the eight supported stencils without hiding anything. The ninth
        // would leave only an 8 x 8 corner, so red at (40, 40) proves that it did not clip.
        FillNode* stencil = FillNode::create(level < 8 ? CCSizeMake(64, 64) : CCSizeMake(8, 8), kRed);
        CCClippingNode* node = CCClippingNode::create(stencil);
        if (parent) {
            parent->addChild(node);
        } else {
            outermost = node;
        }
        parent = node;
    }
    FillNode* content = FillNode::create(CCSizeMake(64, 64), kRed);
    parent->addChild(content);
    // Each inner node is held by its parent's child list, so the outermost one is all a caller
    // needs.
    return outermost;
}

class CCClippingNodeTest : public DrawFrameTest
{
protected:
    // The position is the square's lower left corner: square(8, 8, 16) covers 8 to 24 on both
    // axes.
    static FillNode* square(float x, float y, float size, const uint8_t rgba[4] = kRed)
    {
        FillNode* node = FillNode::create(CCSizeMake(size, size), rgba);
        node->setPosition(ccp(x, y));
        return node;
    }
    // The whole window in red.
    static FillNode* fullRed() { return square(0, 0, 64); }

    // In a fresh process: a framebuffer with colour only is bound while the first clipping
    // node of the process starts; then a frame is drawn through it.
    void startWithoutStencilAndDraw()
    {
        // Exit tests match their pattern against stderr only, so what is printed to stdout has to
        // be sent there.
        routeStdoutToStderr();
        GLuint framebuffer = 0;
        GLuint colour = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 8, 8);
        // The binding is saved and put back rather than assumed to be 0, since the view may draw
        // into a framebuffer of its own.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // Must stand between the two binds: the stencil depth is taken from the framebuffer bound
        // when the first clipping node is made. It is then kept, so the count printed below is
        // still 0 with the old framebuffer back in place.
        CCClippingNode* clipper = CCClippingNode::create(square(0, 0, 8));
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
        printf("bits: %d\n", CCClippingNode::getStencilBits());
        clipper->addChild(fullRed());
        const std::vector<uint8_t> pixels = drawFrame(clipper);
        // The point (40, 40) lies outside the 8 x 8 stencil, so it is red only if no clipping took
        // place.
        printf("unclipped: %s\n", probe(pixels, 40, 40, kRed).empty() ? "yes" : "no");
        // _exit doesn't flush stdio buffers, so without this the lines above could be lost and the
        // matchers would find nothing.
        fflush(stdout);
        _exit(0);
    }

    // In a fresh process: two frames of nine nested clipping nodes.
    void drawNineNestedTwice()
    {
        routeStdoutToStderr();
        drawFrame(nineNested());
        // The second frame gives the warning a chance to appear again; with one frame, a warning
        // given per frame would go unnoticed.
        frames.tick();
        const std::vector<uint8_t> pixels = readFrame();
        printf("ninth unclipped: %s\n", probe(pixels, 40, 40, kRed).empty() ? "yes" : "no");
        fflush(stdout);
        _exit(0);
    }

    // "" when the pixel is red inside [lo, hi) on both axes and black elsewhere along the
    // diagonal probes.
    std::string redOnlyInside(const std::vector<uint8_t>& pixels, int lo, int hi)
    {
        // Probes at 2, 6, 10 and so on up to 62. For the range 16 to 32 the points 18, 22, 26 and
        // 30 must be red, with 14 and 34 the nearest black ones. A range of 0 to 0 asks for black
        // everywhere, 0 to 64 for red everywhere.
        for (int xy = 2; xy < 64; xy += 4) {
            const bool inside = xy >= lo && xy < hi;
            std::string miss = probe(pixels, xy, xy, inside ? kRed : kBlack);
            if (!miss.empty()) {
                return "at " + std::to_string(xy) + ": " + miss;
            }
        }
        return "";
    }
};

TEST_F(CCClippingNodeTest, WithoutStencilNothingShowsAndInvertedEverything)
{
    CCClippingNode* clipper = CCClippingNode::create();
    EXPECT_EQ(clipper->getAlphaThreshold(), 1.0f);
    clipper->addChild(fullRed());
    EXPECT_EQ(redOnlyInside(drawFrame(clipper), 0, 0), "");

    clipper->setInverted(true);
    // The clipper is still in the scene from drawFrame, so a tick is enough to redraw it with the
    // new setting.
    frames.tick();
    EXPECT_EQ(redOnlyInside(readFrame(), 0, 64), "");
}

TEST_F(CCClippingNodeTest, SquareStencilClipsInsideOrInvertedOutside)
{
    CCClippingNode* clipper = CCClippingNode::create(square(8, 8, 16));
    clipper->setPosition(ccp(8, 8));  // the stencil is placed in the clipping node's space
    CCNode* content = fullRed();
    // Undoes the clipper's offset so that the content covers the whole window, and any black comes
    // from clipping alone.
    content->setPosition(ccp(-8, -8));
    clipper->addChild(content);
    // The node's offset of 8 plus the stencil's own 8 gives 16, and the size of 16 takes it to 32.
    EXPECT_EQ(redOnlyInside(drawFrame(clipper), 16, 32), "");

    clipper->setInverted(true);
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_EQ(probe(pixels, 20, 20, kBlack), "");
    EXPECT_EQ(probe(pixels, 10, 10, kRed), "");
    EXPECT_EQ(probe(pixels, 40, 40, kRed), "");
    // Within the hole's columns but above it, so the hole has to end on the vertical axis too.
    EXPECT_EQ(probe(pixels, 20, 50, kRed), "");
}

TEST_F(CCClippingNodeTest, InvertedStencilUnderAMovedParentStillCoversTheWindow)
{
    CCNode* parent = CCNode::create();
    // Moves the clipping node's origin to x = 30. An inverted node has to prepare the stencil over
    // the whole window; done in its own moved space, that would miss the strip to the left, which
    // the probe at (10, 10) checks.
    parent->setPosition(ccp(30, 0));
    CCClippingNode* clipper = CCClippingNode::create(square(0, 0, 8));
    clipper->setInverted(true);
    CCNode* content = fullRed();
    content->setPosition(ccp(-30, 0));
    clipper->addChild(content);
    parent->addChild(clipper);
    // First a plain node on the same stencil bit leaves its bit set only inside its square.
    CCClippingNode* earlier = CCClippingNode::create(square(0, 0, 64));
    CCNode* holder = CCNode::create();
    // Children with equal z-order are drawn in the order they were added, so this node leaves its
    // mark in the stencil buffer before the inverted one draws.
    holder->addChild(earlier);
    holder->addChild(parent);
    const std::vector<uint8_t> pixels = drawFrame(holder);
    EXPECT_EQ(probe(pixels, 10, 10, kRed), "") << "left of the moved parent";
    // Moved by the parent, the 8-point stencil covers x from 30 to 38 and y from 0 to 8.
    EXPECT_EQ(probe(pixels, 33, 3, kBlack), "") << "inside the stencil";
    EXPECT_EQ(probe(pixels, 50, 50, kRed), "");
}

TEST_F(CCClippingNodeTest, NestedNodesShowTheIntersectionAndTheOuterClipsItsLaterChildren)
{
    CCClippingNode* outer = CCClippingNode::create(square(0, 0, 40));
    // The outer stencil covers 0 to 40 and this one 20 to 60, so both hold only from 20 to 40.
    CCClippingNode* inner = CCClippingNode::create(square(20, 20, 40));
    inner->addChild(fullRed());
    outer->addChild(inner, 0);
    FillNode* strip = FillNode::create(CCSizeMake(64, 6), kBlue);
    strip->setPosition(ccp(0, 4));
    // The higher z-order draws the strip after the inner clipping node, which must by then have
    // put the outer node's stencil test back. If it did not, the strip, at y from 4 to 10, would
    // be cut by the inner stencil and vanish.
    outer->addChild(strip, 1);
    const std::vector<uint8_t> pixels = drawFrame(outer);
    EXPECT_EQ(probe(pixels, 30, 30, kRed), "") << "inside both";
    EXPECT_EQ(probe(pixels, 50, 50, kBlack), "") << "inside the inner stencil only";
    EXPECT_EQ(probe(pixels, 10, 30, kBlack), "") << "inside the outer stencil only";
    EXPECT_EQ(probe(pixels, 30, 7, kBlue), "") << "the later child, clipped by the outer stencil alone";
    EXPECT_EQ(probe(pixels, 50, 7, kBlack), "");
}

TEST_F(CCClippingNodeTest, AlphaThresholdLetsTransparentTexelsThrough)
{
    // 2x1 texture: transparent left texel, opaque right texel, stretched over 64x64.
    const uint8_t texels[8] = {255, 255, 255, 0, 255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithData(texels, kCCTexture2DPixelFormat_RGBA8888, 2, 1, CCSizeMake(2, 1)));
    texture->autorelease();
    CCSprite* stencil = CCSprite::createWithTexture(texture);
    // Together with the scales this lays the 2 x 1 texture over the window from its corner: the
    // transparent texel fills x from 0 to 32, the opaque one 32 to 64. The probes at 8 and 56 keep
    // clear of the stretch between the texel centres, 16 and 48, where linear filtering would
    // blend the two.
    stencil->setAnchorPoint(CCPointZero);
    stencil->setScaleX(32);
    stencil->setScaleY(64);
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->addChild(fullRed());

    std::vector<uint8_t> pixels = drawFrame(clipper);
    EXPECT_EQ(probe(pixels, 8, 32, kRed), "") << "threshold 1: every drawn pixel clips in";

    clipper->setAlphaThreshold(0.5f);
    frames.tick();
    pixels = readFrame();
    // The left texel's alpha of 0 fails the threshold of 0.5 and leaves no mark in the stencil;
    // the right one's full alpha passes.
    EXPECT_EQ(probe(pixels, 8, 32, kBlack), "");
    EXPECT_EQ(probe(pixels, 56, 32, kRed), "");
}

TEST_F(CCClippingNodeTest, StencilStateReadsBackAsBefore)
{
    GLint before[6] = {}, after[6] = {};
    // Starts as true, so the check for false passes only if the second hook has really run.
    GLboolean enabledAfter = GL_TRUE;
    const GLenum names[6] = {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                             GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_WRITEMASK};
    CCNode* holder = CCNode::create();
    holder->addChild(DrawHookNode::create([&] {
        // Values unlike GL's defaults, so a clipping node that merely reset the state instead of
        // restoring it would be caught.
        glStencilFunc(GL_LEQUAL, 3, 0x0F);
        glStencilOp(GL_INCR, GL_KEEP, GL_DECR);
        glStencilMask(0x7F);
        for (int i = 0; i < 6; ++i) {
            glGetIntegerv(names[i], &before[i]);
        }
    }), 0);
    CCClippingNode* clipper = CCClippingNode::create(square(0, 0, 10));
    clipper->addChild(fullRed());
    // The z-orders 0, 1 and 2 put the clipping node between the hook that sets and records the
    // state and the hook that reads it again.
    holder->addChild(clipper, 1);
    holder->addChild(DrawHookNode::create([&] {
        for (int i = 0; i < 6; ++i) {
            glGetIntegerv(names[i], &after[i]);
        }
        enabledAfter = glIsEnabled(GL_STENCIL_TEST);
    }), 2);
    drawFrame(holder);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(after[i], before[i]) << "state " << i;
    }
    // Both arrays start zeroed and would compare equal if neither hook ran; this shows that the
    // first one did.
    EXPECT_EQ(before[0], GL_LEQUAL);
    EXPECT_EQ(enabledAfter, GL_FALSE);
    // Stencil state belongs to the GL context and stays until it is set again, so the odd values
    // are replaced before anything else draws.
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
}

// The last matcher looks for the end of the warning followed, across any line breaks, by its
// beginning, which can match only if it was printed twice.
TEST_F(CCClippingNodeTest, NinthNestedNodeWarnsOnceAndDrawsUnclipped)
{
    // A fresh process: the warning is given once per process.
    EXPECT_EXIT(drawNineNestedTwice(),
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(
            ::testing::HasSubstr("ninth unclipped: yes"),
            ::testing::ContainsRegex("Nesting more than 8 stencils is not supported. Everything will be drawn "
                                     "without stencil for this node and its childs."),
            ::testing::Not(::testing::ContainsRegex("its childs\\.(.|\n)*Nesting more than"))));
}

TEST_F(CCClippingNodeTest, AStencilThatHoldsItsOwnClippingNodeIsRefused)
{
    CCNode* top = CCNode::create();
    CCClippingNode* clipper = CCClippingNode::create();
    top->addChild(clipper);
    const char* message = "setStencil: a clipping node's stencil can't be the node itself or one of its ancestors";
    // Either node as stencil would close a loop: entering the stencil would enter the clipping
    // node, which would enter its stencil again.
    EXPECT_MISUSE(clipper->setStencil(clipper), message);
    EXPECT_MISUSE(clipper->setStencil(top), message);
}

namespace {

// A chain of `length` nodes hung below `top`; returns the bottom one.
CCNode* hangChain(CCNode* top, int length)
{
    // The parameter serves as the cursor, moving down one node per step; with a length of 0 the
    // caller gets its own node back.
    for (int i = 0; i < length; i++) {
        CCNode* next = CCNode::create();
        top->addChild(next);
        top = next;
    }
    return top;
}

} // namespace

// A stencil is no child, so the tree's depth bound alone lets a chain of stencils go on without
// end: forty stencils, each 3,000 levels deep with the next clipping node at its bottom, would
// overflow the stack entering and drawing them. The crossing that would pass the bound is
// skipped with one line; the outer nodes still clip.
TEST_F(CCClippingNodeTest, AChainOfDeepStencilsStopsAtTheTreesDepthBound)
{
    CCClippingNode* outer = CCClippingNode::create();
    outer->addChild(fullRed());
    CCClippingNode* clipper = outer;
    for (int i = 0; i < 40; i++) {
        CCNode* stencil = CCNode::create();
        // Only the first stencil draws anything. It is the one that cuts the visible content, so
        // the frame must show red from 16 to 32 although the chain is broken off further down.
        if (i == 0) {
            stencil->addChild(square(16, 16, 16));
        }
        CCClippingNode* next = CCClippingNode::create();
        // Each link adds a little over 3,000 levels, so three fit under the bound of 10,000 and
        // the fourth would pass it.
        hangChain(stencil, 3000)->addChild(next);
        clipper->setStencil(stencil);
        clipper = next;
    }
    testing::internal::CaptureStdout();
    const std::vector<uint8_t> pixels = drawFrame(outer);
    frames.tick();
    // Leaving the scene is captured as well, so the single line has to cover entering, two drawn
    // frames and leaving.
    outer->removeFromParent();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "CCClippingNode: the stencil would reach more than 10000 levels below the root through "
                             "the stencils above it; it is skipped";
    EXPECT_THAT(out, testing::HasSubstr(line));
    // Searches again from one character past the first match; finding nothing means that the line
    // was given once.
    EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << out;
    EXPECT_EQ(redOnlyInside(pixels, 16, 32), "");
}

// A stencil that comes to hold its clipping node through a later addChild: entering, drawing
// and leaving end.
TEST_F(CCClippingNodeTest, AStencilThatLaterHoldsItsClippingNodeEnds)
{
    CCNode* stencil = CCNode::create();
    stencil->addChild(square(0, 0, 8));
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->addChild(fullRed());
    // At creation the stencil did not yet hold the clipping node, so setting it was allowed; the
    // loop is closed only here, where no stencil is being set.
    stencil->addChild(clipper);
    testing::internal::CaptureStdout();
    drawFrame(stencil);
    stencil->removeFromParent();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, testing::HasSubstr("CCClippingNode: the stencil would reach more than 10000 levels"));
    // Entering was cut short by the bound, and leaving has to undo just as much, or the node would
    // be left running outside a scene.
    EXPECT_FALSE(clipper->isRunning());
}

TEST_F(CCClippingNodeTest, WithoutStencilBufferEverythingDrawsUnclipped)
{
    // Needs its own process, because clipping nodes made earlier in this one would already have
    // fixed the stencil depth.
    EXPECT_EXIT(startWithoutStencilAndDraw(), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr("Stencil buffer is not enabled."),
                                 ::testing::HasSubstr("bits: 0"), ::testing::HasSubstr("unclipped: yes")));
}

// ---------------------------------------------------------------- scissor

class CCClippingRegionNodeTest : public DrawFrameTest
{
protected:
    // The scissor rectangle in points and whether the test was on, as a child saw them.
    struct Seen
    {
        bool enabled = false;
        CCRect rect;
    };

    Seen seenBy(CCClippingRegionNode* clipper)
    {
        Seen seen;
        // The hook is a child, so it runs while the clipping node has the scissor on; after the
        // frame there would be nothing left to read. If it never ran, enabled would stay false and
        // the caller's check would fail.
        clipper->addChild(DrawHookNode::create([&] {
            seen.enabled = view->isScissorEnabled();
            seen.rect = view->getScissorRect();
        }));
        drawFrame(clipper);
        return seen;
    }
};

TEST_F(CCClippingRegionNodeTest, RegionLandsAtTheWorldOriginScaledByTheNode)
{
    struct Case
    {
        const char* name;
        float designSize;  // frame 64 pixels: 32 is two pixels per point
        float contentScale;
        float scaleX, scaleY;
        CCRect expected;
    };
    // The expected rectangles are in points, so neither the pixel ratio nor the content scale
    // changes them. Only the node's own scale does: 100 x 2 = 200 wide and 50 x 0.5 = 25 high. The
    // region may also reach beyond the 64-point window without being cut.
    const Case cases[] = {
        {"scale 1", 64, 1, 1, 1, CCRectMake(10, 20, 100, 50)},
        {"two pixels per point", 32, 1, 1, 1, CCRectMake(10, 20, 100, 50)},
        {"content scale 2", 64, 2, 1, 1, CCRectMake(10, 20, 100, 50)},
        {"scaled node", 64, 1, 2, 0.5f, CCRectMake(10, 20, 200, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setDesignResolutionSize(c.designSize, c.designSize, kResolutionShowAll);
        director()->setContentScaleFactor(c.contentScale);
        CCClippingRegionNode* clipper = CCClippingRegionNode::create(CCRectMake(0, 0, 100, 50));
        EXPECT_EQ(clipper->getContentSize().width, 100);
        clipper->setPosition(ccp(10, 20));
        clipper->setScaleX(c.scaleX);
        clipper->setScaleY(c.scaleY);
        const Seen seen = seenBy(clipper);
        EXPECT_TRUE(seen.enabled);
        // Half a point of tolerance leaves room for rounding, as glScissor takes whole pixels.
        EXPECT_NEAR(seen.rect.origin.x, c.expected.origin.x, 0.5);
        EXPECT_NEAR(seen.rect.origin.y, c.expected.origin.y, 0.5);
        EXPECT_NEAR(seen.rect.size.width, c.expected.size.width, 0.5);
        EXPECT_NEAR(seen.rect.size.height, c.expected.size.height, 0.5);
        EXPECT_FALSE(view->isScissorEnabled()) << "switched off after the node";
    }
    // The factor is set on the director, not on the node, so it is put back whatever the last row
    // of the table used.
    director()->setContentScaleFactor(1);
}

TEST_F(CCClippingRegionNodeTest, ChildrenShowOnlyInsideTheRegionUnlessDisabled)
{
    // Placed at (8, 8) the region covers x from 8 to 28 and y from 8 to 18. Its unequal sides
    // matter: with width and height swapped, (27, 17) would be black and (10, 20) red.
    CCClippingRegionNode* clipper = CCClippingRegionNode::create(CCRectMake(0, 0, 20, 10));
    clipper->setPosition(ccp(8, 8));
    CCNode* content = FillNode::create(CCSizeMake(64, 64), kRed);
    content->setPosition(ccp(-8, -8));
    clipper->addChild(content);
    std::vector<uint8_t> pixels = drawFrame(clipper);
    EXPECT_EQ(probe(pixels, 10, 10, kRed), "");
    EXPECT_EQ(probe(pixels, 27, 17, kRed), "");
    EXPECT_EQ(probe(pixels, 30, 10, kBlack), "");
    EXPECT_EQ(probe(pixels, 10, 20, kBlack), "");

    clipper->setClippingEnabled(false);
    frames.tick();
    pixels = readFrame();
    EXPECT_EQ(probe(pixels, 40, 40, kRed), "");
}

} // namespace
} // namespace fennec_test
