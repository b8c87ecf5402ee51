// Atlas nodes: the texture atlas, the item grid over the texture and the one-call draw.
#include "base_nodes/CCAtlasNode.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

// Prepares a texture atlas and its item grid, then draws the quads with one tint. Both init paths
// end in initWithTexture, which picks the blend function and the colour mode from the texture's
// alpha format, sizes the grid and fetches the shader. After that the colour setters keep two
// colours: the one the caller asked for and the one handed to CCNode, which is scaled by the
// opacity when the alpha is premultiplied. Filling the quads is left to subclasses.
NS_FN_BEGIN

CCAtlasNode::CCAtlasNode()
: m_uItemsPerRow(0)
, m_uItemsPerColumn(0)
, m_uItemWidth(0)
, m_uItemHeight(0)
, m_tColorUnmodified(ccBLACK)
, m_pTextureAtlas(NULL)
, m_bIsOpacityModifyRGB(false)
, m_uQuadsToDraw(0)
, m_nUniformColor(0)
, m_bIgnoreContentScaleFactor(false)
{
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCAtlasNode::~CCAtlasNode()
{
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCAtlasNode* CCAtlasNode::create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                 unsigned int itemsToRender)
{
    CCAtlasNode* node = new CCAtlasNode();
    if (node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // Not autoreleased yet, so it is deleted directly; the destructor releases an atlas that the
    // failed init may have left.
    delete node;
    return NULL;
}

bool CCAtlasNode::initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                   unsigned int itemsToRender)
{
    CCAssert(tile != NULL, "title should not be null");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool CCAtlasNode::initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                                  unsigned int itemsToRender)
{
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;
    // Must be set before updateBlendFunc, which changes the pair for textures without
    // premultiplied alpha and otherwise leaves it as it is.
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

    CCTextureAtlas* atlas = new CCTextureAtlas();
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
    if (texture == NULL || !m_pTextureAtlas->initWithTexture(texture, itemsToRender)) {
        CCLog("fennec: Could not initialize CCAtlasNode. Invalid Texture.");
        return false;
    }

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    // Every cell index is taken modulo the items per row: a grid without a whole item would
    // divide by zero, so such an item size is refused like a missing texture.
    if (m_uItemsPerRow == 0 || m_uItemsPerColumn == 0) {
        CCLog("fennec: Could not initialize CCAtlasNode. Invalid Texture.");
        return false;
    }

    m_uQuadsToDraw = itemsToRender;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    // OpenGL ignores writes to uniform location -1, so a shader without u_color still draws, just
    // without the tint.
    m_nUniformColor = getShaderProgram() ? glGetUniformLocation(getShaderProgram()->getProgram(), "u_color") : -1;
    return true;
}

void CCAtlasNode::calculateMaxItems()
{
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    // The flag is read here, so it has to be set before the init to affect the grid. A texture 256
    // pixels wide at content scale 2 is 128 points wide: items of width 32 fit 4 to a row, or 8
    // when the scale is ignored.
    const CCSize size = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The cast drops a partial item: a height of 100 with items of 32 gives 3. An item size of 0
    // gives 0 instead of a division by zero, and the init then refuses it.
    m_uItemsPerColumn = m_uItemHeight ? static_cast<unsigned int>(size.height / m_uItemHeight) : 0;
    m_uItemsPerRow = m_uItemWidth ? static_cast<unsigned int>(size.width / m_uItemWidth) : 0;
}

void CCAtlasNode::updateAtlasValues()
{
    CCAssert(false, "CCAtlasNode:Abstract updateAtlasValue not overridden");
}

void CCAtlasNode::draw()
{
    // A node made by a script's new() and never initialised has nothing to draw with.
    if (m_pTextureAtlas == NULL || getShaderProgram() == NULL) {
        // A first init that failed ends here too, as the shader is set after the checks.
        return;
    }
    ccGLEnable(m_eGLServerState);
    // The program must be current before the uniforms are set, because glUniform writes to the
    // program in use.
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    const GLfloat colors[4] = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f,
                               _displayedColor.b / 255.0f, _displayedOpacity / 255.0f};
    getShaderProgram()->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

// ---------------------------------------------------------------- colour

const ccColor3B& CCAtlasNode::getColor()
{
    // Returns the colour as it was set, not the darkened one that setColor passes to CCNode.
    return m_bIsOpacityModifyRGB ? m_tColorUnmodified : CCNode::getColor();
}

void CCAtlasNode::setColor(const ccColor3B& color3)
{
    ccColor3B tmp = color3;
    // Kept unscaled so that later opacity changes start from the full colour; scaling the scaled
    // value again would darken it each time and lose precision.
    m_tColorUnmodified = color3;
    if (m_bIsOpacityModifyRGB) {
        // Premultiplied texels need a premultiplied tint: red 200 at opacity 128 becomes 200 × 128
        // / 255 = 100, rounded down.
        tmp.r = static_cast<GLubyte>(tmp.r * _displayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * _displayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * _displayedOpacity / 255);
    }
    CCNode::setColor(tmp);
}

void CCAtlasNode::setOpacity(GLubyte opacity)
{
    // Comes first because setColor scales by _displayedOpacity, which must already hold the new
    // value.
    CCNode::setOpacity(opacity);
    if (m_bIsOpacityModifyRGB) {
        setColor(m_tColorUnmodified);
    }
}

void CCAtlasNode::setOpacityModifyRGB(bool bValue)
{
    // Read before the flag changes, since the flag decides which of the two colours getColor
    // returns.
    const ccColor3B oldColor = getColor();
    m_bIsOpacityModifyRGB = bValue;
    setColor(oldColor);
}

void CCAtlasNode::updateOpacityModifyRGB()
{
    // Sets the flag alone; the colour held by CCNode is rescaled at the next setColor or
    // setOpacity.
    m_bIsOpacityModifyRGB = m_pTextureAtlas->getTexture()->hasPremultipliedAlpha();
}

void CCAtlasNode::updateBlendFunc()
{
    if (!m_pTextureAtlas->getTexture()->hasPremultipliedAlpha()) {
        // Without premultiplied alpha the blending itself has to multiply the source colour by its
        // alpha.
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

// ---------------------------------------------------------------- texture

CCTexture2D* CCAtlasNode::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : NULL;
}

void CCAtlasNode::setTexture(CCTexture2D* texture)
{
    CCAssert(m_pTextureAtlas != NULL, "CCAtlasNode: not initialised; make it with create or an init first");
    CCAssert(texture != NULL, "CCAtlasNode: the texture must not be nil");
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    // Retained before the release, so setting the atlas already held is harmless. NULL is
    // accepted: getTexture then returns NULL and draw does nothing.
    CC_SAFE_RETAIN(atlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
}

NS_FN_END
