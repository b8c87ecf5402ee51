// The batch of consecutive stand-alone sprites. Quads are kept in clip space, so a projection
// or framebuffer change between two sprites needs nothing beyond the flush its GL call makes.
#include "sprite_nodes/SpriteDrawBatch.h"

#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCQuadIndices.h"
#include "textures/CCTexture2D.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

NS_FN_BEGIN

namespace {

// 16-bit indices reach 65,536 vertices: 16,384 quads.
const unsigned int kMaxQuads = 16384;

// A matrix's four columns, each four floats the processor handles at once.
typedef float Column __attribute__((vector_size(16)));
struct Columns {
    Column c[4];
};

Columns columnsOf(const kmMat4& m)
{
    Columns columns;
    static_assert(sizeof(columns.c) == sizeof(m.mat), "four columns of four floats");
    memcpy(columns.c, m.mat, sizeof(columns.c));
    return columns;
}

bool opaqueWhite(const ccColor4B& c)
{
    return (c.r & c.g & c.b & c.a) == 0xFF;
}

void transform(const Columns& m, const ccVertex3F& v, GLfloat* out)
{
    const Column p = m.c[0] * v.x + m.c[1] * v.y + m.c[2] * v.z + m.c[3];
    memcpy(out, &p, sizeof(p));
}

} // namespace

SpriteDrawBatch::SpriteDrawBatch()
: m_uQuads(0)
, m_uLimit(kMaxQuads)
, m_pProgram(nullptr)
, m_uTexture(0)
, m_bOpaqueTexture(false)
, m_tBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
, m_bOpaqueWhite(false)
, m_pCheckedProgram(nullptr)
, m_bCheckedProgramDraws(false)
, m_bEnabled(true)
{
}

SpriteDrawBatch& SpriteDrawBatch::shared()
{
    static SpriteDrawBatch instance;
    return instance;
}

void SpriteDrawBatch::setEnabled(bool enabled)
{
    ccGLFlushPendingDraws();
    shared().m_bEnabled = enabled;
}

bool SpriteDrawBatch::isEnabled()
{
    return shared().m_bEnabled;
}

// Only the built-in textured program: its vertex shader uses nothing but the combined matrix,
// which the batch sets to the identity, and it has no uniform of its own. A game's program may
// read the position or the separate matrices, or set uniforms between two sprites.
bool SpriteDrawBatch::draws(CCGLProgram* program)
{
    if (program == m_pCheckedProgram) {
        return m_bCheckedProgramDraws;
    }
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* textured = cache ? cache->programForKey(kCCShader_PositionTextureColor) : nullptr;
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pCheckedProgram);
    m_pCheckedProgram = program;
    m_bCheckedProgramDraws = program != nullptr && program == textured &&
                             program->getUniformLocationForBuiltin(kCCUniformMVPMatrix) != -1;
    return m_bCheckedProgramDraws;
}

bool SpriteDrawBatch::add(CCGLProgram* program, CCTexture2D* texture, const ccBlendFunc& blend,
                          const ccV3F_C4B_T2F_Quad& quad)
{
    return add(program, texture, blend, &quad, 1, nullptr);
}

bool SpriteDrawBatch::add(CCGLProgram* program, CCTexture2D* texture, const ccBlendFunc& blend,
                          const ccV3F_C4B_T2F_Quad* quads, size_t count, const ccColor4B* color)
{
    SpriteDrawBatch& batch = shared();
    if (!batch.m_bEnabled || !batch.draws(program)) {
        return false;
    }
    const GLuint name = texture ? texture->getName() : 0;
    const bool opaqueTexture = texture != nullptr && texture->isOpaque();
    if (batch.m_uQuads != 0 && (program != batch.m_pProgram || name != batch.m_uTexture ||
                                opaqueTexture != batch.m_bOpaqueTexture ||
                                blend.src != batch.m_tBlend.src || blend.dst != batch.m_tBlend.dst)) {
        ccGLFlushPendingDraws();
    }

    kmMat4 projection;
    kmMat4 modelView;
    kmMat4 clip;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // The program draws these clip-space corners with the identity: through the guard band's
    // viewport they are scaled as its combined matrix would be (see ccGLViewport).
    if (program->drawsThroughGuardBand()) {
        ccGLScaleToGuardBand(projection.mat);
    }
    kmMat4Multiply(&clip, &projection, &modelView);
    const Columns columns = columnsOf(clip);

    for (size_t q = 0; q < count; ++q) {
        if (batch.m_uQuads == batch.m_uLimit) {
            ccGLFlushPendingDraws();
        }
        if (batch.m_uQuads == 0) {
            // Whatever else was held back is drawn before this batch starts.
            ccGLFlushPendingDraws();
            // No more than 16-bit indices reach, nor than the frame's part takes.
            batch.m_uLimit = std::min(kMaxQuads, ccGLQuadsLeftInPart());
            batch.m_pProgram = program;
            batch.m_uTexture = name;
            batch.m_bOpaqueTexture = opaqueTexture;
            batch.m_tBlend = blend;
            batch.m_bOpaqueWhite = true;
            ccGLSetPendingDraws(&SpriteDrawBatch::flush);
        }
        const size_t first = size_t(batch.m_uQuads) * 4;
        if (batch.m_vertices.size() < first + 4) {
            batch.m_vertices.resize(first + 4);
        }
        const ccV3F_C4B_T2F_Quad& quad = quads[q];
        const ccV3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
        for (int i = 0; i < 4; ++i) {
            Vertex& out = batch.m_vertices[first + size_t(i)];
            transform(columns, corners[i]->vertices, out.position);
            out.color = color ? *color : corners[i]->colors;
            out.texCoords = corners[i]->texCoords;
            batch.m_bOpaqueWhite = batch.m_bOpaqueWhite && opaqueWhite(out.color);
        }
        ++batch.m_uQuads;
    }
    return true;
}

void SpriteDrawBatch::flush()
{
    shared().draw();
}

void SpriteDrawBatch::draw()
{
    if (m_uQuads == 0) {
        return;
    }
    const unsigned int quads = m_uQuads;
    m_uQuads = 0;
    // The flush may be reached through the cache itself: nothing is held back from here on.
    ccGLSetPendingDraws(nullptr);

    if (m_indices.size() < size_t(quads) * 6) {
        // Grown in steps, kept for later frames.
        unsigned int room = 256;
        while (room < quads) {
            room *= 2;
        }
        room = room < kMaxQuads ? room : kMaxQuads;
        m_indices.resize(size_t(room) * 6);
        ccFillQuadIndices(m_indices.data(), room);
    }

    // Opaque white vertices leave the texels as they are: the plain textured program draws the
    // same pixels with less work.
    CCShaderCache* cache = m_bOpaqueWhite ? CCShaderCache::sharedShaderCache() : nullptr;
    CCGLProgram* program = cache ? cache->programForOpaqueWhite(m_pProgram) : nullptr;
    if (program == nullptr || program->getUniformLocationForBuiltin(kCCUniformMVPMatrix) == -1 ||
        program->drawsThroughGuardBand() != m_pProgram->drawsThroughGuardBand()) {
        program = m_pProgram;
    }
    program->use();
    kmMat4 identity;
    kmMat4Identity(&identity);
    program->setUniformLocationWithMatrix4fv(program->getUniformLocationForBuiltin(kCCUniformMVPMatrix), identity.mat,
                                             1);
    ccGLBlendFunc(m_tBlend.src, m_tBlend.dst);
    // The plain program's fragments are the texels: an opaque texture's need no blending.
    const bool unblended = program != m_pProgram && m_bOpaqueTexture && ccGLSuspendBlendingForOpaqueDraw();
    ccGLBindTexture2D(m_uTexture);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    // Client-side arrays: no buffer object may be bound for them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(Vertex);
    const char* base = reinterpret_cast<const char*>(m_vertices.data());
    glVertexAttribPointer(kCCVertexAttrib_Position, 4, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, position));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(Vertex, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(Vertex, color));
    glDrawElements(GL_TRIANGLES, GLsizei(quads) * 6, GL_UNSIGNED_SHORT, m_indices.data());
    if (unblended) {
        ccGLResumeBlending();
    }
    CHECK_GL_ERROR_DRAW();
    g_uNumberOfDraws++;
    ccGLDrewQuads(quads);
}

NS_FN_END
