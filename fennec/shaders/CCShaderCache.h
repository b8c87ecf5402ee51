// The process-wide registry of GL programs by key. Built on first use with the ten built-in
// programs; the director's purge destroys it.
#ifndef FENNEC_SHADERS_CCSHADERCACHE_H
#define FENNEC_SHADERS_CCSHADERCACHE_H

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

NS_FN_BEGIN

class CCDictionary;
class CCGLProgram;

class CCShaderCache : public CCObject
{
public:
    CCShaderCache();
    virtual ~CCShaderCache();

    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    bool init();
    void loadDefaultShaders();
    // The program under the key (a built-in one is compiled when first asked for), or NULL.
    CCGLProgram* programForKey(const char* key);
    // Stores the program retained, releasing one it replaces.
    void addProgram(CCGLProgram* program, const char* key);
    // The built-in program that draws quads whose every vertex is opaque white exactly as
    // `program` draws them, with less work for each vertex and pixel: the plain textured
    // program in place of the built-in textured, coloured one (a texel times white is the
    // texel). NULL for any other program, and once a game has put a program of its own under
    // either key.
    CCGLProgram* programForOpaqueWhite(CCGLProgram* program);
    // The same for the GL name of the program in use.
    CCGLProgram* programForOpaqueWhite(GLuint program);

private:
    void loadDefaultShader(CCGLProgram* program, int type);
    // Notes a built-in program the cache has made, or that a game's program took its key.
    void noteBuiltin(CCGLProgram* program, const char* key, bool built);
    CCGLProgram* plainForColoured();

    CCDictionary* m_pPrograms;
    // The textured, coloured and the plain textured programs as the cache built them
    // (retained), while they stand under their keys.
    CCGLProgram* m_pBuiltColoured;
    CCGLProgram* m_pBuiltPlain;
};

NS_FN_END

#endif
