/*
 * Converts positions and scales from a scene file into node units: a type code picks the formula,
 * and the container size or the process-wide resolution scale supplies the other operand.
 */
#include "CCBRelativePositioning.h"

#include <cmath>

#include "CCBReader.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"

namespace fennec {
namespace extension {

// Percentages land on whole units, cut towards zero. Truncated as floats: a file's
// values may be far beyond what an int holds.
float percentOf(float whole, float percent)
{
    return std::trunc(whole * percent / 100.0f);
}

CCPoint getAbsolutePosition(const CCPoint& pt, int nType, const CCSize& containerSize, const char* /*pPropName*/)
{
    switch (nType)
    {
    case kCCBPositionTypeRelativeBottomLeft:
        return pt;
    case kCCBPositionTypeRelativeTopLeft:
        // Node y grows upwards, so a distance from the top is subtracted: y 10 in a container 320
        // high gives 310.
        return CCPoint(pt.x, containerSize.height - pt.y);
    case kCCBPositionTypeRelativeTopRight:
        return CCPoint(containerSize.width - pt.x, containerSize.height - pt.y);
    case kCCBPositionTypeRelativeBottomRight:
        return CCPoint(containerSize.width - pt.x, pt.y);
    case kCCBPositionTypePercent:
        // Measured from the bottom left; 50 percent of a width of 333 gives 166, not 166.5.
        return CCPoint(percentOf(containerSize.width, pt.x), percentOf(containerSize.height, pt.y));
    case kCCBPositionTypeMultiplyResolution:
    {
        float scale = CCBReader::getResolutionScale();
        return CCPoint(pt.x * scale, pt.y * scale);
    }
    // An unknown type yields the origin, not the raw point.
    default:
        return CCPoint(0, 0);
    }
}

void setRelativeScale(CCNode* pNode, float fScaleX, float fScaleY, int nType, const char* /*pPropName*/)
{
    CCAssert(pNode != NULL, "pNode should not be null");
    if (pNode == NULL)
        return;
    // Every other type, unknown ones included, sets the factors unscaled.
    if (nType == kCCBScaleTypeMultiplyResolution)
    {
        float scale = CCBReader::getResolutionScale();
        fScaleX *= scale;
        fScaleY *= scale;
    }
    pNode->setScaleX(fScaleX);
    pNode->setScaleY(fScaleY);
}

} // namespace extension
} // namespace fennec
