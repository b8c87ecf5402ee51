// The process-wide registry of GL programs by key. Built on first use with the ten built-in
// programs; the director's purge destroys it.
#ifndef FENNEC_SHADERS_CCSHADERCACHE_H
#define FENNEC_SHADERS_CCSHADERCACHE_H

#include "cocoa/CCObject.h"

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

private:
    void loadDefaultShader(CCGLProgram* program, int type);

    CCDictionary* m_pPrograms;
};

NS_FN_END

#endif
