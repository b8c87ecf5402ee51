// The colour and gradient layers: a four-vertex strip with one colour per vertex.
#include "layers_scenes_transitions_nodes/CCLayerColor.h"

#include <cmath>

#include "CCDirector.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"

// Fills the content rectangle with one four-vertex strip whose positions and colours are kept
// current by the setters, so draw() only submits them. Size changes reach the vertices through
// setContentSize(); colour and opacity changes go through the virtual updateColor(), which the
// gradient overrides to give each corner its own mix of two colours. Both versions read the
// displayed colour and opacity, which include what a parent cascades down. Because the base
// initialiser already calls updateColor(), the gradient fills in its own fields before calling it.
NS_FN_BEGIN

// ---------------------------------------------------------------- colour layer

CCLayerColor::CCLayerColor()
{
    // This pair suits premultiplied colours and lasts only until initWithColor() replaces it.
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    for (int i = 0; i < 4; ++i) {
        m_pSquareVertices[i].x = 0.0f;
        m_pSquareVertices[i].y = 0.0f;
        m_pSquareColors[i] = ccc4f(0, 0, 0, 0);
    }
}

CCLayerColor::~CCLayerColor() {}

CCLayerColor* CCLayerColor::create()
{
    CCLayerColor* layer = new CCLayerColor();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height)
{
    CCLayerColor* layer = new CCLayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color)
{
    CCLayerColor* layer = new CCLayerColor();
    if (layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

bool CCLayerColor::init()
{
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), winSize.width, winSize.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat width, GLfloat height)
{
    // The call names CCLayer because a plain init() would dispatch to CCLayerColor::init(), which
    // calls this method again, without end.
    if (!CCLayer::init()) {
        return false;
    }
    // The vertex RGB is not multiplied by alpha, so the blend has to do it.
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    setColor(ccc3(color.r, color.g, color.b));
    setOpacity(color.a);
    for (int i = 0; i < 4; ++i) {
        m_pSquareVertices[i].x = 0.0f;
        m_pSquareVertices[i].y = 0.0f;
    }
    updateColor();
    setContentSize(CCSizeMake(width, height));
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color)
{
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

void CCLayerColor::setContentSize(const CCSize& size)
{
    // Only the coordinates that depend on the size are written; the others must already be zero. A
    // size of 100 x 50 gives (0,0), (100,0), (0,50), (100,50).
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].y = size.height;
    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h)
{
    setContentSize(CCSizeMake(w, h));
}

void CCLayerColor::changeWidth(GLfloat w)
{
    setContentSize(CCSizeMake(w, m_obContentSize.height));
}

void CCLayerColor::changeHeight(GLfloat h)
{
    setContentSize(CCSizeMake(m_obContentSize.width, h));
}

void CCLayerColor::setColor(const ccColor3B& color)
{
    // The base call comes first because it refreshes the displayed colour that updateColor()
    // reads; the three methods after this one keep the same order.
    CCLayer::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity)
{
    CCLayer::setOpacity(opacity);
    updateColor();
}

void CCLayerColor::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCLayer::updateDisplayedColor(parentColor);
    updateColor();
}

void CCLayerColor::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCLayer::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCLayerColor::setOpacityModifyRGB(bool bValue)
{
    CC_UNUSED_PARAM(bValue);
}

bool CCLayerColor::isOpacityModifyRGB()
{
    return false;
}

ccBlendFunc CCLayerColor::getBlendFunc()
{
    return m_tBlendFunc;
}

void CCLayerColor::setBlendFunc(ccBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

void CCLayerColor::updateColor()
{
    for (int i = 0; i < 4; ++i) {
        // Bytes become floats from 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
        m_pSquareColors[i].r = _displayedColor.r / 255.0f;
        m_pSquareColors[i].g = _displayedColor.g / 255.0f;
        m_pSquareColors[i].b = _displayedColor.b / 255.0f;
        m_pSquareColors[i].a = _displayedOpacity / 255.0f;
    }
}

void CCLayerColor::draw()
{
    ccGLEnable(m_eGLServerState);
    CCAssert(getShaderProgram(), "No shader program set for this node");
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // With no buffer bound, the pointers below are read as addresses in client memory; with one
    // bound they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g_uNumberOfDraws++;
}

// ---------------------------------------------------------------- gradient layer

CCLayerGradient::CCLayerGradient()
    : m_endColor(ccc3(0, 0, 0)),
      m_cStartOpacity(0),
      m_cEndOpacity(0),
      m_AlongVector(CCPointZero),
      m_bCompressedInterpolation(false)
{
}

CCLayerGradient* CCLayerGradient::create()
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end)
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (layer->initWithColor(start, end)) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v)
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (layer->initWithColor(start, end, v)) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

bool CCLayerGradient::init()
{
    return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end)
{
    return initWithColor(start, end, ccp(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v)
{
    // These fields have to be set before the base initialiser runs, since it reaches this class's
    // updateColor(), which reads them.
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    // The layer's own opacity starts at 255 and the start alpha is kept in m_cStartOpacity. Were
    // start.a passed here, it would be applied twice to the start and once to the end.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor()
{
    // Gives the four corners the plain start colour at the layer's opacity. That is the final
    // result for a zero-length vector, which has no direction and would divide by zero below; the
    // start and end opacities then play no part.
    CCLayerColor::updateColor();

    const float h = ccpLength(m_AlongVector);
    if (h == 0) {
        return;
    }
    const float c = sqrtf(2.0f);
    // Only the direction of the vector counts: (0, -1) and (0, -5) give the same gradient.
    CCPoint u = ccp(m_AlongVector.x / h, m_AlongVector.y / h);
    if (m_bCompressedInterpolation) {
        // Scales u until |u.x| + |u.y| equals sqrt(2), which makes the shares below reach exactly
        // 0 and 1. For (0, -1), u becomes (0, -1.414): the bottom corners get share 0 and the top
        // ones 1. Without the scaling they would get about 0.146 and 0.854. A 45 degree direction
        // already has that sum, so it comes out the same either way.
        const float h2 = 1 / (fabsf(u.x) + fabsf(u.y));
        u = ccpMult(u, h2 * c);
    }

    // The layer's opacity scales both ends, so a fade keeps their ratio: a start opacity of 128 at
    // layer opacity 128 gives an alpha of about 0.25.
    const float opacityf = _displayedOpacity / 255.0f;
    const ccColor4F S = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                         m_cStartOpacity * opacityf / 255.0f};
    const ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacityf / 255.0f};
    // The share of the start colour at each corner of the strip (0,0), (w,0), (0,h), (w,h).
    const float f[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c), (c + u.x - u.y) / (2.0f * c),
                        (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        // A share of 1 gives the start colour and 0 the end colour; GL interpolates between the
        // corners when it draws.
        m_pSquareColors[i].r = E.r + (S.r - E.r) * f[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * f[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * f[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * f[i];
    }
}

const ccColor3B& CCLayerGradient::getStartColor()
{
    // This is the colour as set on the layer, before a parent's colour is cascaded into it.
    return _realColor;
}

void CCLayerGradient::setStartColor(const ccColor3B& color)
{
    // The start colour has no field of its own; setColor() stores it and ends in this class's
    // updateColor().
    setColor(color);
}

const ccColor3B& CCLayerGradient::getEndColor()
{
    return m_endColor;
}

void CCLayerGradient::setEndColor(const ccColor3B& color)
{
    // The base class knows nothing of the end colour, so the vertices are recomputed here
    // directly.
    m_endColor = color;
    updateColor();
}

GLubyte CCLayerGradient::getStartOpacity()
{
    return m_cStartOpacity;
}

void CCLayerGradient::setStartOpacity(GLubyte o)
{
    // Stored without the layer's opacity, which updateColor() multiplies in; setOpacity()
    // therefore leaves this value alone.
    m_cStartOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getEndOpacity()
{
    return m_cEndOpacity;
}

void CCLayerGradient::setEndOpacity(GLubyte o)
{
    m_cEndOpacity = o;
    updateColor();
}

const CCPoint& CCLayerGradient::getVector()
{
    return m_AlongVector;
}

void CCLayerGradient::setVector(const CCPoint& var)
{
    // A zero vector is accepted and turns the gradient into a flat fill of the start colour.
    m_AlongVector = var;
    updateColor();
}

bool CCLayerGradient::isCompressedInterpolation()
{
    return m_bCompressedInterpolation;
}

void CCLayerGradient::setCompressedInterpolation(bool compress)
{
    // A change shows only for directions other than the 45 degree diagonals.
    m_bCompressedInterpolation = compress;
    updateColor();
}

NS_FN_END
