// Images made from text: the settings travel to the platform's text rasteriser in a tImageInfo
// record, whose pixels the image then takes over.
#include "platform/ios/CCImage.h"

#include "platform/CCFileUtils.h"
#include "platform_linux/text/TextRasterizer.h"

#include <cctype>
#include <cstring>
#include <string>

NS_FN_BEGIN

namespace {

// Labels ask with every new text: the name is looked at where it is, nothing is copied.
bool hasFontFileExtension(const char* name)
{
    const char* dot = strrchr(name, '.');
    if (dot == nullptr || strlen(dot + 1) != 3) {
        return false;
    }
    char ext[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        ext[i] = static_cast<char>(tolower(static_cast<unsigned char>(dot[1 + i])));
    }
    return strcmp(ext, "ttf") == 0 || strcmp(ext, "otf") == 0 || strcmp(ext, "ttc") == 0;
}

// The platform helper: draws the text described by `info` and hands back the pixels in it.
bool renderText(const char* text, CCImage::ETextAlign align, const char* fontName, int size, tImageInfo& info)
{
    platform_text::TextStyle style;
    style.fontName = fontName ? fontName : "";
    style.fontFile = CCImage::shippedFontFile(fontName);
    style.fontSize = size;
    style.boxWidth = static_cast<int>(info.width);
    style.boxHeight = static_cast<int>(info.height);
    style.alignment = static_cast<unsigned>(align);
    style.fillColor[0] = info.tintColorR;
    style.fillColor[1] = info.tintColorG;
    style.fillColor[2] = info.tintColorB;
    style.shadow = info.hasShadow;
    style.shadowOffsetX = info.shadowOffset[0];
    style.shadowOffsetY = info.shadowOffset[1];
    style.shadowBlur = info.shadowBlur;
    style.shadowOpacity = info.shadowOpacity;
    style.stroke = info.hasStroke;
    style.strokeColor[0] = info.strokeColorR;
    style.strokeColor[1] = info.strokeColorG;
    style.strokeColor[2] = info.strokeColorB;
    style.strokeSize = info.strokeSize;

    platform_text::TextBitmap bitmap;
    if (!platform_text::rasterizeText(text, style, bitmap)) {
        return false;
    }
    info.width = bitmap.width;
    info.height = bitmap.height;
    info.bitsPerComponent = 8;
    info.hasAlpha = true;
    info.isPremultipliedAlpha = true;
    info.data = bitmap.pixels.release();
    return true;
}

} // namespace

// Games that ship their own .ttf name the font by its file; it is looked up in the resources.
std::string CCImage::shippedFontFile(const char* fontName)
{
    if (fontName == nullptr || !hasFontFileExtension(fontName)) {
        return "";
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(fontName);
    return files->isFileExist(fullPath) ? fullPath : "";
}

bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                             const char* pFontName, int nSize)
{
    return initWithStringShadowStroke(pText, nWidth, nHeight, eAlignMask, pFontName, nSize);
}

bool CCImage::initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                                         const char* pFontName, int nSize, float textTintR, float textTintG,
                                         float textTintB, bool shadow, float shadowOffsetX, float shadowOffsetY,
                                         float shadowOpacity, float shadowBlur, bool stroke, float strokeR,
                                         float strokeG, float strokeB, float strokeSize)
{
    if (pText == nullptr) {
        return false;
    }
    tImageInfo info;
    memset(&info, 0, sizeof(info));
    // The box is signed here and unsigned in the record: a negative side means no limit too.
    info.width = nWidth > 0 ? static_cast<unsigned>(nWidth) : 0;
    info.height = nHeight > 0 ? static_cast<unsigned>(nHeight) : 0;
    info.hasShadow = shadow;
    info.shadowOffset[0] = shadowOffsetX;
    info.shadowOffset[1] = shadowOffsetY;
    info.shadowBlur = shadowBlur;
    info.shadowOpacity = shadowOpacity;
    info.hasStroke = stroke;
    info.strokeColorR = strokeR;
    info.strokeColorG = strokeG;
    info.strokeColorB = strokeB;
    info.strokeSize = strokeSize;
    info.tintColorR = textTintR;
    info.tintColorG = textTintG;
    info.tintColorB = textTintB;

    if (!renderText(pText, eAlignMask, pFontName, nSize, info)) {
        return false;
    }
    return takeImageInfo(info);
}

NS_FN_END
