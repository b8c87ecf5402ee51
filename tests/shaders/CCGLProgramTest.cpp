// GL programs on Mesa: the prepended header, compile and link failures, the uniform value
// cache and the built-in uniforms.
#include "shaders/CCGLProgram.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCDirectorHooks.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLCallCounter.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace fennec;
using fennec_test::glCallCounts;
using fennec_test::resetGLCallCounts;

namespace {

// CC_MVPMatrix is not declared here; the declaration comes from the header that the program puts
// in front of each source.
const char* const kVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = CC_MVPMatrix * a_position; }
)";

// u_value feeds the output colour, which keeps it active after linking. A uniform that is never
// used can be optimised away and then has location -1.
const char* const kFragment = R"(
uniform float u_value;
void main() { gl_FragColor = vec4(u_value); }
)";

class CCGLProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
        // The state cache skips GL calls it believes redundant, so what it remembers from earlier
        // tests must not be carried over to this one.
        ccGLInvalidateStateCache();
        // Each glGetError() call returns and clears one flag, hence the loop until none is left.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        // Puts the default hooks back, so the fake clock installed by the time test cannot reach
        // later ones.
        ccDirectorHooks() = CCDirectorHooks();
        CCPoolManager::sharedPoolManager()->pop();
    }

    // A linked program with the built-ins looked up, or NULL.
    static CCGLProgram* build(const char* vertex, const char* fragment)
    {
        // The order matters: an attribute binding only takes effect at the next link, and uniform
        // locations exist only after it. Results of the steps are not checked here, so callers
        // look at getProgram() for 0. The caller owns the returned program and releases it.
        CCGLProgram* program = new CCGLProgram();
        program->initWithVertexShaderByteArray(vertex, fragment);
        program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        program->link();
        program->updateUniforms();
        return program;
    }
};

// Counts calls to the frame hook below. It is shared by the whole file, so a test that reads it
// sets it to 0 first.
unsigned s_uTimeQueries = 0;

unsigned int hundredFrames()
{
    ++s_uTimeQueries;
    return 100;
}

double tenthOfASecond()
{
    return 0.1;
}

} // namespace

TEST_F(CCGLProgramTest, CompileFailureLogsTheSourceWithItsHeaderAndReturnsFalse)
{
    CCGLProgram* program = new CCGLProgram();
    ::testing::internal::CaptureStdout();
    // The vertex source is valid, so the failure can only come from the fragment source.
    const bool ok = program->initWithVertexShaderByteArray(kVertex, "void main() { oops }");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    // The log is searched rather than compared whole, which leaves room for the driver's own
    // messages. The text must still be unbroken from the error line through the header to the
    // source, which proves the order of the pieces.
    const std::string expectedSource =
        "Fennec: fennec: ERROR: Failed to compile shader:\n"
        "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\nprecision highp sampler2D;\n"
        "#else\nprecision mediump float;\n#endif\n"
        "uniform mat4 CC_PMatrix;\nuniform mat4 CC_MVMatrix;\nuniform mat4 CC_MVPMatrix;\n"
        "uniform vec4 CC_Time;\nuniform vec4 CC_SinTime;\nuniform vec4 CC_CosTime;\n"
        "uniform vec4 CC_Random01;\n//CC INCLUDES END\n\n"
        "void main() { oops }\n";
    EXPECT_NE(log.find(expectedSource), std::string::npos) << log;
    EXPECT_NE(log.find("Fennec: fennec: ERROR: Failed to compile fragment shader\n"), std::string::npos);

    // The shader cache links after a failed initialisation: that fails cleanly, leaving
    // program 0, and destroying the program does not trip over a leftover shader.
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    const std::string linkLog = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_NE(linkLog.find("Fennec: fennec: ERROR: Failed to link program: "), std::string::npos);
    program->release();
}

TEST_F(CCGLProgramTest, VertexShaderGetsTheHighPrecisionLines)
{
    CCGLProgram* program = new CCGLProgram();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->initWithVertexShaderByteArray("void main() { nope }", kFragment));
    const std::string log = ::testing::internal::GetCapturedStdout();
    // For a vertex shader the precision lines stand alone, without the #ifdef that fragments get.
    // Matching straight on from the error line shows that nothing comes before them.
    EXPECT_NE(log.find("Failed to compile shader:\nprecision highp float;\nprecision highp sampler2D;\n"
                       "uniform mat4 CC_PMatrix;"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Failed to compile vertex shader"), std::string::npos);
    program->link();
    program->release();
}

// A shader that names no precision computes in full floats: 1 + 1/4096 is 1 in half floats
// (11 bits of mantissa), so the difference below is 0.5 at full precision and 0 at mediump
// on a driver that lowers mediump to half floats (llvmpipe does).
TEST_F(CCGLProgramTest, FragmentsThatNameNoPrecisionComputeInFullFloats)
{
    fennec_test::ScratchFramebuffer target(4, 4);
    ASSERT_TRUE(target.complete());
    CCGLProgram* program = build("attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }",
                                 "uniform float u_value;\n"
                                 "void main() { gl_FragColor = vec4((u_value - 1.0) * 2048.0, 0.0, 0.0, 1.0); }");
    ASSERT_NE(program->getProgram(), 0u);
    program->use();
    // 1/4096 is a power of two and a float has 24 bits of mantissa, so the sum is exact and no
    // rounding happens before the shader runs.
    program->setUniformLocationWith1f(glGetUniformLocation(program->getProgram(), "u_value"), 1.0f + 1.0f / 4096.0f);
    // Four corners of clip space, drawn as a strip of two triangles that covers the whole target.
    const GLfloat square[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glViewport(0, 0, 4, 4);
    // With blending on, the result could mix with what the target already holds.
    glDisable(GL_BLEND);
    // With a buffer bound, GL would take the pointer below as an offset into it instead of the
    // address of the array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, square);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute still points at a local array, so leaving it enabled would let a later draw
    // read memory that is gone.
    glDisableVertexAttribArray(kCCVertexAttrib_Position);
    // Red is 0.5 * 255 = 127.5, which may be stored as 127 or 128; the tolerance of 1 accepts
    // both.
    const uint8_t half[4] = {128, 0, 0, 255};
    EXPECT_EQ(fennec_test::probePixel(target.read(), 4, 1, 1, half, 1), "");
    program->release();
}

TEST_F(CCGLProgramTest, LinkFailureLeavesProgramZero)
{
    // The fragment shader reads a varying the vertex shader never writes.
    CCGLProgram* program = new CCGLProgram();
    // Each shader compiles on its own, so initialisation succeeds and the mismatch only shows when
    // the two are linked.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(
        kVertex, "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_NE(log.find("ERROR: Failed to link program"), std::string::npos) << log;
    program->release();
}

TEST_F(CCGLProgramTest, NullFragmentSourceAttachesOnlyTheVertexShader)
{
    CCGLProgram* program = new CCGLProgram();
    ASSERT_TRUE(program->initWithVertexShaderByteArray(kVertex, nullptr));
    GLint attached = 0;
    // The program object exists once initialisation is done, so its attached shaders can be
    // counted before link() is called.
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
    ::testing::internal::CaptureStdout();
    // Either result of linking a lone vertex shader is accepted; the capture only keeps its log
    // out of the test output.
    program->link();
    ::testing::internal::GetCapturedStdout();
    program->release();
}

TEST_F(CCGLProgramTest, RepeatedUniformValueMakesOneGLCall)
{
    CCGLProgram* program = build(kVertex, kFragment);
    ASSERT_NE(program->getProgram(), 0u);
    program->use();
    const GLint location = glGetUniformLocation(program->getProgram(), "u_value");
    // A location of -1 would send the calls below down the ignored path, and the counts would then
    // prove nothing.
    ASSERT_GE(location, 0);

    // Reset after the build, so calls made while setting the program up are not counted.
    resetGLCallCounts();
    program->setUniformLocationWith1f(location, 0.5f);
    program->setUniformLocationWith1f(location, 0.5f);
    EXPECT_EQ(glCallCounts().uniform, 1);
    program->setUniformLocationWith1f(location, 0.25f);
    EXPECT_EQ(glCallCounts().uniform, 2);
    GLfloat sent = 0;
    // Reading the value back from GL shows that the second call carried 0.25, not just that a call
    // was made.
    glGetUniformfv(program->getProgram(), location, &sent);
    EXPECT_EQ(sent, 0.25f);

    // Location -1 is dropped before it reaches GL, and the cache reports that there is nothing to
    // send.
    program->setUniformLocationWith1f(-1, 0.5f);
    EXPECT_EQ(glCallCounts().uniform, 2);
    EXPECT_FALSE(program->updateUniformLocation(-1, &sent, sizeof(sent)));

    // A value of another size replaces the stored one instead of running past it.
    const GLfloat four[4] = {0.25f, 1, 2, 3};
    // The first of the four floats equals the stored 0.25, so comparing only the old 4 bytes would
    // see no change. The differing size alone has to count as one; the repeat with the same 16
    // bytes then returns false.
    EXPECT_TRUE(program->updateUniformLocation(location, four, sizeof(four)));
    EXPECT_FALSE(program->updateUniformLocation(location, four, sizeof(four)));
    program->release();
}

TEST_F(CCGLProgramTest, UnchangedMatricesAreSentOnce)
{
    CCGLProgram* program = build(kVertex, kFragment);
    program->use();
    resetGLCallCounts();
    program->setUniformsForBuiltins();
    const int firstDraw = glCallCounts().uniform;
    // Only a minimum is checked: the vertex shader uses CC_MVPMatrix, so at least that one is
    // sent. The exact number is recorded and compared after the second call.
    EXPECT_GE(firstDraw, 1);
    program->setUniformsForBuiltins();
    EXPECT_EQ(glCallCounts().uniform, firstDraw);
    program->release();
}

TEST_F(CCGLProgramTest, TimeUniformsAskTheDirectorOnlyWhenDeclared)
{
    ccDirectorHooks().getTotalFrames = hundredFrames;
    ccDirectorHooks().getAnimationInterval = tenthOfASecond;
    s_uTimeQueries = 0;

    CCGLProgram* plain = build(kVertex, kFragment);
    plain->use();
    plain->setUniformsForBuiltins();
    // The header declares the time uniforms in every shader, but this one never reads them, so
    // they are not active and the clock is not asked.
    EXPECT_EQ(s_uTimeQueries, 0u);

    CCGLProgram* timed = build(kVertex, "void main() { gl_FragColor = CC_CosTime; }");
    ASSERT_NE(timed->getProgram(), 0u);
    // Only CC_CosTime is read, so CC_Time has no location. The clock must therefore be asked when
    // any time uniform is active, not just that one.
    EXPECT_EQ(timed->getUniformLocationForBuiltin(kCCUniformTime), -1);
    timed->use();
    timed->setUniformsForBuiltins();
    EXPECT_EQ(s_uTimeQueries, 1u);
    GLfloat cosTime[4] = {0, 0, 0, 0};
    glGetUniformfv(timed->getProgram(), timed->getUniformLocationForBuiltin(kCCUniformCosTime), cosTime);
    const float t = 10.0f;  // 100 frames of 0.1 s
    // With t = 10 the first three components are 1.25, 2.5 and 5, plain fractions of the time.
    // Only the last is a cosine, about -0.839.
    EXPECT_FLOAT_EQ(cosTime[0], t / 8);
    EXPECT_FLOAT_EQ(cosTime[1], t / 4);
    EXPECT_FLOAT_EQ(cosTime[2], t / 2);
    EXPECT_NEAR(cosTime[3], cosf(t), 1e-6);
    plain->release();
    timed->release();
}
