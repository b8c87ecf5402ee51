// The OpenGL ES 2.0 headers for engine code, plus the extension entry points that the
// GL library does not export (vertex array objects, buffer mapping, framebuffer discard).
// The platform layer loads them once a context is current; a missing one stays NULL.
#ifndef FENNEC_PLATFORM_CCGL_H
#define FENNEC_PLATFORM_CCGL_H

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "ccMacros.h"
#include "platform/CCPlatformMacros.h"

#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif
#ifndef GL_RGBA8_OES
#define GL_RGBA8_OES 0x8058
#endif

NS_FN_BEGIN

// Looks a GL entry point up by name; NULL when the driver has none.
typedef void* (*CCGLProcLoader)(const char* name);

struct CCGLExtensionEntryPoints
{
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
    // Both set only when the driver hands out program binaries in at least one format.
    PFNGLGETPROGRAMBINARYOESPROC getProgramBinary = nullptr;
    PFNGLPROGRAMBINARYOESPROC programBinary = nullptr;
};

// The entry points of the current context. Filled by ccGLLoadExtensionEntryPoints.
extern CCGLExtensionEntryPoints g_ccGLExtensions;

// Called by the platform layer right after a context becomes current. Entry points are
// only kept when the driver also advertises the extension, so that a non-NULL pointer
// always means the feature can be used.
void ccGLLoadExtensionEntryPoints(CCGLProcLoader loader);

// Whether the current context's extension string names the extension (whole names only).
bool ccGLHasExtension(const char* name);
// Whether the current context is OpenGL ES 3 or later, which offers blits and multisample
// renderbuffers in its core.
bool ccGLIsES3OrLater();

// Whether vertex array objects can be used; drawers keep a path without them.
inline bool ccGLSupportsVertexArrayObjects()
{
    return g_ccGLExtensions.genVertexArrays && g_ccGLExtensions.bindVertexArray &&
           g_ccGLExtensions.deleteVertexArrays;
}

// Vertex array objects; without the extension no names are made and binding does nothing.
inline void glGenVertexArrays(GLsizei n, GLuint* arrays)
{
    if (g_ccGLExtensions.genVertexArrays) {
        g_ccGLExtensions.genVertexArrays(n, arrays);
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        arrays[i] = 0;
    }
}

inline void glBindVertexArray(GLuint array)
{
    if (g_ccGLExtensions.bindVertexArray) {
        g_ccGLExtensions.bindVertexArray(array);
    }
}

inline void glDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    if (g_ccGLExtensions.deleteVertexArrays) {
        g_ccGLExtensions.deleteVertexArrays(n, arrays);
    }
}

// Buffer mapping: NULL when unsupported, so callers fall back to glBufferSubData.
inline void* glMapBuffer(GLenum target, GLenum access)
{
    return g_ccGLExtensions.mapBuffer ? g_ccGLExtensions.mapBuffer(target, access) : nullptr;
}

inline GLboolean glUnmapBuffer(GLenum target)
{
    return g_ccGLExtensions.unmapBuffer ? g_ccGLExtensions.unmapBuffer(target) : GL_FALSE;
}

// Discarding is only a hint; without the extension the contents are simply kept.
inline void glDiscardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    if (g_ccGLExtensions.discardFramebuffer) {
        g_ccGLExtensions.discardFramebuffer(target, count, attachments);
    }
}

// Logs a pending GL error as "OpenGL error 0x%04X in %s %s %d\n" (code, source file,
// function, line). Returns the error, GL_NO_ERROR when there was none.
GLenum ccGLCheckError(CCSourceText source, const char* function, int line);

// Whether every draw call is followed by a GL error check. glGetError waits for the driver, so
// a release build's frames leave it out; debug builds have it on, and the test program turns
// it on with ccGLSetDrawChecks(true).
extern bool g_ccGLDrawChecks;
inline void ccGLSetDrawChecks(bool enabled)
{
    g_ccGLDrawChecks = enabled;
}

NS_FN_END

// The engine's GL error check, naming the source file the way misuse checks do.
#define CHECK_GL_ERROR_DEBUG()                                                                  \
    do {                                                                                        \
        static constexpr ::fennec::CCSourceText fnGLSourceText_ = ::fennec::ccSourceTextOf(__FILE__); \
        ::fennec::ccGLCheckError(fnGLSourceText_, __FUNCTION__, __LINE__);                      \
    } while (0)

// The check after a draw call, made where draw checks are on (see ccGLSetDrawChecks).
#define CHECK_GL_ERROR_DRAW()                                                                   \
    do {                                                                                        \
        if (::fennec::g_ccGLDrawChecks)                                                         \
            CHECK_GL_ERROR_DEBUG();                                                             \
    } while (0)

#endif
