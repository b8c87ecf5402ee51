// CCTextureAtlas: quad bookkeeping on tagged quads, real draws read back from a framebuffer,
// with buffer mappings counted through the mapping entry point (a draw maps none).
#include <gtest/gtest.h>

#include <vector>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/GLCallCounter.h"
#include "support/GLFactsOverride.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/TextureTestSupport.h"

// Checks a texture atlas from three sides: its quad array as data, the pixels its draws leave, and
// the program and index width those draws use. The fixture holds a 1x1 white texture, so a drawn
// pixel takes its colour from the quad's vertices alone. Array tests fill an atlas with tagged
// quads, change it and read the tags back. Drawing tests create a scratch framebuffer, call
// prepareToDraw before each row or draw they measure, then probe pixels. Draw calls are counted as
// differences of the global g_uNumberOfDraws, which is not reset here.
USING_NS_FN;
using namespace fennec_test;

namespace {

// Counts buffer mappings (one per upload) by wrapping the loaded entry point.
int g_mapCount = 0;
// Entry point saved by SetUp and put back by TearDown. countingMapBuffer calls through it without
// a check, so it has to be set before the wrapper goes into the table.
PFNGLMAPBUFFEROESPROC g_realMapBuffer = nullptr;

// Has the signature and calling convention of the real function, so its address fits the extension
// table. A plain function carries no state of its own, which is why the counter and the saved
// pointer are globals.
void* GL_APIENTRY countingMapBuffer(GLenum target, GLenum access)
{
    // Counted before forwarding, so a mapping that GL refuses counts as well.
    ++g_mapCount;
    return g_realMapBuffer(target, access);
}

// A quad whose top-left x carries a tag, to follow it through moves.
ccV3F_C4B_T2F_Quad taggedQuad(float tag)
{
    // The empty braces zero the other corners and colours, so a tagged quad differs from an empty
    // one only by its tag, and tag 0 looks the same as an empty quad.
    ccV3F_C4B_T2F_Quad quad = {};
    quad.tl.vertices.x = tag;
    return quad;
}

// A quad covering the rectangle in normalised device coordinates, in one colour.
ccV3F_C4B_T2F_Quad colouredQuad(float left, float bottom, float right, float top, ccColor4B colour)
{
    // Example: colouredQuad(-1, -1, 0, 1, c) is the left half of the target, which is columns 0 to
    // 31 in the 64 pixel viewport of prepareToDraw.
    ccV3F_C4B_T2F_Quad quad = {};
    quad.tl.vertices = vertex3(left, top, 0);
    quad.bl.vertices = vertex3(left, bottom, 0);
    quad.tr.vertices = vertex3(right, top, 0);
    quad.br.vertices = vertex3(right, bottom, 0);
    // One colour on all four corners leaves nothing to interpolate, so each covered pixel has
    // exactly this colour.
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = colour;
    quad.tl.texCoords = tex2(0, 0);
    quad.bl.texCoords = tex2(0, 1);
    quad.tr.texCoords = tex2(1, 0);
    quad.br.texCoords = tex2(1, 1);
    return quad;
}

class CCTextureAtlasTest : public GLTextureTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the texture is created and released
        // within whatever the base sets up.
        GLTextureTest::SetUp();
        const unsigned char white[4] = {255, 255, 255, 255};
        m_pWhite = new CCTexture2D();
        m_pWhite->initWithData(white, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSizeMake(1, 1));
        // Without this test a wrapper still in the table would be saved as the real function, and
        // countingMapBuffer would then call itself without end.
        if (g_ccGLExtensions.mapBuffer != countingMapBuffer) {
            g_realMapBuffer = g_ccGLExtensions.mapBuffer;
            g_ccGLExtensions.mapBuffer = countingMapBuffer;
        }
        // The counter outlives a test, so it restarts here and g_mapCount covers the running test
        // only.
        g_mapCount = 0;
    }
    void TearDown() override
    {
        g_ccGLExtensions.mapBuffer = g_realMapBuffer;
        m_pWhite->release();
        GLTextureTest::TearDown();
    }

    // Puts tag i at index i by way of updateQuad, which raises the count when it writes past the
    // last quad. The count must not exceed the capacity. The caller owns the reference made by new
    // and has to release it.
    CCTextureAtlas* atlasWithTags(unsigned int capacity, unsigned int count)
    {
        CCTextureAtlas* atlas = new CCTextureAtlas();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(atlas->initWithTexture(m_pWhite, capacity));
        for (unsigned int i = 0; i < count; ++i) {
            ccV3F_C4B_T2F_Quad quad = taggedQuad(float(i));
            atlas->updateQuad(&quad, i);
        }
        return atlas;
    }

    // Lists the counted quads only: slots between the count and the capacity do not show. The cast
    // to int is exact for the small whole numbers used as tags.
    static std::vector<int> tags(CCTextureAtlas* atlas)
    {
        std::vector<int> result;
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
            result.push_back(int(quads[i].tl.vertices.x));
        }
        return result;
    }

    // Identity matrices: quads are given in normalised device coordinates.
    void prepareToDraw()
    {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
        // A failed ASSERT leaves this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_NE(program, nullptr);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        program->use();
        program->setUniformsForBuiltins();
        // Source times one plus destination times zero: a quad replaces what is below it, whatever
        // its alpha, so the last quad drawn over a pixel decides its colour.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        // Maps x from -1..1 to (x + 1) * 32, so -1 is column 0, 0 is column 32 and 1 is the right
        // edge.
        glViewport(0, 0, 64, 64);
        // Opaque black is therefore what a probe finds where nothing was drawn.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    CCTexture2D* m_pWhite = nullptr;
};

}  // namespace

// Starts with a write at index 5 of an empty atlas, then runs a table of single changes, each
// compared with the whole resulting order.
TEST_F(CCTextureAtlasTest, QuadsInsertRemoveAndMoveAsSpecified)
{
    CCTextureAtlas* atlas = atlasWithTags(10, 0);
    ccV3F_C4B_T2F_Quad five = taggedQuad(5);
    atlas->updateQuad(&five, 5);
    // The count becomes the written index plus one, here 5 + 1, and takes in the slots that were
    // skipped.
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
    EXPECT_EQ(tags(atlas), (std::vector<int>{0, 0, 0, 0, 0, 5}));
    // Looks at a field other than the tag, since a skipped slot has to be zero throughout and not
    // just in its tag.
    EXPECT_EQ(atlas->getQuads()[2].bl.colors.a, 0);
    atlas->release();

    // The change is a plain function pointer, so the lambdas below cannot capture: each builds its
    // own quad.
    struct Case {
        const char* name;
        void (*change)(CCTextureAtlas*);
        std::vector<int> expected;
    };
    // Every row starts from tags 0 to 7 in a capacity of 10. The target of a three-argument move
    // counts after the moved quads are taken out: moving 1 and 2 to 5 first leaves 0 3 4 5 6 7,
    // then puts them at index 5, giving 0 3 4 5 6 1 2 7. The two-argument move shifts the tail but
    // not the count: slot 6 keeps its quad, slot 7 now holds 6 too, and the old 7 is no longer
    // among the eight counted.
    const Case cases[] = {
        {"insert in the middle", [](CCTextureAtlas* a) { auto q = taggedQuad(9); a->insertQuad(&q, 2); },
         {0, 1, 9, 2, 3, 4, 5, 6, 7}},
        {"insert at the end", [](CCTextureAtlas* a) { auto q = taggedQuad(9); a->insertQuad(&q, 8); },
         {0, 1, 2, 3, 4, 5, 6, 7, 9}},
        {"remove one", [](CCTextureAtlas* a) { a->removeQuadAtIndex(0); }, {1, 2, 3, 4, 5, 6, 7}},
        {"remove three at 2", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(2, 3); }, {0, 1, 5, 6, 7}},
        {"move two from 5 to 1", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(5, 2, 1); },
         {0, 5, 6, 1, 2, 3, 4, 7}},
        {"move two from 1 to 5", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 5); },
         {0, 3, 4, 5, 6, 1, 2, 7}},
        {"move the tail from 6 to 7", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(6, 7); },
         {0, 1, 2, 3, 4, 5, 6, 6}},
        {"shrink below the count", [](CCTextureAtlas* a) { a->resizeCapacity(3); }, {0, 1, 2}},
        {"grow keeps the quads", [](CCTextureAtlas* a) { a->resizeCapacity(40); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"remove all", [](CCTextureAtlas* a) { a->removeAllQuads(); }, {}},
    };
    // A new atlas per row keeps one change from showing in the next.
    for (const Case& c : cases) {
        CCTextureAtlas* tagged = atlasWithTags(10, 8);
        c.change(tagged);
        EXPECT_EQ(tags(tagged), c.expected) << c.name;
        tagged->release();
    }
}

TEST_F(CCTextureAtlasTest, GrowingZeroFillsAndKeepsTheIndexPattern)
{
    CCTextureAtlas* atlas = atlasWithTags(2, 2);
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getCapacity(), 5u);
    // Raises the count from 2 to 5 without writing a quad, which brings the slots added by the
    // growth into view of tags().
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(tags(atlas), (std::vector<int>{0, 1, 0, 0, 0}));
    // Quad 0 had tag 0 already, so the expected list stays the same: an amount of 1 must leave tag
    // 1 beside it alone.
    atlas->fillWithEmptyQuadsFromIndex(0, 1);
    EXPECT_EQ(tags(atlas), (std::vector<int>{0, 1, 0, 0, 0}));
    atlas->release();
}

TEST_F(CCTextureAtlasTest, BadIndicesAreMisuses)
{
    // Capacity 4 and count 2 are chosen apart: updates and inserts are bounded by the capacity, so
    // 4 is their first bad index, while a removal is bounded by the count, so 2 is.
    CCTextureAtlas* atlas = atlasWithTags(4, 2);
    ccV3F_C4B_T2F_Quad quad = taggedQuad(1);
    EXPECT_MISUSE(atlas->updateQuad(&quad, 4), "updateQuadWithTexture: Invalid index");
    EXPECT_MISUSE(atlas->insertQuad(&quad, 4), "insertQuadWithTexture: Invalid index");
    EXPECT_MISUSE(atlas->removeQuadAtIndex(2), "removeQuadAtIndex: Invalid index");
    // 1 + 2 = 3 reaches past the two quads in use.
    EXPECT_MISUSE(atlas->removeQuadsAtIndex(1, 2), "removeQuadAtIndex: index + amount out of bounds");
    EXPECT_MISUSE(atlas->moveQuadsFromIndex(0, 2, 1), "insertQuadFromIndex:atIndex: Invalid index");
    // Shifting both quads to index 3 would need 3 + 2 = 5 slots where there are 4.
    EXPECT_MISUSE(atlas->moveQuadsFromIndex(0, 3), "moveQuadsFromIndex move is out of bounds");

    // A count raised past the capacity would let the removals below shift memory beyond the
    // quads: it stops at the capacity.
    atlas->increaseTotalQuadsWith(100);
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    // Ends exactly at the count, 2 + 2 = 4, which is allowed; the next line takes one of the two
    // left.
    atlas->removeQuadsAtIndex(2, 2);
    atlas->removeQuadAtIndex(1);
    EXPECT_EQ(atlas->getTotalQuads(), 1u);
    atlas->release();
}

// GL reads the quads where they are at each draw: a change shows at the next draw without any
// buffer being mapped or written.
TEST_F(CCTextureAtlasTest, AChangedQuadShowsAtTheNextDrawWithNothingUploaded)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(m_pWhite, 4);
    // Pairs with the release at the end of the test, so the atlas stays alive in between whatever
    // createWithTexture does with its own reference.
    atlas->retain();
    ccV3F_C4B_T2F_Quad red = colouredQuad(-1, -1, 0, 1, ccc4(255, 0, 0, 255));
    ccV3F_C4B_T2F_Quad green = colouredQuad(0, -1, 1, 1, ccc4(0, 255, 0, 255));
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 1);

    prepareToDraw();
    const unsigned int drawsBefore = g_uNumberOfDraws;
    atlas->drawQuads();
    EXPECT_FALSE(atlas->isDirty());
    atlas->drawNumberOfQuads(0, 0);
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 1u) << "nothing to draw, no draw call";

    const uint8_t redPixel[4] = {255, 0, 0, 255};
    const uint8_t greenPixel[4] = {0, 255, 0, 255};
    const uint8_t bluePixel[4] = {0, 0, 255, 255};
    std::vector<uint8_t> pixels = frame.read();
    // Column 10 lies in the left half and column 54 in the right, both well away from the edge at
    // 32.
    EXPECT_EQ(probePixel(pixels, 64, 10, 32, redPixel, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 54, 32, greenPixel, 0), "");

    ccV3F_C4B_T2F_Quad blue = colouredQuad(-1, -1, 0, 1, ccc4(0, 0, 255, 255));
    // Two ways of changing a quad: through updateQuad, and by writing through the pointer from
    // getQuads. Both have to reach the next draw.
    atlas->updateQuad(&blue, 0);
    atlas->getQuads()[1] = colouredQuad(0, -1, 1, 1, ccc4(255, 0, 0, 255));
    EXPECT_TRUE(atlas->isDirty());
    prepareToDraw();
    atlas->drawQuads();
    pixels = frame.read();
    EXPECT_EQ(probePixel(pixels, 64, 10, 32, bluePixel, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 54, 32, redPixel, 0), "");
    // Covers both draws and all updates, since the counter was last reset in SetUp.
    EXPECT_EQ(g_mapCount, 0);
    atlas->release();
}

// Runs of quads drawn as one draw: only the quads of the runs, in the order of the runs.
TEST_F(CCTextureAtlasTest, QuadRunsDrawOnlyTheirQuadsInTheirOrderAsOneDraw)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(m_pWhite, 8);
    atlas->retain();
    // Quads 0..3 fill the left half one after the other; quads 4..7 fill the right half.
    const ccColor4B colours[4] = {ccc4(255, 0, 0, 255), ccc4(0, 255, 0, 255), ccc4(0, 0, 255, 255),
                                  ccc4(255, 255, 0, 255)};
    for (unsigned int i = 0; i < 8; ++i) {
        // Four quads share each half, so the colour left there names the last one drawn. Quad 6,
        // for instance, is on the right in colours[2], blue.
        ccV3F_C4B_T2F_Quad quad = i < 4 ? colouredQuad(-1, -1, 0, 1, colours[i]) : colouredQuad(0, -1, 1, 1, colours[i - 4]);
        atlas->updateQuad(&quad, i);
    }
    // The runs are pairs of first index and end index, the end not included. {1, 2, 5, 7} draws
    // quad 1, then 5 and 6, so the left shows colours[1] and the right colours[2]. {4, 4} is
    // empty, and {6, 9} ends beyond the 8 quads, so not even 6 and 7 are drawn.
    const struct
    {
        std::vector<unsigned int> runs;
        int leftColour, rightColour;  // index into colours, -1 for nothing drawn
    } rows[] = {
        {{0, 2}, 1, -1},
        {{1, 2, 5, 7}, 1, 2},
        {{2, 3, 0, 1}, 0, -1},  // the later run is drawn over the earlier one
        {{3, 5}, 3, 0},
        {{4, 4}, -1, -1},
        {{6, 9}, -1, -1},  // past the capacity: nothing at all
    };
    for (const auto& row : rows) {
        prepareToDraw();
        const unsigned int drawsBefore = g_uNumberOfDraws;
        // The second argument counts runs, not numbers, hence half the size of the vector.
        atlas->drawQuadRuns(row.runs.data(), static_cast<unsigned int>(row.runs.size() / 2));
        const bool drawn = row.leftColour >= 0 || row.rightColour >= 0;
        EXPECT_EQ(g_uNumberOfDraws - drawsBefore, drawn ? 1u : 0u) << ::testing::PrintToString(row.runs);
        const std::vector<uint8_t> pixels = frame.read();
        const int expected[2] = {row.leftColour, row.rightColour};
        const int xs[2] = {10, 54};
        for (int side = 0; side < 2; ++side) {
            const ccColor4B c = expected[side] >= 0 ? colours[expected[side]] : ccc4(0, 0, 0, 255);
            const uint8_t want[4] = {c.r, c.g, c.b, 255};
            EXPECT_EQ(probePixel(pixels, 64, xs[side], 32, want, 0), "")
                << ::testing::PrintToString(row.runs) << (side == 0 ? " left" : " right");
        }
    }
    atlas->release();
}

// Drawn with the built-in coloured program, runs whose every quad is opaque white take the
// plain textured one instead; one tinted quad anywhere in any run keeps the coloured program.
TEST_F(CCTextureAtlasTest, RunsOfOpaqueWhiteQuadsDrawWithThePlainProgram)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    const GLuint plain = cache->programForKey(kCCShader_PositionTexture)->getProgram();
    const GLuint coloured = cache->programForKey(kCCShader_PositionTextureColor)->getProgram();
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(m_pWhite, 200);
    atlas->retain();
    for (unsigned int i = 0; i < 200; ++i) {
        // Quad 150 alone misses opaque white, by a single step of alpha, so a row's result depends
        // only on whether its runs contain 150.
        ccV3F_C4B_T2F_Quad quad =
            colouredQuad(-1, -1, 1, 1, i == 150 ? ccc4(255, 255, 255, 254) : ccc4(255, 255, 255, 255));
        atlas->updateQuad(&quad, i);
    }
    // The rows sit close around quad 150: {151, 200} starts just after it, {140, 151} has it as
    // its last quad, and {150, 151, 0, 64} has it first, with a white run behind it.
    const struct
    {
        std::vector<unsigned int> runs;  // empty: the whole atlas, drawQuads
        bool plain;
    } rows[] = {
        {{0, 100}, true},
        {{0, 100, 120, 160}, false},
        {{151, 200}, true},
        {{140, 151}, false},
        {{150, 151, 0, 64}, false},
        {{}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.runs));
        // Selects the coloured program anew for each row, since the choice under test starts from
        // that program.
        prepareToDraw();
        resetGLCallCounts();
        if (row.runs.empty()) {
            atlas->drawQuads();
        } else {
            atlas->drawQuadRuns(row.runs.data(), static_cast<unsigned int>(row.runs.size() / 2));
        }
        const std::vector<unsigned> programs = glCallCounts().elementPrograms;
        // With no recorded draw the loop below would compare nothing and pass.
        ASSERT_FALSE(programs.empty());
        for (unsigned program : programs) {
            EXPECT_EQ(program, row.plain ? plain : coloured);
        }
    }
    atlas->release();
}

TEST_F(CCTextureAtlasTest, AHundredThousandQuadsDrawInOneCall)
{
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(m_pWhite, 16);
    ASSERT_NE(atlas, nullptr);
    atlas->retain();
    ASSERT_EQ(atlas->getIndexType(), GLenum(GL_UNSIGNED_INT)) << "Mesa reads 32-bit indices";
    // 100,000 quads have 400,000 vertices, far beyond the 65,536 that 16-bit indices can name.
    ASSERT_TRUE(atlas->resizeCapacity(100000));

    // 100,000 thin quads; the last one is blue and covers the right half, so only quads past
    // the 16-bit limit reach those pixels.
    for (unsigned int i = 0; i < 99999; ++i) {
        ccV3F_C4B_T2F_Quad quad = colouredQuad(-1, -1, -0.5f, 1, ccc4(255, 0, 0, 255));
        atlas->updateQuad(&quad, i);
    }
    // Its vertices start at 399,996. Cut to 16 bits that would be 6,780, a corner of a red quad on
    // the left, and the right half would stay black.
    ccV3F_C4B_T2F_Quad last = colouredQuad(0, -1, 1, 1, ccc4(0, 0, 255, 255));
    atlas->updateQuad(&last, 99999);

    ScratchFramebuffer frame(64, 64);
    prepareToDraw();
    const unsigned int drawsBefore = g_uNumberOfDraws;
    atlas->drawQuads();
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 1u);
    const std::vector<uint8_t> pixels = frame.read();
    const uint8_t blue[4] = {0, 0, 255, 255};
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(probePixel(pixels, 64, 48, 32, blue, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 4, 32, red, 0), "");
    atlas->release();
}

TEST_F(CCTextureAtlasTest, WithoutThirtyTwoBitIndicesGrowthStopsAt16384Quads)
{
    CCTextureAtlas* atlas = nullptr;
    CCTextureAtlas* tooLarge = nullptr;
    {
        // Leaves 32-bit indices out of the extension list, for this block only. The pointers are
        // declared outside it because the atlas is used after the override has ended and still has
        // its 16-bit index type.
        GLFactsOverride without32BitIndices(4096, "GL_OES_vertex_array_object GL_OES_mapbuffer");
        atlas = CCTextureAtlas::createWithTexture(m_pWhite, 16384);
        tooLarge = CCTextureAtlas::createWithTexture(m_pWhite, 16385);
    }
    EXPECT_EQ(tooLarge, nullptr);
    ASSERT_NE(atlas, nullptr);
    atlas->retain();
    EXPECT_EQ(atlas->getIndexType(), GLenum(GL_UNSIGNED_SHORT));

    // The last quad's vertices are 65532..65535, the highest a 16-bit index reaches.
    ccV3F_C4B_T2F_Quad quad = colouredQuad(-1, -1, 1, 1, ccc4(0, 0, 255, 255));
    // One write at the last index raises the count to 16384. The quads before it are all zero,
    // cover no area, and leave the centre pixel to this one.
    atlas->updateQuad(&quad, 16383);
    CapturedLog log;
    EXPECT_FALSE(atlas->resizeCapacity(16385));
    EXPECT_NE(log.text().find("fennec: CCTextureAtlas: a capacity of 16385 quads is beyond the 16384"),
              std::string::npos);
    // A refused growth has to leave capacity and count as they were, so that the draw below still
    // works.
    EXPECT_EQ(atlas->getCapacity(), 16384u);
    EXPECT_EQ(atlas->getTotalQuads(), 16384u);

    ScratchFramebuffer frame(64, 64);
    prepareToDraw();
    atlas->drawQuads();
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(probePixel(frame.read(), 64, 32, 32, blue, 0), "");
    atlas->release();
}
