// Values shared by the armature records, readers and runtime.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCARMATUREDEFINE_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCARMATUREDEFINE_H

#include <climits>
#include <cmath>

#include "platform/CCPlatformMacros.h"

NS_FN_EXT_BEGIN

// The easing of a key frame or movement, as the data files store it: 0 is linear, 1 to 30 name
// the eased curves, any other number falls back to an in-out sine, and NO_TWEEN_EASING says that
// no easing is given. The underlying type is fixed because files may carry any integer.
enum CCTweenType : int
{
    TWEEN_EASING_LINEAR = 0,
    NO_TWEEN_EASING = 10000,
};

// Data files may hold numbers no int field can: they saturate (NaN reads as 0) instead of
// overflowing, and fractions are truncated toward zero.
inline int ccArmatureSaturatedInt(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (number <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(number);
}

NS_FN_EXT_END

#endif
