// Text alignment and the settings a system-font label hands to the texture's text rendering.
#ifndef FENNEC_CCFONTDEFINITION_H
#define FENNEC_CCFONTDEFINITION_H

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

#include <string>

// Plain value records that describe how a text is drawn, with shadow and stroke nested in one
// definition. The constructors give every setting a starting value, so a caller changes only what
// differs.
NS_FN_BEGIN

typedef enum {
    kCCVerticalTextAlignmentTop,
    kCCVerticalTextAlignmentCenter,
    kCCVerticalTextAlignmentBottom,
} CCVerticalTextAlignment;

typedef enum {
    kCCTextAlignmentLeft,
    kCCTextAlignmentCenter,
    kCCTextAlignmentRight,
} CCTextAlignment;

typedef struct _ccFontShadow {
    // Switching the shadow on is not enough by itself: offset, blur and opacity all start at 0.
    _ccFontShadow() : m_shadowEnabled(false), m_shadowOffset(CCSizeZero), m_shadowBlur(0), m_shadowOpacity(0) {}
    bool m_shadowEnabled;
    CCSize m_shadowOffset;
    float m_shadowBlur;
    float m_shadowOpacity;
} ccFontShadow;

typedef struct _ccFontStroke {
    _ccFontStroke() : m_strokeEnabled(false), m_strokeColor(ccBLACK), m_strokeSize(0) {}
    bool m_strokeEnabled;
    ccColor3B m_strokeColor;
    float m_strokeSize;
} ccFontStroke;

typedef struct _ccFontDefinition {
    // The name, shadow and stroke are left to their own constructors: an empty name and both
    // effects off. The size starts at 0, so the caller has to supply one.
    _ccFontDefinition()
    : m_fontSize(0)
    , m_alignment(kCCTextAlignmentCenter)
    , m_vertAlignment(kCCVerticalTextAlignmentTop)
    , m_dimensions(CCSizeZero)
    , m_fontFillColor(ccWHITE)
    {
    }
    std::string m_fontName;
    int m_fontSize;  // pixels when rendering
    CCTextAlignment m_alignment;
    CCVerticalTextAlignment m_vertAlignment;
    CCSize m_dimensions;
    ccColor3B m_fontFillColor;
    ccFontShadow m_shadow;
    ccFontStroke m_stroke;
} ccFontDefinition;

NS_FN_END

#endif
