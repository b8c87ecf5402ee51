// Programs saved in the writable folder and linked from there on the next run: the saved
// program draws what the compiled one drew, and a file that is damaged, or was saved with
// other attribute locations, or that the driver refuses, means compiling again.
#include "shaders/CCProgramBinaryCache.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/NotRegularFiles.h"
#include "support/PipeWatch.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace fennec;

namespace {

// Tests build one small green program through build(), whose link either compiles the sources or
// loads a binary saved in the gl-programs folder under a temporary writable directory. The number
// of attached shaders tells the two apart: two after a compile, none after a load. drawn() then
// shows by one pixel whether the program works. The first build() in a test writes the file, and
// later ones meet whatever the test has put in its place.
const char* const kVertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
// Green stands out from the black that drawn() clears to, so a draw that produces nothing cannot
// pass.
const char* const kFragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";

typedef std::vector<unsigned char> Bytes;

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    // Truncating matters when a shorter damaged version is written: no tail of the whole file may
    // be left behind it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CCProgramBinaryCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(fennec_test::sharedHeadlessSurface(), nullptr);
        // A skip here still runs TearDown, where m_target is null and resetting it does nothing.
        if (!g_ccGLExtensions.programBinary) {
            GTEST_SKIP() << "the driver hands out no program binaries";
        }
        platform::setWritableDirectory(m_home.path());
        ccGLInvalidateStateCache();
        // glGetError hands back one flag per call, so it is called until none is left. An older
        // error would otherwise fail the tests' own GL_NO_ERROR checks.
        while (glGetError() != GL_NO_ERROR) {
        }
        m_target.reset(new fennec_test::ScratchFramebuffer(4, 4));
    }

    void TearDown() override
    {
        m_target.reset();
        platform::setWritableDirectory("");
        // build() autoreleases its programs, so popping the pool lets go of them and none is
        // carried into the next test.
        CCPoolManager::sharedPoolManager()->pop();
    }

    // Made the way the shader cache makes its programs.
    CCGLProgram* build(GLuint positionLocation = kCCVertexAttrib_Position)
    {
        CCGLProgram* program = new CCGLProgram();
        program->autorelease();
        EXPECT_TRUE(program->initWithVertexShaderByteArray(kVertex, kFragment));
        // GL applies attribute bindings only when a program is linked, so this has to come before
        // link().
        program->addAttribute(kCCAttributeNamePosition, positionLocation);
        EXPECT_TRUE(program->link());
        // Uniform locations exist only once the program is linked.
        program->updateUniforms();
        return program;
    }

    // The pixel that a quad over the whole framebuffer leaves, fed at the given location.
    std::vector<int> drawn(CCGLProgram* program, GLuint location)
    {
        glViewport(0, 0, 4, 4);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        // As a strip, these four corners cover clip space from -1 to 1 both ways. GL reads the
        // array during glDrawArrays, so it must live until then.
        const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(location);
        // The attribute calls above went straight to GL, past the state cache. It is made to
        // forget what it holds so that the next program's use() is not skipped.
        ccGLInvalidateStateCache();
        GLubyte pixel[4] = {};
        // One inner pixel is enough, as the quad has a single colour and fills the framebuffer.
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    std::vector<std::string> savedFiles() const
    {
        std::vector<std::string> files;
        std::error_code ignored;
        // With an error code the iterator does not throw when the folder is missing: the loop ends
        // at once and the list is empty.
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path() + "gl-programs", ignored)) {
            files.push_back(entry.path().string());
        }
        return files;
    }

    static GLint attachedShaders(CCGLProgram* program)
    {
        // GL leaves the value alone when a query fails. Starting at -1 keeps such a failure from
        // looking like 0, the mark of a loaded program.
        GLint attached = -1;
        glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
        return attached;
    }

    // gtest makes a new fixture object for each test, so each has its own folder.
    fennec_test::TemporaryDirectory m_home;
    std::unique_ptr<fennec_test::ScratchFramebuffer> m_target;
    const std::vector<int> m_green{0, 255, 0, 255};
};

} // namespace

TEST_F(CCProgramBinaryCacheTest, SavedProgramIsLinkedWithoutCompilingAndDrawsTheSame)
{
    CCGLProgram* compiled = build();
    EXPECT_EQ(drawn(compiled, kCCVertexAttrib_Position), m_green);
    const std::vector<std::string> files = savedFiles();
    ASSERT_EQ(files.size(), 1u);
    const Bytes saved = readBytes(files[0]);

    CCGLProgram* loaded = build();
    // Loading a binary attaches no shader objects, while a compile leaves the vertex and fragment
    // shaders attached.
    EXPECT_EQ(attachedShaders(loaded), 0) << "the saved program was compiled again";
    EXPECT_EQ(drawn(loaded, kCCVertexAttrib_Position), m_green);
    EXPECT_EQ(glGetAttribLocation(loaded->getProgram(), kCCAttributeNamePosition), kCCVertexAttrib_Position);
    // Loading must leave the content of the saved file as it was.
    EXPECT_EQ(readBytes(files[0]), saved);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CCProgramBinaryCacheTest, DamagedOrMismatchedFileIsCompiledAgainAndReplaced)
{
    build();
    ASSERT_EQ(savedFiles().size(), 1u);
    const std::string path = savedFiles()[0];
    const Bytes whole = readBytes(path);
    // The edits below need this length: index 12 must exist, and half the file must still hold
    // something.
    ASSERT_GT(whole.size(), 64u);

    Bytes flipped = whole;
    // Flips bit 6 of the middle byte and leaves the length as it was, so the size alone cannot
    // give the damage away.
    flipped[whole.size() / 2] ^= 0x40;
    Bytes hugeCount = whole;
    hugeCount[12] = 0xff; // the attribute count
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", Bytes()},
        {"cut short", Bytes(whole.begin(), whole.begin() + whole.size() / 2)},
        {"one bit flipped", flipped},
        {"a huge attribute count", hugeCount},
        {"not a saved program", Bytes(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the good file that the round before left, so each case starts from its own
        // damage.
        writeBytes(path, c.bytes);
        CCGLProgram* program = build();
        EXPECT_EQ(drawn(program, kCCVertexAttrib_Position), m_green);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Saved again whole: the next one is linked from it.
        EXPECT_EQ(attachedShaders(build()), 0);
    }

    // Saved with the position at 0; bound elsewhere now, it must follow the new binding.
    CCGLProgram* moved = build(kCCVertexAttrib_TexCoords);
    EXPECT_EQ(glGetAttribLocation(moved->getProgram(), kCCAttributeNamePosition), kCCVertexAttrib_TexCoords);
    // A position still read from location 0 would give all four corners the same default value.
    // The quad would collapse to a point and the pixel stay black.
    EXPECT_EQ(drawn(moved, kCCVertexAttrib_TexCoords), m_green);
}

// A pipe, a link to a device or a folder in the saved program's place is not read (a pipe
// without waiting on it): the program is compiled again, and a folder is left as it is.
TEST_F(CCProgramBinaryCacheTest, SavedProgramThatIsNotARegularFileIsCompiledAgainWithoutWaiting)
{
    build();
    ASSERT_EQ(savedFiles().size(), 1u);
    const std::string path = savedFiles()[0];
    const fennec_test::NotRegularFiles others = fennec_test::makeNotRegularFiles(m_home.path(), "");
    fennec_test::PipeWatch watch({ path }, m_home.path() + "watch");
    for (const std::string& other : others.all()) {
        SCOPED_TRACE(other);
        // Renaming keeps the entry's kind, so the pipe, link or folder itself now stands under the
        // saved program's name.
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        CCGLProgram* program = build();
        watch.step();
        EXPECT_EQ(attachedShaders(program), 2) << "not compiled again";
        EXPECT_EQ(drawn(program, kCCVertexAttrib_Position), m_green);
        // Clears the name for the next round, whatever stands there now: rename cannot put a
        // folder over a file.
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(watch.waited()) << "a program's link waited on a pipe";
}

TEST_F(CCProgramBinaryCacheTest, BinaryTheDriverRefusesLinksNothing)
{
    build();
    ASSERT_EQ(savedFiles().size(), 1u);
    CCProgramBinary binary;
    ASSERT_TRUE(ccReadProgramBinary(savedFiles()[0], binary));

    // The edits are made on copies, so the original stays whole for the last check.
    CCProgramBinary scrambled = binary;
    // Alters bytes 0, 7, 14 and so on. XOR with a value other than zero changes each byte it
    // touches.
    for (size_t i = 0; i < scrambled.bytes.size(); i += 7) {
        scrambled.bytes[i] ^= 0x5a;
    }
    CCProgramBinary otherFormat = binary;
    otherFormat.format ^= 0x1234;
    for (const CCProgramBinary* refused : {&scrambled, &otherFormat}) {
        const GLuint program = glCreateProgram();
        EXPECT_FALSE(ccLoadProgramBinary(program, *refused));
        glDeleteProgram(program);
        // A refused binary can leave a GL error behind, which must not reach the next round or
        // test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    const GLuint program = glCreateProgram();
    // The untouched binary loads, which shows that the refusals above came from the changes.
    EXPECT_TRUE(ccLoadProgramBinary(program, binary));
    glDeleteProgram(program);
}

TEST_F(CCProgramBinaryCacheTest, EachSourceHasItsOwnFileAndAFailedLinkSavesNothing)
{
    EXPECT_TRUE(ccProgramBinaryPath({"a"}, {"b"}).find(m_home.path() + "gl-programs/") == 0);
    // Both calls give the same text when joined, "ab", so the path must also depend on where the
    // vertex sources end.
    EXPECT_NE(ccProgramBinaryPath({"a"}, {"b"}), ccProgramBinaryPath({"a", "b"}, {}));

    CCGLProgram* program = new CCGLProgram();
    // Each shader compiles by itself. The link fails because the fragment shader reads a varying
    // that the vertex shader never declares.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(
        kVertex, "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(program->link());
    ::testing::internal::GetCapturedStdout();
    // This program was not made by build() and is in no pool, so the test releases it.
    program->release();
    EXPECT_TRUE(savedFiles().empty());
}
