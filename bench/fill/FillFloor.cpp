// The fill floor: N textured, blended quads of one image drawn every frame with no engine at
// all, on a context of a chosen kind. It sets the context, framebuffer, precision, blending
// and clearing choices against each other on the same machine, so the engine's fill-bound
// frames can be set against what the renderer does at best with each (bench/fill/run.sh).
//
//   fennec_bench_fill_floor [--scene sprites|particles] [--api es2|gl] [--surface sdl|surfaceless]
//       [--target default|default-ds|fbo|fbo-ds]
//       [--precision highp|mediump|lowp] [--blend none|premultiplied|straight] [--clear colour|all]
//       [--filter linear|nearest] [--count N] [--size PIXELS] [--warmup FRAMES] [--seconds S]
//       [--frames N] [--texture PNG] [--move yes|no] [--upload sub|orphan] [--png FILE]
//
// sprites (the default): N quads of SIZE pixels (32 by default) at seeded random places that
// never move, one generated image, white vertex colour, drawn from one static buffer.
// particles: the side-by-side particles game (bench/sidebyside/particles) without the engine:
// one emitter of N particles of SIZE pixels (16 by default) in the middle of the screen, born
// at N a second with one second of life, a direction anywhere, a speed of 150 +- 50 and a
// gravity of 100 downwards, their colour going from (1, 0.6, 0.2, 1) to (1, 0.2, 0.1, 0), as
// premultiplied vertex colours with premultiplied blending (what the emitter does with an
// image that has alpha). Each frame steps them by 1/60 s, writes the live quads and uploads
// them (sub: glBufferSubData into the same buffer; orphan: glBufferData first, so the driver
// may give new storage rather than wait for the frame before), then draws them. --move no
// steps them 120 times once and draws the same quads every frame from a static buffer: the
// fill alone. --texture is the image (the game's res/dot.png, from bench/sidebyside/
// make_files.py), premultiplied as the engine loads it.
//
// --precision is the fragment shader's default for floats and samplers on ES 2.0 (highp by
// default: llvmpipe runs mediump and lowp in half floats, and converting costs more than it
// saves).
//
// es2 is an OpenGL ES 2.0 context, gl a desktop OpenGL 3.3 core one. sdl makes it through
// SDL2 with a 960x640 window (under Xvfb, or SDL's offscreen driver: an EGL pbuffer);
// surfaceless through EGL on Mesa's surfaceless platform, which has no default framebuffer.
// default draws into the context's own framebuffer (default-ds: one with 24 bits of depth
// and 8 of stencil); fbo into an RGBA8 framebuffer object; fbo-ds into one with a
// DEPTH24_STENCIL8 buffer too. clear all clears depth and stencil
// with the colour, as the director does each frame. It prints "fps <value> cpu-ms <value>":
// frames per second, and the processor time of all its threads per frame, which a busy
// machine moves far less than the frame rate. --png writes the last frame to FILE, to be set
// beside the engine's (the player's --screenshot).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef GL_DEPTH24_STENCIL8
#define GL_DEPTH24_STENCIL8 0x88F0
#endif
#ifndef GL_RGBA8
#define GL_RGBA8 0x8058
#endif

namespace {

const int kWidth = 960;
const int kHeight = 640;

struct Options
{
    std::string scene = "sprites";
    std::string api = "es2";
    std::string surface = "sdl";
    std::string target = "default";
    std::string precision = "highp";
    std::string blend = "premultiplied";
    std::string clear = "colour";
    std::string filter = "linear";
    std::string texture;
    std::string move = "yes";
    std::string upload = "sub";
    std::string png;
    int count = 10000;
    // 0: the scene's own (32 for sprites, 16 for particles).
    int size = 0;
    int warmup = 60;
    double seconds = 4.0;
    // When set, exactly this many frames are timed (for counting instructions), whatever the time.
    int frames = 0;
};

// The GL entry points used, taken from the context (desktop GL exports none of them).
#define FILL_GL_FUNCTIONS(X)                                                                               \
    X(PFNGLCREATESHADERPROC, glCreateShader) X(PFNGLSHADERSOURCEPROC, glShaderSource)                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) X(PFNGLGETSHADERIVPROC, glGetShaderiv)                     \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) X(PFNGLCREATEPROGRAMPROC, glCreateProgram)           \
    X(PFNGLATTACHSHADERPROC, glAttachShader) X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)         \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram) X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
    X(PFNGLUNIFORM1IPROC, glUniform1i) X(PFNGLUNIFORM4FPROC, glUniform4f)                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) X(PFNGLGENBUFFERSPROC, glGenBuffers)                 \
    X(PFNGLBINDBUFFERPROC, glBindBuffer) X(PFNGLBUFFERDATAPROC, glBufferData)                             \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) X(PFNGLGENTEXTURESPROC, glGenTextures)         \
    X(PFNGLBINDTEXTUREPROC, glBindTexture) X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                           \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri) X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)             \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)       \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                      \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                        \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) X(PFNGLVIEWPORTPROC, glViewport)         \
    X(PFNGLCLEARCOLORPROC, glClearColor) X(PFNGLCLEARPROC, glClear) X(PFNGLENABLEPROC, glEnable)          \
    X(PFNGLDISABLEPROC, glDisable) X(PFNGLBLENDFUNCPROC, glBlendFunc)                                     \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) X(PFNGLDRAWELEMENTSPROC, glDrawElements)           \
    X(PFNGLFLUSHPROC, glFlush) X(PFNGLFINISHPROC, glFinish) X(PFNGLGETSTRINGPROC, glGetString)            \
    X(PFNGLGETERRORPROC, glGetError) X(PFNGLREADPIXELSPROC, glReadPixels)

struct GL
{
#define FILL_DECLARE(type, name) type name = nullptr;
    FILL_GL_FUNCTIONS(FILL_DECLARE)
#undef FILL_DECLARE
    void (*genVertexArrays)(GLsizei, GLuint*) = nullptr;
    void (*bindVertexArray)(GLuint) = nullptr;
};

GL gl;

template <typename Loader>
bool loadGL(Loader load)
{
    bool complete = true;
#define FILL_LOAD(type, name)                                   \
    gl.name = reinterpret_cast<type>(load(#name));              \
    if (!gl.name) {                                             \
        std::fprintf(stderr, "no entry point %s\n", #name);     \
        complete = false;                                       \
    }
    FILL_GL_FUNCTIONS(FILL_LOAD)
#undef FILL_LOAD
    gl.genVertexArrays = reinterpret_cast<void (*)(GLsizei, GLuint*)>(load("glGenVertexArrays"));
    gl.bindVertexArray = reinterpret_cast<void (*)(GLuint)>(load("glBindVertexArray"));
    return complete;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--scene") options.scene = value;
        else if (name == "--api") options.api = value;
        else if (name == "--surface") options.surface = value;
        else if (name == "--target") options.target = value;
        else if (name == "--precision") options.precision = value;
        else if (name == "--blend") options.blend = value;
        else if (name == "--clear") options.clear = value;
        else if (name == "--filter") options.filter = value;
        else if (name == "--count") options.count = std::atoi(value);
        else if (name == "--size") options.size = std::atoi(value);
        else if (name == "--warmup") options.warmup = std::atoi(value);
        else if (name == "--seconds") options.seconds = std::atof(value);
        else if (name == "--frames") options.frames = std::atoi(value);
        else if (name == "--texture") options.texture = value;
        else if (name == "--move") options.move = value;
        else if (name == "--upload") options.upload = value;
        else if (name == "--png") options.png = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return false;
        }
    }
    if ((argc - 1) % 2 != 0) {
        std::fprintf(stderr, "every option takes a value\n");
        return false;
    }
    if (options.surface == "surfaceless" && options.target.compare(0, 7, "default") == 0) {
        std::fprintf(stderr, "a surfaceless context has no default framebuffer: use --target fbo or fbo-ds\n");
        return false;
    }
    if (options.scene != "sprites" && options.scene != "particles") {
        std::fprintf(stderr, "--scene is sprites or particles\n");
        return false;
    }
    if (options.scene == "particles" && options.texture.empty()) {
        std::fprintf(stderr, "particles need --texture (res/dot.png of bench/sidebyside/make_files.py)\n");
        return false;
    }
    if (options.size == 0) {
        options.size = options.scene == "particles" ? 16 : 32;
    }
    return options.count > 0 && options.size > 0;
}

GLuint compile(GLenum kind, const std::string& source)
{
    GLuint shader = gl.glCreateShader(kind);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

// The engine's sprite program, position-texture-colour: the vertex colour times the texel.
GLuint program(const Options& options)
{
    const bool es = options.api == "es2";
    const std::string vertexHead = es ? "#version 100\nprecision highp float;\nattribute vec4 a_position;\n"
                                        "attribute vec2 a_texCoord;\nattribute vec4 a_color;\n"
                                        "varying vec4 v_color;\nvarying vec2 v_texCoord;\n"
                                      : "#version 330 core\nin vec4 a_position;\nin vec2 a_texCoord;\n"
                                        "in vec4 a_color;\nout vec4 v_color;\nout vec2 v_texCoord;\n";
    const std::string vertex = vertexHead +
                               "uniform mat4 u_MVPMatrix;\nvoid main() {\n"
                               "    gl_Position = u_MVPMatrix * a_position;\n"
                               "    v_color = a_color;\n    v_texCoord = a_texCoord;\n}\n";
    const std::string fragment =
        es ? "#version 100\nprecision " + options.precision + " float;\nprecision " + options.precision +
                 " sampler2D;\nvarying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
                 "void main() {\n    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);\n}\n"
           : "#version 330 core\nin vec4 v_color;\nin vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
             "out vec4 fragColor;\nvoid main() {\n    fragColor = v_color * texture(u_texture, v_texCoord);\n}\n";
    GLuint id = gl.glCreateProgram();
    gl.glAttachShader(id, compile(GL_VERTEX_SHADER, vertex));
    gl.glAttachShader(id, compile(GL_FRAGMENT_SHADER, fragment));
    gl.glBindAttribLocation(id, 0, "a_position");
    gl.glBindAttribLocation(id, 1, "a_color");
    gl.glBindAttribLocation(id, 2, "a_texCoord");
    gl.glLinkProgram(id);
    GLint ok = 0;
    gl.glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "the program does not link\n");
        std::exit(1);
    }
    return id;
}

struct Vertex
{
    float x, y;
    unsigned char r, g, b, a;
    float u, v;
};

// The quads' vertices into a new array buffer, left bound.
void uploadVertices(const std::vector<Vertex>& vertices, GLenum usage)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                    usage);
}

// ES 2.0 has 16-bit indices only: the quads are drawn in runs of 16,384 (the engine's
// batches stop at the same bound), all from one element buffer, left bound.
void uploadIndices()
{
    std::vector<GLushort> quadIndices;
    for (int q = 0; q < 16384; ++q) {
        const GLushort base = static_cast<GLushort>(q * 4);
        const GLushort six[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 3), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 1)};
        quadIndices.insert(quadIndices.end(), six, six + 6);
    }
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(GLushort)),
                    quadIndices.data(), GL_STATIC_DRAW);
}

// A texture of side x side RGBA pixels, linear or nearest, clamped, left bound.
void uploadTexture(const Options& options, int wide, int high, const unsigned char* pixels)
{
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = options.filter == "nearest" ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, options.api == "es2" ? GL_RGBA : GL_RGBA8, wide, high, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
}

// The sprites: quads at random places (seeded), one image (the bunnymark's square: light with
// a darker border), premultiplied opaque colour.
void uploadSprites(const Options& options)
{
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<size_t>(options.count) * 4);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> xs(0.0f, kWidth), ys(0.0f, kHeight);
    const float half = options.size / 2.0f;
    for (int i = 0; i < options.count; ++i) {
        const float x = xs(random), y = ys(random);
        const Vertex corners[4] = {
            {x - half, y - half, 255, 255, 255, 255, 0, 1}, {x + half, y - half, 255, 255, 255, 255, 1, 1},
            {x - half, y + half, 255, 255, 255, 255, 0, 0}, {x + half, y + half, 255, 255, 255, 255, 1, 0},
        };
        vertices.insert(vertices.end(), corners, corners + 4);
    }
    uploadVertices(vertices, GL_STATIC_DRAW);
    uploadIndices();

    const int side = options.size;
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool edge = side > 2 && (x == 0 || y == 0 || x == side - 1 || y == side - 1);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            p[0] = edge ? 120 : 240;
            p[1] = edge ? 80 : 200;
            p[2] = edge ? 40 : 160;
            p[3] = 255;
        }
    }
    uploadTexture(options, side, side, pixels.data());
}

// An RGBA image read from a PNG file with its colour premultiplied by alpha, rounded, as the
// engine loads images that have alpha. Exits when the file cannot be read.
void uploadPngTexture(const Options& options)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, options.texture.c_str())) {
        std::fprintf(stderr, "%s: %s\n", options.texture.c_str(), image.message);
        std::exit(1);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", options.texture.c_str(), image.message);
        std::exit(1);
    }
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned alpha = pixels[i + 3];
        for (size_t c = i; c < i + 3; ++c) {
            pixels[c] = static_cast<unsigned char>((pixels[c] * alpha + 127) / 255);
        }
    }
    uploadTexture(options, static_cast<int>(image.width), static_cast<int>(image.height), pixels.data());
}

// The particles game's emitter, stepped as the engine steps a gravity emitter: births first
// (at `count` a second, none stored while full), then every live particle ages, moves and
// changes colour; a dead one is replaced by the last live one. The live quads are written
// in step order into `vertices`.
class Particles
{
public:
    Particles(int count, int size) : m_count(count), m_half(size / 2.0f), m_random(1), m_unit(-1.0f, 1.0f)
    {
        m_particles.reserve(static_cast<size_t>(count));
        m_vertices.resize(static_cast<size_t>(count) * 4);
    }

    void step(float dt)
    {
        const float rate = 1.0f / static_cast<float>(m_count);
        if (live() < m_count) {
            m_emitCounter += dt;
        }
        while (live() < m_count && m_emitCounter > rate) {
            birth();
            m_emitCounter -= rate;
        }
        size_t i = 0;
        while (i < m_particles.size()) {
            Particle& p = m_particles[i];
            p.timeToLive -= dt;
            if (p.timeToLive > 0) {
                p.dy += kGravity * dt;
                p.x += p.dx * dt;
                p.y += p.dy * dt;
                for (int c = 0; c < 4; ++c) {
                    p.colour[c] += p.deltaColour[c] * dt;
                }
                writeQuad(p, &m_vertices[i * 4]);
                ++i;
            } else {
                p = m_particles.back();
                m_particles.pop_back();
            }
        }
    }

    int live() const { return static_cast<int>(m_particles.size()); }
    const Vertex* vertices() const { return m_vertices.data(); }

private:
    struct Particle
    {
        float x, y, dx, dy;
        float colour[4], deltaColour[4];
        float timeToLive;
    };
    static constexpr float kGravity = -100.0f;

    void birth()
    {
        static const float start[4] = {1.0f, 0.6f, 0.2f, 1.0f};
        static const float end[4] = {1.0f, 0.2f, 0.1f, 0.0f};
        Particle p {};
        p.timeToLive = 1.0f;
        p.x = kWidth / 2.0f;
        p.y = kHeight / 2.0f;
        for (int c = 0; c < 4; ++c) {
            p.colour[c] = start[c];
            p.deltaColour[c] = (end[c] - start[c]) / p.timeToLive;
        }
        const float angle = (90.0f + 180.0f * m_unit(m_random)) * 0.017453292f;
        const float speed = 150.0f + 50.0f * m_unit(m_random);
        p.dx = std::cos(angle) * speed;
        p.dy = std::sin(angle) * speed;
        m_particles.push_back(p);
    }

    // The colour byte as the engine makes it: truncated, saturating.
    static unsigned char colourByte(float value)
    {
        if (!(value > 0)) {
            return 0;
        }
        return value >= 255 ? 255 : static_cast<unsigned char>(static_cast<int>(value));
    }

    void writeQuad(const Particle& p, Vertex* quad) const
    {
        const float a = p.colour[3];
        const unsigned char r = colourByte(p.colour[0] * a * 255), g = colourByte(p.colour[1] * a * 255),
                            b = colourByte(p.colour[2] * a * 255), alpha = colourByte(a * 255);
        // The engine's corner order (top left, bottom left, top right, bottom right), so the
        // quads split along the same diagonal; texture rows run downwards.
        quad[0] = {p.x - m_half, p.y + m_half, r, g, b, alpha, 0, 0};
        quad[1] = {p.x - m_half, p.y - m_half, r, g, b, alpha, 0, 1};
        quad[2] = {p.x + m_half, p.y + m_half, r, g, b, alpha, 1, 0};
        quad[3] = {p.x + m_half, p.y - m_half, r, g, b, alpha, 1, 1};
    }

    const int m_count;
    const float m_half;
    float m_emitCounter = 0;
    std::vector<Particle> m_particles;
    std::vector<Vertex> m_vertices;
    std::mt19937 m_random;
    std::uniform_real_distribution<float> m_unit;
};

// User and system time of every thread of the process so far.
double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The frame last drawn, as an RGB PNG (the framebuffer's alpha left out, as in a screenshot).
bool writeFrame(const std::string& path)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0, j = 0; i < pixels.size(); i += 4, j += 3) {
        std::memcpy(&rgb[j], &pixels[i], 3);
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    // A negative row stride writes the bottom row, which GL reads first, last.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), -kWidth * 3, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// Clears, then draws `count` quads from the bound buffers.
void drawQuads(int count, GLbitfield clearBits)
{
    gl.glClear(clearBits);
    for (int first = 0; first < count; first += 16384) {
        const int quads = std::min(16384, count - first);
        const size_t offset = static_cast<size_t>(first) * 4 * sizeof(Vertex);
        gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                 reinterpret_cast<void*>(offset + offsetof(Vertex, r)));
        gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                 reinterpret_cast<void*>(offset + offsetof(Vertex, u)));
        gl.glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        return 2;
    }
    // llvmpipe takes its vertex and binning storage from the heap for every frame and frees
    // it at the end; glibc would give it back to the kernel, and every frame would fault the
    // same pages in again. The player keeps it (platform_linux/gl/GLSurface.cpp), so the
    // floor does too.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    const bool es = options.api == "es2";
    SDL_Window* window = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    if (options.surface == "sdl") {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return 1;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, es ? 2 : 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        // The default framebuffer's depth and stencil follow the target asked for.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.target == "default-ds" ? 24 : 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.target == "default-ds" ? 8 : 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("fill floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL);
        if (!window || !SDL_GL_CreateContext(window)) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return 1;
        }
        SDL_GL_SetSwapInterval(0);
        if (!loadGL([](const char* name) { return SDL_GL_GetProcAddress(name); })) {
            return 1;
        }
    } else {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY),
                                        nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) ||
            !eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
            std::fprintf(stderr, "no surfaceless EGL display\n");
            return 1;
        }
        const EGLint esAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        const EGLint glAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
        EGLContext context =
            eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, es ? esAttributes : glAttributes);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            std::fprintf(stderr, "no %s context\n", es ? "OpenGL ES 2.0" : "OpenGL 3.3 core");
            return 1;
        }
        if (!loadGL([](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); })) {
            return 1;
        }
    }
    if (!es && gl.genVertexArrays && gl.bindVertexArray) {
        GLuint vertexArray = 0;
        gl.genVertexArrays(1, &vertexArray);
        gl.bindVertexArray(vertexArray);
    }
    if (options.target == "fbo" || options.target == "fbo-ds") {
        GLuint framebuffer = 0, colour = 0, depthStencil = 0;
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenRenderbuffers(1, &colour);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, colour);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (options.target == "fbo-ds") {
            gl.glGenRenderbuffers(1, &depthStencil);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
            gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
        }
        if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "incomplete framebuffer\n");
            return 1;
        }
    }
    std::fprintf(stderr, "%s\n", reinterpret_cast<const char*>(gl.glGetString(GL_VERSION)));

    const GLuint id = program(options);
    gl.glUseProgram(id);
    // Pixels: x right, y up, origin bottom left.
    const float projection[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    gl.glUniformMatrix4fv(gl.glGetUniformLocation(id, "u_MVPMatrix"), 1, GL_FALSE, projection);
    gl.glUniform1i(gl.glGetUniformLocation(id, "u_texture"), 0);
    // Particles that move are written and uploaded every frame; the rest is one static buffer.
    const bool particles = options.scene == "particles";
    const bool moving = particles && options.move != "no";
    const float dt = 1.0f / 60.0f;
    Particles emitter(options.count, options.size);
    if (particles) {
        uploadPngTexture(options);
        if (!moving) {
            // Two lifetimes: the emitter is full and its ages spread over the whole second.
            for (int i = 0; i < 120; ++i) {
                emitter.step(dt);
            }
        }
        std::vector<Vertex> vertices(emitter.vertices(), emitter.vertices() + emitter.live() * 4);
        vertices.resize(static_cast<size_t>(options.count) * 4);
        uploadVertices(vertices, moving ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        uploadIndices();
    } else {
        uploadSprites(options);
    }
    const GLsizeiptr vertexBytes = static_cast<GLsizeiptr>(options.count) * 4 * sizeof(Vertex);
    auto drawFrame = [&](GLbitfield clearBits) {
        if (moving) {
            emitter.step(dt);
            if (options.upload == "orphan") {
                gl.glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW);
            }
            gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(emitter.live()) * 4 * sizeof(Vertex),
                               emitter.vertices());
        }
        drawQuads(particles ? emitter.live() : options.count, clearBits);
    };
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        gl.glEnableVertexAttribArray(attribute);
    }
    gl.glViewport(0, 0, kWidth, kHeight);
    gl.glClearColor(0, 0, 0, 1);
    gl.glDisable(GL_DEPTH_TEST);
    if (options.blend == "none") {
        gl.glDisable(GL_BLEND);
    } else {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(options.blend == "straight" ? GL_SRC_ALPHA : GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    const GLbitfield clearBits =
        GL_COLOR_BUFFER_BIT | (options.clear == "all" ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
    if (gl.glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "GL error while setting up\n");
        return 1;
    }

    // A frame ends as the engine's do: a swap with a window; else a fence and a flush, then a
    // wait for the frame before (two frames in flight, as a swap chain allows).
    EGLSync previous = EGL_NO_SYNC;
    auto present = [&] {
        if (window) {
            SDL_GL_SwapWindow(window);
            return;
        }
        const EGLSync fence = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
        gl.glFlush();
        if (previous != EGL_NO_SYNC) {
            eglClientWaitSync(display, previous, 0, EGL_FOREVER);
            eglDestroySync(display, previous);
        }
        previous = fence;
    };
    for (int i = 0; i < options.warmup; ++i) {
        drawFrame(clearBits);
        present();
    }
    gl.glFinish();
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double elapsed = 0;
    do {
        drawFrame(clearBits);
        present();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (options.frames > 0 ? frames < options.frames : (elapsed < options.seconds || frames < 10));
    gl.glFinish();
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpuStart;
    std::printf("fps %.2f cpu-ms %.2f\n", frames / elapsed, 1000.0 * cpu / frames);
    return options.png.empty() || writeFrame(options.png) ? 0 : 1;
}
