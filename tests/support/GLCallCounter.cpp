// Counting stand-ins for the GL state calls, forwarding to the driver.
#include "support/GLCallCounter.h"

#include "platform/CCGL.h"

#include <dlfcn.h>

namespace fennec_test {

namespace {

// Counts GL calls and passes them on to the driver. The extern "C" functions below bear the names
// of GL entry points; each adds to the shared s_counts and then calls the next definition of the
// same name, which FORWARD looks up. Vertex array binds take another path: countVertexArrayBinds
// swaps the loaded extension pointer for a counting function, so it has to run once that pointer
// is loaded. Draw calls can also leave details behind, such as positions, index counts, program
// and blending. A test resets the counts, lets the engine draw, then reads them.
GLCallCounts s_counts;
// The program last put in use through glUseProgram.
unsigned s_programInUse = 0;
// Both switches outlast resetGLCallCounts, so a test that turns one on has to turn it off again
// itself.
bool s_bRecordDraws = false;
bool s_bRecordBlending = false;
std::vector<DrawRecord> s_draws;

// Reads the positions GL is about to draw from a client-side array of two floats per vertex.
void recordDraw(GLenum mode, GLint first, GLsizei count)
{
    // The attribute state is asked from GL at the moment of the draw, since the next draw may
    // point attribute 0 somewhere else.
    DrawRecord record;
    record.mode = mode;
    record.first = first;
    record.count = count;
    GLint buffer = 0, enabled = 0, size = 0, stride = 0, type = 0, vao = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &vao);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // Positions are copied only when attribute 0 is an enabled pair of floats and neither a buffer
    // nor a vertex array object is bound. For other draws the record is still kept, with its mode
    // and range but with positions empty.
    if (buffer == 0 && vao == 0 && enabled && size == 2 && type == GL_FLOAT && pointer) {
        // A stride of 0 means tightly packed in GL, so the step becomes 8 bytes. With first = 4
        // and count = 3 the loop then reads at byte offsets 32, 40 and 48.
        const size_t step = stride ? size_t(stride) : 2 * sizeof(float);
        for (GLsizei i = first; i < first + count; ++i) {
            const float* p = reinterpret_cast<const float*>(static_cast<const char*>(pointer) + i * step);
            record.positions.push_back(p[0]);
            record.positions.push_back(p[1]);
        }
    }
    s_draws.push_back(record);
}
// Null until countVertexArrayBinds saves the driver's pointer here, which it does before it
// installs the counting function that calls it.
PFNGLBINDVERTEXARRAYOESPROC s_realBindVertexArray = nullptr;

template <typename Function>
Function driverFunction(const char* name)
{
    // RTLD_NEXT starts the search after the object holding this code. A plain lookup could find
    // the counting function itself, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void GL_APIENTRY countingBindVertexArray(GLuint array)
{
    ++s_counts.bindVertexArray;
    s_realBindVertexArray(array);
}

} // namespace

GLCallCounts& glCallCounts()
{
    // This is the live object, not a snapshot: a test that compares before and after must copy the
    // numbers it needs first.
    return s_counts;
}

void resetGLCallCounts()
{
    // Assigning a fresh object zeroes the numbers and also empties the per-draw vectors for
    // glDrawElements.
    s_counts = GLCallCounts();
    // The program in use stays what it was.
    s_draws.clear();
}

void recordDraws(bool on)
{
    s_bRecordDraws = on;
}

void recordBlending(bool on)
{
    s_bRecordBlending = on;
}

std::vector<DrawRecord>& drawRecords()
{
    return s_draws;
}

void countVertexArrayBinds()
{
    auto& entry = fennec::g_ccGLExtensions.bindVertexArray;
    // The second test keeps a repeated call from saving the counting function as the real one,
    // which would make it recurse. If the entry has been loaded anew since, it is wrapped again; a
    // null entry is left alone.
    if (entry && entry != countingBindVertexArray) {
        s_realBindVertexArray = entry;
        entry = countingBindVertexArray;
    }
}

} // namespace fennec_test

using fennec_test::driverFunction;
using fennec_test::s_counts;
using fennec_test::s_programInUse;
using fennec_test::s_bRecordDraws;
using fennec_test::s_bRecordBlending;
using fennec_test::recordDraw;

// The static makes the lookup happen once per function, on its first call. The macro expands to
// two statements and declares a local, so it belongs directly in a function body, once.
#define FORWARD(name, type, ...)                                     \
    static const auto real = driverFunction<type>(#name);           \
    real(__VA_ARGS__)

extern "C" {

GL_APICALL void GL_APIENTRY glUseProgram(GLuint program)
{
    ++s_counts.useProgram;
    // Kept so that glDrawElements can note the program of each draw without asking GL.
    s_programInUse = program;
    FORWARD(glUseProgram, PFNGLUSEPROGRAMPROC, program);
}

GL_APICALL void GL_APIENTRY glDeleteProgram(GLuint program)
{
    ++s_counts.deleteProgram;
    FORWARD(glDeleteProgram, PFNGLDELETEPROGRAMPROC, program);
}

GL_APICALL void GL_APIENTRY glBlendFunc(GLenum sfactor, GLenum dfactor)
{
    ++s_counts.blendFunc;
    FORWARD(glBlendFunc, PFNGLBLENDFUNCPROC, sfactor, dfactor);
}

GL_APICALL void GL_APIENTRY glEnable(GLenum cap)
{
    // Only blending is counted; other capabilities go straight on to the driver.
    if (cap == GL_BLEND) {
        ++s_counts.enableBlend;
    }
    FORWARD(glEnable, PFNGLENABLEPROC, cap);
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap)
{
    if (cap == GL_BLEND) {
        ++s_counts.disableBlend;
    }
    FORWARD(glDisable, PFNGLDISABLEPROC, cap);
}

GL_APICALL void GL_APIENTRY glActiveTexture(GLenum texture)
{
    ++s_counts.activeTexture;
    FORWARD(glActiveTexture, PFNGLACTIVETEXTUREPROC, texture);
}

GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    ++s_counts.bindTexture;
    FORWARD(glBindTexture, PFNGLBINDTEXTUREPROC, target, texture);
}

GL_APICALL void GL_APIENTRY glEnableVertexAttribArray(GLuint index)
{
    ++s_counts.enableVertexAttribArray;
    FORWARD(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC, index);
}

GL_APICALL void GL_APIENTRY glDisableVertexAttribArray(GLuint index)
{
    ++s_counts.disableVertexAttribArray;
    FORWARD(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC, index);
}

GL_APICALL void GL_APIENTRY glUniform1i(GLint location, GLint v0)
{
    // The uniform functions here share one counter, whatever the type or the array length: a
    // glUniform4fv with count 8 adds one.
    ++s_counts.uniform;
    FORWARD(glUniform1i, PFNGLUNIFORM1IPROC, location, v0);
}

GL_APICALL void GL_APIENTRY glUniform1f(GLint location, GLfloat v0)
{
    ++s_counts.uniform;
    FORWARD(glUniform1f, PFNGLUNIFORM1FPROC, location, v0);
}

GL_APICALL void GL_APIENTRY glUniform4f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3)
{
    ++s_counts.uniform;
    FORWARD(glUniform4f, PFNGLUNIFORM4FPROC, location, v0, v1, v2, v3);
}

GL_APICALL void GL_APIENTRY glUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    ++s_counts.uniform;
    FORWARD(glUniform4fv, PFNGLUNIFORM4FVPROC, location, count, value);
}

GL_APICALL void GL_APIENTRY glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                               const GLfloat* value)
{
    ++s_counts.uniform;
    FORWARD(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC, location, count, transpose, value);
}

GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++s_counts.drawArrays;
    if (s_bRecordDraws) {
        recordDraw(mode, first, count);
    }
    FORWARD(glDrawArrays, PFNGLDRAWARRAYSPROC, mode, first, count);
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++s_counts.drawElements;
    s_counts.elementCounts.push_back(count);
    s_counts.elementPrograms.push_back(s_programInUse);
    if (s_bRecordBlending) {
        // elementBlending grows only while the switch is on. If it is turned on after two draws,
        // its first entry belongs to the third entry of elementCounts.
        s_counts.elementBlending.push_back(glIsEnabled(GL_BLEND) == GL_TRUE);
    }
    FORWARD(glDrawElements, PFNGLDRAWELEMENTSPROC, mode, count, type, indices);
}

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    ++s_counts.bufferData;
    FORWARD(glBufferData, PFNGLBUFFERDATAPROC, target, size, data, usage);
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    ++s_counts.bufferSubData;
    FORWARD(glBufferSubData, PFNGLBUFFERSUBDATAPROC, target, offset, size, data);
}

GL_APICALL void GL_APIENTRY glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    ++s_counts.bindFramebuffer;
    FORWARD(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, target, framebuffer);
}

GL_APICALL void GL_APIENTRY glFlush(void)
{
    ++s_counts.flush;
    FORWARD(glFlush, PFNGLFLUSHPROC);
}

GL_APICALL void GL_APIENTRY glClear(GLbitfield mask)
{
    ++s_counts.clear;
    FORWARD(glClear, PFNGLCLEARPROC, mask);
}

} // extern "C"
