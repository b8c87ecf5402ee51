// The shader cache: the ten built-in programs on Mesa, lookups, replacement, purge, and a
// quad drawn with a built-in program read back from the framebuffer.
#include "shaders/CCShaderCache.h"

#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

using namespace fennec;
using fennec_test::probePixel;

namespace {

// Tests fetch programs by key from the shared shader cache and check their GL state, their
// reference counts or the pixels they draw into a small framebuffer. The cache builds its programs
// when it is first asked for, and TearDown purges it, so a program that one test puts under a
// built-in key never reaches the next. A purge also ends the cache's hold on its programs:
// pointers must be fetched again afterwards, unless the test has its own reference.
class CCShaderCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
    }
    void TearDown() override { CCShaderCache::purgeSharedShaderCache(); }
};

} // namespace

TEST_F(CCShaderCacheTest, TheTenBuiltInProgramsLinkUnderTheirKeys)
{
    // The keys are written out as text, so a changed spelling behind one of the constants fails
    // here.
    const char* const keys[] = {
        "ShaderPositionTextureColor", "ShaderPositionTextureGray",
        "ShaderPositionTextureColorAlphaTest", "ShaderPositionColor",
        "ShaderPositionTexture", "ShaderPositionTexture_uColor",
        "ShaderPositionTextureA8Color", "ShaderPosition_uColor",
        "ShaderPositionLengthTextureColor", "Shader_ControlSwitch",
    };
    ::testing::internal::CaptureStdout();
    // The call that may build the programs stands between the start and end of the capture, so
    // whatever they print lands in log.
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(log, "") << "building the built-ins logged errors";
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        CCGLProgram* program = cache->programForKey(key);
        // Fatal, because the lines below use the pointer.
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->getProgram(), 0u);
        // Starts as false, so a query that fails cannot pass for a successful link.
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // GL gives -1 for a uniform that is absent or unused, so each built-in must really use the
        // matrix.
        EXPECT_NE(program->getUniformLocationForBuiltin(kCCUniformMVPMatrix), -1);
    }
    // An unknown key gives null, not some default program.
    EXPECT_EQ(cache->programForKey("ShaderDoesNotExist"), nullptr);

    CCGLProgram* textured = cache->programForKey(kCCShader_PositionTextureColor);
    const GLint sampler = textured->getUniformLocationForBuiltin(kCCUniformSampler);
    ASSERT_NE(sampler, -1);
    // The expected answer is 0, so the start value must be something else to show that GL filled
    // it in. A sampler uniform holds a texture unit's number, not a texture's name.
    GLint unit = -1;
    glGetUniformiv(textured->getProgram(), sampler, &unit);
    EXPECT_EQ(unit, 0);
    // The length-texture program binds its own attribute spelling.
    EXPECT_EQ(glGetAttribLocation(cache->programForKey(kCCShader_PositionLengthTexureColor)->getProgram(),
                                  "a_texcoord"),
              kCCVertexAttrib_TexCoords);
}

TEST_F(CCShaderCacheTest, AddProgramReplacesAndPurgeBuildsAnew)
{
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* builtIn = cache->programForKey(kCCShader_PositionColor);
    // Keeps the built-in alive after the cache drops it, so that its count can still be read.
    builtIn->retain();

    CCGLProgram* mine = new CCGLProgram();
    cache->addProgram(mine, kCCShader_PositionColor);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), mine);
    // One reference from new and one taken by the cache.
    EXPECT_EQ(mine->retainCount(), 2u);
    // Only the retain() above is left.
    EXPECT_EQ(builtIn->retainCount(), 1u) << "the replaced program is released";
    mine->release();
    builtIn->release();

    CCShaderCache::purgeSharedShaderCache();
    CCShaderCache* fresh = CCShaderCache::sharedShaderCache();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->programForKey(kCCShader_PositionColor), nullptr);
    EXPECT_NE(fresh->programForKey(kCCShader_PositionColor)->getProgram(), 0u);
}

// Opaque white quads may be drawn with the plain textured program in place of the built-in
// textured, coloured one, and with nothing else: not for another program, not once a game's
// program stands under either key.
TEST_F(CCShaderCacheTest, ThePlainProgramStandsInForTheBuiltInColouredOneOnly)
{
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* coloured = cache->programForKey(kCCShader_PositionTextureColor);
    CCGLProgram* plain = cache->programForKey(kCCShader_PositionTexture);
    EXPECT_EQ(cache->programForOpaqueWhite(coloured), plain);
    // The same question by GL program name must give the same answer as by object.
    EXPECT_EQ(cache->programForOpaqueWhite(coloured->getProgram()), plain);
    EXPECT_EQ(cache->programForOpaqueWhite(plain), nullptr);
    EXPECT_EQ(cache->programForOpaqueWhite(cache->programForKey(kCCShader_PositionTextureColorAlphaTest)), nullptr);
    EXPECT_EQ(cache->programForOpaqueWhite(static_cast<CCGLProgram*>(nullptr)), nullptr);
    EXPECT_EQ(cache->programForOpaqueWhite(plain->getProgram()), nullptr);

    // A game's plain program: its coloured one is drawn as it is.
    CCGLProgram* mine = new CCGLProgram();
    // The same sources as the built-in plain program: the answer must depend on which program
    // stands under the key, not on its text.
    mine->initWithVertexShaderByteArray(ccPositionTexture_vert, ccPositionTexture_frag);
    ASSERT_TRUE(mine->link());
    cache->addProgram(mine, kCCShader_PositionTexture);
    EXPECT_EQ(cache->programForOpaqueWhite(coloured), nullptr);
    // A game's coloured program under the key: neither it nor the one it replaced stands aside.
    CCShaderCache::purgeSharedShaderCache();
    // The purge ended the old cache, so coloured and plain must not be used from here on. mine
    // lives on through the reference from new.
    cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* before = cache->programForKey(kCCShader_PositionTextureColor);
    // Without this, replacing the program below could free it while the test still asks about it.
    before->retain();
    cache->addProgram(mine, kCCShader_PositionTextureColor);
    EXPECT_EQ(cache->programForOpaqueWhite(mine), nullptr);
    EXPECT_EQ(cache->programForOpaqueWhite(before), nullptr);
    EXPECT_EQ(before->retainCount(), 1u) << "the cache keeps no hold on the replaced program";
    before->release();
    mine->release();
}

TEST_F(CCShaderCacheTest, PositionColorQuadReadsBackItsColour)
{
    fennec_test::ScratchFramebuffer target(8, 8);
    ASSERT_TRUE(target.complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    program->use();
    program->setUniformsForBuiltins();
    // Source times one plus destination times zero writes the quad's colour unchanged, whatever
    // was there before.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);

    // The left half of clip space, with identity projection and model-view.
    const GLfloat positions[] = {-1, -1, 0, -1, -1, 1, 0, 1};
    // All four corners have the same colour, so interpolation cannot alter it.
    const GLubyte colours[] = {51, 102, 204, 255, 51, 102, 204, 255, 51, 102, 204, 255, 51, 102, 204, 255};
    // With no buffer bound, GL takes the pointers below as addresses in client memory, not as
    // offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    // GL_TRUE scales bytes to the range 0 to 1: 51 becomes 0.2, and is stored as 51 again.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);

    const std::vector<uint8_t> pixels = target.read();
    const uint8_t quad[4] = {51, 102, 204, 255};
    const uint8_t clear[4] = {0, 0, 0, 255};
    EXPECT_EQ(probePixel(pixels, 8, 0, 0, quad, 1), "");
    // Clip x from -1 to 0 covers columns 0 to 3 of the 8, so column 3 is the quad's last and
    // column 4 the first that stays clear. The quad's channels may be off by one from rounding;
    // the clear colour must match exactly.
    EXPECT_EQ(probePixel(pixels, 8, 3, 7, quad, 1), "");
    EXPECT_EQ(probePixel(pixels, 8, 4, 0, clear, 0), "");
    EXPECT_EQ(probePixel(pixels, 8, 7, 7, clear, 0), "");
}

TEST_F(CCShaderCacheTest, AlphaTestProgramDiscardsTexelsAtOrBelowItsThreshold)
{
    fennec_test::ScratchFramebuffer target(4, 4);
    // An alpha of 128 is about 0.502, which lies between the two thresholds tried below.
    const GLubyte texel[4] = {200, 100, 50, 128};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ccGLBindTexture2D(texture);
    // GL's default minifying filter needs mipmaps, and this texture has only its base level.
    // Without this line it would be incomplete and not sample as the texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    CCGLProgram* program =
        CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
    program->use();
    program->setUniformsForBuiltins();
    const GLint threshold = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
    ASSERT_NE(threshold, -1);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // White vertex colours leave the texel's values as they are when multiplied in.
    const GLubyte colours[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255};
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);

    // Transparent black, so a discarded texel differs from a drawn one in all four channels.
    const uint8_t clear[4] = {0, 0, 0, 0};
    const uint8_t drawn[4] = {200, 100, 50, 128};
    const struct
    {
        float threshold;
        const uint8_t* expected;
    } cases[] = {{0.6f, clear}, {0.4f, drawn}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        // Each case clears first, or the pixel of an earlier draw could be taken for this one's.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // A uniform goes to the current program, so this relies on the use() above.
        program->setUniformLocationWith1f(threshold, c.threshold);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(probePixel(target.read(), 4, 2, 2, c.expected, 1), "");
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    ccGLDeleteTexture(texture);
}
