// Positions, sizes and scales in scene files may be relative to the container or to
// the screen's resolution; these turn them into node units.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBRELATIVEPOSITIONING_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBRELATIVEPOSITIONING_H

#include "cocoa/CCGeometry.h"

namespace fennec {

class CCNode;

namespace extension {

enum
{
    kCCBPositionTypeRelativeBottomLeft = 0,
    kCCBPositionTypeRelativeTopLeft,
    kCCBPositionTypeRelativeTopRight,
    kCCBPositionTypeRelativeBottomRight,
    kCCBPositionTypePercent,
    kCCBPositionTypeMultiplyResolution
};

enum
{
    kCCBScaleTypeAbsolute = 0,
    kCCBScaleTypeMultiplyResolution
};

// The whole units of a percentage of a length, cut towards zero.
float percentOf(float whole, float percent);
CCPoint getAbsolutePosition(const CCPoint& pt, int nType, const CCSize& containerSize, const char* pPropName);
void setRelativeScale(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* pPropName);

} // namespace extension
} // namespace fennec

#endif
