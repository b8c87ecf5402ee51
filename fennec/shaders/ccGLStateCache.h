// The GL state cache: the few pieces of GL state that change between draws (program, blend
// factors, bound textures, vertex array object, the three vertex attribute arrays) are
// changed only through these functions, which skip the GL call when the value is unchanged.
// A drawer may hold its draws back to make them in one call (consecutive stand-alone sprites):
// every function here first makes the draws held back, and so must every other GL call that
// draws, reads pixels or changes state a draw depends on (ccGLFlushPendingDraws). Main thread
// only.
#ifndef FENNEC_SHADERS_CCGLSTATECACHE_H
#define FENNEC_SHADERS_CCGLSTATECACHE_H

#include "platform/CCGL.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Flags of ccGLEnableVertexAttribs.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_PosColorTex =
        (kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords),
};

// Server-state flags that nodes carry; kept for the draw set-up, no GL effect.
typedef enum {
    CC_GL_ALL = 0,
} ccGLServerState;

// Texture units the cache tracks.
#define kCCMaxActiveTexture 16

// Makes the draws held back, if any: called before any GL call that draws, reads or changes the
// framebuffer, viewport, scissor, stencil, depth or clear state, and before presenting.
void ccGLFlushPendingDraws(void);
// Registers the function that makes the draws now held back; ccGLFlushPendingDraws forgets it
// before calling it, so that the flush itself may use the cache. NULL when nothing is held.
void ccGLSetPendingDraws(void (*flush)(void));

void ccGLInvalidateStateCache(void);
void ccGLUseProgram(GLuint program);
void ccGLDeleteProgram(GLuint program);
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
void ccSetProjectionMatrixDirty(void);
void ccGLEnableVertexAttribs(unsigned int flags);
void ccGLBindTexture2D(GLuint textureId);
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);
void ccGLBindVAO(GLuint vaoId);
void ccGLEnable(ccGLServerState flags);

NS_FN_END

#endif
