// The edit box's native text field as the GL view knows it: a subview that may hold the
// keyboard. While the keyboard is shown, a touch on the GL view only makes such a field
// give the keyboard up. The edit box fills in the behaviour.
#ifndef FENNEC_PLATFORM_IOS_CUSTOMUITEXTFIELD_H
#define FENNEC_PLATFORM_IOS_CUSTOMUITEXTFIELD_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CustomUITextField
{
public:
    virtual ~CustomUITextField() {}
    virtual bool isFirstResponder() = 0;
    virtual bool resignFirstResponder() = 0;
};

NS_FN_END

#endif
