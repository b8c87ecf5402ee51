// Textures made from text: the font definition becomes the rasteriser's alignment code and
// colours, and the rendered bitmap is uploaded like any image.
#include "textures/CCTexture2D.h"

#include "ccFontDefinition.h"
#include "ccMacros.h"
#include "platform/ios/CCImage.h"

#include <climits>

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

} // namespace

bool CCTexture2D::initWithString(const char* text, ccFontDefinition* textDefinition)
{
    if (text == NULL || textDefinition == NULL) {
        return false;
    }
    const ccFontDefinition& def = *textDefinition;
    const CCImage::ETextAlign align = static_cast<CCImage::ETextAlign>(alignmentCode(def));

    const bool shadow = def.m_shadow.m_shadowEnabled;
    const bool stroke = def.m_stroke.m_strokeEnabled;
    CCImage* image = new CCImage();
    bool ok = image->initWithStringShadowStroke(
        text, boxSide(def.m_dimensions.width), boxSide(def.m_dimensions.height), align,
        def.m_fontName.c_str(), def.m_fontSize, def.m_fontFillColor.r / 255.0f, def.m_fontFillColor.g / 255.0f,
        def.m_fontFillColor.b / 255.0f, shadow, shadow ? def.m_shadow.m_shadowOffset.width : 0.0f,
        shadow ? def.m_shadow.m_shadowOffset.height : 0.0f, shadow ? def.m_shadow.m_shadowOpacity : 0.0f,
        shadow ? def.m_shadow.m_shadowBlur : 0.0f, stroke, stroke ? def.m_stroke.m_strokeColor.r / 255.0f : 0.0f,
        stroke ? def.m_stroke.m_strokeColor.g / 255.0f : 0.0f, stroke ? def.m_stroke.m_strokeColor.b / 255.0f : 0.0f,
        stroke ? def.m_stroke.m_strokeSize : 0.0f);
    if (ok) {
        ok = initWithImage(image);
    }
    image->release();
    return ok;
}

NS_FN_END
