// Counts the GL state calls the engine makes. The test binary defines these GL functions
// itself, so the engine's calls (linked statically into it) land here first; each counts
// and forwards to the driver's function. VAO binds go through the loaded extension entry
// point, which install() wraps.
#ifndef TESTS_SUPPORT_GLCALLCOUNTER_H
#define TESTS_SUPPORT_GLCALLCOUNTER_H

#include <vector>

namespace fennec_test {

// One glDrawArrays call as GL received it.
struct DrawRecord
{
    unsigned mode = 0;
    int first = 0;
    int count = 0;
    // x, y of each drawn vertex of attribute 0, when it came from client memory as two floats.
    std::vector<float> positions;
};

struct GLCallCounts
{
    int useProgram = 0;
    int deleteProgram = 0;
    int blendFunc = 0;
    int enableBlend = 0;
    int disableBlend = 0;
    int activeTexture = 0;
    int bindTexture = 0;
    int enableVertexAttribArray = 0;
    int disableVertexAttribArray = 0;
    int bindVertexArray = 0;
    int uniform = 0;
    int drawArrays = 0;
    int drawElements = 0;
    // The index count of each glDrawElements call, in order, the program it drew with and
    // (while recordBlending is on) whether blending was on.
    std::vector<int> elementCounts;
    std::vector<unsigned> elementPrograms;
    std::vector<bool> elementBlending;
    // Work handed on to the driver (glFlush).
    int flush = 0;
    // Buffer uploads: whole buffers (re)allocated with data, and ranges replaced.
    int bufferData = 0;
    int bufferSubData = 0;
    // Render-target work: framebuffer binds and clears.
    int bindFramebuffer = 0;
    int clear = 0;

    // Calls that change state (everything but draws).
    int stateCalls() const
    {
        return useProgram + deleteProgram + blendFunc + enableBlend + disableBlend +
               activeTexture + bindTexture + enableVertexAttribArray + disableVertexAttribArray +
               bindVertexArray + uniform;
    }
};

// While on, every glDrawArrays call is kept in drawRecords() (reset by resetGLCallCounts).
void recordDraws(bool on);
std::vector<DrawRecord>& drawRecords();
// While on, each glDrawElements call asks GL whether blending is on (a call a recording command
// stream waits for) and keeps the answer in elementBlending.
void recordBlending(bool on);

// The counts since the last reset.
GLCallCounts& glCallCounts();
void resetGLCallCounts();
// Wraps the VAO entry point of the current context so its binds are counted too.
void countVertexArrayBinds();

} // namespace fennec_test

#endif
