// The stencil clipping node. Each clipping node being visited owns one bit of the stencil
// buffer (its nesting depth); its children pass where its bit and every enclosing node's
// bit are set.
#include "misc_nodes/CCClippingNode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"

NS_FN_BEGIN

namespace {

GLint g_sStencilBits = -1;
// The bit of the clipping node being visited; -1 outside every clipping node.
GLint s_layer = -1;
bool s_bStencilBitsQueried = false;
bool s_bNestingWarned = false;

// A stencil is no child, so the tree's depth bound does not see it: entering, leaving or
// drawing a stencil continues the walk of the tree that holds its clipping node down the
// stencil's own tree. The levels of every stencil crossed so far, added up; each crossing
// keeps the sum within the tree's bound, so a chain of stencils (or a stencil that holds its
// own clipping node through later additions) ends instead of exhausting the stack.
unsigned int s_uLevelsAboveStencil = 0;
std::vector<CCNode*> s_heightWalk;
// Stencils of clipping nodes being freed, waiting for their release.
std::vector<CCNode*> s_stencilsToRelease;
bool s_bReleasingStencils = false;

unsigned int levelsBelowRoot(CCNode* node)
{
    unsigned int levels = 0;
    for (CCNode* parent = node->getParent(); parent != NULL; parent = parent->getParent()) {
        ++levels;
    }
    return levels;
}

// How many levels the node's subtree has below the node (0 for a leaf).
unsigned int subtreeHeight(CCNode* node)
{
    // Children are the node's depth plus one; walk with explicit depths kept beside the nodes.
    static std::vector<unsigned int> depths;
    unsigned int height = 0;
    s_heightWalk.clear();
    depths.clear();
    s_heightWalk.push_back(node);
    depths.push_back(0);
    while (!s_heightWalk.empty()) {
        CCNode* current = s_heightWalk.back();
        const unsigned int depth = depths.back();
        s_heightWalk.pop_back();
        depths.pop_back();
        height = std::max(height, depth);
        CCArray* children = current->getChildren();
        if (children == NULL) {
            continue;
        }
        const ccArray* data = children->data;
        for (unsigned int i = 0; i < data->num; i++) {
            s_heightWalk.push_back(static_cast<CCNode*>(data->arr[i]));
            depths.push_back(depth + 1);
        }
    }
    return height;
}

void setProgram(CCNode* n, CCGLProgram* p)
{
    n->setShaderProgram(p);
    CCArray* children = n->getChildren();
    if (!children) {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(children, child)
    {
        if (child) {
            setProgram(static_cast<CCNode*>(child), p);
        }
    }
}

// A rectangle over the whole viewport. Drawn in clip space: a window-sized rectangle in the
// node's parent space would miss part of the window as soon as an ancestor moves or scales,
// leaving stale bits there for an inverted node.
void drawFullViewportRect()
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    ccDrawSolidRect(ccp(-1, -1), ccp(1, 1), ccc4f(1, 1, 1, 1));
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
}

// The stencil state a clipping node changes, read before and written back after.
struct StencilState
{
    GLboolean enabled = GL_FALSE;
    GLuint writeMask = ~GLuint(0);
    GLenum func = GL_ALWAYS;
    GLint ref = 0;
    GLuint valueMask = ~GLuint(0);
    GLenum fail = GL_KEEP;
    GLenum passDepthFail = GL_KEEP;
    GLenum passDepthPass = GL_KEEP;

    void save()
    {
        GLint value = 0;
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
        writeMask = static_cast<GLuint>(value);
        glGetIntegerv(GL_STENCIL_FUNC, &value);
        func = static_cast<GLenum>(value);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
        valueMask = static_cast<GLuint>(value);
        glGetIntegerv(GL_STENCIL_FAIL, &value);
        fail = static_cast<GLenum>(value);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
        passDepthFail = static_cast<GLenum>(value);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
        passDepthPass = static_cast<GLenum>(value);
    }

    void restore() const
    {
        glStencilFunc(func, ref, valueMask);
        glStencilOp(fail, passDepthFail, passDepthPass);
        glStencilMask(writeMask);
        if (!enabled) {
            glDisable(GL_STENCIL_TEST);
        }
    }
};

} // namespace

CCClippingNode::CCClippingNode()
: m_pStencil(NULL)
, m_fAlphaThreshold(0.0f)
, m_bInverted(false)
, m_bStencilTooDeepWarned(false)
{
}

CCClippingNode::~CCClippingNode()
{
    if (m_pStencil == NULL) {
        return;
    }
    // Freeing a stencil can free a tree holding more clipping nodes, whose stencils can hold
    // more: they are released one after another here, not one inside another.
    s_stencilsToRelease.push_back(m_pStencil);
    m_pStencil = NULL;
    if (s_bReleasingStencils) {
        return;
    }
    s_bReleasingStencils = true;
    while (!s_stencilsToRelease.empty()) {
        CCNode* stencil = s_stencilsToRelease.back();
        s_stencilsToRelease.pop_back();
        stencil->release();
    }
    s_bReleasingStencils = false;
}

CCClippingNode* CCClippingNode::create()
{
    CCClippingNode* node = new CCClippingNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    CC_SAFE_DELETE(node);
    return NULL;
}

CCClippingNode* CCClippingNode::create(CCNode* pStencil)
{
    CCClippingNode* node = new CCClippingNode();
    if (node->init(pStencil)) {
        node->autorelease();
        return node;
    }
    CC_SAFE_DELETE(node);
    return NULL;
}

bool CCClippingNode::init()
{
    return init(NULL);
}

bool CCClippingNode::init(CCNode* pStencil)
{
    setStencil(pStencil);
    m_fAlphaThreshold = 1;
    m_bInverted = false;
    if (!s_bStencilBitsQueried) {
        s_bStencilBitsQueried = true;
        glGetIntegerv(GL_STENCIL_BITS, &g_sStencilBits);
        if (g_sStencilBits <= 0) {
            CCLog("Stencil buffer is not enabled.");
        }
    }
    return true;
}

int CCClippingNode::getStencilBits()
{
    return g_sStencilBits;
}

void CCClippingNode::setStencil(CCNode* pStencil)
{
    // Entering or drawing this node would enter or draw its stencil, which would do so again.
    bool holdsThis = false;
    for (CCNode* node = this; node != NULL && !holdsThis; node = node->getParent()) {
        holdsThis = node == pStencil;
    }
    CCAssert(!holdsThis, "setStencil: a clipping node's stencil can't be the node itself or one of its ancestors");
    if (holdsThis) {
        return;
    }
    CC_SAFE_RETAIN(pStencil);
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = pStencil;
}

bool CCClippingNode::beginStencilCrossing(unsigned int& levelsBefore)
{
    levelsBefore = s_uLevelsAboveStencil;
    const unsigned long long here = static_cast<unsigned long long>(s_uLevelsAboveStencil) + m_uDepth;
    const unsigned int stencilDepth = levelsBelowRoot(m_pStencil);
    if (here + 1 + subtreeHeight(m_pStencil) > kCCNodeMaxDepth) {
        if (!m_bStencilTooDeepWarned) {
            m_bStencilTooDeepWarned = true;
            CCLog("CCClippingNode: the stencil would reach more than %d levels below the root through the "
                  "stencils above it; it is skipped",
                  static_cast<int>(kCCNodeMaxDepth));
        }
        return false;
    }
    // The stencil's root stands where the stencil's own depth says, one level below this node.
    s_uLevelsAboveStencil = static_cast<unsigned int>(here + 1 - stencilDepth);
    return true;
}

void CCClippingNode::endStencilCrossing(unsigned int levelsBefore)
{
    s_uLevelsAboveStencil = levelsBefore;
}

void CCClippingNode::onEnter()
{
    CCNode::onEnter();
    unsigned int levelsBefore = 0;
    if (m_pStencil && beginStencilCrossing(levelsBefore)) {
        m_pStencil->onEnter();
        endStencilCrossing(levelsBefore);
    }
}

void CCClippingNode::onEnterTransitionDidFinish()
{
    CCNode::onEnterTransitionDidFinish();
    unsigned int levelsBefore = 0;
    if (m_pStencil && beginStencilCrossing(levelsBefore)) {
        m_pStencil->onEnterTransitionDidFinish();
        endStencilCrossing(levelsBefore);
    }
}

void CCClippingNode::onExitTransitionDidStart()
{
    unsigned int levelsBefore = 0;
    if (m_pStencil && beginStencilCrossing(levelsBefore)) {
        m_pStencil->onExitTransitionDidStart();
        endStencilCrossing(levelsBefore);
    }
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit()
{
    unsigned int levelsBefore = 0;
    if (m_pStencil && beginStencilCrossing(levelsBefore)) {
        m_pStencil->onExit();
        endStencilCrossing(levelsBefore);
    }
    CCNode::onExit();
}

void CCClippingNode::visit()
{
    if (g_sStencilBits < 1) {
        CCNode::visit();
        return;
    }
    if (!m_pStencil || !m_pStencil->isVisible()) {
        if (m_bInverted) {
            CCNode::visit();
        }
        return;
    }
    if (s_layer + 1 == g_sStencilBits) {
        if (!s_bNestingWarned) {
            s_bNestingWarned = true;
            char warning[200] = {0};
            snprintf(warning, sizeof(warning),
                     "Nesting more than %d stencils is not supported. Everything will be drawn without stencil for "
                     "this node and its childs.",
                     g_sStencilBits);
            CCLog("%s", warning);
        }
        CCNode::visit();
        return;
    }

    s_layer++;
    const GLint maskLayer = 1 << s_layer;
    const GLint maskLayerL = maskLayer - 1;
    const GLint maskLayerLe = maskLayer | maskLayerL;

    StencilState saved;
    saved.save();

    glEnable(GL_STENCIL_TEST);
    CHECK_GL_ERROR_DRAW();

    // Only this level's bit is written, so clearing leaves the enclosing levels' bits alone.
    glStencilMask(maskLayer);
    glClear(GL_STENCIL_BUFFER_BIT);

    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    glDepthMask(GL_FALSE);

    // Every pixel fails the test, so the colour buffer stays untouched while the failing
    // operation sets this level's bit to 0 (1 when inverted) across the window.
    glStencilFunc(GL_NEVER, maskLayer, maskLayer);
    glStencilOp(!m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    drawFullViewportRect();

    // The stencil's pixels write the opposite value, still without reaching the colour buffer.
    glStencilFunc(GL_NEVER, maskLayer, maskLayer);
    glStencilOp(!m_bInverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);

    if (m_fAlphaThreshold < 1) {
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program) {
            const GLint alphaValueLocation = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, m_fAlphaThreshold);
            setProgram(m_pStencil, program);
        }
    }

    unsigned int levelsBefore = 0;
    if (beginStencilCrossing(levelsBefore)) {
        kmGLPushMatrix();
        transform();
        m_pStencil->visit();
        kmGLPopMatrix();
        endStencilCrossing(levelsBefore);
    }

    glDepthMask(depthWriteMask);

    glStencilFunc(GL_EQUAL, maskLayerLe, maskLayerLe);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    CCNode::visit();

    saved.restore();
    s_layer--;
}

NS_FN_END
