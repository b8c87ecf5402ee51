// The texture atlas. Quad moves keep the order of all other quads; the vertex buffer is
// re-specified (orphaned) and written through a mapped pointer before a draw that follows a
// change, so a frame's draw uploads at most once and allocates nothing.
#include "textures/CCTextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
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

}  // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(nullptr)
    , m_uVAOname(0)
    , m_pBuffersVBO{0, 0}
    , m_bDirty(false)
    , m_uUploadedQuads(0)
    , m_eIndexType(GL_UNSIGNED_SHORT)
    , m_uTotalQuads(0)
    , m_uCapacity(0)
    , m_pTexture(nullptr)
    , m_pQuads(nullptr)
{
}

CCTextureAtlas::~CCTextureAtlas()
{
    freeArrays();
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname != 0) {
        glDeleteVertexArrays(1, &m_uVAOname);
        ccGLBindVAO(0);
    }
    CC_SAFE_RELEASE(m_pTexture);
}

void CCTextureAtlas::freeArrays()
{
    free(m_pQuads);
    m_pQuads = nullptr;
    free(m_pIndices);
    m_pIndices = nullptr;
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
    CCAssert(m_pQuads == nullptr && m_pIndices == nullptr, "");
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
    m_pIndices = calloc(size_t(capacity) * 6, indexSize());
    if ((m_pQuads == nullptr || m_pIndices == nullptr) && capacity > 0) {
        freeArrays();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    setupIndices();
    setupVBOandVAO();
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

void CCTextureAtlas::setupIndices()
{
    if (m_pIndices == nullptr) {
        return;
    }
    if (m_eIndexType == GL_UNSIGNED_INT) {
        ccFillQuadIndices(static_cast<GLuint*>(m_pIndices), m_uCapacity);
    } else {
        ccFillQuadIndices(static_cast<GLushort*>(m_pIndices), m_uCapacity);
    }
}

void CCTextureAtlas::bindVertexLayout(bool enableArrays)
{
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    if (enableArrays) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
    }
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    if (enableArrays) {
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
    }
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    if (enableArrays) {
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    }
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
}

void CCTextureAtlas::setupVBOandVAO()
{
    glGenVertexArrays(1, &m_uVAOname);
    ccGLBindVAO(m_uVAOname);
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexSize() * 6 * m_uCapacity), m_pIndices, GL_STATIC_DRAW);
    // With a vertex array object the layout is recorded once; without one it is set per draw.
    if (m_uVAOname != 0) {
        bindVertexLayout(true);
    }
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
    CHECK_GL_ERROR_DEBUG();
}

void CCTextureAtlas::mapBuffers()
{
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexSize() * 6 * m_uCapacity), m_pIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;
    CHECK_GL_ERROR_DEBUG();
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

    // realloc keeps the old block when it fails, so each pointer is replaced only on success.
    const size_t quadBytes = sizeof(ccV3F_C4B_T2F_Quad) * size_t(newCapacity);
    const size_t indexBytes = indexSize() * 6 * size_t(newCapacity);
    void* quads = realloc(m_pQuads, quadBytes > 0 ? quadBytes : 1);
    if (quads != nullptr) {
        m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(quads);
    }
    void* indices = realloc(m_pIndices, indexBytes > 0 ? indexBytes : 1);
    if (indices != nullptr) {
        m_pIndices = indices;
    }
    if (quads == nullptr || indices == nullptr) {
        CCLog("fennec: CCTextureAtlas: not enough memory");
        freeArrays();
        m_uTotalQuads = 0;
        m_uCapacity = 0;
        return false;
    }
    if (newCapacity > oldCapacity) {
        memset(&m_pQuads[oldCapacity], 0, sizeof(ccV3F_C4B_T2F_Quad) * (newCapacity - oldCapacity));
    }
    setupIndices();
    mapBuffers();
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

void CCTextureAtlas::uploadQuads(unsigned int count)
{
    const GLsizeiptr bytes = GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * count);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // The buffer keeps the storage of the whole capacity (set up with it) and is rewritten in
    // place: fresh storage every frame (orphaning) made the software renderer allocate and
    // clear the whole buffer each frame, several times the cost of drawing 100,000 quads.
    void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    if (mapped != nullptr) {
        memcpy(mapped, m_pQuads, size_t(bytes));
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_pQuads);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = count;
    m_bDirty = false;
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
    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);
    // A draw reaching past what was last uploaded re-uploads too, or GL would read stale or
    // missing vertices.
    if (m_bDirty || start + n > m_uUploadedQuads) {
        uploadQuads(start + n);
    }
    if (m_uVAOname != 0) {
        ccGLBindVAO(m_uVAOname);
    } else {
        // Without a vertex array object the caller has enabled the arrays through the state
        // cache; only the pointers into this atlas's buffer are set here.
        ccGLBindVAO(0);
        bindVertexLayout(false);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(n * 6), m_eIndexType,
                   reinterpret_cast<GLvoid*>(size_t(start) * 6 * indexSize()));
    if (m_uVAOname == 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ++g_uNumberOfDraws;
    CHECK_GL_ERROR_DRAW();
}

NS_FN_END
