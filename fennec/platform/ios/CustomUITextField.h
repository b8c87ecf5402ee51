// The edit box's native text field as the GL view knows it: a subview that may hold the
// keyboard. While the keyboard is shown, a touch on the GL view only makes such a field
// give the keyboard up; while a field holds the keyboard, typed text goes to it rather than
// to the engine's own text receivers, and it draws itself over the frame before it is shown.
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
    // Committed UTF-8 text; a line break is the return key.
    virtual void insertText(const char* text) { (void)text; }
    virtual void deleteBackward() {}
    // Called after the frame is drawn and before it is presented.
    virtual void drawOverFrame() {}
};

NS_FN_END

#endif
