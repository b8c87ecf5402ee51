// The retaining setter the controls share: the new object retained, the old one released,
// nothing done when both are the same object.
#ifndef FENNEC_EXTENSIONS_GUI_RETAINEDFIELD_H
#define FENNEC_EXTENSIONS_GUI_RETAINEDFIELD_H

#include "platform/CCPlatformMacros.h"

NS_FN_EXT_BEGIN

template <class T>
void replaceRetained(T*& field, T* value)
{
    if (field == value) {
        return;
    }
    CC_SAFE_RETAIN(value);
    CC_SAFE_RELEASE(field);
    field = value;
}

NS_FN_EXT_END

#endif
