// Textures made from text: the font definition becomes the rasteriser's style (alignment code,
// colours, the texture size limit), and the rendered bitmap is uploaded into new storage or,
// for a label's new text, into the storage its texture already has. Labels may change their
// text every frame: the style, the bitmap and the zeros that clear old text are kept.
#include "textures/CCTexture2D.h"

#include "ccFontDefinition.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCImage.h"
#include "platform_linux/text/TextRasterizer.h"
#include "shaders/ccGLStateCache.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

NS_FN_BEGIN

namespace {

unsigned int alignmentCode(const ccFontDefinition& def)
{
    unsigned int vertical = 0;
    switch (def.m_vertAlignment) {
    case kCCVerticalTextAlignmentTop:
        vertical = 0x10;
        break;
    case kCCVerticalTextAlignmentCenter:
        vertical = 0x30;
        break;
    case kCCVerticalTextAlignmentBottom:
        vertical = 0x20;
        break;
    default:
        CCAssert(false, "Not supported alignment format!");
        return 0;
    }
    unsigned int horizontal = 2;
    if (def.m_alignment == kCCTextAlignmentLeft) {
        horizontal = 1;
    } else if (def.m_alignment == kCCTextAlignmentCenter) {
        horizontal = 3;
    }
    return vertical | horizontal;
}

// A box side in whole pixels. Sizes come from scripts: a side beyond the int range must stay
// huge (and be refused by the rasteriser) rather than wrap into "no limit".
int boxSide(float side)
{
    if (!(side > 0.0f)) {
        return 0;
    }
    if (side >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(side);
}

// What text rendering keeps from one text to the next. Textures are made on the main thread
// only (they are GL objects), so one of these serves every texture.
struct StringRendering {
    platform_text::TextStyle style;
    platform_text::TextBitmap bitmap;
    // The font name whose shipped file `style.fontFile` is; empty when none was found.
    std::string fontFileFor;
    std::vector<unsigned char> zeros;
};

StringRendering& rendering()
{
    static StringRendering instance;
    return instance;
}

// The definition as the rasteriser's style, in rendering().style.
platform_text::TextStyle& styleFor(const ccFontDefinition& def, unsigned int maxSide)
{
    StringRendering& work = rendering();
    platform_text::TextStyle& style = work.style;
    style.fontName = def.m_fontName;
    // A shipped font file once found is kept; a name without one is looked up again (at no
    // cost for a name that is no file name), in case the game downloads the file.
    if (work.fontFileFor.empty() || work.fontFileFor != def.m_fontName) {
        style.fontFile = CCImage::shippedFontFile(def.m_fontName.c_str());
        work.fontFileFor = style.fontFile.empty() ? std::string() : def.m_fontName;
    }
    style.fontSize = def.m_fontSize;
    style.boxWidth = boxSide(def.m_dimensions.width);
    style.boxHeight = boxSide(def.m_dimensions.height);
    style.alignment = alignmentCode(def);
    style.fillColor[0] = def.m_fontFillColor.r / 255.0f;
    style.fillColor[1] = def.m_fontFillColor.g / 255.0f;
    style.fillColor[2] = def.m_fontFillColor.b / 255.0f;
    const bool shadow = def.m_shadow.m_shadowEnabled;
    style.shadow = shadow;
    style.shadowOffsetX = shadow ? def.m_shadow.m_shadowOffset.width : 0.0f;
    style.shadowOffsetY = shadow ? def.m_shadow.m_shadowOffset.height : 0.0f;
    style.shadowOpacity = shadow ? def.m_shadow.m_shadowOpacity : 0.0f;
    style.shadowBlur = shadow ? def.m_shadow.m_shadowBlur : 0.0f;
    const bool stroke = def.m_stroke.m_strokeEnabled;
    style.stroke = stroke;
    style.strokeColor[0] = stroke ? def.m_stroke.m_strokeColor.r / 255.0f : 0.0f;
    style.strokeColor[1] = stroke ? def.m_stroke.m_strokeColor.g / 255.0f : 0.0f;
    style.strokeColor[2] = stroke ? def.m_stroke.m_strokeColor.b / 255.0f : 0.0f;
    style.strokeSize = stroke ? def.m_stroke.m_strokeSize : 0.0f;
    style.maxSide = maxSide;
    return style;
}

// Renders the text as the definition says into rendering().bitmap. A text too large for a
// texture of `maxSide` is refused with one log line.
bool renderString(const char* text, const ccFontDefinition& def, unsigned int maxSide)
{
    const platform_text::TextStyle& style = styleFor(def, maxSide);
    platform_text::TextBitmap& bitmap = rendering().bitmap;
    bitmap.refusedWidth = bitmap.refusedHeight = 0;
    if (platform_text::rasterizeText(text, style, bitmap)) {
        return true;
    }
    const unsigned int limit = std::min(maxSide, platform_text::kMaxTextBitmapSide);
    if (bitmap.refusedWidth != 0) {
        CCLog("CCTexture2D: text of %zu bytes needs %llu x %llu pixels, beyond the supported %u x %u (%llu pixels in "
              "all); nothing is drawn",
              strlen(text), static_cast<unsigned long long>(bitmap.refusedWidth),
              static_cast<unsigned long long>(bitmap.refusedHeight), limit, limit,
              static_cast<unsigned long long>(platform_text::kMaxTextBitmapPixels));
    } else if (bitmap.refusedHeight != 0) {
        CCLog("CCTexture2D: text of %zu bytes at font size %llu is beyond the supported %u x %u; nothing is drawn",
              strlen(text), static_cast<unsigned long long>(bitmap.refusedHeight), limit, limit);
    }
    return false;
}

} // namespace

const unsigned char* CCTexture2D::renderStringPixels(const char* text, _ccFontDefinition* textDefinition,
                                                    unsigned int* width, unsigned int* height)
{
    *width = *height = 0;
    if (text == NULL || textDefinition == NULL || !renderString(text, *textDefinition, maxTextureSide())) {
        return NULL;
    }
    const platform_text::TextBitmap& bitmap = rendering().bitmap;
    *width = bitmap.width;
    *height = bitmap.height;
    return bitmap.pixels.get();
}

bool CCTexture2D::placeStringGlyphs(const char* text, _ccFontDefinition* textDefinition,
                                    platform_text::GlyphStore& store, platform_text::GlyphLayout& layout)
{
    layout.glyphs.clear();
    return text != NULL && textDefinition != NULL &&
           platform_text::placeGlyphs(text, styleFor(*textDefinition, maxTextureSide()), store, layout);
}

bool CCTexture2D::initWithString(const char* text, ccFontDefinition* textDefinition)
{
    unsigned int width = 0;
    unsigned int height = 0;
    const unsigned char* rgba = renderStringPixels(text, textDefinition, &width, &height);
    if (rgba == NULL) {
        // A texture that holds nothing else stays one for text, empty.
        m_bIsStringTexture = m_bIsStringTexture || m_uName == 0;
        return false;
    }
    if (!initPremultipliedATextureWithPixels(rgba, width, height, true, 8, true)) {
        return false;
    }
    m_bIsStringTexture = true;
    return true;
}

bool CCTexture2D::updateWithString(const char* text, ccFontDefinition* textDefinition)
{
    if (text == NULL || textDefinition == NULL) {
        return false;
    }
    unsigned int width = 0;
    unsigned int height = 0;
    const unsigned char* rgba = renderStringPixels(text, textDefinition, &width, &height);
    return updateWithStringPixels(rgba, width, height);
}

bool CCTexture2D::updateWithStringPixels(const unsigned char* rgba, unsigned int width, unsigned int height)
{
    m_bIsStringTexture = true;
    if (rgba == NULL || !storeStringPixels(rgba, width, height)) {
        makeEmpty();
        return false;
    }
    return true;
}

bool CCTexture2D::storeStringPixels(const unsigned char* rgba, unsigned int width, unsigned int height)
{
    // In place only where nothing would need converting or stay stale: RGBA8888 storage, no
    // mipmaps, room for the whole text.
    const bool fits = m_uName != 0 && m_bHasPremultipliedAlpha && !m_bHasMipmaps &&
                      m_ePixelFormat == kCCTexture2DPixelFormat_RGBA8888 &&
                      defaultAlphaPixelFormat() == kCCTexture2DPixelFormat_RGBA8888 && width <= m_uPixelsWide &&
                      height <= m_uPixelsHigh;
    if (!fits) {
        if (!initPremultipliedATextureWithPixels(rgba, width, height, true, 8, true)) {
            return false;
        }
        m_bIsStringTexture = true;
        return true;
    }
    ccGLBindTexture2D(m_uName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, ccTextureUnpackAlignment(size_t(width) * 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    m_bOpaque = false;

    // Texels beyond the content are transparent: clear what the earlier text drew beyond the
    // new one, or filtering at the edge would show it.
    const unsigned int oldWidth = static_cast<unsigned int>(m_tContentSize.width);
    const unsigned int oldHeight = static_cast<unsigned int>(m_tContentSize.height);
    std::vector<unsigned char>& zeros = rendering().zeros;
    auto clear = [&](unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
        if (w == 0 || h == 0) {
            return;
        }
        if (zeros.size() < size_t(w) * h * 4) {
            zeros.assign(size_t(w) * h * 4, 0);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, ccTextureUnpackAlignment(size_t(w) * 4));
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                        zeros.data());
    };
    if (oldWidth > width) {
        clear(width, 0, oldWidth - width, oldHeight);
    }
    if (oldHeight > height) {
        clear(0, height, std::min(width, oldWidth), oldHeight - height);
    }

    m_tContentSize = CCSizeMake(float(width), float(height));
    m_fMaxS = float(width) / float(m_uPixelsWide);
    m_fMaxT = float(height) / float(m_uPixelsHigh);
    return true;
}

void CCTexture2D::makeEmpty()
{
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    m_uPixelsWide = m_uPixelsHigh = 0;
    m_bOpaque = false;
    m_tContentSize = CCSizeZero;
    m_fMaxS = m_fMaxT = 0.0f;
}

NS_FN_END
