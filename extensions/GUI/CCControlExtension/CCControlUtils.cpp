/*
 * Small stateless helpers for the controls. Colours make a round trip: HSVfromRGB marks black with
 * hue -1 and greys with a hue that is not a number, RGBfromHSV understands both marks, and
 * colourBytesFromRGBA turns the result into bytes.
 */
#include "extensions/GUI/CCControlExtension/CCControlUtils.h"

#include <algorithm>
#include <cmath>

NS_FN_EXT_BEGIN

using namespace fennec;

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target, CCPoint pos,
                                                            CCPoint anchor)
{
    // An unknown frame name yields NULL, and the target is then left unchanged.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(spriteName);
    if (!sprite) {
        return NULL;
    }
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

// The largest component picks the base of the hue and the other two the offset from it. For (0,
// 0.5, 1) blue leads: 4 + (0 - 0.5) / 1 = 3.5, times 60 is 210 degrees. Alpha is dropped.
HSV CCControlUtils::HSVfromRGB(RGBA value)
{
    HSV out;
    const double min = std::min(value.r, std::min(value.g, value.b));
    const double max = std::max(value.r, std::max(value.g, value.b));
    out.v = max;
    const double delta = max - min;
    if (!(max > 0.0)) {
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    out.s = delta / max;
    // A grey has delta 0: the hue is 0/0, not a number, which RGBfromHSV turns back into the grey.
    if (value.r >= max) {
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
    if (out.h < 0.0) {
        out.h += 360.0;
    }
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value)
{
    RGBA out;
    out.a = 1;
    if (!(value.s > 0.0)) {
        const double grey = std::isnan(value.h) ? value.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    // Not a number has no sector: it is taken as hue 0.
    double hh = (value.h >= 360.0 || std::isnan(value.h)) ? 0.0 : value.h;
    hh /= 60.0;
    // Splits the hue into a 60-degree sector and the fraction within it. Hue 210 with s = v = 1
    // gives sector 3 and fraction 0.5, so p = 0, q = 0.5 and the colour is (0, 0.5, 1).
    const long i = static_cast<long>(hh);
    const double ff = hh - i;
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * ff);
    const double t = value.v * (1.0 - value.s * (1.0 - ff));
    switch (i) {
    case 0: out.r = value.v; out.g = t; out.b = p; break;
    case 1: out.r = q; out.g = value.v; out.b = p; break;
    case 2: out.r = p; out.g = value.v; out.b = t; break;
    case 3: out.r = p; out.g = q; out.b = value.v; break;
    case 4: out.r = t; out.g = p; out.b = value.v; break;
    default: out.r = value.v; out.g = p; out.b = q; break;
    }
    return out;
}

// The smallest rectangle around both, including any gap: (0, 0, 10, 10) and (20, 5, 10, 10) give
// (0, 0, 30, 15).
CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2)
{
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return CCRectMake(x1, y1, x2 - x1, y2 - y1);
}

namespace {

GLubyte byteOf(double component)
{
    // Written as a negation so that not a number also gives 0. Both bounds are checked before the
    // cast, which is undefined for values a byte cannot hold; 0.5 becomes 127.
    if (!(component > 0.0)) {
        return 0;
    }
    const double scaled = component * 255.0;
    return scaled >= 255.0 ? 255 : static_cast<GLubyte>(scaled);
}

} // namespace

ccColor3B CCControlUtils::colourBytesFromRGBA(const RGBA& rgba)
{
    return ccc3(byteOf(rgba.r), byteOf(rgba.g), byteOf(rgba.b));
}

NS_FN_EXT_END
