// The render thread's stream: the ring keeps commands in order and their data whole across its
// end, waited calls see everything recorded before them, and GL calls recorded from the main
// thread draw what the caller's memory held at the call, though it changes right after.
#include "platform_linux/gl/GLCommandStream.h"
#include "platform_linux/gl/GLSurface.h"
#include "platform/CCGL.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace fennec;

namespace {

// What the commands of the ring test saw, written on the render thread only.
struct Seen
{
    std::vector<uint32_t> order;
    int damaged = 0;
};
Seen* s_pSeen = nullptr;

struct Numbered
{
    uint32_t number;
    uint32_t bytes;  // of the pattern after it
};

uint8_t patternByte(uint32_t number, uint32_t i)
{
    return uint8_t(number * 31 + i * 7);
}

void runNumbered(uint8_t* payload)
{
    const Numbered* c = reinterpret_cast<const Numbered*>(payload);
    const uint8_t* pattern = payload + sizeof(Numbered);
    for (uint32_t i = 0; i < c->bytes; ++i) {
        if (pattern[i] != patternByte(c->number, i)) {
            ++s_pSeen->damaged;
            break;
        }
    }
    s_pSeen->order.push_back(c->number);
}

TEST(GLCommandStreamTest, CommandsRunInOrderWithTheirDataAcrossTheRingsEnd)
{
    Seen seen;
    s_pSeen = &seen;
    ASSERT_TRUE(GLCommandStream::start([] { return true; }, [] {}));
    EXPECT_TRUE(GLCommandStream::recording());
    // Sizes that do not divide the ring: commands meet its end at every offset, three times over.
    const uint32_t ring = uint32_t(GLCommandStream::kRingBytes);
    const uint32_t sizes[] = {0, 24, 4000, 70001, ring / 8 + 3, ring / 2 - 64};
    const size_t sizeCount = sizeof(sizes) / sizeof(sizes[0]);
    uint32_t number = 0;
    size_t written = 0;
    while (written < 3 * GLCommandStream::kRingBytes) {
        const uint32_t bytes = sizes[number % sizeCount];
        uint8_t* payload = GLCommandStream::reserve(sizeof(Numbered) + bytes);
        ASSERT_NE(payload, nullptr);
        new (payload) Numbered{number, bytes};
        for (uint32_t i = 0; i < bytes; ++i) {
            payload[sizeof(Numbered) + i] = patternByte(number, i);
        }
        GLCommandStream::commit(&runNumbered);
        written += sizeof(Numbered) + bytes;
        ++number;
    }
    // More than half of the ring is never copied: such a call waits instead.
    EXPECT_EQ(GLCommandStream::reserve(GLCommandStream::kRingBytes / 2 + 1), nullptr);

    size_t countSeen = 0;
    GLCommandStream::call([&] { countSeen = seen.order.size(); });
    EXPECT_EQ(countSeen, number) << "a waited call runs after everything recorded before it";
    GLCommandStream::stop();
    EXPECT_FALSE(GLCommandStream::isRunning());
    EXPECT_FALSE(GLCommandStream::recording());
    ASSERT_EQ(seen.order.size(), number);
    for (uint32_t i = 0; i < number; ++i) {
        ASSERT_EQ(seen.order[i], i);
    }
    EXPECT_EQ(seen.damaged, 0);
    s_pSeen = nullptr;
}

TEST(GLCommandStreamTest, AThreadThatCannotTakeTheContextLeavesNothingRunning)
{
    EXPECT_FALSE(GLCommandStream::start([] { return false; }, [] {}));
    EXPECT_FALSE(GLCommandStream::isRunning());
    EXPECT_FALSE(GLCommandStream::recording());
    int ran = 0;
    GLCommandStream::call([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "with no render thread a call runs at once";
}

const char* const kVertexShader = "attribute vec2 a_position;\n"
                                  "attribute vec4 a_color;\n"
                                  "varying vec4 v_color;\n"
                                  "void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char* const kFragmentShader = "precision mediump float;\n"
                                    "uniform vec4 u_tint;\n"
                                    "varying vec4 v_color;\n"
                                    "void main() { gl_FragColor = v_color * u_tint; }\n";

struct Vertex
{
    float x, y;
    uint8_t rgba[4];
};

// Two triangles covering the rectangle [x0, x1] x [y0, y1] of clip space, as 4 corners.
void corners(Vertex* out, float x0, float y0, float x1, float y1, const uint8_t rgba[4])
{
    const float xy[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int i = 0; i < 4; ++i) {
        out[i].x = xy[i][0];
        out[i].y = xy[i][1];
        memcpy(out[i].rgba, rgba, 4);
    }
}

void pointAt(const Vertex* vertices)
{
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices->x);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), vertices->rgba);
}

struct Drawn
{
    std::vector<uint8_t> pixels;    // the 32x32 frame, top row first
    std::vector<uint8_t> texture;   // the 2x2 texture read back
    GLenum recordedError = GL_NO_ERROR;
    uint64_t waited = 0;
    uint64_t bufferDrawWaited = 0;
};

// Draws rectangles from arrays in memory (the caller's indices, an element buffer's before
// and after new indices, glDrawArrays from a first vertex past garbage) and one from buffer
// objects, uploads a texture, and spoils every array and image right after the call that
// used it.
Drawn drawScene(GLSurface* surface, bool renderThread)
{
    Drawn drawn;
    if (renderThread && !surface->startRenderThread()) {
        ADD_FAILURE() << "no render thread";
        return drawn;
    }
    const uint64_t waitedBefore = GLCommandStream::callsWaitedFor();
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 32, 32);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    GLuint program = glCreateProgram();
    for (GLenum kind : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
        GLuint shader = glCreateShader(kind);
        const char* source = kind == GL_VERTEX_SHADER ? kVertexShader : kFragmentShader;
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glLinkProgram(program);
    glUseProgram(program);
    float tint[4] = {1, 1, 1, 1};
    glUniform4fv(glGetUniformLocation(program, "u_tint"), 1, tint);
    tint[0] = tint[1] = tint[2] = 0;  // a copy must have gone
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
    const uint8_t yellow[4] = {255, 255, 0, 255}, magenta[4] = {255, 0, 255, 255};
    const uint8_t garbage[4] = {255, 255, 255, 255};
    std::vector<Vertex> vertices(12);
    std::vector<GLushort> indices = {0, 1, 2, 3, 2, 1};

    // Left third, red: the caller's indices and vertices.
    corners(&vertices[0], -1.0f, -1.0f, -0.4f, 1.0f, red);
    pointAt(vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices.data());
    corners(&vertices[0], -1.0f, -1.0f, 1.0f, 1.0f, garbage);
    indices.assign(6, 0);

    // Middle third, green: indices in an element buffer reaching vertices 4..7.
    GLuint elementBuffer = 0;
    glGenBuffers(1, &elementBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
    std::vector<GLushort> bufferIndices = {0, 0, 0, 4, 5, 6, 7, 6, 5};
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bufferIndices.size() * sizeof(GLushort)), bufferIndices.data(),
                 GL_STATIC_DRAW);
    bufferIndices.assign(bufferIndices.size(), 0);
    corners(&vertices[4], -0.3f, -1.0f, 0.3f, 1.0f, green);
    pointAt(vertices.data());
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(3 * sizeof(GLushort)));
    corners(&vertices[4], -1.0f, -1.0f, 1.0f, 1.0f, garbage);
    // The same draw again after the buffer's indices changed to reach vertices 8..11: the
    // bottom half of the middle third turns yellow.
    const GLushort moved[6] = {8, 9, 10, 11, 10, 9};
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 3 * sizeof(GLushort), sizeof(moved), moved);
    corners(&vertices[8], -0.3f, -1.0f, 0.3f, 0.0f, yellow);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(3 * sizeof(GLushort)));
    corners(&vertices[8], -1.0f, -1.0f, 1.0f, 1.0f, garbage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Right third, blue: glDrawArrays of vertices 2..7, the first two being garbage.
    std::vector<Vertex> strip(8);
    corners(&strip[0], -1.0f, -1.0f, 1.0f, 1.0f, garbage);
    Vertex quad[4];
    corners(quad, 0.4f, -1.0f, 1.0f, 1.0f, blue);
    const Vertex six[6] = {quad[0], quad[1], quad[2], quad[3], quad[2], quad[1]};
    std::copy(six, six + 6, strip.begin() + 2);
    pointAt(strip.data());
    glDrawArrays(GL_TRIANGLES, 2, 6);
    corners(&strip[2], -1.0f, -1.0f, 1.0f, 1.0f, garbage);
    corners(&strip[4], -1.0f, -1.0f, 1.0f, 1.0f, garbage);

    // The top of the left third, magenta: vertices and indices in buffer objects, a draw
    // that reads nothing of the caller's and is recorded without a wait.
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    Vertex top[4];
    corners(top, -1.0f, 0.5f, -0.4f, 1.0f, magenta);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(top), top, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    const GLushort quadIndices[6] = {0, 1, 2, 3, 2, 1};
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quadIndices), quadIndices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, rgba)));
    const uint64_t waitedBeforeDraw = GLCommandStream::callsWaitedFor();
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    drawn.bufferDrawWaited = GLCommandStream::callsWaitedFor() - waitedBeforeDraw;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);

    // A texture made from memory spoiled right after, read back through a framebuffer.
    uint8_t image[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
    memset(image, 0xEE, sizeof(image));
    const std::vector<uint8_t> framePixels = readFramebufferPixels(0, 0, 32, 32);

    GLuint textureFramebuffer = 0;
    glGenFramebuffers(1, &textureFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, textureFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    drawn.texture = readFramebufferPixels(0, 0, 2, 2);
    drawn.pixels = framePixels;

    // An error made by a recorded call is still the caller's to read.
    glEnable(0x1234);
    drawn.recordedError = glGetError();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteFramebuffers(1, &textureFramebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &elementBuffer);
    glDeleteProgram(program);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    drawn.waited = GLCommandStream::callsWaitedFor() - waitedBefore;
    if (renderThread) {
        surface->stopRenderThread();
    }
    return drawn;
}

TEST(GLCommandStreamTest, RecordedCallsDrawWhatTheCallersMemoryHeldAtTheCall)
{
    GLSurfaceSettings settings;
    settings.backend = GLSurfaceBackend::Headless;
    settings.widthInPixels = 32;
    settings.heightInPixels = 32;
    std::unique_ptr<GLSurface> surface(GLSurface::create(settings));
    ASSERT_NE(surface, nullptr);

    const Drawn direct = drawScene(surface.get(), false);
    const Drawn streamed = drawScene(surface.get(), true);
    EXPECT_TRUE(surface->isCurrent()) << "the context comes back to the thread that stopped the stream";
    surface.reset();
    fennec_test::sharedHeadlessSurface();

    ASSERT_EQ(direct.pixels.size(), 32u * 32u * 4u);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
    const uint8_t yellow[4] = {255, 255, 0, 255}, magenta[4] = {255, 0, 255, 255};
    for (int y : {2, 16, 29}) {
        EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 29, y, blue, 0), "");
    }
    EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 3, 2, magenta, 0), "");
    EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 3, 16, red, 0), "");
    EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 3, 29, red, 0), "");
    EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 16, 2, green, 0), "");
    EXPECT_EQ(fennec_test::probePixel(direct.pixels, 32, 16, 29, yellow, 0), "");
    EXPECT_EQ(streamed.pixels, direct.pixels);
    const std::vector<uint8_t> image = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(direct.texture, image);
    EXPECT_EQ(streamed.texture, image);
    EXPECT_EQ(direct.recordedError, GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(streamed.recordedError, GLenum(GL_INVALID_ENUM));
    EXPECT_GT(streamed.waited, 0u);
    EXPECT_EQ(streamed.bufferDrawWaited, 0u) << "a draw from buffer objects is recorded, not waited for";
}

} // namespace
