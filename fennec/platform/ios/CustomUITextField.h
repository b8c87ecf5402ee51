// The edit box's native text field as the GL view knows it: a subview that may hold the
// keyboard. While the keyboard is shown, a touch on the GL view only makes such a field
// give the keyboard up; while a field holds the keyboard, typed text goes to it rather than
// to the engine's own text receivers (editing keys and touches on the field too), and it
// draws itself over the frame before it is shown.
#ifndef FENNEC_PLATFORM_IOS_CUSTOMUITEXTFIELD_H
#define FENNEC_PLATFORM_IOS_CUSTOMUITEXTFIELD_H

#include "cocoa/CCGeometry.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// The editing keys of a desktop keyboard (with Shift, the moves extend the selection).
enum class UITextEditingKey
{
    Left,
    Right,
    Home,
    End,
    DeleteForward,
    SelectAll,
    Copy,
    Cut,
    Paste,
};

enum class UITextFieldTouchPhase
{
    Began,
    Moved,
    Ended,
};

class CustomUITextField
{
public:
    virtual ~CustomUITextField() {}
    virtual bool isFirstResponder() = 0;
    virtual bool resignFirstResponder() = 0;
    // Committed UTF-8 text; a line break is the return key.
    virtual void insertText(const char* text) { (void)text; }
    virtual void deleteBackward() {}
    // A key that moves the caret, selects or goes through the clipboard; false when the
    // field does not take it.
    virtual bool editingKey(UITextEditingKey key, bool extendSelection)
    {
        (void)key;
        (void)extendSelection;
        return false;
    }
    // A touch of the view (at a point in its points, origin top left). The field lies over
    // the view: true when the touch is on it, or follows one that was; the view then leaves
    // it alone.
    virtual bool touchAt(UITextFieldTouchPhase phase, int identity, const CCPoint& point)
    {
        (void)phase;
        (void)identity;
        (void)point;
        return false;
    }
    // Called after the frame is drawn and before it is presented.
    virtual void drawOverFrame() {}
};

NS_FN_END

#endif
