// The quad emitter. Its quads are written in place by the step and uploaded once per step;
// the index buffer is built once per capacity. Vertex array objects record the layout when
// the driver has them; without them the layout is set before every draw.
#include "particle_nodes/CCParticleSystemQuad.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CCDirector.h"
#include "ccMacros.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCQuadIndices.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

NS_FN_BEGIN

namespace {

// 16-bit indices address vertices 0..65535: four per quad.
constexpr unsigned int kMaxParticlesWith16BitIndices = 16384;
// 32-bit indices address far more than an effect needs; beyond this a property list is taken
// to be asking for gigabytes, not for particles.
constexpr unsigned int kMaxParticlesWith32BitIndices = 1u << 22;

// Truncation towards zero, as a byte; values outside the byte's range (which interpolation
// can only reach by rounding) saturate instead of wrapping.
inline GLubyte colourByte(float value)
{
    if (!(value > 0)) {
        return 0;
    }
    return value >= 255 ? 255 : static_cast<GLubyte>(static_cast<int>(value));
}

}  // namespace

CCParticleSystemQuad::CCParticleSystemQuad()
    : m_pQuads(nullptr)
    , m_pIndices(nullptr)
    , m_eIndexType(GL_UNSIGNED_SHORT)
    , m_uVAOname(0)
    , m_pBuffersVBO{0, 0}
    , m_tTextureRect(CCRectZero)
    , m_bHasTextureRect(false)
{
}

CCParticleSystemQuad::~CCParticleSystemQuad()
{
    freeMemory();
    deleteBuffers();
}

namespace {

// Holds a new emitter until its initialiser succeeds. An emitter that fails is dropped the way
// the scheduler expects: its update is registered by then.
class NewEmitter
{
public:
    NewEmitter() : m_pEmitter(new CCParticleSystemQuad()) {}
    ~NewEmitter()
    {
        if (m_pEmitter != nullptr) {
            m_pEmitter->cleanup();
            m_pEmitter->release();
        }
    }
    NewEmitter(const NewEmitter&) = delete;
    NewEmitter& operator=(const NewEmitter&) = delete;

    CCParticleSystemQuad* operator->() const { return m_pEmitter; }
    CCParticleSystemQuad* keep()
    {
        CCParticleSystemQuad* emitter = m_pEmitter;
        m_pEmitter = nullptr;
        emitter->autorelease();
        return emitter;
    }

private:
    CCParticleSystemQuad* m_pEmitter;
};

}  // namespace

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile)
{
    std::string failure;
    {
        NewEmitter emitter;
        if (emitter->readFile(plistFile)) {
            return emitter.keep();
        }
        failure = emitter->getLoadFailure();
    }
    // Reported once the emitter is gone: a script error unwinds from here, and dropping an
    // engine object may call into the script engine, which must not happen while it unwinds.
    reportLoadFailure(failure);
    return nullptr;
}

CCParticleSystemQuad* CCParticleSystemQuad::create()
{
    NewEmitter emitter;
    return emitter->init() ? emitter.keep() : nullptr;
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithTotalParticles(unsigned int numberOfParticles)
{
    NewEmitter emitter;
    return emitter->initWithTotalParticles(numberOfParticles) ? emitter.keep() : nullptr;
}

unsigned int CCParticleSystemQuad::maxQuadParticles()
{
    return CCTextureAtlas::supportsThirtyTwoBitIndices() ? kMaxParticlesWith32BitIndices
                                                          : kMaxParticlesWith16BitIndices;
}

bool CCParticleSystemQuad::fitsIndices(unsigned int numberOfParticles) const
{
    const unsigned int limit = m_eIndexType == GL_UNSIGNED_INT ? kMaxParticlesWith32BitIndices
                                                               : kMaxParticlesWith16BitIndices;
    if (numberOfParticles <= limit) {
        return true;
    }
    // Larger totals would wrap the indices and draw other particles' vertices.
    CCLog("fennec: CCParticleSystemQuad: %u particles are beyond the %u that one emitter draws", numberOfParticles,
          limit);
    return false;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles)
{
    // Checked before the base changes the total, so a refused call leaves the arrays and the
    // total matching.
    CCAssert(m_pQuads == nullptr && m_pIndices == nullptr, "Memory already alloced");
    m_eIndexType = CCTextureAtlas::supportsThirtyTwoBitIndices() ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (!fitsIndices(numberOfParticles)) {
        return false;
    }
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (!allocMemory()) {
        return false;
    }
    initIndices();
    setupVBOandVAO();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleSystemQuad::allocMemory()
{
    CCAssert(m_pQuads == nullptr && m_pIndices == nullptr, "Memory already alloced");
    CCAssert(!m_pBatchNode, "Memory should not be alloced when not using batchNode");
    // calloc zero-fills and gives NULL rather than throwing when memory runs out.
    const size_t slots = m_uTotalParticles > 0 ? m_uTotalParticles : 1;
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(calloc(slots, sizeof(ccV3F_C4B_T2F_Quad)));
    m_pIndices = calloc(slots * 6, indexSize());
    if (m_pQuads == nullptr || m_pIndices == nullptr) {
        CCLog("fennec: Particle system: not enough memory");
        freeMemory();
        return false;
    }
    return true;
}

void CCParticleSystemQuad::freeMemory()
{
    free(m_pQuads);
    m_pQuads = nullptr;
    free(m_pIndices);
    m_pIndices = nullptr;
}

void CCParticleSystemQuad::initIndices()
{
    if (m_pIndices == nullptr) {
        return;
    }
    if (m_eIndexType == GL_UNSIGNED_INT) {
        ccFillQuadIndices(static_cast<GLuint*>(m_pIndices), m_uTotalParticles);
    } else {
        ccFillQuadIndices(static_cast<GLushort*>(m_pIndices), m_uTotalParticles);
    }
}

void CCParticleSystemQuad::deleteBuffers()
{
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        glDeleteBuffers(2, m_pBuffersVBO);
        m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    }
    if (m_uVAOname != 0) {
        glDeleteVertexArrays(1, &m_uVAOname);
        m_uVAOname = 0;
    }
    ccGLBindVAO(0);
}

void CCParticleSystemQuad::bindVertexLayout()
{
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Particles are flat: the z of a vertex is never read.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
}

void CCParticleSystemQuad::setupVBOandVAO()
{
    deleteBuffers();
    glGenVertexArrays(1, &m_uVAOname);
    ccGLBindVAO(m_uVAOname);
    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * m_uTotalParticles), m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexSize() * 6 * m_uTotalParticles), m_pIndices,
                 GL_STATIC_DRAW);
    // With a vertex array object the layout is recorded once; without one draw sets it.
    if (m_uVAOname != 0) {
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        bindVertexLayout();
    }
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CHECK_GL_ERROR_DEBUG();
}

// ---------------------------------------------------------------- texture

void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& pointRect)
{
    m_tTextureRect = pointRect;
    m_bHasTextureRect = true;
    ccV3F_C4B_T2F_Quad* quads = writableQuads();
    if (quads == nullptr) {
        return;
    }
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const CCRect rect = CCRectMake(pointRect.origin.x * scale, pointRect.origin.y * scale,
                                   pointRect.size.width * scale, pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_pTexture != nullptr) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float bottom = rect.origin.y / high + rect.size.height / high;
    const float right = left + rect.size.width / wide;
    // Texture rows run downwards: the top vertices get the smaller v.
    const float top = rect.origin.y / high;

    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        ccV3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = tex2(left, top);
        quad.tr.texCoords = tex2(right, top);
        quad.bl.texCoords = tex2(left, bottom);
        quad.br.texCoords = tex2(right, bottom);
    }
}

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect)
{
    if (m_pTexture == nullptr || texture == nullptr || m_pTexture->getName() != texture->getName()) {
        CCParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture)
{
    CCAssert(texture != nullptr, "CCParticleSystemQuad::setTexture() - texture must not be NULL");
    if (texture == nullptr) {
        return;
    }
    const CCSize size = texture->getContentSize();
    setTextureWithRect(texture, CCRectMake(0, 0, size.width, size.height));
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* spriteFrame)
{
    CCAssert(spriteFrame != nullptr, "CCParticleSystemQuad::setDisplayFrame() - frame must not be NULL");
    CCAssert(spriteFrame->getOffsetInPixels().equals(CCPointZero),
             "QuadParticle only supports SpriteFrames with no offsets");
    CCTexture2D* texture = spriteFrame->getTexture();
    if (m_pTexture == nullptr || texture == nullptr || texture->getName() != m_pTexture->getName()) {
        setTexture(texture);
    }
}

// ---------------------------------------------------------------- the step's hooks

void CCParticleSystemQuad::updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition)
{
    // Batched, a particle keeps its own slot of the slice; alone, the live particles fill the
    // first quads in step order.
    ccV3F_C4B_T2F_Quad& quad = m_pBatchNode != nullptr ? writableQuads()[particle->atlasIndex] : m_pQuads[m_uParticleIdx];

    const ccColor4F& c = particle->color;
    ccColor4B colour;
    if (m_bOpacityModifyRGB) {
        colour = {colourByte(c.r * c.a * 255), colourByte(c.g * c.a * 255), colourByte(c.b * c.a * 255),
                  colourByte(c.a * 255)};
    } else {
        colour = {colourByte(c.r * 255), colourByte(c.g * 255), colourByte(c.b * 255), colourByte(c.a * 255)};
    }
    quad.bl.colors = colour;
    quad.br.colors = colour;
    quad.tl.colors = colour;
    quad.tr.colors = colour;

    const float half = particle->size / 2;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0) {
        const float x1 = -half;
        const float y1 = -half;
        const float x2 = half;
        const float y2 = half;
        // A positive rotation turns the square clockwise, like a node's.
        const float r = -particle->rotation * 0.017453292f;
        const float cr = cosf(r);
        const float sr = sinf(r);
        quad.bl.vertices.x = x1 * cr - y1 * sr + x;
        quad.bl.vertices.y = x1 * sr + y1 * cr + y;
        quad.br.vertices.x = x2 * cr - y1 * sr + x;
        quad.br.vertices.y = x2 * sr + y1 * cr + y;
        quad.tr.vertices.x = x2 * cr - y2 * sr + x;
        quad.tr.vertices.y = x2 * sr + y2 * cr + y;
        quad.tl.vertices.x = x1 * cr - y2 * sr + x;
        quad.tl.vertices.y = x1 * sr + y2 * cr + y;
    } else {
        quad.bl.vertices.x = x - half;
        quad.bl.vertices.y = y - half;
        quad.br.vertices.x = x + half;
        quad.br.vertices.y = y - half;
        quad.tl.vertices.x = x - half;
        quad.tl.vertices.y = y + half;
        quad.tr.vertices.x = x + half;
        quad.tr.vertices.y = y + half;
    }
}

void CCParticleSystemQuad::postStep()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * m_uTotalParticles), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    CHECK_GL_ERROR_DRAW();
}

void CCParticleSystemQuad::draw()
{
    // Without a texture, or never given any particle slots, there is nothing to draw.
    if (m_pTexture == nullptr || m_pQuads == nullptr) {
        return;
    }
    CCAssert(!m_pBatchNode, "draw should not be called when added to a particleBatchNode");
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    if (m_uVAOname != 0) {
        ccGLBindVAO(m_uVAOname);
    } else {
        ccGLBindVAO(0);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        bindVertexLayout();
    }
    glDrawElements(GL_TRIANGLES, GLsizei(m_uParticleIdx * 6), m_eIndexType, nullptr);
    if (m_uVAOname == 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ++g_uNumberOfDraws;
    CHECK_GL_ERROR_DRAW();
}

// ---------------------------------------------------------------- capacity

ccV3F_C4B_T2F_Quad* CCParticleSystemQuad::writableQuads()
{
    if (m_pBatchNode == nullptr) {
        return m_pQuads;
    }
    ccV3F_C4B_T2F_Quad* atlasQuads = m_pBatchNode->getTextureAtlas()->getQuads();
    return atlasQuads != nullptr ? atlasQuads + m_uAtlasIndex : nullptr;
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode) {
        return;
    }
    // An emitter joins a batch through the batch's addChild, which first gives it a slice of
    // the atlas; any other batch has no room for its quads.
    if (batchNode != nullptr && getParent() != batchNode) {
        CCLog("fennec: CCParticleSystemQuad::setBatchNode: the emitter is not a child of that batch node");
        return;
    }
    CCParticleBatchNode* oldBatch = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);
    if (batchNode == nullptr) {
        if (!allocMemory()) {
            return;
        }
        initIndices();
        if (oldBatch->getTexture() != nullptr) {
            setTexture(oldBatch->getTexture());
        }
        setupVBOandVAO();
    } else if (oldBatch == nullptr) {
        // What the emitter showed alone shows in the batch at once.
        if (m_pQuads != nullptr) {
            memcpy(writableQuads(), m_pQuads, sizeof(ccV3F_C4B_T2F_Quad) * size_t(m_uTotalParticles));
        }
        freeMemory();
        deleteBuffers();
    }
}

void CCParticleSystemQuad::setTotalParticlesInBatch(unsigned int totalParticles)
{
    // The emitter draws alone again when it leaves the batch.
    if (!fitsIndices(totalParticles)) {
        return;
    }
    if (totalParticles > m_uAllocatedParticles) {
        void* particles = realloc(static_cast<void*>(m_pParticles), sizeof(tCCParticle) * size_t(totalParticles));
        if (particles == nullptr) {
            CCLog("Particle system: out of memory");
            return;
        }
        m_pParticles = static_cast<tCCParticle*>(particles);
        memset(static_cast<void*>(m_pParticles), 0, sizeof(tCCParticle) * size_t(totalParticles));
        m_uAllocatedParticles = totalParticles;
    }
    // The slice follows the total before any particle can use it: the later emitters' quads
    // move out of the way first, and a batch that cannot grow keeps the old total.
    if (!m_pBatchNode->resizeChildSlice(this, totalParticles)) {
        CCLog("fennec: CCParticleSystemQuad: the batch node has no room for %u particles; the total stays %u",
              totalParticles, m_uTotalParticles);
        return;
    }
    // The slots are numbered afresh, so the live particles go now (a reset would end them at
    // the next step anyway) rather than die later into slots that are no longer theirs.
    const unsigned int kept = m_uTotalParticles < totalParticles ? m_uTotalParticles : totalParticles;
    for (unsigned int i = 0; i < kept; ++i) {
        m_pBatchNode->disableParticle(m_uAtlasIndex + i);
    }
    m_uParticleCount = 0;
    m_uTotalParticles = totalParticles;
    for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
        m_pParticles[i].atlasIndex = i;
    }
    if (m_bHasTextureRect) {
        initTexCoordsWithRect(m_tTextureRect);
    }
    resetSystem();
}

void CCParticleSystemQuad::setTotalParticles(unsigned int totalParticles)
{
    if (m_pBatchNode != nullptr) {
        setTotalParticlesInBatch(totalParticles);
        return;
    }
    if (totalParticles > m_uAllocatedParticles) {
        if (!fitsIndices(totalParticles)) {
            return;
        }
        // realloc keeps a block when it fails, so each pointer is replaced only on success and
        // the blocks that did grow are kept.
        void* particles = realloc(static_cast<void*>(m_pParticles), sizeof(tCCParticle) * size_t(totalParticles));
        if (particles != nullptr) {
            m_pParticles = static_cast<tCCParticle*>(particles);
        }
        void* quads = realloc(m_pQuads, sizeof(ccV3F_C4B_T2F_Quad) * size_t(totalParticles));
        if (quads != nullptr) {
            m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(quads);
        }
        void* indices = realloc(m_pIndices, indexSize() * 6 * size_t(totalParticles));
        if (indices != nullptr) {
            m_pIndices = indices;
        }
        if (particles == nullptr || quads == nullptr || indices == nullptr) {
            CCLog("Particle system: out of memory");
            return;
        }
        memset(static_cast<void*>(m_pParticles), 0, sizeof(tCCParticle) * size_t(totalParticles));
        // The quads already there keep their texture coordinates; the new room gets those of
        // the last texture rectangle.
        memset(&m_pQuads[m_uAllocatedParticles], 0,
               sizeof(ccV3F_C4B_T2F_Quad) * size_t(totalParticles - m_uAllocatedParticles));
        m_uAllocatedParticles = totalParticles;
        m_uTotalParticles = totalParticles;
        if (m_pBatchNode != nullptr) {
            for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
                m_pParticles[i].atlasIndex = i;
            }
        }
        if (m_bHasTextureRect) {
            initTexCoordsWithRect(m_tTextureRect);
        }
        initIndices();
        setupVBOandVAO();
        // An emitter made without an initialiser gets its slots here, and draws with them.
        if (getShaderProgram() == nullptr) {
            setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
        }
    } else {
        m_uTotalParticles = totalParticles;
    }
    resetSystem();
}

NS_FN_END
