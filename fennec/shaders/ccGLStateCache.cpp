// The GL state cache. -1 (all bits set) marks "no value yet", so that the first request of
// each kind after start or a reset always reaches GL.
#include "shaders/ccGLStateCache.h"

#include <algorithm>
#include <climits>

#include "ccMacros.h"
#include "kazmath/GL/matrix.h"

NS_FN_BEGIN

namespace {

const GLuint kUnknownName = static_cast<GLuint>(-1);
const GLenum kUnknownEnum = static_cast<GLenum>(-1);

GLuint s_uCurrentProjectionMatrix = kUnknownName;
GLuint s_uCurrentShaderProgram = kUnknownName;
GLuint s_uCurrentBoundTexture[kCCMaxActiveTexture] = {
    kUnknownName, kUnknownName, kUnknownName, kUnknownName, kUnknownName, kUnknownName,
    kUnknownName, kUnknownName, kUnknownName, kUnknownName, kUnknownName, kUnknownName,
    kUnknownName, kUnknownName, kUnknownName, kUnknownName,
};
GLenum s_eBlendingSource = kUnknownEnum;
GLenum s_eBlendingDest = kUnknownEnum;
int s_eGLServerState = 0;
GLuint s_uVAO = 0;
bool s_bVertexAttribPosition = false;
bool s_bVertexAttribColor = false;
bool s_bVertexAttribTexCoords = false;
void (*s_pPendingDraws)(void) = nullptr;
bool s_bFrameParts = false;
unsigned int s_uPartQuads = kCCFirstFramePartQuads;  // the current part's size
unsigned int s_uQuadsInPart = 0;
void (*s_pFramePartHandOff)(void) = nullptr;  // NULL: glFlush

// The viewport as set through the cache (none since the last reset: GL's is left as it is),
// whether it may have a guard band, whether the program in use wants one, and which of the
// two GL has (-1: not known).
bool s_bViewportSet = false;
GLint s_aViewport[4] = {0, 0, 0, 0};
bool s_bGuardBandFits = false;
bool s_bGuardBandWanted = false;
int s_iViewportInGL = -1;
GLint s_aMaxViewport[2] = {-1, -1};  // GL_MAX_VIEWPORT_DIMS, asked once a context
int s_iOffscreenTargets = 0;

void setBlending(GLenum sfactor, GLenum dfactor)
{
    // (ONE, ZERO) is "replace": switching blending off is the cheaper way to get it.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(sfactor, dfactor);
}

void switchAttribArray(GLuint index, bool wanted, bool& current)
{
    if (wanted == current) {
        return;
    }
    if (wanted) {
        glEnableVertexAttribArray(index);
    } else {
        glDisableVertexAttribArray(index);
    }
    current = wanted;
}

void applyViewport()
{
    const int wanted = s_bGuardBandWanted && s_bGuardBandFits ? 1 : 0;
    if (!s_bViewportSet || wanted == s_iViewportInGL) {
        return;
    }
    s_iViewportInGL = wanted;
    if (wanted) {
        glViewport(s_aViewport[0] - s_aViewport[2] / 2, s_aViewport[1] - s_aViewport[3] / 2, s_aViewport[2] * 2,
                   s_aViewport[3] * 2);
    } else {
        glViewport(s_aViewport[0], s_aViewport[1], s_aViewport[2], s_aViewport[3]);
    }
}

} // namespace

void ccGLFlushPendingDraws(void)
{
    if (s_pPendingDraws == nullptr) {
        return;
    }
    void (*flush)(void) = s_pPendingDraws;
    s_pPendingDraws = nullptr;
    flush();
}

void ccGLSetPendingDraws(void (*flush)(void))
{
    s_pPendingDraws = flush;
}

void ccGLSetFrameParts(bool enabled)
{
    s_bFrameParts = enabled;
    ccGLBeginFrameParts();
}

void ccGLBeginFrameParts(void)
{
    s_uPartQuads = kCCFirstFramePartQuads;
    s_uQuadsInPart = 0;
}

unsigned int ccGLQuadsLeftInPart(void)
{
    return s_bFrameParts ? s_uPartQuads - s_uQuadsInPart : UINT_MAX;
}

void ccGLDrewQuads(unsigned int quads)
{
    if (!s_bFrameParts) {
        return;
    }
    s_uQuadsInPart += std::min(quads, s_uPartQuads - s_uQuadsInPart);
    if (s_uQuadsInPart == s_uPartQuads) {
        if (s_pFramePartHandOff != nullptr) {
            s_pFramePartHandOff();
        } else {
            glFlush();
        }
        s_uQuadsInPart = 0;
        s_uPartQuads = std::min(s_uPartQuads * 2, static_cast<unsigned int>(kCCLargestFramePartQuads));
    }
}

void ccGLSetFramePartHandOff(void (*handOff)(void))
{
    s_pFramePartHandOff = handOff;
}

void ccGLInvalidateStateCache(void)
{
    // Held-back draws belong to the state being forgotten (a lost context draws nothing).
    ccGLFlushPendingDraws();
    kmGLFreeAll();
    s_uCurrentProjectionMatrix = kUnknownName;
    s_bVertexAttribPosition = false;
    s_bVertexAttribColor = false;
    s_bVertexAttribTexCoords = false;
    s_uCurrentShaderProgram = kUnknownName;
    for (int i = 0; i < kCCMaxActiveTexture; ++i) {
        s_uCurrentBoundTexture[i] = kUnknownName;
    }
    s_eBlendingSource = kUnknownEnum;
    s_eBlendingDest = kUnknownEnum;
    s_eGLServerState = 0;
    s_uVAO = 0;
    // A new context (or GL state changed behind the cache's back) keeps its own viewport
    // until one is set through the cache.
    s_bViewportSet = false;
    s_bGuardBandFits = false;
    s_iViewportInGL = -1;
    s_aMaxViewport[0] = s_aMaxViewport[1] = -1;
}

void ccGLViewport(GLint x, GLint y, GLsizei width, GLsizei height, bool wholeTarget)
{
    ccGLFlushPendingDraws();
    if (s_aMaxViewport[0] < 0) {
        s_aMaxViewport[0] = s_aMaxViewport[1] = 0;
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, s_aMaxViewport);
    }
    s_bViewportSet = true;
    s_aViewport[0] = x;
    s_aViewport[1] = y;
    s_aViewport[2] = width;
    s_aViewport[3] = height;
    s_bGuardBandFits = wholeTarget && width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
                       width <= s_aMaxViewport[0] / 2 && height <= s_aMaxViewport[1] / 2;
    s_iViewportInGL = -1;
    applyViewport();
}

void ccGLUseGuardBand(bool use)
{
    if (use == s_bGuardBandWanted && s_iViewportInGL != -1) {
        return;
    }
    ccGLFlushPendingDraws();
    s_bGuardBandWanted = use;
    applyViewport();
}

float ccGLGuardBandScale(void)
{
    return s_bGuardBandFits ? 0.5f : 1.0f;
}

void ccGLScaleToGuardBand(GLfloat* matrix)
{
    const GLfloat scale = ccGLGuardBandScale();
    if (scale == 1.0f) {
        return;
    }
    for (int column = 0; column < 4; ++column) {
        matrix[column * 4] *= scale;
        matrix[column * 4 + 1] *= scale;
    }
}

void ccGLPushOffscreenTarget(void)
{
    ++s_iOffscreenTargets;
}

void ccGLPopOffscreenTarget(void)
{
    if (s_iOffscreenTargets > 0) {
        --s_iOffscreenTargets;
    }
}

bool ccGLDrawingOffscreen(void)
{
    return s_iOffscreenTargets > 0;
}

void ccGLDeleteProgram(GLuint program)
{
    ccGLFlushPendingDraws();
    if (program == s_uCurrentShaderProgram) {
        s_uCurrentShaderProgram = kUnknownName;
    }
    glDeleteProgram(program);
}

void ccGLUseProgram(GLuint program)
{
    ccGLFlushPendingDraws();
    if (program == s_uCurrentShaderProgram) {
        return;
    }
    s_uCurrentShaderProgram = program;
    glUseProgram(program);
}

GLuint ccGLProgramInUse(void)
{
    return s_uCurrentShaderProgram;
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor)
{
    ccGLFlushPendingDraws();
    if (sfactor == s_eBlendingSource && dfactor == s_eBlendingDest) {
        return;
    }
    s_eBlendingSource = sfactor;
    s_eBlendingDest = dfactor;
    setBlending(sfactor, dfactor);
}

bool ccGLSuspendBlendingForOpaqueDraw(void)
{
    // An opaque fragment's alpha is 1: the source factor is 1 and the destination's is 0.
    const bool sourceOver = s_eBlendingDest == GL_ONE_MINUS_SRC_ALPHA &&
                            (s_eBlendingSource == GL_ONE || s_eBlendingSource == GL_SRC_ALPHA);
    if (!sourceOver) {
        return false;
    }
    glDisable(GL_BLEND);
    return true;
}

void ccGLResumeBlending(void)
{
    glEnable(GL_BLEND);
}

void ccGLBindTexture2D(GLuint textureId)
{
    ccGLBindTexture2DN(0, textureId);
}

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    ccGLFlushPendingDraws();
    CCAssert(textureUnit < kCCMaxActiveTexture, "textureUnit is too big");
    if (s_uCurrentBoundTexture[textureUnit] == textureId) {
        return;
    }
    s_uCurrentBoundTexture[textureUnit] = textureId;
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void ccGLDeleteTexture(GLuint textureId)
{
    ccGLDeleteTextureN(0, textureId);
}

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId)
{
    ccGLFlushPendingDraws();
    // An out-of-range unit would write past the table: it only skips the cache update.
    if (textureUnit < kCCMaxActiveTexture && s_uCurrentBoundTexture[textureUnit] == textureId) {
        s_uCurrentBoundTexture[textureUnit] = kUnknownName;
    }
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId)
{
    ccGLFlushPendingDraws();
    if (s_uVAO == vaoId) {
        return;
    }
    s_uVAO = vaoId;
    glBindVertexArray(vaoId);
}

void ccGLEnable(ccGLServerState flags)
{
    CC_UNUSED_PARAM(flags);
}

void ccSetProjectionMatrixDirty(void)
{
    s_uCurrentProjectionMatrix = kUnknownName;
}

void ccGLEnableVertexAttribs(unsigned int flags)
{
    ccGLFlushPendingDraws();
    // Attribute switches belong to the default vertex array state, never to an object a
    // drawer left bound.
    ccGLBindVAO(0);
    switchAttribArray(0, (flags & kCCVertexAttribFlag_Position) != 0, s_bVertexAttribPosition);
    switchAttribArray(1, (flags & kCCVertexAttribFlag_Color) != 0, s_bVertexAttribColor);
    switchAttribArray(2, (flags & kCCVertexAttribFlag_TexCoords) != 0, s_bVertexAttribTexCoords);
}

NS_FN_END
