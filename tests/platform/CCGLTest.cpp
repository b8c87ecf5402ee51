// GL error lines and extension queries.
#include "platform/CCGL.h"

#include "platform/ios/CCES2Renderer.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>

using namespace fennec;

namespace {

void provokeInvalidEnum()
{
    glEnable(0xFFFF);
}

} // namespace

TEST(CCGLTest, GLErrorsAreLoggedWithSourceFunctionAndLine)
{
    ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }
    ::testing::internal::CaptureStdout();
    CHECK_GL_ERROR_DEBUG();  // nothing pending: nothing logged
    provokeInvalidEnum();
    const int line = __LINE__ + 1;
    CHECK_GL_ERROR_DEBUG();
    provokeInvalidEnum();
    ccPrintPendingGLError("-[EAGLView swapBuffers]", 42);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string engineLine = "Fennec: OpenGL error 0x0500 in tests/platform/CCGLTest TestBody " +
                                   std::to_string(line) + "\n\n";
    // The platform view's own report is a log line like every other.
    EXPECT_EQ(log, engineLine + "Fennec: OpenGL error 0x0500 in -[EAGLView swapBuffers] 42\n");
}

// The check after each draw call runs only where draw checks are on (this program turns them
// on; a release player has them off): off, the error stays pending for the next check.
TEST(CCGLTest, DrawChecksLogOnlyWhenSwitchedOn)
{
    ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        while (glGetError() != GL_NO_ERROR) {
        }
        ccGLSetDrawChecks(on);
        ::testing::internal::CaptureStdout();
        provokeInvalidEnum();
        CHECK_GL_ERROR_DRAW();
        const std::string log = ::testing::internal::GetCapturedStdout();
        ccGLSetDrawChecks(true);
        EXPECT_EQ(log.find("OpenGL error 0x0500 in tests/platform/CCGLTest") != std::string::npos, on) << log;
        EXPECT_EQ(glGetError(), on ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM));
    }
}

TEST(CCGLTest, ExtensionNamesMatchWholeWordsOnly)
{
    ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
    EXPECT_TRUE(ccGLHasExtension("GL_OES_mapbuffer"));
    EXPECT_FALSE(ccGLHasExtension("GL_OES_map"));
    EXPECT_FALSE(ccGLHasExtension("GL_IMG_texture_compression_pvrtc"));
    EXPECT_TRUE(ccGLIsES3OrLater()) << "Mesa hands out ES 3.x for 2.0 requests";
}
