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

// Frames drawn in parts. Where the present waits for the whole frame to be drawn (a window's),
// the software rasteriser gains from starting on the frame's first draws while the rest are
// still being set up: a part of the frame is handed on (glFlush) once it holds enough quads,
// the first after kCCFirstFramePartQuads and each next after twice as many as the last, so
// that a large frame still makes few parts (each part is a scene the rasteriser goes over
// whole), up to kCCLargestFramePartQuads: the rasteriser's memory for a part's triangles
// grows with the part and stays with the process, so parts stop growing there. Where the
// present doesn't wait (headless: a frame is drawn while the next is set up) parts only cost,
// and frames go whole: the default.
#define kCCFirstFramePartQuads 1024
#define kCCLargestFramePartQuads 8192
void ccGLSetFrameParts(bool enabled);
// Starts a frame's parts anew (the director, as each frame begins).
void ccGLBeginFrameParts(void);
// The quads the current part still takes before it is handed on: at least 1; UINT_MAX when
// frames go whole. Drawers of many quads draw no more at once.
unsigned int ccGLQuadsLeftInPart(void);
// Counts quads just drawn, handing the part on when it is full.
void ccGLDrewQuads(unsigned int quads);
// What hands a full part on: glFlush unless the platform sets another (NULL puts glFlush back),
// such as one that also keeps the parts the driver holds at once few.
void ccGLSetFramePartHandOff(void (*handOff)(void));

void ccGLInvalidateStateCache(void);
void ccGLUseProgram(GLuint program);
// The program last put in use through the cache; (GLuint)-1 when not known.
GLuint ccGLProgramInUse(void);
void ccGLDeleteProgram(GLuint program);
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
// For a draw whose every fragment is opaque: with the blending in effect source-over ((ONE or
// SRC_ALPHA, ONE_MINUS_SRC_ALPHA)) the pixels are the same with blending off, and the renderer
// then need not read the framebuffer. True when it switched blending off; the caller draws, then
// calls ccGLResumeBlending.
bool ccGLSuspendBlendingForOpaqueDraw(void);
void ccGLResumeBlending(void);
void ccSetProjectionMatrixDirty(void);
void ccGLEnableVertexAttribs(unsigned int flags);
void ccGLBindTexture2D(GLuint textureId);
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);
void ccGLBindVAO(GLuint vaoId);
void ccGLEnable(ccGLServerState flags);

// The viewport, with a guard band for the engine's own programs. Where the viewport takes in
// the whole framebuffer drawn into (`wholeTarget`), its sides are even and twice them is
// within GL's limits, a program that draws through the guard band (ccGLUseGuardBand) has a
// viewport twice as wide and as high about the same centre, and its clip-space x and y are
// halved to match (ccGLGuardBandScale): halving and doubling are exact in floating point, so
// every vertex lands on the same pixel, and the framebuffer's edge still clips what lies
// beyond it. A vertex a little outside the picture (a sprite half off the edge) then stays
// inside the clip volume, which a software rasteriser tests every vertex against: one vertex
// outside it sends the whole run of vertices fetched with it down the driver's slower clipping
// path. Only the engine's programs draw through it: a game's vertex stage may use clip space
// its own way.
void ccGLViewport(GLint x, GLint y, GLsizei width, GLsizei height, bool wholeTarget);
// Puts the viewport for the program about to draw in effect: the guard band's or the exact one.
void ccGLUseGuardBand(bool use);
// What a guard-band program's clip-space x and y are multiplied by: 0.5 while the viewport has
// a guard band, else 1.
float ccGLGuardBandScale(void);
// Scales rows x and y of a column-major 4x4 projection by ccGLGuardBandScale().
void ccGLScaleToGuardBand(GLfloat* matrix);
// Render targets of the engine's (render textures) bound over the view's framebuffer: the
// view's viewport then does not take in the framebuffer drawn into.
void ccGLPushOffscreenTarget(void);
void ccGLPopOffscreenTarget(void);
bool ccGLDrawingOffscreen(void);

NS_FN_END

#endif
