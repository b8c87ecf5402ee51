// The --events file reader: one strict line format, every mistake named with its line.
#include "platform_linux/player/EventScript.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fennec {
namespace player {

namespace {

// Frames beyond this are surely a typo (about 31 years at 60 frames a second).
const long kMaxFrame = 60L * 60 * 60 * 24 * 365 * 31;
// The view takes at most this many touch identities at once; ids are the window system's.
const long kMaxTouchId = 1000000;
// An alert numbers its buttons with an int: it can have as many as that counts.
const long kMaxAlertButton = INT_MAX;

// Cursor over one line: rest holds what has not been consumed yet, and each word() call shortens
// it from the front. Only blanks, tabs and carriage returns separate words, so a line ending in
// CRLF reads like one ending in LF.
struct LineReader
{
    std::string rest;

    // The next word (run of non-blank bytes); empty at the end.
    std::string word()
    {
        const size_t start = rest.find_first_not_of(" \t\r");
        if (start == std::string::npos) {
            rest.clear();
            return std::string();
        }
        const size_t end = rest.find_first_of(" \t\r", start);
        std::string result = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The blank after the word stays at the front of rest. The text and paste branch of
        // parseLine relies on that, since it strips exactly one separator and keeps further blanks
        // as typed text.
        rest = end == std::string::npos ? std::string() : rest.substr(end);
        return result;
    }

    bool atEnd() const { return rest.find_first_not_of(" \t\r") == std::string::npos; }
};

// Accepts a word only when the whole of it is one decimal integer that fits a long; value is left
// untouched on failure. Callers check their own ranges afterwards.
bool parseLong(const std::string& word, long& value)
{
    // Needed because strtol on an empty string stops at the terminator at once, which would pass
    // the test below as a valid 0. A missing field arrives here as an empty word, so it is refused
    // like a malformed one.
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    // Text left behind the digits, as in "12x", leaves end on the 'x' and refuses the word.
    if (errno != 0 || *end != '\0') {
        return false;
    }
    value = parsed;
    return true;
}

// The floating-point counterpart of parseLong, with the same whole-word rule and the same
// untouched value on failure.
bool parseNumber(const std::string& word, double& value)
{
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(word.c_str(), &end);
    // strtod also reads "inf" and "nan" without an error, so finiteness is tested separately;
    // "1e999" is already refused through errno.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

bool unescapeText(const std::string& raw, std::string& text, std::string& error)
{
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text.push_back(raw[i]);
            continue;
        }
        if (i + 1 >= raw.size()) {
            error = "a backslash ends the text (write \\\\ for one backslash)";
            return false;
        }
        // Steps onto the escaped character so that the loop does not read it a second time: in
        // "\\n" written with two backslashes, the pair gives one backslash and the n stays a plain
        // letter.
        const char next = raw[++i];
        if (next == 'n') {
            text.push_back('\n');
        } else if (next == 't') {
            text.push_back('\t');
        } else if (next == '\\') {
            text.push_back('\\');
        } else if (next == '#') {
            text.push_back('#');
        } else {
            error = std::string("unknown escape \\") + next;
            return false;
        }
    }
    return true;
}

// Reads "PHASE ID X Y [px]" from what follows the word "touch". Words are taken strictly in that
// order, and anything after "px" is left for parseLine to refuse.
bool parseTouch(LineReader& reader, ScriptedEvent& event, std::string& error)
{
    static const struct {
        const char* name;
        ScriptedEvent::Kind kind;
    } kPhases[] = {
        { "down", ScriptedEvent::TouchDown },
        { "move", ScriptedEvent::TouchMove },
        { "up", ScriptedEvent::TouchUp },
        { "cancel", ScriptedEvent::TouchCancel },
    };
    const std::string phase = reader.word();
    bool known = false;
    for (const auto& entry : kPhases) {
        if (phase == entry.name) {
            event.kind = entry.kind;
            known = true;
        }
    }
    if (!known) {
        error = "touch needs a phase: down, move, up or cancel (got '" + phase + "')";
        return false;
    }
    long id = 0;
    double x = 0;
    double y = 0;
    if (!parseLong(reader.word(), id) || id < 0 || id > kMaxTouchId) {
        error = "touch needs an id from 0 to 1000000";
        return false;
    }
    if (!parseNumber(reader.word(), x) || !parseNumber(reader.word(), y)) {
        error = "touch needs two coordinates X Y";
        return false;
    }
    // Touches carry floats: a larger coordinate would reach the game as infinity.
    if (std::fabs(x) > FLT_MAX || std::fabs(y) > FLT_MAX) {
        error = "touch coordinates must lie within the float range";
        return false;
    }
    // The casts lose no range: the id is at most 1000000 and both coordinates were held within
    // FLT_MAX above, though a float may round them.
    event.touchId = static_cast<int>(id);
    event.x = static_cast<float>(x);
    event.y = static_cast<float>(y);
    if (!reader.atEnd()) {
        const std::string unit = reader.word();
        if (unit != "px") {
            error = "unexpected '" + unit + "' after the coordinates (only 'px' may follow)";
            return false;
        }
        event.inPixels = true;
    }
    return true;
}

// The event's kind is set by the caller; this fills the axes in the order X, Y, Z.
bool parseAccelerometer(LineReader& reader, ScriptedEvent& event, std::string& error)
{
    for (double& axis : event.accel) {
        if (!parseNumber(reader.word(), axis)) {
            error = "accel needs three numbers X Y Z";
            return false;
        }
    }
    return true;
}

// An editing key of the text field, with "shift" after a caret move to select.
bool parseEditingKey(const std::string& key, LineReader& reader, ScriptedEvent& event, std::string& error)
{
    static const struct {
        const char* name;
        UITextEditingKey key;
    } kKeys[] = {
        { "left", UITextEditingKey::Left },      { "right", UITextEditingKey::Right },
        { "home", UITextEditingKey::Home },      { "end", UITextEditingKey::End },
        { "delete", UITextEditingKey::DeleteForward }, { "selectall", UITextEditingKey::SelectAll },
        { "copy", UITextEditingKey::Copy },      { "cut", UITextEditingKey::Cut },
        { "paste", UITextEditingKey::Paste },
    };
    for (const auto& entry : kKeys) {
        if (key == entry.name) {
            event.kind = ScriptedEvent::EditingKey;
            event.editingKey = entry.key;
            const bool moves = entry.key == UITextEditingKey::Left || entry.key == UITextEditingKey::Right ||
                               entry.key == UITextEditingKey::Home || entry.key == UITextEditingKey::End;
            // Only caret moves look for a modifier. For "key copy shift" the extra word stays in
            // the reader, and parseLine reports it as unexpected at the end of the line.
            if (moves && !reader.atEnd()) {
                const std::string modifier = reader.word();
                if (modifier != "shift") {
                    error = "only 'shift' may follow key " + key + " (got '" + modifier + "')";
                    return false;
                }
                event.extendSelection = true;
            }
            return true;
        }
    }
    error = "key needs back, menu, left, right, home, end, delete, selectall, copy, cut or paste (got '" + key + "')";
    return false;
}

// Parses one line that is not blank and has already lost its comment: a frame number, an event
// name, then the arguments that name calls for. On failure the event may be half filled and must
// be dropped, as parseEventScript does.
bool parseLine(const std::string& line, ScriptedEvent& event, std::string& error)
{
    LineReader reader{ line };
    long frame = 0;
    const std::string frameWord = reader.word();
    if (!parseLong(frameWord, frame) || frame < 1 || frame > kMaxFrame) {
        error = "a line starts with a frame number from 1 (got '" + frameWord + "')";
        return false;
    }
    event.frame = frame;
    const std::string name = reader.word();

    if (name == "text" || name == "paste") {
        event.kind = name == "text" ? ScriptedEvent::Text : ScriptedEvent::Paste;
        // One separating blank, then the text exactly as written.
        std::string raw = reader.rest;
        // Just one blank is removed, so "5 text  hi" with two blanks types " hi" with one. Blanks
        // at the end are kept too, including those before a stripped comment.
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t')) {
            raw.erase(0, 1);
        }
        // Must come before unescaping: a CRLF line would otherwise type its carriage return, and a
        // final backslash would be reported as an unknown escape.
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        if (!unescapeText(raw, event.text, error)) {
            return false;
        }
        if (event.text.empty()) {
            error = event.kind == ScriptedEvent::Text ? "text needs something to type" : "paste needs some text";
            return false;
        }
        // Returns before the end-of-line check below, because the text was copied out of the
        // reader without consuming it and would be taken for leftover words.
        return true;
    }

    if (name == "touch") {
        if (!parseTouch(reader, event, error)) {
            return false;
        }
    } else if (name == "accel") {
        event.kind = ScriptedEvent::Accelerometer;
        if (!parseAccelerometer(reader, event, error)) {
            return false;
        }
    } else if (name == "alert") {
        event.kind = ScriptedEvent::AlertButton;
        long button = 0;
        if (!parseLong(reader.word(), button) || button < 1 || button > kMaxAlertButton) {
            error = "alert needs a button number from 1 to " + std::to_string(kMaxAlertButton);
            return false;
        }
        event.alertButton = static_cast<int>(button);
    } else if (name == "key") {
        const std::string key = reader.word();
        if (key == "back") {
            event.kind = ScriptedEvent::KeyBack;
        } else if (key == "menu") {
            event.kind = ScriptedEvent::KeyMenu;
        } else if (!parseEditingKey(key, reader, event, error)) {
            return false;
        }
    } else {
        static const struct {
            const char* name;
            ScriptedEvent::Kind kind;
        } kPlain[] = {
            { "backspace", ScriptedEvent::Backspace },
            { "background", ScriptedEvent::Background },
            { "foreground", ScriptedEvent::Foreground },
            { "resign", ScriptedEvent::Resign },
            { "active", ScriptedEvent::BecomeActive },
        };
        bool known = false;
        for (const auto& entry : kPlain) {
            if (name == entry.name) {
                event.kind = entry.kind;
                known = true;
            }
        }
        if (!known) {
            error = name.empty() ? std::string("an event name must follow the frame number")
                                 : "unknown event '" + name + "'";
            return false;
        }
    }
    // Shared by all events except text and paste: whatever the branches did not consume, such as a
    // second word after "backspace", makes the line an error.
    if (!reader.atEnd()) {
        error = "unexpected '" + reader.word() + "' at the end of the line";
        return false;
    }
    return true;
}

// The line without its comment; a "#" inside typed text is written "\#".
std::string withoutComment(const std::string& line)
{
    // A backslash takes the next character with it, so "3 text a\#b # note" is cut at the second
    // "#" only. The escape itself stays in the line for unescapeText to resolve.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

} // namespace

// Works on a local list and swaps it in at the end, so a mistake in any line leaves the caller's
// events as they were. On success the earlier contents are replaced, not added to; a text without
// events gives an empty list.
bool parseEventScript(const std::string& text, std::vector<ScriptedEvent>& events, std::string& error)
{
    std::vector<ScriptedEvent> parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number matches the line in
        // the file.
        ++number;
        const std::string content = withoutComment(line);
        if (content.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        ScriptedEvent event;
        event.line = number;
        std::string what;
        if (!parseLine(content, event, what)) {
            error = std::to_string(number) + ": " + what;
            return false;
        }
        parsed.push_back(event);
    }
    // Lines may be written in any frame order. The sort has to be stable because events of the
    // same frame keep their file order, which decides, for example, whether a down comes before
    // its up.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    events.swap(parsed);
    return true;
}

// Returns the index one past the run of touches, starting at first, that share a kind and a frame
// and have distinct ids. The caller must pass a valid index of a touch event. With downs of ids 1,
// 2, 1 in one frame, first 0 gives 2, and the repeated finger starts the next set.
size_t touchSetEnd(const std::vector<ScriptedEvent>& events, size_t first)
{
    size_t end = first + 1;
    // Caps a set at kMaxTouchesPerSet; touches beyond it are left for a following call that starts
    // at the returned index.
    while (end < events.size() && end - first < static_cast<size_t>(kMaxTouchesPerSet)) {
        const ScriptedEvent& next = events[end];
        if (!next.isTouch() || next.kind != events[first].kind || next.frame != events[first].frame) {
            break;
        }
        // The same finger twice is two events (down and up again within a frame, say).
        bool repeated = false;
        for (size_t i = first; i < end; ++i) {
            repeated = repeated || events[i].touchId == next.touchId;
        }
        if (repeated) {
            break;
        }
        ++end;
    }
    return end;
}

bool loadEventScript(const std::string& path, std::vector<ScriptedEvent>& events, std::string& error)
{
    // Binary mode hands the bytes over unchanged; carriage returns are dealt with by the line
    // parsing.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    std::string what;
    if (!parseEventScript(text.str(), events, what)) {
        // The inner message already starts with its line number, so the result reads like "path:7:
        // accel needs three numbers X Y Z".
        error = path + ":" + what;
        return false;
    }
    return true;
}

} // namespace player
} // namespace fennec
