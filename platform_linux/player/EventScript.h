// The --events file: input and lifecycle events by frame number, so that any game can be
// driven without a window. One event per line:
//
//     FRAME touch down|move|up|cancel ID X Y [px]
//     FRAME text TEXT            (the rest of the line; \n, \t and \\ escapes)
//     FRAME backspace
//     FRAME key back|menu
//     FRAME key left|right|home|end [shift]   (caret moves; shift selects)
//     FRAME key delete|selectall|copy|cut|paste
//     FRAME paste TEXT           (puts TEXT on the clipboard and pastes it; escapes as text)
//     FRAME accel X Y Z          (in g)
//     FRAME background|foreground|resign|active
//     FRAME alert N              (chooses button N of the shown alert, counted from 1)
//
// Frames count from 1; an event of frame N is delivered after frame N-1 and before frame N.
// Touch lines of one frame that follow each other with the same phase form one touch set,
// delivered as one event the way a phone reports fingers that changed together (two
// "down" lines of a frame start a two-finger gesture); a set holds each id once and at
// most kMaxTouchesPerSet touches, and any other line ends it.
// Touch points are design points with the origin at the bottom left, or with "px" pixels of
// the view with the origin at the top left (what the window system reports). "#" starts a
// comment; blank lines are skipped.
#ifndef PLATFORM_LINUX_PLAYER_EVENTSCRIPT_H
#define PLATFORM_LINUX_PLAYER_EVENTSCRIPT_H

#include <string>
#include <vector>

#include "platform/ios/CustomUITextField.h"

namespace fennec {
namespace player {

struct ScriptedEvent
{
    enum Kind
    {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Text,
        Backspace,
        KeyBack,
        KeyMenu,
        Accelerometer,
        Background,
        Foreground,
        Resign,
        BecomeActive,
        AlertButton,
        EditingKey,
        Paste,
    };

    long frame = 0;
    Kind kind = Background;
    int line = 0;
    // Touches.
    int touchId = 0;
    float x = 0;
    float y = 0;
    bool inPixels = false;
    // Text, and the text a paste puts on the clipboard.
    std::string text;
    // The edit box field's editing key, and whether it extends the selection.
    UITextEditingKey editingKey = UITextEditingKey::Left;
    bool extendSelection = false;
    // Alert button, counted from 1 in the alert's order (the cancel button first).
    int alertButton = 0;
    // Accelerometer, in g.
    double accel[3] = { 0, 0, 0 };

    bool isTouch() const { return kind <= TouchCancel; }
};

// Reads events from text; on the first bad line returns false with "LINE: what is wrong".
// The events come out ordered by frame, file order kept within a frame.
bool parseEventScript(const std::string& text, std::vector<ScriptedEvent>& events, std::string& error);

const int kMaxTouchesPerSet = 10;

// One past the last event of the touch set that starts at `first` (a touch event).
size_t touchSetEnd(const std::vector<ScriptedEvent>& events, size_t first);

// Reads the file; false with "FILE: ..." or "FILE:LINE: ..." on failure.
bool loadEventScript(const std::string& path, std::vector<ScriptedEvent>& events, std::string& error);

} // namespace player
} // namespace fennec

#endif
