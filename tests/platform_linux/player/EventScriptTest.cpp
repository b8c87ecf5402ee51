// The --events file: every event kind, ordering by frame, and the errors with their lines.
#include <gtest/gtest.h>

#include <fstream>

#include "platform_linux/player/EventScript.h"
#include "support/TemporaryDirectory.h"

using fennec::UITextEditingKey;
using fennec::player::ScriptedEvent;

namespace {

// EXPECT_TRUE is used because gtest's ASSERT macros return without a value and so work only in
// void functions. A refused script is therefore reported with the parser's own message and the
// test runs on with whatever list came back, which is why callers assert the size before they
// index.
std::vector<ScriptedEvent> parseOk(const std::string& text)
{
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_TRUE(fennec::player::parseEventScript(text, events, error)) << error;
    return events;
}

TEST(EventScriptTest, EveryKindIsRead)
{
    // The text passes through two rounds of escapes: C++ turns \\#1\\n\\\\ok into \#1\n\\ok, and
    // the parser then resolves that. Touch coordinates may be negative or fractional, and two
    // events may share a frame, as the frame 7 and frame 10 lines do.
    const std::vector<ScriptedEvent> events = parseOk("# a game session\n"
                                                      "\n"
                                                      "5 touch down 3 10.5 -2\n"
                                                      "6 touch move 3 11 12 px   # pixels\n"
                                                      "7 touch up 3 11 12\n"
                                                      "7 touch cancel 4 0 0\n"
                                                      "8 text  hi \\#1\\n\\\\ok\n"
                                                      "9 backspace\n"
                                                      "10 key back\n"
                                                      "10 key menu\n"
                                                      "11 accel 0.5 -1 1e-2\n"
                                                      "12 background\n"
                                                      "13 foreground\n"
                                                      "14 resign\n"
                                                      "15 active\r\n");
    // Fifteen lines give thirteen events, since the comment line and the blank line add none. The
    // assert ends the test here on a shorter list, before the fixed indexes below would run past
    // its end.
    ASSERT_EQ(events.size(), 13u);
    EXPECT_EQ(events[0].kind, ScriptedEvent::TouchDown);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].touchId, 3);
    EXPECT_FLOAT_EQ(events[0].x, 10.5f);
    EXPECT_FLOAT_EQ(events[0].y, -2.0f);
    EXPECT_FALSE(events[0].inPixels);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].kind, ScriptedEvent::TouchMove);
    // The px after the coordinates sets the flag, and the "# pixels" behind it is dropped as a
    // comment instead of being refused as an extra word.
    EXPECT_TRUE(events[1].inPixels);
    EXPECT_EQ(events[2].kind, ScriptedEvent::TouchUp);
    EXPECT_EQ(events[3].kind, ScriptedEvent::TouchCancel);
    EXPECT_EQ(events[4].kind, ScriptedEvent::Text);
    // Only one space after the word text is a separator, so the second one stays in the typed
    // text. An escaped # is a plain character and starts no comment, \n becomes a line break and a
    // doubled backslash becomes one.
    EXPECT_EQ(events[4].text, " hi #1\n\\ok");
    EXPECT_EQ(events[5].kind, ScriptedEvent::Backspace);
    EXPECT_EQ(events[6].kind, ScriptedEvent::KeyBack);
    EXPECT_EQ(events[7].kind, ScriptedEvent::KeyMenu);
    EXPECT_EQ(events[8].kind, ScriptedEvent::Accelerometer);
    EXPECT_DOUBLE_EQ(events[8].accel[0], 0.5);
    EXPECT_DOUBLE_EQ(events[8].accel[1], -1.0);
    EXPECT_DOUBLE_EQ(events[8].accel[2], 0.01);
    EXPECT_EQ(events[9].kind, ScriptedEvent::Background);
    EXPECT_EQ(events[10].kind, ScriptedEvent::Foreground);
    EXPECT_EQ(events[11].kind, ScriptedEvent::Resign);
    // This line ends in \r\n, so a carriage return before the line break must not become part of
    // the event's name.
    EXPECT_EQ(events[12].kind, ScriptedEvent::BecomeActive);
}

// Alerts take as many buttons as their int index counts, not a thousand.
TEST(EventScriptTest, AlertButtonsAreReadUpToTheLastAnAlertCanHave)
{
    // 2147483647 is the largest 32-bit int. The number after it is refused, as a row of
    // MistakesNameTheirLine checks.
    const std::vector<ScriptedEvent> events = parseOk("3 alert 1\n4 alert 1001\n5 alert 2147483647\n");
    ASSERT_EQ(events.size(), 3u);
    const int buttons[] = { 1, 1001, 2147483647 };
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, ScriptedEvent::AlertButton);
        EXPECT_EQ(events[i].alertButton, buttons[i]);
    }
}

TEST(EventScriptTest, EditingKeysAndPastesAreRead)
{
    // The paste line follows the same rules as text: one separating space, then the rest of the
    // line with its escapes resolved.
    const std::vector<ScriptedEvent> events = parseOk("1 key left\n"
                                                      "2 key home shift\n"
                                                      "3 key delete\n"
                                                      "4 key selectall\n"
                                                      "5 paste  two\\nlines \\#\n");
    ASSERT_EQ(events.size(), 5u);
    const UITextEditingKey keys[] = { UITextEditingKey::Left, UITextEditingKey::Home, UITextEditingKey::DeleteForward,
                                      UITextEditingKey::SelectAll };
    // The loop stops at 4 because the fifth event is the paste, which has no entry in keys and is
    // checked after the loop.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].kind, ScriptedEvent::EditingKey) << i;
        EXPECT_EQ(events[i].editingKey, keys[i]) << i;
        // Only the second line, key home shift, extends the selection. Comparing with i == 1 also
        // checks that the flag stays false for the three keys without shift.
        EXPECT_EQ(events[i].extendSelection, i == 1) << i;
    }
    EXPECT_EQ(events[4].kind, ScriptedEvent::Paste);
    EXPECT_EQ(events[4].text, " two\nlines #");
}

TEST(EventScriptTest, EventsAreOrderedByFrameKeepingFileOrderWithinAFrame)
{
    // Frames 9, 2, 9, 2, 1 become 1, 2, 2, 9, 9. Within frame 2 text a stays before text b, and
    // within frame 9 back stays before menu, so the ordering has to be a stable one: a script
    // relies on its line order for what happens inside a frame.
    const std::vector<ScriptedEvent> events = parseOk("9 key back\n2 text a\n9 key menu\n2 text b\n1 resign\n");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, ScriptedEvent::Resign);
    EXPECT_EQ(events[1].text, "a");
    EXPECT_EQ(events[2].text, "b");
    EXPECT_EQ(events[3].kind, ScriptedEvent::KeyBack);
    EXPECT_EQ(events[4].kind, ScriptedEvent::KeyMenu);
}

TEST(EventScriptTest, TouchLinesOfOneFrameAndPhaseFormOneSet)
{
    // setSizes lists the sets in the order they are met, with 0 standing for an event that is no
    // touch. The last case puts eleven different fingers down in one frame: a set holds ten at
    // most, so the eleventh starts a set of its own.
    const struct {
        const char* lines;
        std::vector<size_t> setSizes;
    } cases[] = {
        { "2 touch down 1 0 0\n2 touch down 2 5 5\n", { 2 } },
        { "2 touch down 1 0 0\n3 touch down 2 5 5\n", { 1, 1 } },
        { "2 touch down 1 0 0\n2 touch move 2 5 5\n2 touch move 3 5 5\n", { 1, 2 } },
        // The same finger twice is two events; any other line ends a set.
        { "2 touch down 1 0 0\n2 touch up 1 0 0\n2 touch down 1 0 0\n", { 1, 1, 1 } },
        { "2 touch move 1 0 0\n2 touch move 1 1 1\n", { 1, 1 } },
        { "2 touch up 1 0 0\n2 key back\n2 touch up 2 0 0\n", { 1, 0, 1 } },
        { "4 touch down 1 0 0\n4 touch down 2 0 0\n4 touch down 3 0 0\n4 touch down 4 0 0\n"
          "4 touch down 5 0 0\n4 touch down 6 0 0\n4 touch down 7 0 0\n4 touch down 8 0 0\n"
          "4 touch down 9 0 0\n4 touch down 10 0 0\n4 touch down 11 0 0\n",
          { 10, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::vector<ScriptedEvent> events = parseOk(c.lines);
        std::vector<size_t> sizes;
        // The index has no step in the loop header because each pass moves it by a whole set. For
        // up, key back, up in one frame it goes 0, 1, 2, 3 and records 1, 0, 1.
        for (size_t i = 0; i < events.size();) {
            if (!events[i].isTouch()) {
                sizes.push_back(0);
                ++i;
                continue;
            }
            // The result is the index just past the set's last event, so end - i is the set's size
            // and end is where the next set starts. It must be greater than i, or this loop would
            // not finish.
            const size_t end = fennec::player::touchSetEnd(events, i);
            sizes.push_back(end - i);
            i = end;
        }
        EXPECT_EQ(sizes, c.setSizes);
    }
}

TEST(EventScriptTest, MistakesNameTheirLine)
{
    const struct {
        const char* text;
        const char* expected;
    } rows[] = {
        { "0 background", "1: a line starts with a frame number from 1" },
        { "-1 background", "frame number" },
        { "x background", "frame number" },
        { "99999999999999999999 background", "frame number" },
        { "3", "an event name must follow" },
        { "3 jump", "unknown event 'jump'" },
        { "3 background now", "unexpected 'now'" },
        { "3 touch", "touch needs a phase" },
        { "3 touch press 1 2 3", "touch needs a phase" },
        { "3 touch down one 2 3", "touch needs an id" },
        { "3 touch down -1 2 3", "touch needs an id" },
        { "3 touch down 1 2", "two coordinates" },
        { "3 touch down 1 2 nan", "two coordinates" },
        { "3 touch down 1 2 3 mm", "only 'px' may follow" },
        { "3 touch down 1 2 3 px px", "unexpected 'px'" },
        { "3 key tab", "key needs back, menu, left" },
        { "3 key left ctrl", "only 'shift' may follow key left" },
        { "3 key copy shift", "unexpected 'shift'" },
        { "3 paste", "paste needs some text" },
        { "3 accel 1 2", "accel needs three numbers" },
        { "3 alert", "alert needs a button number from 1 to 2147483647" },
        { "3 alert 0", "alert needs a button number from 1 to 2147483647" },
        { "3 alert 2147483648", "alert needs a button number from 1 to 2147483647" },
        { "3 alert 2 3", "unexpected '3'" },
        { "3 accel 1 2 inf", "accel needs three numbers" },
        { "3 text", "text needs something to type" },
        { "3 text a\\", "a backslash ends the text" },
        { "3 text a\\q", "unknown escape \\q" },
        { "1 resign\n\n# fine\n4 bogus", "4: unknown event 'bogus'" },
    };
    for (const auto& row : rows) {
        // The list starts with one default event so that both clearing it and adding to it would
        // show in the size. The last row matters most here: its first line is a valid event, which
        // must not reach the caller's list when a later line fails.
        std::vector<ScriptedEvent> events(1);
        std::string error;
        EXPECT_FALSE(fennec::player::parseEventScript(row.text, events, error)) << row.text;
        EXPECT_NE(error.find(row.expected), std::string::npos) << row.text << " -> " << error;
        EXPECT_EQ(events.size(), 1u) << "a failed parse leaves the list as it was";
    }
}

TEST(EventScriptTest, FilesNameThemselvesInErrors)
{
    fennec_test::TemporaryDirectory folder;
    // The name is joined without a separator, so path() has to end in a slash for the file to land
    // inside the folder.
    const std::string path = folder.path() + "events.txt";
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // flushed and the file closed before it is loaded.
    std::ofstream(path) << "1 resign\n2 touch down 1 2\n";
    std::vector<ScriptedEvent> events;
    std::string error;
    EXPECT_FALSE(fennec::player::loadEventScript(path, events, error));
    EXPECT_EQ(error, path + ":2: touch needs two coordinates X Y");
    EXPECT_FALSE(fennec::player::loadEventScript(folder.path() + "none.txt", events, error));
    // A file that cannot be opened has no line to name, so only the path stands before the reason.
    // The string still held the earlier error, so the loader has to replace it, not add to it.
    EXPECT_EQ(error, folder.path() + "none.txt: cannot be read");
}

} // namespace
