// One OpenGL ES 2.0 program made from a vertex and a fragment shader. Every source gets the
// default precisions and the header of built-in uniforms in front of it; attribute names are
// bound to fixed indices before linking; uniform values are cached by location so that
// setting an unchanged value costs no GL call.
#ifndef FENNEC_SHADERS_CCGLPROGRAM_H
#define FENNEC_SHADERS_CCGLPROGRAM_H

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"
#include "shaders/CCProgramBinaryCache.h"

#include <string>
#include <unordered_map>
#include <vector>

NS_FN_BEGIN

enum {
    kCCVertexAttrib_Position,
    kCCVertexAttrib_Color,
    kCCVertexAttrib_TexCoords,

    kCCVertexAttrib_MAX,
};

enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,

    kCCUniform_MAX,
};

// Keys of the built-in programs in the shader cache.
#define kCCShader_PositionTextureColor              "ShaderPositionTextureColor"
#define kCCShader_PositionTextureGray               "ShaderPositionTextureGray"
#define kCCShader_PositionTextureColorAlphaTest     "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor                     "ShaderPositionColor"
#define kCCShader_PositionTexture                   "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor            "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color            "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor                   "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor         "ShaderPositionLengthTextureColor"
#define kCCShader_ControlSwitch                     "Shader_ControlSwitch"

// Built-in uniform names.
#define kCCUniformPMatrix_s     "CC_PMatrix"
#define kCCUniformMVMatrix_s    "CC_MVMatrix"
#define kCCUniformMVPMatrix_s   "CC_MVPMatrix"
#define kCCUniformTime_s        "CC_Time"
#define kCCUniformSinTime_s     "CC_SinTime"
#define kCCUniformCosTime_s     "CC_CosTime"
#define kCCUniformRandom01_s    "CC_Random01"
#define kCCUniformSampler_s     "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

// Attribute names.
#define kCCAttributeNameColor       "a_color"
#define kCCAttributeNamePosition    "a_position"
#define kCCAttributeNameTexCoord    "a_texCoord"

typedef void (*GLInfoFunction)(GLuint program, GLenum pname, GLint* params);
typedef void (*GLLogFunction)(GLuint program, GLsizei bufsize, GLsizei* length, GLchar* infolog);

class CCGLProgram : public CCObject
{
public:
    CCGLProgram();
    virtual ~CCGLProgram();

    // Creates the program and compiles and attaches each given source (either may be NULL).
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // Binds an attribute name to an index; effective between initialisation and link.
    void addAttribute(const char* attributeName, GLuint index);
    bool link();
    // Looks up the built-in uniforms and points "CC_Texture0" at texture unit 0.
    void updateUniforms();
    // Puts the program in use, with the viewport it draws through (see ccGLViewport).
    void use();
    // Sends the projection, model-view and their product (and time and random values when
    // the program declares them) through the value cache. For a program that draws through
    // the guard band, the projection sent has clip-space x and y scaled to the viewport's.
    void setUniformsForBuiltins();
    // Whether the program draws through the viewport's guard band: the engine's own programs
    // of triangles, whose vertex stage is gl_Position = CC_MVPMatrix * a_position. Never a
    // game's (its vertex stage may use clip space its own way), nor one that draws points or
    // lines (GL drops a point whose centre is outside the exact viewport).
    void setDrawsThroughGuardBand(bool draws) { m_bGuardBand = draws; }
    bool drawsThroughGuardBand() const { return m_bGuardBand; }

    // False (and nothing to send) when the location is -1 or holds these bytes already.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    // The shaders' info logs, valid until the autorelease pool drains; NULL when empty.
    const char* vertexShaderLog();
    const char* fragmentShaderLog();
    const char* programLog();

    GLuint getProgram() const { return m_uProgram; }
    // A built-in uniform's location (kCCUniformPMatrix ...); -1 when the program lacks it.
    GLint getUniformLocationForBuiltin(int uniform) const { return m_uUniforms[uniform]; }

private:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    bool compileAndAttach(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool linkFromSavedBinary();
    const char* logForOpenGLObject(GLuint object, GLInfoFunction infoFunc, GLLogFunction logFunc);

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    // Location -> bytes last sent; each location keeps the size of its first value.
    std::unordered_map<GLint, std::vector<unsigned char>> m_tUniformValues;
    bool m_bUsesTime;
    bool m_bGuardBand;
    // Where the linked program is saved for the next run (empty: not saved), the attributes
    // bound for the link and, while a saved program waits for link(), it and the sources to
    // compile should the driver refuse it.
    std::string m_sBinaryPath;
    CCProgramAttributes m_tAttributes;
    CCProgramBinary m_tSavedBinary;
    bool m_bSavedBinaryPending;
    std::string m_sVertexSource;
    std::string m_sFragmentSource;
};

NS_FN_END

#endif
