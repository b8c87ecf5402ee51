// Draws textured quads the way every node draws: program, built-in uniforms, blend,
// texture and attribute arrays through the state cache, then one draw call per quad.
// Shared by the state-cache tests and the GL benchmark.
#ifndef TESTS_SUPPORT_QUADDRAWER_H
#define TESTS_SUPPORT_QUADDRAWER_H

#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

namespace fennec_test {

class QuadDrawer
{
public:
    QuadDrawer()
    {
        m_pProgram = fennec::CCShaderCache::sharedShaderCache()->programForKey(
            kCCShader_PositionTextureColor);
        const GLubyte white[4] = {255, 255, 255, 255};
        glGenTextures(1, &m_uTexture);
        fennec::ccGLBindTexture2D(m_uTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }

    ~QuadDrawer() { fennec::ccGLDeleteTexture(m_uTexture); }

    // One node's draw: everything through the cache, as drawers do.
    void drawQuad(float x, float y, float size)
    {
        m_pProgram->use();
        m_pProgram->setUniformsForBuiltins();
        fennec::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        fennec::ccGLBindTexture2D(m_uTexture);
        fennec::ccGLEnableVertexAttribs(fennec::kCCVertexAttribFlag_PosColorTex);
        const GLfloat positions[] = {x, y, x + size, y, x, y + size, x + size, y + size};
        const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        const GLubyte colours[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255};
        glVertexAttribPointer(fennec::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(fennec::kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glVertexAttribPointer(fennec::kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

private:
    fennec::CCGLProgram* m_pProgram = nullptr;
    GLuint m_uTexture = 0;
};

} // namespace fennec_test

#endif
