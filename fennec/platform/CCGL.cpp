// Loading of the GL extension entry points for the current context.
#include "platform/CCGL.h"

#include "platform/CCCommon.h"

#include <cstring>

// Fills the table of optional OpenGL ES functions and answers what the current context supports.
// Loading resets the table, reads the extension string once and asks the loader only for functions
// whose extension is named there. The header's inline wrappers then decide by testing the pointers
// for null. The GL queries need a current context.
NS_FN_BEGIN

CCGLExtensionEntryPoints g_ccGLExtensions;

namespace {

bool hasExtension(const char* extensions, const char* name)
{
    if (!extensions) {
        return false;
    }
    // Match whole names: "GL_OES_mapbuffer" must not be found inside a longer name.
    const size_t length = strlen(name);
    // A partial hit moves the search on by one character. In "GL_OES_mapbuffer_x GL_OES_mapbuffer"
    // the first hit fails because '_' follows it, and the second passes at the terminator.
    for (const char* p = strstr(extensions, name); p; p = strstr(p + 1, name)) {
        const bool startsWord = (p == extensions || p[-1] == ' ');
        const bool endsWord = (p[length] == ' ' || p[length] == '\0');
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

template <typename Function>
Function load(CCGLProcLoader loader, bool supported, const char* name)
{
    return supported ? reinterpret_cast<Function>(loader(name)) : nullptr;
}

} // namespace

bool ccGLHasExtension(const char* name)
{
    return hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

bool ccGLIsES3OrLater()
{
    // "OpenGL ES N.M ..."
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* prefix = "OpenGL ES ";
    if (!version || strncmp(version, prefix, strlen(prefix)) != 0) {
        return false;
    }
    // Looks at the first digit after the prefix only: "OpenGL ES 3.2" gives '3' and true, "OpenGL
    // ES 2.0" gives '2' and false.
    return version[strlen(prefix)] >= '3' && version[strlen(prefix)] <= '9';
}

void ccGLLoadExtensionEntryPoints(CCGLProcLoader loader)
{
    // Reset before the loader is checked, so pointers from an earlier context never stay behind.
    g_ccGLExtensions = CCGLExtensionEntryPoints();
    if (!loader) {
        return;
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool vao = hasExtension(extensions, "GL_OES_vertex_array_object");
    const bool mapBuffer = hasExtension(extensions, "GL_OES_mapbuffer");
    const bool discard = hasExtension(extensions, "GL_EXT_discard_framebuffer");

    CCGLExtensionEntryPoints& e = g_ccGLExtensions;
    e.genVertexArrays = load<PFNGLGENVERTEXARRAYSOESPROC>(loader, vao, "glGenVertexArraysOES");
    e.bindVertexArray = load<PFNGLBINDVERTEXARRAYOESPROC>(loader, vao, "glBindVertexArrayOES");
    e.deleteVertexArrays = load<PFNGLDELETEVERTEXARRAYSOESPROC>(loader, vao, "glDeleteVertexArraysOES");
    e.mapBuffer = load<PFNGLMAPBUFFEROESPROC>(loader, mapBuffer, "glMapBufferOES");
    e.unmapBuffer = load<PFNGLUNMAPBUFFEROESPROC>(loader, mapBuffer, "glUnmapBufferOES");
    e.discardFramebuffer =
        load<PFNGLDISCARDFRAMEBUFFEREXTPROC>(loader, discard, "glDiscardFramebufferEXT");
    // The extension may be advertised with no format to save in.
    GLint binaryFormats = 0;
    // Asked only when the extension is named, since the enum would otherwise raise a GL error; the
    // count then stays 0.
    if (hasExtension(extensions, "GL_OES_get_program_binary")) {
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &binaryFormats);
    }
    const bool binaries = binaryFormats > 0;
    e.getProgramBinary = load<PFNGLGETPROGRAMBINARYOESPROC>(loader, binaries, "glGetProgramBinaryOES");
    e.programBinary = load<PFNGLPROGRAMBINARYOESPROC>(loader, binaries, "glProgramBinaryOES");
    // Saving and loading binaries are useful only together, so one missing function drops both.
    if (!e.getProgramBinary || !e.programBinary) {
        e.getProgramBinary = nullptr;
        e.programBinary = nullptr;
    }
}

#ifdef NDEBUG
bool g_ccGLDrawChecks = false;
#else
bool g_ccGLDrawChecks = true;
#endif

GLenum ccGLCheckError(CCSourceText source, const char* function, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // The source text is printed by its length, which printf takes as an int.
        CCLog("OpenGL error 0x%04X in %.*s %s %d\n", error, static_cast<int>(source.length),
              source.text, function, line);
    }
    return error;
}

NS_FN_END
