// The stencil clipping node. Each clipping node being visited owns one bit of the stencil
// buffer (its nesting depth); its children pass where its bit and every enclosing node's
// bit are set.
#include "misc_nodes/CCClippingNode.h"

#include <cstdio>

#include "CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

NS_FN_BEGIN

namespace {

GLint g_sStencilBits = -1;
// The bit of the clipping node being visited; -1 outside every clipping node.
GLint s_layer = -1;
bool s_bStencilBitsQueried = false;
bool s_bNestingWarned = false;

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
        ccGLFlushPendingDraws();
        glStencilFunc(func, ref, valueMask);
        glStencilOp(fail, passDepthFail, passDepthPass);
        glStencilMask(writeMask);
        if (!enabled) {
            glDisable(GL_STENCIL_TEST);
        }
    }
};

} // namespace

CCClippingNode::CCClippingNode() : m_pStencil(NULL), m_fAlphaThreshold(0.0f), m_bInverted(false) {}

CCClippingNode::~CCClippingNode()
{
    CC_SAFE_RELEASE(m_pStencil);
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
    CC_SAFE_RETAIN(pStencil);
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = pStencil;
}

void CCClippingNode::onEnter()
{
    CCNode::onEnter();
    if (m_pStencil) {
        m_pStencil->onEnter();
    }
}

void CCClippingNode::onEnterTransitionDidFinish()
{
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil) {
        m_pStencil->onEnterTransitionDidFinish();
    }
}

void CCClippingNode::onExitTransitionDidStart()
{
    if (m_pStencil) {
        m_pStencil->onExitTransitionDidStart();
    }
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit()
{
    if (m_pStencil) {
        m_pStencil->onExit();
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

    ccGLFlushPendingDraws();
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

    kmGLPushMatrix();
    transform();
    m_pStencil->visit();
    kmGLPopMatrix();

    // The stencil drawn so far writes the mask under the state set for it.
    ccGLFlushPendingDraws();
    glDepthMask(depthWriteMask);

    glStencilFunc(GL_EQUAL, maskLayerLe, maskLayerLe);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    CCNode::visit();

    saved.restore();
    s_layer--;
}

NS_FN_END
