// System-font labels: settings, the definition they travel in, and when a new texture is made.
#include "label_nodes/CCLabelTTF.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"
#include "label_nodes/CCLabelGlyphs.h"
#include "sprite_nodes/SpriteDrawBatch.h"
#include "shaders/CCShaderCache.h"
#include "shaders/CCGLProgram.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

NS_FN_BEGIN

namespace {

// Truncates toward zero like a plain conversion, but a size beyond the int range (or not a
// number) from a script saturates instead of being undefined.
int wholePixels(float size)
{
    if (!(size == size)) {
        return 0;
    }
    if (size >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    if (size <= static_cast<float>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(size);
}

} // namespace

CCLabelTTF::CCLabelTTF()
: m_tDimensions(CCSizeZero)
, m_hAlignment(kCCTextAlignmentCenter)
, m_vAlignment(kCCVerticalTextAlignmentTop)
, m_pFontName(NULL)
, m_fFontSize(0.0f)
, m_shadowEnabled(false)
, m_shadowOffset(CCSizeZero)
, m_shadowOpacity(0.0f)
, m_shadowBlur(0.0f)
, m_strokeEnabled(false)
, m_strokeColor(ccBLACK)
, m_strokeSize(0.0f)
, m_textFillColor(ccWHITE)
, m_bOwnTexture(false)
, m_bSettingTextRect(false)
, m_uGlyphMargins(kNoGlyphQuads)
, m_pGlyphPage(NULL)
, m_uGlyphGeneration(0)
, m_bGlyphs(false)
, m_bShowsText(false)
, m_bSettingTextTexture(false)
{
}

CCLabelTTF::~CCLabelTTF()
{
    CCLabelTextPages::shared().release(m_tTextSlot);
    CC_SAFE_DELETE(m_pFontName);
}

CCLabelTTF* CCLabelTTF::create()
{
    CCLabelTTF* label = new CCLabelTTF();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return NULL;
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize)
{
    return create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment)
{
    return create(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment)
{
    CCLabelTTF* label = new CCLabelTTF();
    if (label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return NULL;
}

CCLabelTTF* CCLabelTTF::createWithFontDefinition(const char* string, ccFontDefinition& textDefinition)
{
    CCLabelTTF* label = new CCLabelTTF();
    if (label->initWithStringAndTextDefinition(string, textDefinition)) {
        label->autorelease();
        return label;
    }
    delete label;
    return NULL;
}

bool CCLabelTTF::init()
{
    return initWithString("", "Helvetica", 12);
}

void CCLabelTTF::draw()
{
    // A label made by a script's new() and never initialised has no program to draw with.
    if (getShaderProgram() == NULL) {
        return;
    }
    // Glyphs let go since the text was placed are placed again first.
    if (m_bGlyphs && m_uGlyphGeneration != CCLabelGlyphs::shared().generation()) {
        updateTexture();
    }
    if (m_bGlyphs && drawGlyphs()) {
        return;
    }
    CCSprite::draw();
}

bool CCLabelTTF::drawGlyphs()
{
    if (m_glyphBoxes.empty()) {
        return true;
    }
    // A texture set on the label by hand is drawn as a sprite's.
    if (m_pobTexture != m_pGlyphPage) {
        return false;
    }
    // Glyphs laid over one another make the text's bitmap only with the premultiplied blend.
    const bool asBitmap = m_sBlendFunc.src == GL_ONE && m_sBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA;
    // The label's colour and opacity (as its quad has them) tinted by the fill colour, which
    // the white glyphs leave out.
    const ccColor4B& shown = m_sQuad.tl.colors;
    const ccColor4B color = {GLubyte((shown.r * m_textFillColor.r + 127) / 255),
                             GLubyte((shown.g * m_textFillColor.g + 127) / 255),
                             GLubyte((shown.b * m_textFillColor.b + 127) / 255), shown.a};
    // Moved by whole pixels along an axis, unscaled and unturned (under a projection that maps
    // points to pixels, as the director's does), every fragment reads a texel's centre along
    // it: the filtering reads nothing beside the glyphs' own pictures there.
    kmMat4 modelView;
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    const float* m = modelView.mat;
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const bool upright = m[0] == 1.0f && m[1] == 0.0f && m[4] == 0.0f && m[5] == 1.0f;
    unsigned int margins = 0;
    if (!upright || std::floor(m[12] * scale) != m[12] * scale) {
        margins |= kGlyphMarginsX;
    }
    if (!upright || std::floor(m[13] * scale) != m[13] * scale) {
        margins |= kGlyphMarginsY;
    }
    if (margins != m_uGlyphMargins) {
        buildGlyphQuads(margins);
    }
    const size_t count = m_glyphQuads.size();
    const ccV3F_C4B_T2F_Quad* quads = m_glyphQuads.data();
    if (m_bFlipX || m_bFlipY) {
        // The whole text mirrored, each glyph's picture with it.
        static std::vector<ccV3F_C4B_T2F_Quad> flipped;
        flipped.assign(quads, quads + count);
        const CCSize size = m_obRect.size;
        for (ccV3F_C4B_T2F_Quad& quad : flipped) {
            for (ccV3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                corner->vertices.x = m_bFlipX ? size.width - corner->vertices.x : corner->vertices.x;
                corner->vertices.y = m_bFlipY ? size.height - corner->vertices.y : corner->vertices.y;
            }
        }
        quads = flipped.data();
    }
    if (asBitmap &&
        SpriteDrawBatch::add(getShaderProgram(), m_pGlyphPage, m_sBlendFunc, quads, count, &color)) {
        return true;
    }
    keepOwnTexture();
    return false;
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize)
{
    return initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment)
{
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment)
{
    if (!CCSprite::init()) {
        return false;
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = CCSizeMake(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;
    setString(string);
    return true;
}

bool CCLabelTTF::initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition)
{
    if (!CCSprite::init()) {
        return false;
    }
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    _updateWithTextDefinition(textDefinition, false);
    setString(string);
    return true;
}

void CCLabelTTF::setString(const char* string)
{
    CCAssert(string != NULL, "Invalid string");
    if (string == NULL || m_string.compare(string) == 0) {
        return;
    }
    m_string = string;
    updateTexture();
}

const char* CCLabelTTF::getString(void)
{
    return m_string.c_str();
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment)
{
    if (alignment == m_hAlignment) {
        return;
    }
    m_hAlignment = alignment;
    if (!m_string.empty()) {
        updateTexture();
    }
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment)
{
    if (verticalAlignment == m_vAlignment) {
        return;
    }
    m_vAlignment = verticalAlignment;
    if (!m_string.empty()) {
        updateTexture();
    }
}

void CCLabelTTF::setDimensions(const CCSize& dim)
{
    if (dim.width == m_tDimensions.width && dim.height == m_tDimensions.height) {
        return;
    }
    m_tDimensions = dim;
    if (!m_string.empty()) {
        updateTexture();
    }
}

void CCLabelTTF::setFontSize(float fontSize)
{
    if (m_fFontSize == fontSize) {
        return;
    }
    m_fFontSize = fontSize;
    if (!m_string.empty()) {
        updateTexture();
    }
}

void CCLabelTTF::setFontName(const char* fontName)
{
    const char* name = fontName ? fontName : "";
    if (m_pFontName && m_pFontName->compare(name) == 0) {
        return;
    }
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(name);
    if (!m_string.empty()) {
        updateTexture();
    }
}

bool CCLabelTTF::updateTexture()
{
    ccFontDefinition texDef = _prepareTextDefinition(true);
    if (!m_bOwnTexture && CCLabelGlyphs::isEnabled() && placeGlyphs(texDef)) {
        return true;
    }
    dropGlyphs();
    unsigned int width = 0;
    unsigned int height = 0;
    const unsigned char* rgba = CCTexture2D::renderStringPixels(m_string.c_str(), &texDef, &width, &height);
    CCLabelTextPages& pages = CCLabelTextPages::shared();
    CCRect rect = CCRectZero;
    if (rgba != NULL && !m_bOwnTexture && pages.store(m_tTextSlot, rgba, width, height)) {
        showTextTexture(m_tTextSlot.page);
        rect = ccRectPixelsToPoints(CCLabelTextPages::textRect(m_tTextSlot));
    } else {
        pages.release(m_tTextSlot);
        CCTexture2D* tex = m_pobTexture;
        // The label's own text texture, which nothing else holds, takes the new text in place:
        // a label changing its text every frame makes no texture. A texture someone else holds
        // (a script's sprite, say) keeps the text it shows.
        if (tex != NULL && tex->isStringTexture() && tex->retainCount() == 1) {
            tex->updateWithStringPixels(rgba, width, height);
        } else {
            tex = new CCTexture2D();
            tex->updateWithStringPixels(rgba, width, height);
            showTextTexture(tex);
            tex->release();
        }
        rect.size = tex->getContentSize();
    }
    m_bSettingTextRect = true;
    setTextureRect(rect);
    m_bSettingTextRect = false;
    return true;
}

bool CCLabelTTF::placeGlyphs(ccFontDefinition& definition)
{
    // Kept from one text to the next (labels change text on the main thread only).
    static platform_text::GlyphLayout layout;
    CCLabelGlyphs& glyphs = CCLabelGlyphs::shared();
    glyphs.makeRoom();
    if (!CCTexture2D::placeStringGlyphs(m_string.c_str(), &definition, glyphs, layout)) {
        return false;
    }
    // One page, so that the label is one run of quads from one texture.
    CCTexture2D* page = NULL;
    for (const platform_text::PlacedGlyph& placed : layout.glyphs) {
        CCTexture2D* in = static_cast<const CCLabelGlyphs::Glyph*>(placed.glyph)->slot.page;
        if (page != NULL && in != page) {
            return false;
        }
        page = in;
    }

    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const int width = int(layout.width);
    const int height = int(layout.height);
    m_glyphBoxes.clear();
    for (const platform_text::PlacedGlyph& placed : layout.glyphs) {
        const CCLabelGlyphs::Glyph& glyph = *static_cast<const CCLabelGlyphs::Glyph*>(placed.glyph);
        if (placed.x >= width || placed.y >= height || placed.x + int(glyph.width) <= 0 ||
            placed.y + int(glyph.rows) <= 0) {
            continue;
        }
        // The picture's first texel: past the transparent pixel its slot keeps on every side.
        m_glyphBoxes.push_back(GlyphBox{placed.x, placed.y, int(glyph.width), int(glyph.rows),
                                        int(glyph.slot.x) + 1, int(glyph.slot.y) + 1});
    }
    // The quads are made again before the label next draws, over the ones it has.
    m_uGlyphMargins = kNoGlyphQuads;
    m_tGlyphBitmap = CCSizeMake(float(width), float(height));
    CCLabelTextPages::shared().release(m_tTextSlot);
    const bool samePage = m_pobTexture == page;
    if (page != NULL) {
        showTextTexture(page);
    }
    m_pGlyphPage = page;
    m_uGlyphGeneration = glyphs.generation();
    m_bGlyphs = true;
    // The label's size is its text's bitmap's. A new text as large as the last (a counter's,
    // say) leaves the rectangle, and so the quad, as they are.
    const CCRect rect = CCRectMake(0, 0, layout.width / scale, layout.height / scale);
    const bool sameRect = m_pobBatchNode == NULL && !m_bRectRotated && m_obRect.origin.x == 0 &&
                          m_obRect.origin.y == 0 && m_obRect.size.width == rect.size.width &&
                          m_obRect.size.height == rect.size.height && m_obContentSize.width == rect.size.width &&
                          m_obContentSize.height == rect.size.height && m_obTextureSize.width == rect.size.width &&
                          m_obTextureSize.height == rect.size.height;
    if (!sameRect || !samePage) {
        m_bSettingTextRect = true;
        setTextureRect(rect);
        m_bSettingTextRect = false;
    }
    return true;
}

void CCLabelTTF::buildGlyphQuads(unsigned int margins)
{
    // Each glyph's picture, with the transparent pixel around it on the sides named, so that a
    // label drawn off whole pixels along an axis fades out at a glyph's edge there as its
    // bitmap would. What lies beyond the text's bitmap is cut off, as the bitmap cuts it (a
    // descender below the last line, say).
    const int mx = (margins & kGlyphMarginsX) ? 1 : 0;
    const int my = (margins & kGlyphMarginsY) ? 1 : 0;
    const int width = int(m_tGlyphBitmap.width);
    const int height = int(m_tGlyphBitmap.height);
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float side = float(CCLabelTextPages::kPageSide);
    m_glyphQuads.resize(m_glyphBoxes.size());
    for (size_t i = 0; i < m_glyphBoxes.size(); ++i) {
        const GlyphBox& box = m_glyphBoxes[i];
        const int left = std::max(box.x - mx, 0);
        const int top = std::max(box.y - my, 0);
        const int right = std::min(box.x + box.width + mx, width);
        const int bottom = std::min(box.y + box.rows + my, height);
        const float u0 = float(box.texelX + left - box.x) / side;
        const float u1 = float(box.texelX + right - box.x) / side;
        const float v0 = float(box.texelY + top - box.y) / side;
        const float v1 = float(box.texelY + bottom - box.y) / side;
        const float x0 = float(left) / scale;
        const float x1 = float(right) / scale;
        const float y0 = float(height - top) / scale;
        const float y1 = float(height - bottom) / scale;
        ccV3F_C4B_T2F_Quad& quad = m_glyphQuads[i];
        quad.tl.vertices = vertex3(x0, y0, 0);
        quad.bl.vertices = vertex3(x0, y1, 0);
        quad.tr.vertices = vertex3(x1, y0, 0);
        quad.br.vertices = vertex3(x1, y1, 0);
        quad.tl.texCoords = tex2(u0, v0);
        quad.bl.texCoords = tex2(u0, v1);
        quad.tr.texCoords = tex2(u1, v0);
        quad.br.texCoords = tex2(u1, v1);
    }
    m_uGlyphMargins = margins;
}

void CCLabelTTF::showTextTexture(CCTexture2D* texture)
{
    if (m_pobTexture == texture) {
        return;
    }
    // Where the text lies is the label's own business: a blend function set on the label stays.
    const ccBlendFunc blend = m_sBlendFunc;
    m_bSettingTextTexture = true;
    setTexture(texture);
    m_bSettingTextTexture = false;
    if (m_bShowsText) {
        m_sBlendFunc = blend;
    }
    m_bShowsText = true;
}

void CCLabelTTF::keepOwnTexture()
{
    if (m_bOwnTexture) {
        return;
    }
    m_bOwnTexture = true;
    if (m_tTextSlot.page != NULL || m_bGlyphs) {
        updateTexture();
    }
}

void CCLabelTTF::dropGlyphs()
{
    m_bGlyphs = false;
    m_glyphBoxes.clear();
    m_glyphQuads.clear();
    m_uGlyphMargins = kNoGlyphQuads;
}

void CCLabelTTF::leaveSharedTexture()
{
    CCLabelTextPages::shared().release(m_tTextSlot);
    dropGlyphs();
}

CCTexture2D* CCLabelTTF::getTexture()
{
    keepOwnTexture();
    return CCSprite::getTexture();
}

CCSpriteFrame* CCLabelTTF::displayFrame()
{
    keepOwnTexture();
    return CCSprite::displayFrame();
}

const CCRect& CCLabelTTF::getTextureRect()
{
    keepOwnTexture();
    return CCSprite::getTextureRect();
}

ccV3F_C4B_T2F_Quad CCLabelTTF::getQuad()
{
    keepOwnTexture();
    return CCSprite::getQuad();
}

void CCLabelTTF::setTexture(CCTexture2D* texture)
{
    // The rectangle that comes with another texture is one of that texture, not of the text's
    // place in the shared one: that place is given up before the rectangle is set.
    if (!m_bSettingTextTexture && texture != m_pobTexture) {
        leaveSharedTexture();
    }
    CCSprite::setTexture(texture);
}

void CCLabelTTF::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize)
{
    // A rectangle other than the text's own (a crop, say) is one of the label's own texture;
    // the label's own flips and re-renders keep the text where it is.
    if (!m_bSettingTextRect && !rect.equals(m_obRect) &&
        ((m_tTextSlot.page != NULL && m_pobTexture == m_tTextSlot.page) || m_bGlyphs)) {
        keepOwnTexture();
    }
    CCSprite::setTextureRect(rect, rotated, untrimmedSize);
}

void CCLabelTTF::enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur,
                              bool mustUpdateTexture)
{
    bool valueChanged = false;
    if (!m_shadowEnabled) {
        m_shadowEnabled = true;
        valueChanged = true;
    }
    if (m_shadowOffset.width != shadowOffset.width || m_shadowOffset.height != shadowOffset.height) {
        m_shadowOffset = shadowOffset;
        valueChanged = true;
    }
    if (m_shadowOpacity != shadowOpacity) {
        m_shadowOpacity = shadowOpacity;
        valueChanged = true;
    }
    if (m_shadowBlur != shadowBlur) {
        m_shadowBlur = shadowBlur;
        valueChanged = true;
    }
    if (valueChanged && mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::disableShadow(bool mustUpdateTexture)
{
    if (!m_shadowEnabled) {
        return;
    }
    m_shadowEnabled = false;
    if (mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::enableStroke(const ccColor3B& strokeColor, float strokeSize, bool mustUpdateTexture)
{
    bool valueChanged = false;
    if (!m_strokeEnabled) {
        m_strokeEnabled = true;
        valueChanged = true;
    }
    if (!ccc3BEqual(m_strokeColor, strokeColor)) {
        m_strokeColor = strokeColor;
        valueChanged = true;
    }
    if (m_strokeSize != strokeSize) {
        m_strokeSize = strokeSize;
        valueChanged = true;
    }
    if (valueChanged && mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::disableStroke(bool mustUpdateTexture)
{
    if (!m_strokeEnabled) {
        return;
    }
    m_strokeEnabled = false;
    if (mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::setFontFillColor(const ccColor3B& tintColor, bool mustUpdateTexture)
{
    if (ccc3BEqual(m_textFillColor, tintColor)) {
        return;
    }
    m_textFillColor = tintColor;
    if (mustUpdateTexture) {
        updateTexture();
    }
}

void CCLabelTTF::setTextDefinition(ccFontDefinition* theDefinition)
{
    if (theDefinition) {
        _updateWithTextDefinition(*theDefinition, true);
    }
}

ccFontDefinition* CCLabelTTF::getTextDefinition()
{
    return new ccFontDefinition(_prepareTextDefinition(false));
}

void CCLabelTTF::_updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture)
{
    m_tDimensions = CCSizeMake(textDefinition.m_dimensions.width, textDefinition.m_dimensions.height);
    m_hAlignment = textDefinition.m_alignment;
    m_vAlignment = textDefinition.m_vertAlignment;
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(textDefinition.m_fontName);
    m_fFontSize = static_cast<float>(textDefinition.m_fontSize);

    if (textDefinition.m_shadow.m_shadowEnabled) {
        enableShadow(textDefinition.m_shadow.m_shadowOffset, textDefinition.m_shadow.m_shadowOpacity,
                     textDefinition.m_shadow.m_shadowBlur, false);
    }
    if (textDefinition.m_stroke.m_strokeEnabled) {
        enableStroke(textDefinition.m_stroke.m_strokeColor, textDefinition.m_stroke.m_strokeSize, false);
    }
    setFontFillColor(textDefinition.m_fontFillColor, false);
    if (mustUpdateTexture) {
        updateTexture();
    }
}

ccFontDefinition CCLabelTTF::_prepareTextDefinition(bool adjustForResolution)
{
    ccFontDefinition texDef;
    const float scale = adjustForResolution ? CCDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    texDef.m_fontSize = wholePixels(m_fFontSize * scale);
    texDef.m_fontName = m_pFontName ? *m_pFontName : "";
    texDef.m_alignment = m_hAlignment;
    texDef.m_vertAlignment = m_vAlignment;
    texDef.m_dimensions = CCSizeMake(m_tDimensions.width * scale, m_tDimensions.height * scale);

    if (m_strokeEnabled) {
        texDef.m_stroke.m_strokeEnabled = true;
        texDef.m_stroke.m_strokeColor = m_strokeColor;
        texDef.m_stroke.m_strokeSize = m_strokeSize * scale;
    } else {
        texDef.m_stroke.m_strokeEnabled = false;
    }
    if (m_shadowEnabled) {
        texDef.m_shadow.m_shadowEnabled = true;
        texDef.m_shadow.m_shadowBlur = m_shadowBlur;
        texDef.m_shadow.m_shadowOpacity = m_shadowOpacity;
        texDef.m_shadow.m_shadowOffset = CCSizeMake(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
    } else {
        texDef.m_shadow.m_shadowEnabled = false;
    }
    texDef.m_fontFillColor = m_textFillColor;
    return texDef;
}

NS_FN_END
