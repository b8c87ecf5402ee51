// The texture atlas. Quad moves keep the order of all other quads. A draw hands GL the quads
// where they are, as client-side arrays, with the index pattern from a buffer written once per
// capacity: on the software rasteriser that reads them in place, a changed quad costs no upload
// and the quads take no second copy in GL's memory. A frame's draw allocates nothing.
#include "textures/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCQuadIndices.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

namespace {

// 16-bit indices address vertices 0..65535: four per quad.
constexpr unsigned int kMaxQuadsWith16BitIndices = 16384;
// 32-bit indices: keep 4 x capacity and the byte sizes within range.
constexpr unsigned int kMaxQuadsWith32BitIndices = 0x0FFFFFFF;
// The configuration's GL facts decide once they are gathered; before that (no GL view yet)
// the driver is asked directly.
bool driverReads32BitIndices()
{
    static const char kExtension[] = "GL_OES_element_index_uint";
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    if (configuration->getMaxTextureSize() > 0) {
        return configuration->checkForGLExtension(kExtension);
    }
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && strstr(extensions, kExtension) != nullptr;
}

// Whether every vertex of the quads is opaque white; stops at the first block that isn't.
bool quadsOpaqueWhite(const ccV3F_C4B_T2F_Quad* quads, unsigned int count)
{
    uint32_t all = 0xFFFFFFFFu;
    for (unsigned int q = 0; q < count; ++q) {
        const ccV3F_C4B_T2F_Quad& quad = quads[q];
        uint32_t colors[4];
        memcpy(&colors[0], &quad.tl.colors, 4);
        memcpy(&colors[1], &quad.bl.colors, 4);
        memcpy(&colors[2], &quad.tr.colors, 4);
        memcpy(&colors[3], &quad.br.colors, 4);
        all &= colors[0] & colors[1] & colors[2] & colors[3];
        if ((q & 63) == 63 && all != 0xFFFFFFFFu) {
            return false;
        }
    }
    return all == 0xFFFFFFFFu;
}

}  // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_uIndexBuffer(0)
    , m_bDirty(false)
    , m_eIndexType(GL_UNSIGNED_SHORT)
    , m_uTotalQuads(0)
    , m_uCapacity(0)
    , m_pTexture(nullptr)
    , m_pQuads(nullptr)
{
}

CCTextureAtlas::~CCTextureAtlas()
{
    free(m_pQuads);
    if (m_uIndexBuffer != 0) {
        glDeleteBuffers(1, &m_uIndexBuffer);
    }
    CC_SAFE_RELEASE(m_pTexture);
}

bool CCTextureAtlas::supportsThirtyTwoBitIndices()
{
    return driverReads32BitIndices();
}

unsigned int CCTextureAtlas::getMaxCapacity() const
{
    return m_eIndexType == GL_UNSIGNED_INT ? kMaxQuadsWith32BitIndices : kMaxQuadsWith16BitIndices;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCAssert(m_pQuads == nullptr, "");
    m_eIndexType = driverReads32BitIndices() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (capacity > getMaxCapacity()) {
        CCLog("fennec: CCTextureAtlas: a capacity of %u quads is beyond the %u that the indices address", capacity,
              getMaxCapacity());
        return false;
    }
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;

    // calloc zero-fills, and gives NULL rather than throwing when memory runs out.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(capacity, sizeof(ccV3F_C4B_T2F_Quad)));
    if ((m_pQuads == nullptr && capacity > 0) || !setupIndexBuffer()) {
        free(m_pQuads);
        m_pQuads = nullptr;
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture)
{
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads()
{
    m_bDirty = true;
    return m_pQuads;
}

bool CCTextureAtlas::setupIndexBuffer()
{
    // The pattern only ever goes to GL: main memory holds it while it is written.
    const size_t bytes = indexSize() * 6 * size_t(m_uCapacity);
    void* indices = malloc(bytes > 0 ? bytes : 1);
    if (indices == nullptr) {
        return false;
    }
    if (m_eIndexType == GL_UNSIGNED_INT) {
        ccFillQuadIndices(static_cast<GLuint*>(indices), m_uCapacity);
    } else {
        ccFillQuadIndices(static_cast<GLushort*>(indices), m_uCapacity);
    }
    if (m_uIndexBuffer == 0) {
        glGenBuffers(1, &m_uIndexBuffer);
    }
    // The element binding belongs to the bound vertex array object: the default one, always.
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    free(indices);
    CHECK_GL_ERROR_DEBUG();
    return true;
}

void CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    CCAssert(index < m_uCapacity, "updateQuadWithTexture: Invalid index");
    if (index >= m_uCapacity) {
        return;
    }
    if (m_uTotalQuads < index + 1) {
        m_uTotalQuads = index + 1;
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    CCAssert(index < m_uCapacity, "insertQuadWithTexture: Invalid index");
    CCAssert(m_uTotalQuads + 1 <= m_uCapacity, "invalid totalQuads");
    if (index >= m_uCapacity || m_uTotalQuads + 1 > m_uCapacity) {
        return;
    }
    // An index past the used quads moves nothing; the gap below it keeps what it held.
    if (index < m_uTotalQuads) {
        memmove(&m_pQuads[index + 1], &m_pQuads[index], sizeof(ccV3F_C4B_T2F_Quad) * (m_uTotalQuads - index));
    }
    ++m_uTotalQuads;
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    CCAssert(index < m_uTotalQuads, "removeQuadAtIndex: Invalid index");
    if (index >= m_uTotalQuads) {
        return;
    }
    const unsigned int after = m_uTotalQuads - index - 1;
    if (after > 0) {
        memmove(&m_pQuads[index], &m_pQuads[index + 1], sizeof(ccV3F_C4B_T2F_Quad) * after);
    }
    --m_uTotalQuads;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    const bool inside = amount <= m_uTotalQuads && index <= m_uTotalQuads - amount;
    CCAssert(inside, "removeQuadAtIndex: index + amount out of bounds");
    if (!inside) {
        return;
    }
    const unsigned int after = m_uTotalQuads - index - amount;
    if (after > 0) {
        memmove(&m_pQuads[index], &m_pQuads[index + amount], sizeof(ccV3F_C4B_T2F_Quad) * after);
    }
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

void CCTextureAtlas::removeAllQuads()
{
    m_uTotalQuads = 0;
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity) {
        return true;
    }
    if (newCapacity > getMaxCapacity()) {
        CCLog("fennec: CCTextureAtlas: a capacity of %u quads is beyond the %u that the indices address", newCapacity,
              getMaxCapacity());
        return false;
    }
    const unsigned int oldCapacity = m_uCapacity;
    m_uTotalQuads = m_uTotalQuads < newCapacity ? m_uTotalQuads : newCapacity;
    m_uCapacity = newCapacity;

    // realloc keeps the old block when it fails, so the pointer is replaced only on success.
    const size_t quadBytes = sizeof(ccV3F_C4B_T2F_Quad) * size_t(newCapacity);
    void* quads = realloc(m_pQuads, quadBytes > 0 ? quadBytes : 1);
    if (quads != nullptr) {
        m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(quads);
    }
    if (quads == nullptr || !setupIndexBuffer()) {
        CCLog("fennec: CCTextureAtlas: not enough memory");
        free(m_pQuads);
        m_pQuads = nullptr;
        m_uTotalQuads = 0;
        m_uCapacity = 0;
        return false;
    }
    if (newCapacity > oldCapacity) {
        memset(&m_pQuads[oldCapacity], 0, sizeof(ccV3F_C4B_T2F_Quad) * (newCapacity - oldCapacity));
    }
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    // The count never passes the capacity: removals and moves trust it as the end of the
    // quads they shift.
    const unsigned int room = m_uCapacity - m_uTotalQuads;
    if (amount > room) {
        CCLog("fennec: CCTextureAtlas: %u more quads do not fit; the count stops at the capacity of %u", amount,
              m_uCapacity);
        amount = room;
    }
    m_uTotalQuads += amount;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    const bool valid = amount <= m_uTotalQuads && newIndex <= m_uTotalQuads - amount && oldIndex < m_uTotalQuads &&
                       amount <= m_uTotalQuads - oldIndex;
    CCAssert(valid, "insertQuadFromIndex:atIndex: Invalid index");
    if (!valid || oldIndex == newIndex || amount == 0) {
        return;
    }
    // A rotation moves the block and shifts the quads in between, without a scratch copy.
    ccV3F_C4B_T2F_Quad* quads = m_pQuads;
    if (newIndex < oldIndex) {
        std::rotate(quads + newIndex, quads + oldIndex, quads + oldIndex + amount);
    } else {
        std::rotate(quads + oldIndex, quads + oldIndex + amount, quads + newIndex + amount);
    }
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    const bool valid = index <= m_uTotalQuads && newIndex <= m_uCapacity &&
                       m_uTotalQuads - index <= m_uCapacity - newIndex;
    CCAssert(valid, "moveQuadsFromIndex move is out of bounds");
    if (!valid) {
        return;
    }
    memmove(&m_pQuads[newIndex], &m_pQuads[index], sizeof(ccV3F_C4B_T2F_Quad) * (m_uTotalQuads - index));
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    const bool valid = index <= m_uCapacity && amount <= m_uCapacity - index;
    CCAssert(valid, "fillWithEmptyQuadsFromIndex: index + amount out of bounds");
    if (!valid) {
        return;
    }
    memset(&m_pQuads[index], 0, sizeof(ccV3F_C4B_T2F_Quad) * amount);
}

bool CCTextureAtlas::useProgramForOpaqueWhite(const unsigned int* runs, unsigned int runCount)
{
    // The drawer has put its program in use with the matrices set; quads all opaque white are
    // drawn the same by the plain textured program with less work, when the drawer's is the
    // built-in textured, coloured one.
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* plain = cache ? cache->programForOpaqueWhite(ccGLProgramInUse()) : nullptr;
    if (plain == nullptr) {
        return false;
    }
    for (unsigned int r = 0; r < runCount; ++r) {
        if (!quadsOpaqueWhite(m_pQuads + runs[2 * r], runs[2 * r + 1] - runs[2 * r])) {
            return false;
        }
    }
    plain->use();
    plain->setUniformsForBuiltins();
    // The plain program's fragments are the texels.
    return m_pTexture != nullptr && m_pTexture->isOpaque() && ccGLSuspendBlendingForOpaqueDraw();
}

void CCTextureAtlas::bindForDrawing()
{
    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    // Client-side arrays belong to the default vertex array object; the state cache binds it
    // as it enables the three arrays.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(m_pQuads);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
}

void CCTextureAtlas::finishDrawing()
{
    // What GL draws is read from the quads at the draw: they are as drawn now.
    m_bDirty = false;
    ++g_uNumberOfDraws;
    CHECK_GL_ERROR_DRAW();
}

void CCTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    if (n == 0) {
        return;
    }
    // Never draw quads beyond the array, whatever the caller asks.
    if (start >= m_uCapacity || n > m_uCapacity - start) {
        return;
    }
    const unsigned int end = start + n;
    const unsigned int run[2] = {start, end};
    const bool unblended = useProgramForOpaqueWhite(run, 1);
    bindForDrawing();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndexBuffer);
    // A large draw goes to GL in the frame's parts (see ccGLQuadsLeftInPart).
    for (unsigned int first = start; first < end;) {
        const unsigned int count = std::min(ccGLQuadsLeftInPart(), end - first);
        glDrawElements(GL_TRIANGLES, GLsizei(count * 6), m_eIndexType,
                       reinterpret_cast<GLvoid*>(size_t(first) * 6 * indexSize()));
        ccGLDrewQuads(count);
        first += count;
    }
    // Drawers that hand GL their indices from memory expect no element buffer bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (unblended) {
        ccGLResumeBlending();
    }
    finishDrawing();
}

void CCTextureAtlas::drawQuadRuns(const unsigned int* runs, unsigned int runCount)
{
    bool any = false;
    for (unsigned int r = 0; r < runCount; ++r) {
        const unsigned int first = runs[2 * r];
        const unsigned int end = runs[2 * r + 1];
        // Never draw quads beyond the array, whatever the caller asks.
        if (first > end || end > m_uCapacity) {
            return;
        }
        any = any || first < end;
    }
    if (!any) {
        return;
    }
    // Each run is a stretch of the index buffer: drawn from there, it needs no indices of its
    // own, and the renderer shades only the run's vertices.
    const bool unblended = useProgramForOpaqueWhite(runs, runCount);
    bindForDrawing();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIndexBuffer);
    for (unsigned int r = 0; r < runCount; ++r) {
        const unsigned int first = runs[2 * r];
        const unsigned int count = runs[2 * r + 1] - first;
        if (count > 0) {
            glDrawElements(GL_TRIANGLES, GLsizei(count * 6), m_eIndexType,
                           reinterpret_cast<GLvoid*>(size_t(first) * 6 * indexSize()));
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (unblended) {
        ccGLResumeBlending();
    }
    finishDrawing();
}

NS_FN_END
