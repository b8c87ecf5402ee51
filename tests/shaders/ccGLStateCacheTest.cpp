// The GL state cache: redundant requests never reach GL; the first one after a reset does.
#include "shaders/ccGLStateCache.h"

#include "support/GLCallCounter.h"
#include "support/QuadDrawer.h"
#include "support/GLTestContext.h"

#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

using namespace fennec;
using fennec_test::glCallCounts;
using fennec_test::resetGLCallCounts;

namespace {

// Tests send requests through the ccGL functions and read from glCallCounts() how many reached GL,
// often asking GL itself for the resulting state as well. SetUp brings GL and the cache to the
// same starting point and zeroes the counts last. Counts add up until they are reset, so a test
// resets them just before the requests it wants to measure. TearDown empties the cache again,
// since tests also change GL directly.
class ccGLStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
        fennec_test::countVertexArrayBinds();
        // Start every test from GL's defaults and an empty cache.
        ccGLInvalidateStateCache();
        // From here to the vertex array, GL is set directly to match what an emptied cache
        // assumes: arrays disabled and vertex array 0 bound. Were they to differ, the cache would
        // skip calls that GL needs.
        glUseProgram(0);
        glDisable(GL_BLEND);
        // Locations 0 to 2 are the position, colour and texture coordinate arrays that the tests
        // switch.
        for (GLuint i = 0; i < 3; ++i) {
            glDisableVertexAttribArray(i);
        }
        glBindVertexArray(0);
        // Comes last, so that the calls made by SetUp are not counted.
        resetGLCallCounts();
    }

    void TearDown() override { ccGLInvalidateStateCache(); }

    // A linked program: GL refuses to make any other current.
    GLuint makeProgram()
    {
        const GLuint program = glCreateProgram();
        const GLuint shaders[2] = {compile(GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0); }"),
                                   compile(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }")};
        for (GLuint shader : shaders) {
            glAttachShader(program, shader);
        }
        glLinkProgram(program);
        // GL only marks an attached shader for deletion and frees it with its program, so nothing
        // else has to keep track of the two.
        for (GLuint shader : shaders) {
            glDeleteShader(shader);
        }
        m_programs.push_back(program);
        // Building a program must not show in a test's counts. It also wipes earlier ones, so call
        // this before the requests to be measured.
        resetGLCallCounts();
        return program;
    }

    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        // A null length array tells GL that the source ends at its terminating zero.
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    std::vector<GLuint> m_programs;
};

GLint currentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

GLint attribEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled;
}

} // namespace

TEST_F(ccGLStateCacheTest, SameProgramTwiceMakesOneUseProgram)
{
    const GLuint a = makeProgram();
    const GLuint b = makeProgram();
    ccGLUseProgram(a);
    ccGLUseProgram(a);
    EXPECT_EQ(glCallCounts().useProgram, 1);
    EXPECT_EQ(currentProgram(), static_cast<GLint>(a));
    ccGLUseProgram(b);
    // Counts are running totals: one call for a, none for its repeat, one for b.
    EXPECT_EQ(glCallCounts().useProgram, 2);
    EXPECT_EQ(currentProgram(), static_cast<GLint>(b));
    // GL puts off deleting a program that is current, so none is left current before the deletes.
    ccGLUseProgram(0);
    for (GLuint p : m_programs) {
        ccGLDeleteProgram(p);
    }
}

TEST_F(ccGLStateCacheTest, DeletingTheCurrentProgramForgetsIt)
{
    const GLuint program = makeProgram();
    ccGLUseProgram(program);
    ccGLDeleteProgram(program);
    EXPECT_EQ(glCallCounts().deleteProgram, 1);
    // A new program may receive the same name: it must still reach GL.
    const GLuint again = makeProgram();
    resetGLCallCounts();
    // If the cache still held the deleted name and GL had handed it out again, this request would
    // be skipped and the count would be 0.
    ccGLUseProgram(again);
    EXPECT_EQ(glCallCounts().useProgram, 1);
    ccGLUseProgram(0);
    ccGLDeleteProgram(again);
}

TEST_F(ccGLStateCacheTest, BlendOneZeroDisablesBlendingWithoutBlendFunc)
{
    // One and zero give the source colour unchanged, which is the same as not blending, so
    // blending is switched off and no function is set.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    // Blending is already off in GL, but the emptied cache does not know that, so the call is made
    // all the same.
    EXPECT_EQ(glCallCounts().disableBlend, 1);
    EXPECT_EQ(glCallCounts().blendFunc, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Leaving one and zero takes two calls: blending comes back on, and the function is set.
    EXPECT_EQ(glCallCounts().enableBlend, 1);
    EXPECT_EQ(glCallCounts().blendFunc, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    resetGLCallCounts();
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(glCallCounts().stateCalls(), 0);
}

TEST_F(ccGLStateCacheTest, TextureAlreadyBoundOnAUnitIsNotBoundAgain)
{
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    resetGLCallCounts();

    ccGLBindTexture2D(textures[0]);
    ccGLBindTexture2D(textures[0]);
    // The first request both selects the unit and binds; the second does neither.
    EXPECT_EQ(glCallCounts().activeTexture, 1);
    EXPECT_EQ(glCallCounts().bindTexture, 1);

    // Another unit keeps its own entry: the same name there is a new bind.
    ccGLBindTexture2DN(1, textures[0]);
    EXPECT_EQ(glCallCounts().activeTexture, 2);
    EXPECT_EQ(glCallCounts().bindTexture, 2);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(bound, static_cast<GLint>(textures[0]));

    // Deleting through the cache clears only the given unit's entry.
    ccGLDeleteTexture(textures[0]);
    resetGLCallCounts();
    ccGLBindTexture2DN(1, textures[0]);
    EXPECT_EQ(glCallCounts().bindTexture, 0);
    // Unit 0 lost its entry with the delete, and this is another name, so the bind goes through.
    ccGLBindTexture2D(textures[1]);
    EXPECT_EQ(glCallCounts().bindTexture, 1);
    ccGLDeleteTexture(textures[1]);
    // An out-of-range unit only skips the cache.
    ccGLDeleteTextureN(99, 0);
}

TEST_F(ccGLStateCacheTest, EnableVertexAttribsUnbindsAnObjectThenSwitchesOnlyChangedArrays)
{
    ASSERT_TRUE(ccGLSupportsVertexArrayObjects());
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    ccGLBindVAO(vao);
    ccGLBindVAO(vao);
    EXPECT_EQ(glCallCounts().bindVertexArray, 1);

    // Enabled arrays are recorded in the bound vertex array object, so the object is unbound
    // first. That is the second bind, followed by one enable for each of the three arrays.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(glCallCounts().bindVertexArray, 2);
    EXPECT_EQ(glCallCounts().enableVertexAttribArray, 3);
    // The expected binding is 0, so the start value must differ from it.
    GLint boundVAO = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &boundVAO);
    EXPECT_EQ(boundVAO, 0);
    EXPECT_TRUE(attribEnabled(0) && attribEnabled(1) && attribEnabled(2));

    resetGLCallCounts();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(glCallCounts().stateCalls(), 0);

    // Going from three arrays to the position alone turns two off and leaves the third untouched.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(glCallCounts().disableVertexAttribArray, 2);
    EXPECT_EQ(glCallCounts().enableVertexAttribArray, 0);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1) || attribEnabled(2));
    glDeleteVertexArrays(1, &vao);
}

TEST_F(ccGLStateCacheTest, BlendingIsSuspendedForOpaqueDrawsOnlyUnderSourceOver)
{
    struct Case {
        GLenum source, destination;
        bool suspended;
    };
    // With a source alpha of 1, one minus alpha is 0 and both one and alpha are 1, so the first
    // two rows write just the source. The next three still let the destination in. In the last,
    // blending is off already and there is nothing to suspend.
    const Case cases[] = {
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},
        {GL_SRC_ALPHA, GL_ONE, false},
        {GL_ONE, GL_ONE, false},
        {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, false},
        {GL_ONE, GL_ZERO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << ", " << c.destination);
        ccGLBlendFunc(c.source, c.destination);
        // Read back from GL, since one and zero leave blending off: for that row it must be off
        // before and after.
        const bool enabled = glIsEnabled(GL_BLEND) == GL_TRUE;
        resetGLCallCounts();
        ASSERT_EQ(ccGLSuspendBlendingForOpaqueDraw(), c.suspended);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, enabled && !c.suspended);
        if (c.suspended) {
            // Resuming belongs only after a suspend that returned true.
            ccGLResumeBlending();
            EXPECT_TRUE(glIsEnabled(GL_BLEND));
        }
        EXPECT_EQ(glCallCounts().blendFunc, 0);
        // The cache still holds the function: asking for it again reaches no GL call.
        resetGLCallCounts();
        ccGLBlendFunc(c.source, c.destination);
        EXPECT_EQ(glCallCounts().stateCalls(), 0);
    }

    // A cache that no longer knows the function never switches blending off.
    ccGLInvalidateStateCache();
    // Switched on directly in GL, so the cache has no function from which to tell that opaque
    // draws need no blending.
    glEnable(GL_BLEND);
    EXPECT_FALSE(ccGLSuspendBlendingForOpaqueDraw());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(ccGLStateCacheTest, AfterInvalidateEveryFirstRequestReachesGL)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const GLuint program = makeProgram();
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);

    // Asks once for each kind of state, in an order that binds the vertex array before the
    // attribute switch unbinds it.
    auto requestEverything = [&] {
        ccGLUseProgram(program);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (GLuint unit = 0; unit < kCCMaxActiveTexture; ++unit) {
            ccGLBindTexture2DN(unit, texture);
        }
        ccGLBindVAO(vao);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    };
    // Fills the cache, so that the second round shows what a repeat costs.
    requestEverything();
    resetGLCallCounts();
    requestEverything();
    // Only the VAO toggles: the attribute switch unbinds it and the next request binds it.
    EXPECT_EQ(glCallCounts().stateCalls(), 2);

    ccGLInvalidateStateCache();
    resetGLCallCounts();
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    EXPECT_EQ(glCallCounts().stateCalls(), 0) << "VAO 0 and disabled arrays are the start values";

    requestEverything();
    EXPECT_EQ(glCallCounts().useProgram, 1);
    EXPECT_EQ(glCallCounts().blendFunc, 1);
    // Every unit's entry was forgotten, so each needs its bind and, as the loop moves from unit to
    // unit, its own switch of the active unit.
    EXPECT_EQ(glCallCounts().bindTexture, kCCMaxActiveTexture);
    EXPECT_EQ(glCallCounts().activeTexture, kCCMaxActiveTexture);
    EXPECT_EQ(glCallCounts().enableVertexAttribArray, 3);
    // One call binds the object and one unbinds it for the attribute switch.
    EXPECT_EQ(glCallCounts().bindVertexArray, 2);

    ccGLUseProgram(0);
    ccGLDeleteProgram(program);
    ccGLDeleteTexture(texture);
    glDeleteVertexArrays(1, &vao);
    // The loop left the last unit active. Later GL calls that do not choose a unit would otherwise
    // act on that one.
    glActiveTexture(GL_TEXTURE0);
}

TEST(ccGLStateCacheDeathTest, TextureUnitOutOfRangeIsAMisuseCheck)
{
    // Units are counted from 0, so this number is the first one past the end.
    EXPECT_MISUSE(ccGLBindTexture2DN(kCCMaxActiveTexture, 1), "textureUnit is too big");
}

TEST_F(ccGLStateCacheTest, ManyQuadsWithOneProgramAndTextureCostNoStateCallsAfterTheFirst)
{
    fennec_test::ScratchFramebuffer target(16, 16);
    fennec_test::QuadDrawer drawer;
    // The cost must not grow with the number of quads. With 1, no quad follows the first, and both
    // counts must be 0.
    for (int quads : {1, 10, 200}) {
        SCOPED_TRACE(quads);
        drawer.drawQuad(-1, -1, 0.1f);  // the frame's first draw sets the state
        resetGLCallCounts();
        for (int i = 1; i < quads; ++i) {
            // Only the position changes. The last of 200 starts at -1 + 1.99 = 0.99, still inside
            // clip space.
            drawer.drawQuad(-1 + 0.01f * i, -1, 0.1f);
        }
        // Each quad after the first still draws for itself, so the missing state calls do not come
        // from missing draws.
        EXPECT_EQ(glCallCounts().drawArrays, quads - 1);
        EXPECT_EQ(glCallCounts().stateCalls(), 0);
    }
    // This fixture's TearDown empties only the state cache, so the shared programs are let go
    // here.
    fennec::CCShaderCache::purgeSharedShaderCache();
}
