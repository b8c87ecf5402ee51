// Rounding texture sizes up to the powers of two that some textures require.
#ifndef FENNEC_SUPPORT_CCUTILS_H
#define FENNEC_SUPPORT_CCUTILS_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// The smallest 2^k >= x for 1 <= x <= 2^31. In 32-bit arithmetic 0 gives 0 and any x
// above 2^31 gives 0: callers treat 0 as "no such size".
unsigned int ccNextPOT(unsigned int x);

NS_FN_END

#endif
