// The particle batch node: the children's slices of the shared atlas, kept consecutive and in z
// order through insertion, reordering, removal and changes of a child's total, and the one
// draw call for all of them.
#include "particle_nodes/CCParticleBatchNode.h"

#include <cstring>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "kazmath/GL/matrix.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

NS_FN_BEGIN

namespace {

const ccBlendFunc kPremultipliedBlend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

inline bool sameBlend(const ccBlendFunc& a, const ccBlendFunc& b)
{
    return a.src == b.src && a.dst == b.dst;
}

inline CCParticleSystem* systemAt(CCArray* children, unsigned int index)
{
    return static_cast<CCParticleSystem*>(static_cast<CCNode*>(children->data->arr[index]));
}

}  // namespace

CCParticleBatchNode::CCParticleBatchNode()
    : m_pTextureAtlas(nullptr)
    , m_tBlendFunc(kPremultipliedBlend)
{
}

CCParticleBatchNode::~CCParticleBatchNode()
{
    // A child that something else keeps alive must not go on writing into this atlas: it
    // draws itself again.
    if (m_pChildren != nullptr) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            CCParticleSystem* child = systemAt(m_pChildren, i);
            if (child->getBatchNode() == this && child->retainCount() > 1) {
                child->setBatchNode(nullptr);
            }
        }
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCParticleBatchNode* node = new CCParticleBatchNode();
    node->autorelease();
    node->initWithTexture(texture, capacity);
    return node;
}

CCParticleBatchNode* CCParticleBatchNode::create(const char* fileImage, unsigned int capacity)
{
    CCParticleBatchNode* node = new CCParticleBatchNode();
    node->autorelease();
    node->initWithFile(fileImage, capacity);
    return node;
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        // A capacity the indices cannot address: an empty atlas that grows as children come.
        CCLog("fennec: CCParticleBatchNode: a capacity of %u quads cannot be had; starting empty", capacity);
        atlas->release();
        atlas = new CCTextureAtlas();
        atlas->initWithTexture(texture, 0);
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;

    if (m_pChildren == nullptr) {
        m_pChildren = new CCArray();
        // The children array is only a list of emitters: a capacity it cannot have is no reason
        // to fail, it grows as they come.
        m_pChildren->initWithCapacity(capacity < 64 ? capacity : 64);
    }
    m_tBlendFunc = kPremultipliedBlend;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleBatchNode::initWithFile(const char* fileImage, unsigned int capacity)
{
    CCTexture2D* texture = fileImage != nullptr ? CCTextureCache::sharedTextureCache()->addImage(fileImage) : nullptr;
    return initWithTexture(texture, capacity);
}

void CCParticleBatchNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    if (atlas == m_pTextureAtlas) {
        return;
    }
    CC_SAFE_RETAIN(atlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
}

// ---------------------------------------------------------------- children

void CCParticleBatchNode::addChild(CCNode* child)
{
    CCAssert(child != nullptr, "Argument must be non-NULL");
    addChild(child, child->getZOrder(), child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder)
{
    CCAssert(child != nullptr, "Argument must be non-NULL");
    addChild(child, zOrder, child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != nullptr, "Argument must be non-NULL");
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    CCAssert(system != nullptr, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    CCAssert(system->getTexture() != nullptr && texture != nullptr &&
                 system->getTexture()->getName() == texture->getName(),
             "CCParticleSystem is not using the same texture id");
    CCAssert(system->getParent() == nullptr, "child already added. It can't be added again");
    // The node tree's own checks (no loop, no deeper than the tree may grow), before anything
    // changes here.
    if (!acceptsSubtree(system)) {
        return;
    }
    // The first child chooses the blend function for all.
    if (m_pChildren->count() == 0) {
        m_tBlendFunc = system->getBlendFunc();
    }
    CCAssert(sameBlend(m_tBlendFunc, system->getBlendFunc()),
             "Can't add a PaticleSystem that uses a different blending function");

    // The room is made before the child joins the tree, so a refusal leaves no trace.
    const unsigned int position = searchNewPositionInChildrenForZ(zOrder);
    unsigned int atlasIndex = 0;
    if (position > 0) {
        CCParticleSystem* previous = systemAt(m_pChildren, position - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    if (!insertChild(system, atlasIndex)) {
        return;
    }
    addChildHelper(system, zOrder, tag);
    updateAllAtlasIndexes();
    system->setBatchNode(this);
}

unsigned int CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int z, int tag)
{
    CCAssert(child != nullptr, "Argument must be non-nil");
    CCAssert(child->getParent() == nullptr, "child already added. It can't be added again");
    const unsigned int position = searchNewPositionInChildrenForZ(z);
    m_pChildren->insertObject(child, position);
    child->setTag(tag);
    child->_setZOrder(z);
    child->setParent(this);
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return position;
}

unsigned int CCParticleBatchNode::searchNewPositionInChildrenForZ(int z)
{
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; ++i) {
        if (systemAt(m_pChildren, i)->getZOrder() > z) {
            return i;
        }
    }
    return count;
}

bool CCParticleBatchNode::insertChild(CCParticleSystem* system, unsigned int index)
{
    CCAssert(system != nullptr, "Argument must be non-nil");
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    CCAssert(index <= used, "CCParticleBatchNode::insertChild() - atlas index out of range");
    const unsigned int total = system->getTotalParticles();
    if (total > m_pTextureAtlas->getCapacity() - used) {
        if (!increaseAtlasCapacityTo(used + total)) {
            return false;
        }
    }
    system->setAtlasIndex(index);
    // The slices after the index move up to make room; the room itself is cleared so that no
    // stale quad of a former child shows before the new one writes its own.
    m_pTextureAtlas->moveQuadsFromIndex(index, index + total);
    zeroQuads(index, total);
    m_pTextureAtlas->increaseTotalQuadsWith(total);
    updateAllAtlasIndexes();
    return true;
}

void CCParticleBatchNode::reorderChild(CCNode* child, int zOrder)
{
    CCAssert(child != nullptr, "Child must be non-NULL");
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    CCAssert(system != nullptr, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    CCAssert(m_pChildren->containsObject(system), "Child doesn't belong to batch");
    if (zOrder == system->getZOrder()) {
        return;
    }
    if (m_pChildren->count() > 1) {
        const unsigned int oldPosition = m_pChildren->indexOfObject(system);
        unsigned int newPosition = searchNewPositionInChildrenForZ(zOrder);
        // The child is taken out before it goes back in: positions after it shift down by one.
        if (oldPosition < newPosition) {
            --newPosition;
        }
        if (oldPosition != newPosition) {
            system->retain();
            m_pChildren->removeObjectAtIndex(oldPosition);
            m_pChildren->insertObject(system, newPosition);
            system->release();

            const unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), system->getAtlasIndex());
            system->updateWithNoTime();
        }
    }
    system->_setZOrder(zOrder);
}

void CCParticleBatchNode::removeChild(CCNode* child, bool cleanup)
{
    if (child == nullptr) {
        return;
    }
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    CCAssert(system != nullptr, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    CCAssert(m_pChildren->containsObject(system),
             "CCParticleBatchNode doesn't contain the sprite. Can't remove it");
    // The children array may hold the last reference.
    system->retain();
    CCNode::removeChild(system, cleanup);
    // An exit event may already have taken it out: the slice goes only once.
    if (system->getBatchNode() == this && !m_pChildren->containsObject(system)) {
        const unsigned int index = system->getAtlasIndex();
        const unsigned int total = system->getTotalParticles();
        m_pTextureAtlas->removeQuadsAtIndex(index, total);
        zeroQuads(m_pTextureAtlas->getTotalQuads(), total);
        system->setBatchNode(nullptr);
        updateAllAtlasIndexes();
    }
    system->release();
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        systemAt(m_pChildren, i)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_pTextureAtlas->removeAllQuads();
}

bool CCParticleBatchNode::resizeChildSlice(CCParticleSystem* child, unsigned int newTotal)
{
    CCAssert(child != nullptr && m_pChildren->containsObject(child), "Child doesn't belong to batch");
    const unsigned int oldTotal = child->getTotalParticles();
    const unsigned int end = child->getAtlasIndex() + oldTotal;
    if (newTotal > oldTotal) {
        const unsigned int extra = newTotal - oldTotal;
        const unsigned int used = m_pTextureAtlas->getTotalQuads();
        if (extra > m_pTextureAtlas->getCapacity() - used && !increaseAtlasCapacityTo(used + extra)) {
            return false;
        }
        m_pTextureAtlas->moveQuadsFromIndex(end, end + extra);
        zeroQuads(end, extra);
        m_pTextureAtlas->increaseTotalQuadsWith(extra);
    } else if (newTotal < oldTotal) {
        const unsigned int fewer = oldTotal - newTotal;
        m_pTextureAtlas->removeQuadsAtIndex(end - fewer, fewer);
        zeroQuads(m_pTextureAtlas->getTotalQuads(), fewer);
    }
    // Renumbered with the new length for this child: it stores its total only afterwards.
    unsigned int index = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCParticleSystem* system = systemAt(m_pChildren, i);
        system->setAtlasIndex(index);
        index += system == child ? newTotal : system->getTotalParticles();
    }
    return true;
}

void CCParticleBatchNode::updateAllAtlasIndexes()
{
    unsigned int index = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        CCParticleSystem* system = systemAt(m_pChildren, i);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

bool CCParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity)
{
    CCLog("fennec: CCParticleBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          static_cast<unsigned long>(m_pTextureAtlas->getCapacity()), static_cast<unsigned long>(quantity));
    // A resize in place would free the quads when it fails, while the emitters go on writing
    // into them: the larger atlas is made first and takes over only once it exists.
    CCTextureAtlas* larger = new CCTextureAtlas();
    if (!larger->initWithTexture(m_pTextureAtlas->getTexture(), quantity)) {
        larger->release();
        CCLog("%s : %s", "increaseAtlasCapacity", "fennec: WARNING: Not enough memory to resize the atlas");
        return false;
    }
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    memcpy(larger->getQuads(), m_pTextureAtlas->getQuads(), sizeof(ccV3F_C4B_T2F_Quad) * used);
    larger->increaseTotalQuadsWith(used);
    setTextureAtlas(larger);
    larger->release();
    return true;
}

void CCParticleBatchNode::zeroQuads(unsigned int index, unsigned int amount)
{
    if (amount > 0) {
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(index, amount);
        m_pTextureAtlas->setDirty(true);
    }
}

void CCParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    CCAssert(particleIndex < m_pTextureAtlas->getTotalQuads(),
             "CCParticleBatchNode::disableParticle() - index out of range");
    ccV3F_C4B_T2F_Quad& quad = m_pTextureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0;
    quad.tr.vertices.x = quad.tr.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = 0;
    quad.bl.vertices.x = quad.bl.vertices.y = 0;
}

// ---------------------------------------------------------------- drawing

void CCParticleBatchNode::visit()
{
    // The children are never visited: they write their quads from their own step. Nor does
    // the batch node take a draw-order number.
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    transform();
    draw();
    kmGLPopMatrix();
}

void CCParticleBatchNode::draw()
{
    if (m_pTextureAtlas->getTotalQuads() == 0) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // The atlas binds its own buffers; the arrays are enabled for drivers without vertex
    // array objects.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    m_pTextureAtlas->drawQuads();
}

// ---------------------------------------------------------------- texture protocol

CCTexture2D* CCParticleBatchNode::getTexture()
{
    return m_pTextureAtlas->getTexture();
}

void CCParticleBatchNode::setTexture(CCTexture2D* texture)
{
    m_pTextureAtlas->setTexture(texture);
    if (texture != nullptr && !texture->hasPremultipliedAlpha() && sameBlend(m_tBlendFunc, kPremultipliedBlend)) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCParticleBatchNode::setBlendFunc(ccBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

ccBlendFunc CCParticleBatchNode::getBlendFunc()
{
    return m_tBlendFunc;
}

NS_FN_END
