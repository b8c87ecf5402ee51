// Scalar helpers of the matrix library.
#include "kazmath/utility.h"

#include <cmath>

// Converts angles between degrees and radians by constant factors and supplies small float helpers
// for the vector code.
kmScalar kmDegreesToRadians(kmScalar degrees)
{
    return degrees * kmPIOver180;
}

kmScalar kmRadiansToDegrees(kmScalar radians)
{
    return radians * kmPIUnder180;
}

kmScalar kmSQR(kmScalar s)
{
    return s * s;
}

kmScalar kmMin(kmScalar lhs, kmScalar rhs)
{
    return lhs < rhs ? lhs : rhs;
}

kmScalar kmMax(kmScalar lhs, kmScalar rhs)
{
    return lhs > rhs ? lhs : rhs;
}

kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs)
{
    // The tolerance is absolute: 1.0 and 1.00005 count as equal, while a NaN equals nothing.
    return std::fabs(lhs - rhs) <= kmEpsilon ? KM_TRUE : KM_FALSE;
}
