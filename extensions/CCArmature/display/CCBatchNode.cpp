// Armature batches. Armatures inside a batch write their quads in the batch node's space (see
// CCSkin::draw), so the quads they leave for the shared last draw sit where each armature stands.
#include "extensions/CCArmature/display/CCBatchNode.h"

#include "extensions/CCArmature/CCArmature.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTextureAtlas.h"

NS_FN_EXT_BEGIN

CCBatchNode* CCBatchNode::create()
{
    CCBatchNode* batch = new CCBatchNode();
    if (!batch->init()) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

CCBatchNode::CCBatchNode()
: m_pAtlas(nullptr)
{
}

bool CCBatchNode::init()
{
    const bool ok = CCNode::init();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return ok;
}

void CCBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCNode::addChild(child, zOrder, tag);
    if (child->getParent() != this)
        return;
    if (CCArmature* armature = dynamic_cast<CCArmature*>(child))
        armature->setBatchNode(this);
}

void CCBatchNode::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    transform();
    sortAllChildren();
    draw();
    m_uOrderOfArrival = 0;
    endGridVisit(grid);
    kmGLPopMatrix();
}

void CCBatchNode::draw()
{
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram() != nullptr, "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    // Last frame's atlas may be gone with the armature that drew into it.
    m_pAtlas = nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCNode* child = static_cast<CCNode*>(object);
        child->visit();
        if (CCArmature* armature = dynamic_cast<CCArmature*>(child))
            m_pAtlas = armature->getTextureAtlas();
    }

    if (m_pAtlas != nullptr) {
        getShaderProgram()->use();
        getShaderProgram()->setUniformsForBuiltins();
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_pAtlas->drawQuads();
        m_pAtlas->removeAllQuads();
    }
}

NS_FN_EXT_END
