// GL program: compiling with the built-in header, linking, built-in uniforms and the
// cache of uniform values.
#include "shaders/CCGLProgram.h"

#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "platform/CCCommon.h"
#include "platform/CCDirectorHooks.h"
#include "shaders/ccGLStateCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

NS_FN_BEGIN

namespace {

// Full precision wherever the driver has it, samplers included (their default is lowp). The
// built-in sources name no precision of their own. A driver that runs mediump and lowp in
// half floats (llvmpipe, on processors that convert them in hardware) pays a conversion for
// every value that crosses between the two, which costs more than it saves: 10,000 blended
// particles take 5 % fewer instructions a frame at full precision. On a fragment unit
// without highp the fragment default stays mediump.
const GLchar* const kVertexPrecision = "precision highp float;\nprecision highp sampler2D;\n";
// The driver's own GLSL preprocessor picks the branch, so the same text goes to every driver and
// nothing has to be queried here first.
const GLchar* const kFragmentPrecision = "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                         "precision highp float;\n"
                                         "precision highp sampler2D;\n"
                                         "#else\n"
                                         "precision mediump float;\n"
                                         "#endif\n";
// Put in front of both shaders. The line breaks after the closing comment matter: without them the
// first line of the source that follows would be part of that comment. CC_Texture0 is not declared
// here, so a shader that samples it has to declare it itself.
const GLchar* const kBuiltinUniformHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

// In the order of the kCCUniform enumeration: updateUniforms() uses one index for this table and
// for m_uUniforms, so a uniform added to one must take the same place in the other.
const char* const kBuiltinUniformNames[kCCUniform_MAX] = {
    kCCUniformPMatrix_s, kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s, kCCUniformTime_s,
    kCCUniformSinTime_s, kCCUniformCosTime_s,  kCCUniformRandom01_s,  kCCUniformSampler_s,
};

// Zeroes the caller's id as well, so a second call does nothing and the destructor's checks hold.
// GL keeps a shader that is still attached until its program lets go of it.
void deleteShader(GLuint& shader)
{
    if (shader) {
        glDeleteShader(shader);
        shader = 0;
    }
}

} // namespace

// The locations read 0, not -1, until updateUniforms() has filled them, and 0 is a valid location.
// updateUniforms() therefore has to run before setUniformsForBuiltins().
CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_bUsesTime(false), m_bGuardBand(false),
      m_bSavedBinaryPending(false)
{
    memset(m_uUniforms, 0, sizeof(m_uUniforms));
}

// The shaders are expected to be gone because link() deletes both whatever its result. A program
// that compiled its shaders must therefore be linked before it is destroyed.
CCGLProgram::~CCGLProgram()
{
    CCAssert(m_uVertShader == 0, "Vertex Shaders should have been already deleted");
    CCAssert(m_uFragShader == 0, "Fragment Shaders should have been already deleted");
    if (m_uProgram) {
        ccGLDeleteProgram(m_uProgram);
    }
}

// Ends in one of two states: shaders compiled and attached, or a saved program held back for
// link(). In the second state true says nothing about the sources, whose compile errors would then
// show up during link().
bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray,
                                                const GLchar* fShaderByteArray)
{
    m_uProgram = glCreateProgram();
    CHECK_GL_ERROR_DEBUG();

    m_uVertShader = m_uFragShader = 0;
    m_tAttributes.clear();
    m_tUniformValues.clear();
    m_bSavedBinaryPending = false;
    m_sBinaryPath.clear();
    // The path is hashed from the same three parts that compileShader() hands to GL, so a changed
    // precision line or header leads to another file. With one source missing the path stays
    // empty, and the program is neither read from the cache nor saved to it.
    if (vShaderByteArray && fShaderByteArray) {
        m_sBinaryPath = ccProgramBinaryPath({kVertexPrecision, kBuiltinUniformHeader, vShaderByteArray},
                                            {kFragmentPrecision, kBuiltinUniformHeader, fShaderByteArray});
    }
    // Sources that were linked before compiled then: compiling waits until link() knows
    // whether the driver takes the saved program.
    if (ccReadProgramBinary(m_sBinaryPath, m_tSavedBinary)) {
        // The sources are copied because the caller's pointers need not outlive this call, while a
        // refused program is compiled only in link().
        m_bSavedBinaryPending = true;
        m_sVertexSource = vShaderByteArray;
        m_sFragmentSource = fShaderByteArray;
        return true;
    }
    return compileAndAttach(vShaderByteArray, fShaderByteArray);
}

// Compiles both shaders before attaching either, so a failure leaves the program with no new
// shader attached and both ids at 0. A NULL source is skipped and does not count as a failure.
bool CCGLProgram::compileAndAttach(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    if (vShaderByteArray && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        CCLog("fennec: ERROR: Failed to compile vertex shader");
        // The failed shader goes now: a program destroyed without linking must not hold
        // one, and a following link then fails cleanly instead.
        deleteShader(m_uVertShader);
        return false;
    }
    if (fShaderByteArray && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        CCLog("fennec: ERROR: Failed to compile fragment shader");
        deleteShader(m_uVertShader);
        deleteShader(m_uFragShader);
        return false;
    }

    if (m_uVertShader) {
        glAttachShader(m_uProgram, m_uVertShader);
    }
    CHECK_GL_ERROR_DEBUG();
    if (m_uFragShader) {
        glAttachShader(m_uProgram, m_uFragShader);
    }
    CHECK_GL_ERROR_DEBUG();
    return true;
}

// On failure the shader id stays set for the caller to delete. The log calls below depend on that:
// they read m_uVertShader or m_uFragShader, which is where the callers' pointer leads.
bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source) {
        return false;
    }
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kBuiltinUniformHeader,
        source,
    };
    *shader = glCreateShader(type);
    // Without an array of lengths GL reads each string up to its terminator and joins the three in
    // order.
    glShaderSource(*shader, sizeof(sources) / sizeof(sources[0]), sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    // The source is read back from GL, so the log shows the joined text that the error's line
    // numbers refer to. The extra zero byte keeps it terminated, and makes it an empty string when
    // GL reports no length.
    GLsizei length = 0;
    glGetShaderiv(*shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::vector<GLchar> held(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) {
        glGetShaderSource(*shader, length, nullptr, held.data());
    }
    CCLog("fennec: ERROR: Failed to compile shader:\n%s", held.data());
    const char* log = (type == GL_VERTEX_SHADER) ? vertexShaderLog() : fragmentShaderLog();
    CCLog("fennec: %s", log ? log : "");
    return false;
}

// GL applies the binding at the next link. The pair is also recorded, in call order, because
// linkFromSavedBinary() compares the list with the saved one: the same names bound in another
// order count as different and cause a compile.
void CCGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    glBindAttribLocation(m_uProgram, index, attributeName);
    if (attributeName) {
        m_tAttributes.emplace_back(attributeName, index);
    }
}

// True means the program is linked and ready. False means the sources have been put through
// compileAndAttach() instead, and link() has to carry on with an ordinary link.
bool CCGLProgram::linkFromSavedBinary()
{
    m_bSavedBinaryPending = false;
    // The saved program fixed its attribute locations when it was linked.
    const bool loaded = m_tSavedBinary.attributes == m_tAttributes && ccLoadProgramBinary(m_uProgram, m_tSavedBinary);
    m_tSavedBinary = CCProgramBinary();
    if (!loaded) {
        // Another driver build, or a file that only looked whole: compiled as without it.
        while (glGetError() != GL_NO_ERROR) {
        }
        const bool compiled = compileAndAttach(m_sVertexSource.c_str(), m_sFragmentSource.c_str());
        // Bound again after the refused load, so the coming link gets every recorded index
        // whatever that attempt left behind.
        for (const auto& attribute : m_tAttributes) {
            glBindAttribLocation(m_uProgram, attribute.second, attribute.first.c_str());
        }
        // With no path, link() cannot save a program whose sources did not compile.
        if (!compiled) {
            m_sBinaryPath.clear();
        }
    }
    // Clearing alone could keep the memory of both sources for as long as the program lives.
    m_sVertexSource.clear();
    m_sVertexSource.shrink_to_fit();
    m_sFragmentSource.clear();
    m_sFragmentSource.shrink_to_fit();
    return loaded;
}

// On failure the GL program is deleted and its id becomes 0, so the object cannot be linked again
// without a new initialisation. After success updateUniforms() comes next, since uniform locations
// exist only in a linked program.
bool CCGLProgram::link()
{
    CCAssert(m_uProgram != 0, "Cannot link invalid program");
    if (m_bSavedBinaryPending && linkFromSavedBinary()) {
        return true;
    }
    glLinkProgram(m_uProgram);
    // The linked program no longer needs the shader objects. They go before the status is looked
    // at, so that both outcomes leave the ids at 0.
    deleteShader(m_uVertShader);
    deleteShader(m_uFragShader);

    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        CCLog("fennec: ERROR: Failed to link program: %i", m_uProgram);
        ccGLDeleteProgram(m_uProgram);
        m_uProgram = 0;
    } else if (!m_sBinaryPath.empty()) {
        // Reached only after a real link, so it also replaces a saved file that the driver has
        // just refused. The result is ignored: without the file the next run simply compiles.
        ccSaveProgramBinary(m_sBinaryPath, m_uProgram, m_tAttributes);
    }
    return status == GL_TRUE;
}

// Call it after a successful link(). GL gives -1 for a name the program lacks or does not use, and
// the setters skip such a location.
void CCGLProgram::updateUniforms()
{
    for (int i = 0; i < kCCUniform_MAX; ++i) {
        m_uUniforms[i] = glGetUniformLocation(m_uProgram, kBuiltinUniformNames[i]);
    }
    m_bUsesTime = (m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                   m_uUniforms[kCCUniformCosTime] != -1);
    // glUniform calls go to the program in use, so this has to come before the sampler is set.
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

// The two settings belong together: setUniformsForBuiltins() scales the projection by the same
// flag, and a scaled projection drawn through the exact viewport would come out at the wrong size.
// The uniform setters also need this call first.
void CCGLProgram::use()
{
    ccGLUseProgram(m_uProgram);
    ccGLUseGuardBand(m_bGuardBand);
}

// True obliges the caller to send the value, because it is already recorded as sent. For example,
// the first 0 for location 3 is stored and gives true, the same 0 again gives false, and a 1 after
// that gives true.
bool CCGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    if (location < 0) {
        return false;
    }
    // A held-back draw of this program must be made with the value it was drawn with.
    ccGLFlushPendingDraws();
    const unsigned char* value = static_cast<const unsigned char*>(data);
    auto found = m_tUniformValues.find(location);
    // Nothing is known yet about what GL holds here, so the first value is sent whatever it is.
    if (found == m_tUniformValues.end()) {
        m_tUniformValues.emplace(location, std::vector<unsigned char>(value, value + bytes));
        return true;
    }
    // Each location should always get the same type and count; a value of another size
    // replaces the stored one whole instead of being compared or copied past its end.
    std::vector<unsigned char>& stored = found->second;
    if (stored.size() != bytes) {
        stored.assign(value, value + bytes);
        return true;
    }
    if (memcmp(stored.data(), value, bytes) == 0) {
        return false;
    }
    memcpy(stored.data(), value, bytes);
    return true;
}

// The cache compares bytes and knows no types: integer 0 and float 0.0 are the same four zero
// bytes, so a location must keep to one kind of setter.
void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

// The four floats are gathered so that they are compared and stored as one value of 16 bytes.
void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3,
                                           GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                            unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

// One matrix is 16 floats, 64 bytes, in column order; OpenGL ES 2.0 accepts only GL_FALSE for the
// transpose argument.
void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

// Takes the current matrices from the kazmath stacks, so it has to run after the transforms are
// set and with this program in use.
void CCGLProgram::setUniformsForBuiltins()
{
    kmMat4 matrixP;
    kmMat4 matrixMV;
    kmMat4 matrixMVP;
    kmGLGetMatrix(KM_GL_PROJECTION, &matrixP);
    kmGLGetMatrix(KM_GL_MODELVIEW, &matrixMV);
    // Scales the local copy before the product is made, so CC_PMatrix and CC_MVPMatrix agree and
    // the matrix on the stack stays as it was.
    if (m_bGuardBand) {
        ccGLScaleToGuardBand(matrixP.mat);
    }
    kmMat4Multiply(&matrixMVP, &matrixP, &matrixMV);

    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], matrixP.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], matrixMV.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], matrixMVP.mat, 1);

    // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give 2
    // seconds, and CC_Time becomes (0.2, 2, 4, 8). A hook that is not set counts as 0.
    if (m_bUsesTime) {
        const CCDirectorHooks& director = ccDirectorHooks();
        const double frames = director.getTotalFrames ? director.getTotalFrames() : 0;
        const double interval = director.getAnimationInterval ? director.getAnimationInterval() : 0;
        const float time = static_cast<float>(frames * interval);
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], time / 8.0f, time / 4.0f,
                                 time / 2.0f, sinf(time));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], time / 8.0f, time / 4.0f,
                                 time / 2.0f, cosf(time));
    }

    // Four new values from 0 to 1 at each call. Programs without the uniform draw none, which
    // leaves the shared rand() sequence alone.
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        const float x = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        const float y = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        const float z = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        const float w = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], x, y, z, w);
    }
}

const char* CCGLProgram::logForOpenGLObject(GLuint object, GLInfoFunction infoFunc,
                                            GLLogFunction logFunc)
{
    // Starts at 0 because GL leaves it untouched on an error, such as an object id of 0; the
    // result is then NULL.
    GLint logLength = 0;
    infoFunc(object, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength < 1) {
        return nullptr;
    }
    std::vector<char> buffer(static_cast<size_t>(logLength) + 1, '\0');
    GLsizei written = 0;
    logFunc(object, logLength, &written, buffer.data());
    // The buffer ends with this function, so the text is handed out in an autoreleased string.
    return CCString::create(buffer.data())->getCString();
}

// Has something to tell only while the shader exists; link() deletes it and sets the id to 0.
const char* CCGLProgram::vertexShaderLog()
{
    return logForOpenGLObject(m_uVertShader, glGetShaderiv, glGetShaderInfoLog);
}

const char* CCGLProgram::fragmentShaderLog()
{
    return logForOpenGLObject(m_uFragShader, glGetShaderiv, glGetShaderInfoLog);
}

// After a failed link() the id is 0 and the result is NULL.
const char* CCGLProgram::programLog()
{
    return logForOpenGLObject(m_uProgram, glGetProgramiv, glGetProgramInfoLog);
}

NS_FN_END
