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
        glFlush();
        s_uQuadsInPart = 0;
        s_uPartQuads = std::min(s_uPartQuads * 2, static_cast<unsigned int>(kCCLargestFramePartQuads));
    }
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
