// The fill floor: N textured, blended quads of one image that never move, drawn every frame
// from one static buffer in one call, with no engine at all, on a context of a chosen kind.
// It sets the context, framebuffer, precision, blending and clearing choices against each
// other on the same machine, so the engine's fill-bound frames can be set against what the
// renderer does at best with each (bench/fill/run.sh).
//
//   fennec_bench_fill_floor [--api es2|gl] [--surface sdl|surfaceless]
//       [--target default|default-ds|fbo|fbo-ds]
//       [--precision highp|mediump|lowp] [--blend none|premultiplied|straight] [--clear colour|all]
//       [--filter linear|nearest] [--count N] [--size PIXELS] [--warmup FRAMES] [--seconds S]
//       [--frames N]
//
// es2 is an OpenGL ES 2.0 context, gl a desktop OpenGL 3.3 core one. sdl makes it through
// SDL2 with a 960x640 window (under Xvfb, or SDL's offscreen driver: an EGL pbuffer);
// surfaceless through EGL on Mesa's surfaceless platform, which has no default framebuffer.
// default draws into the context's own framebuffer (default-ds: one with 24 bits of depth
// and 8 of stencil); fbo into an RGBA8 framebuffer object; fbo-ds into one with a
// DEPTH24_STENCIL8 buffer too. clear all clears depth and stencil
// with the colour, as the director does each frame. It prints "fps <value> cpu-ms <value>":
// frames per second, and the processor time of all its threads per frame, which a busy
// machine moves far less than the frame rate.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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
    std::string api = "es2";
    std::string surface = "sdl";
    std::string target = "default";
    std::string precision = "mediump";
    std::string blend = "premultiplied";
    std::string clear = "colour";
    std::string filter = "linear";
    int count = 10000;
    int size = 32;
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
    X(PFNGLGETERRORPROC, glGetError)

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
        if (name == "--api") options.api = value;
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
        es ? "#version 100\nprecision " + options.precision +
                 " float;\nvarying vec4 v_color;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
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

// The scene: quads at random places (seeded), one image (the bunnymark's square: light with a
// darker border), premultiplied opaque colour.
void uploadScene(const Options& options)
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
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                    GL_STATIC_DRAW);
    // ES 2.0 has 16-bit indices only: the quads are drawn in runs of 16,384 (the engine's
    // batches stop at the same bound).
    std::vector<GLushort> quadIndices;
    for (int q = 0; q < 16384; ++q) {
        const GLushort base = static_cast<GLushort>(q * 4);
        const GLushort six[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 3), static_cast<GLushort>(base + 2),
                                 static_cast<GLushort>(base + 1)};
        quadIndices.insert(quadIndices.end(), six, six + 6);
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(GLushort)),
                    quadIndices.data(), GL_STATIC_DRAW);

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
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = options.filter == "nearest" ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, options.api == "es2" ? GL_RGBA : GL_RGBA8, side, side, 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
}

// User and system time of every thread of the process so far.
double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void drawFrame(const Options& options, GLbitfield clearBits)
{
    gl.glClear(clearBits);
    for (int first = 0; first < options.count; first += 16384) {
        const int quads = std::min(16384, options.count - first);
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
    uploadScene(options);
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
        drawFrame(options, clearBits);
        present();
    }
    gl.glFinish();
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double elapsed = 0;
    do {
        drawFrame(options, clearBits);
        present();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (options.frames > 0 ? frames < options.frames : (elapsed < options.seconds || frames < 10));
    gl.glFinish();
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpuStart;
    std::printf("fps %.2f cpu-ms %.2f\n", frames / elapsed, 1000.0 * cpu / frames);
    return 0;
}
