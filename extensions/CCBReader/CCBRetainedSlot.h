// Replaces what a retaining field holds. The new object is retained before the old one
// goes, so setting what is already held keeps it alive.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBRETAINEDSLOT_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBRETAINEDSLOT_H

#include "platform/CCPlatformMacros.h"

namespace fennec {
namespace extension {

template <typename T>
inline void setRetained(T*& slot, T* value)
{
    CC_SAFE_RETAIN(value);
    CC_SAFE_RELEASE(slot);
    slot = value;
}

} // namespace extension
} // namespace fennec

#endif
