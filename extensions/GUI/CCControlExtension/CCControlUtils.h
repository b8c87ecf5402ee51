// Geometry and colour helpers shared by the controls: sprites placed into a target node,
// HSV and RGB conversions, and the union of two rectangles.
#ifndef FENNEC_EXTENSIONS_GUI_CCCONTROLUTILS_H
#define FENNEC_EXTENSIONS_GUI_CCCONTROLUTILS_H

#include "cocoa/CCGeometry.h"
#include "platform/CCPlatformMacros.h"
#include "sprite_nodes/CCSprite.h"

NS_FN_EXT_BEGIN

typedef struct
{
    double r; // 0..1
    double g;
    double b;
    double a;
} RGBA;

typedef struct
{
    double h; // degrees 0..360; -1 for black, not a number for a grey
    double s; // 0..1
    double v; // 0..1
} HSV;

class CCControlUtils
{
public:
    static fennec::CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName, fennec::CCNode* target,
                                                               fennec::CCPoint pos, fennec::CCPoint anchor);
    static HSV HSVfromRGB(RGBA value);
    static RGBA RGBfromHSV(HSV value);
    static fennec::CCRect CCRectUnion(const fennec::CCRect& src1, const fennec::CCRect& src2);
    // Each component times 255, truncated; outside 0..1 (an undefined hue's rounding) and not
    // a number are held to the byte range.
    static fennec::ccColor3B colourBytesFromRGBA(const RGBA& rgba);
};

NS_FN_EXT_END

#endif
