// The desktop text field: taking and giving up the keyboard through its delegate, typed
// text, Backspace and Return from the view's text path, the change gate with multi-byte
// text, caret moves, selection, the clipboard, clicks and drags on the field, and fonts
// found through fontconfig.
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/EAGLView.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/Clipboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "platform_linux/text/TextRasterizer.h"
#include "platform_linux/textfield/UITextField.h"
#include "support/FrameFixture.h"

using namespace fennec;

namespace {

// One entry per delegate call, in call order. Tests compare the whole list, so a missing, extra or
// reordered call fails as surely as a wrong one.
typedef std::vector<std::string> Log;

// Writes down each call before answering it, so refused requests show in the log too. Entries with
// "?" are questions the field asks, and "changed:" entries are notices. Tests flip the allow flags
// between steps to steer the answers.
class RecordingFieldDelegate : public UITextFieldDelegate
{
public:
    bool textFieldShouldBeginEditing(UITextField*) override
    {
        log.push_back("begin?");
        return allowBegin;
    }
    bool textFieldShouldEndEditing(UITextField*) override
    {
        log.push_back("end?");
        return allowEnd;
    }
    // The range counts characters, not bytes: deleting the two-byte é after an "a" is logged as
    // "change?1,1:".
    bool textFieldShouldChangeCharacters(UITextField*, NSRange range, const std::string& replacement) override
    {
        log.push_back("change?" + std::to_string(range.location) + "," + std::to_string(range.length) + ":" +
                      replacement);
        return allowChange;
    }
    bool textFieldShouldReturn(UITextField*) override
    {
        log.push_back("return?");
        return false;
    }
    // Reads the text back from the field during the call, so the log also proves that the edit was
    // already applied when the notice went out.
    void textFieldEditingChanged(UITextField* field) override { log.push_back("changed:" + field->text()); }

    bool allowBegin = true;
    bool allowEnd = true;
    bool allowChange = true;
    Log log;
};

// Gives each test one field with a recording delegate, not yet on a view. Tests call addToView
// themselves, which lets them also check a field that has no view.
class UITextFieldTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        // The fields attach to the shared platform view, which the fixture provides.
        ASSERT_NE(platformView(), nullptr);
        // The field covers x 0 to 40 and y 0 to 20. The touch tests depend on this: (39,19) is on
        // it, (50,50) is off it.
        field.reset(new UITextField(CCRectMake(0, 0, 40, 20)));
        field->setDelegate(&delegate);
    }
    void TearDown() override
    {
        // The fields are destroyed before the base class tears down, and only then are the view
        // and keyboard checked. A test that ends while still editing thus also checks that
        // destruction releases both.
        field.reset();
        other.reset();
        if (platformView())
            EXPECT_EQ(platformView()->firstResponderField(), nullptr);
        EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
        HeadlessViewTest::TearDown();
    }
    static EAGLView* platformView() { return EAGLView::sharedEGLView(); }

    // Declared before the fields because members are destroyed in reverse order: the field is
    // given this object's address, so the delegate has to outlive it.
    RecordingFieldDelegate delegate;
    std::unique_ptr<UITextField> field;
    std::unique_ptr<UITextField> other;
};

TEST_F(UITextFieldTest, TheDelegateDecidesWhenTheKeyboardComesAndGoes)
{
    // This attempt fails before the delegate is consulted. The final log holds just two "begin?"
    // entries, for the refused and the granted attempt that follow.
    EXPECT_FALSE(field->becomeFirstResponder()) << "a field on no view";
    field->addToView(platformView());

    delegate.allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(platformView()->isKeyboardShown());

    delegate.allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(platformView()->isKeyboardShown()) << "the keyboard notifications reached the view";
    EXPECT_EQ(platformView()->firstResponderField(), field.get());

    delegate.allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    delegate.allowEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(platformView()->isKeyboardShown());
    // Both refusals and both grants are here, one question per attempt: taking the keyboard twice,
    // then giving it up twice.
    EXPECT_EQ(delegate.log, (Log{"begin?", "begin?", "end?", "end?"}));
}

TEST_F(UITextFieldTest, TypedTextBackspaceAndReturnComeFromTheView)
{
    field->addToView(platformView());
    injectText("x");
    EXPECT_EQ(field->text(), "") << "not first responder: nothing arrives";
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate.log.clear();

    // One injected string is one edit: both characters arrive in a single "change?0,0" question,
    // not one each.
    injectText("a\xC3\xA9");
    injectDeleteBackward();
    // The line break splits the string. "b" is inserted at 1, Return is asked about, then "c" is
    // inserted at 2. The delegate's false answer to Return does not stop the rest.
    injectText("b\nc");
    EXPECT_EQ(field->text(), "abc");
    // Kept aside so that the stray-byte check below, which adds its own entries, does not disturb
    // the expected list. The log is put back before it is compared.
    const Log typed = delegate.log;
    injectText("\xC3");
    EXPECT_EQ(field->text(), "abc\xEF\xBF\xBD") << "a byte that is no UTF-8 is typed as U+FFFD";
    injectDeleteBackward();
    delegate.log = typed;
    EXPECT_EQ(delegate.log, (Log{"change?0,0:a\xC3\xA9", "changed:a\xC3\xA9", "change?1,1:", "changed:a",
                                 "change?1,0:b", "changed:ab", "return?", "change?2,0:c", "changed:abc"}));

    delegate.log.clear();
    delegate.allowChange = false;
    injectText("d");
    injectDeleteBackward();
    EXPECT_EQ(field->text(), "abc");
    // Each refused edit was asked about once with its range, and no "changed:" entry follows.
    EXPECT_EQ(delegate.log, (Log{"change?3,0:d", "change?2,1:"})) << "refused edits change nothing";
    field->resignFirstResponder();
}

TEST_F(UITextFieldTest, EditsOutsideTheTextAreRefused)
{
    // The literal is split because a hex escape takes in every hex digit after it, and "a" and "b"
    // are hex digits. The text is three characters in five bytes.
    field->setText("\xE2\x82\xAC" "ab");
    struct Row {
        size_t location, length;
        const char* replacement;
        bool applied;
        const char* after;
    };
    // Rows build on each other, each starting from the text the last one left. Inserting at 3 in
    // "eab" is allowed, since that is the end, but 4 is past it. In the last row location plus
    // length wraps round to 1, so a bounds check on the plain sum would wrongly let it through.
    const Row rows[] = {
        {0, 1, "e", true, "eab"},
        {3, 0, "\xE2\x82\xAC", true, "eab\xE2\x82\xAC"},
        {3, 1, "", true, "eab"},
        {4, 0, "x", false, "eab"},
        {2, 2, "", false, "eab"},
        {static_cast<size_t>(-1), 2, "", false, "eab"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(field->replaceCharacters(NSRange{row.location, row.length}, row.replacement), row.applied)
            << row.location << "," << row.length;
        EXPECT_EQ(field->text(), row.after) << row.location << "," << row.length;
    }
}

TEST_F(UITextFieldTest, OneFieldHoldsTheKeyboardAtATimeAndATouchTakesItAway)
{
    // Placed below the first field, from y 30 to 50, so the two do not overlap and the touch at
    // (5,5) lands off the one being edited.
    other.reset(new UITextField(CCRectMake(0, 30, 40, 20)));
    field->addToView(platformView());
    other->addToView(platformView());
    ASSERT_TRUE(field->becomeFirstResponder());
    // The first field is not asked to resign here; the second one taking the keyboard is enough to
    // end its editing.
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(platformView()->firstResponderField(), other.get());

    // Under the keyboard a new touch only makes the field give it up.
    injectTouch(InjectedTouchPhase::Began, 3, 5, 5);
    EXPECT_FALSE(other->isFirstResponder());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    injectTouch(InjectedTouchPhase::Ended, 3, 5, 5);
}

TEST_F(UITextFieldTest, AFieldGoingAwayGivesUpTheKeyboardWithoutAskingAnyone)
{
    field->addToView(platformView());
    ASSERT_TRUE(field->becomeFirstResponder());
    // Drops the "begin?" entry, so that an empty log below means the destruction itself made no
    // delegate call.
    delegate.log.clear();
    field.reset();
    EXPECT_TRUE(delegate.log.empty());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    // No field is left to receive this. The step has no expectation of its own: it passes if the
    // text does not reach the destroyed field and crash.
    injectText("after");
}

TEST_F(UITextFieldTest, SecureEntryShowsABulletPerCharacter)
{
    // Two characters in three bytes, so a bullet per byte would show three instead of two.
    field->setText("a\xC3\xA9");
    EXPECT_EQ(field->displayedText(), "a\xC3\xA9");
    field->setSecureTextEntry(true);
    EXPECT_EQ(field->displayedText(), "\xE2\x97\x8F\xE2\x97\x8F");
}

TEST_F(UITextFieldTest, FontsAreFoundByNameOrNotAtAll)
{
    const UIFont system = UIFont::systemFontOfSize(14);
    EXPECT_FALSE(system.fontName.empty());
    EXPECT_EQ(system.pointSize, 14.0f);

    UIFont found;
    // The name the system font reports has to work as a lookup name too, and the size comes from
    // the request, not from the font found.
    EXPECT_TRUE(UIFont::fontWithName(system.fontName, 9, found));
    EXPECT_EQ(found.fontName, system.fontName);
    EXPECT_EQ(found.pointSize, 9.0f);
    // The rasteriser's resolveFontFamily answers this same name with the system font. Here the
    // caller is told that nothing matched.
    EXPECT_FALSE(UIFont::fontWithName("No Such Font Anywhere", 9, found));
    EXPECT_FALSE(UIFont::fontWithName("", 9, found));
}

// Writes the state as "caret|location,length". The caret is needed beside the range because it can
// stand at either end: "2|2,1" has it on the left, "4|0,4" on the right.
std::string selectionOf(const UITextField& f)
{
    const NSRange r = f.selectedRange();
    return std::to_string(f.caret()) + "|" + std::to_string(r.location) + "," + std::to_string(r.length);
}

TEST_F(UITextFieldTest, ArrowsHomeAndEndMoveTheCaretAndShiftSelects)
{
    field->addToView(platformView());
    field->setText("a\xC3\xA9\xE2\x82\xAC" "b");  // four characters, seven bytes
    EXPECT_FALSE(field->editingKey(UITextEditingKey::Left, false)) << "not editing: the key is not taken";
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(selectionOf(*field), "4|4,0") << "a set text leaves the caret at its end";

    struct Row {
        UITextEditingKey key;
        bool shift;
        const char* after;  // caret|selection
    };
    // Rows run in sequence on one field. With Shift the other end of the selection stays put: from
    // 3, Shift+Left gives 2..3, Shift+Home 0..3 and Shift+Right 1..3. A plain Right then goes to
    // 3, the selection's end, and not to 2, one past the caret.
    const Row rows[] = {
        {UITextEditingKey::Right, false, "4|4,0"},  // already at the end
        {UITextEditingKey::Left, false, "3|3,0"},
        {UITextEditingKey::Left, true, "2|2,1"},
        {UITextEditingKey::Home, true, "0|0,3"},
        {UITextEditingKey::Right, true, "1|1,2"},
        {UITextEditingKey::Right, false, "3|3,0"},  // collapses to the selection's right end
        {UITextEditingKey::Left, true, "2|2,1"},
        {UITextEditingKey::Left, false, "2|2,0"},  // collapses to its left end
        {UITextEditingKey::End, false, "4|4,0"},
        {UITextEditingKey::Home, false, "0|0,0"},
        {UITextEditingKey::Left, false, "0|0,0"},
        {UITextEditingKey::End, true, "4|0,4"},
        {UITextEditingKey::SelectAll, false, "4|0,4"},
    };
    for (const Row& row : rows) {
        // The key counts as taken even when the caret has nowhere to go, as with Right at the end
        // of the text.
        EXPECT_TRUE(field->editingKey(row.key, row.shift));
        EXPECT_EQ(selectionOf(*field), row.after) << "after key " << static_cast<int>(row.key) << row.shift;
    }

    // Typing replaces the selection and leaves the caret after what was typed.
    field->setSelectedRange(NSRange{1, 2});
    delegate.log.clear();
    injectText("XY");
    EXPECT_EQ(field->text(), "aXYb");
    EXPECT_EQ(selectionOf(*field), "3|3,0");
    // Replacing a selection is one question and one notice, not a deletion followed by an
    // insertion.
    EXPECT_EQ(delegate.log, (Log{"change?1,2:XY", "changed:aXYb"}));
    field->resignFirstResponder();
}

TEST_F(UITextFieldTest, ASelectionIsHeldInsideTheText)
{
    field->setText("ab\xC3\xA9" "cd");  // five characters
    // The location is clamped to the text first, then the length to what remains: {2, 100} in five
    // characters becomes 2,3 and {9, 2} becomes 5,0. The caret lands at the selection's right end.
    const struct {
        NSRange range;
        const char* selection;  // caret|location,length
    } rows[] = {
        {NSRange{2, 100}, "5|2,3"},
        {NSRange{0, 5}, "5|0,5"},
        {NSRange{9, 2}, "5|5,0"},
        {NSRange{1, 0}, "1|1,0"},
    };
    for (const auto& row : rows) {
        field->setSelectedRange(row.range);
        EXPECT_EQ(selectionOf(*field), row.selection) << row.range.location << "," << row.range.length;
    }
}

TEST_F(UITextFieldTest, DeletingTakesTheSelectionElseOneCharacterEitherSide)
{
    field->addToView(platformView());
    field->setText("ab\xC3\xA9" "cd");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setSelectedRange(NSRange{2, 0});
    delegate.log.clear();

    // Starting from "abécd" with the caret at 2, this removes the é after the caret, which stays
    // at 2. The backspace then removes the "b" before it and moves the caret to 1.
    field->editingKey(UITextEditingKey::DeleteForward, false);
    injectDeleteBackward();
    EXPECT_EQ(field->text(), "acd");
    EXPECT_EQ(field->caret(), 1u);
    field->setSelectedRange(NSRange{1, 2});
    injectDeleteBackward();
    EXPECT_EQ(field->text(), "a");
    field->editingKey(UITextEditingKey::DeleteForward, false);
    field->editingKey(UITextEditingKey::Home, false);
    injectDeleteBackward();
    EXPECT_EQ(field->text(), "a") << "nothing to delete past either end";
    // The Delete at the end and the Backspace at the start left no entries: with nothing to
    // remove, the delegate is not even asked.
    EXPECT_EQ(delegate.log, (Log{"change?2,1:", "changed:abcd", "change?1,1:", "changed:acd", "change?1,2:",
                                 "changed:a"}));
    field->resignFirstResponder();
}

TEST_F(UITextFieldTest, CopyCutAndPasteGoThroughTheClipboard)
{
    field->addToView(platformView());
    field->setText("one \xC3\xA9\xE2\x82\xAC two");
    ASSERT_TRUE(field->becomeFirstResponder());
    platform_clipboard::setClipboardText("before");

    field->editingKey(UITextEditingKey::Copy, false);
    EXPECT_EQ(platform_clipboard::clipboardText(), "before") << "nothing selected, nothing copied";
    // Characters 4 and 5, the é and the €, which together take five bytes.
    field->setSelectedRange(NSRange{4, 2});
    field->editingKey(UITextEditingKey::Copy, false);
    EXPECT_EQ(platform_clipboard::clipboardText(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(field->text(), "one \xC3\xA9\xE2\x82\xAC two");

    // Cut copies what it takes, whatever the clipboard held.
    platform_clipboard::setClipboardText("other");
    field->editingKey(UITextEditingKey::Cut, false);
    EXPECT_EQ(field->text(), "one  two");
    EXPECT_EQ(platform_clipboard::clipboardText(), "\xC3\xA9\xE2\x82\xAC");
    field->editingKey(UITextEditingKey::Home, false);
    delegate.log.clear();
    field->editingKey(UITextEditingKey::Paste, false);
    EXPECT_EQ(field->text(), "\xC3\xA9\xE2\x82\xAC" "one  two");
    EXPECT_EQ(field->caret(), 2u);

    // Pasted line breaks are spaces, not return keys; the delegate is asked once.
    delegate.log.clear();
    // Selects "one" and the two spaces after it, so the paste replaces them. "\r\n" becomes a
    // single space, and the lone "\n" and the final "\r" one each, giving "a b c ".
    field->setSelectedRange(NSRange{2, 5});
    platform_clipboard::setClipboardText("a\r\nb\nc\r");
    field->editingKey(UITextEditingKey::Paste, false);
    EXPECT_EQ(field->text(), "\xC3\xA9\xE2\x82\xAC" "a b c two");
    EXPECT_EQ(delegate.log, (Log{"change?2,5:a b c ", "changed:\xC3\xA9\xE2\x82\xAC" "a b c two"}));

    // Bytes that are no UTF-8 arrive as replacement characters.
    field->setSelectedRange(NSRange{2, 0});
    platform_clipboard::setClipboardText("\xFF" "b\xC3");
    field->editingKey(UITextEditingKey::Paste, false);
    EXPECT_EQ(field->text(), "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD" "b\xEF\xBF\xBD" "a b c two");
    // Takes out the three characters just pasted, so the checks below start again from the earlier
    // text.
    field->setSelectedRange(NSRange{2, 3});
    injectDeleteBackward();
    platform_clipboard::setClipboardText("a\r\nb\nc\r");

    // A refused paste changes nothing; a secure field lets nothing out.
    delegate.allowChange = false;
    field->editingKey(UITextEditingKey::Paste, false);
    EXPECT_EQ(field->text(), "\xC3\xA9\xE2\x82\xAC" "a b c two");
    // Changes are allowed again so that, when Cut leaves the text alone below, it is the secure
    // entry that stopped it and not the delegate.
    delegate.allowChange = true;
    field->setSecureTextEntry(true);
    field->editingKey(UITextEditingKey::SelectAll, false);
    field->editingKey(UITextEditingKey::Copy, false);
    field->editingKey(UITextEditingKey::Cut, false);
    EXPECT_EQ(platform_clipboard::clipboardText(), "a\r\nb\nc\r");
    EXPECT_EQ(field->text(), "\xC3\xA9\xE2\x82\xAC" "a b c two");
    field->resignFirstResponder();
}

// The field lies over the view: while it holds the keyboard a touch on it places the caret at
// the nearest character edge and a drag selects; a touch elsewhere still ends the editing.
TEST_F(UITextFieldTest, AClickPlacesTheCaretAndADragSelects)
{
    UIFont font;
    // A monospaced font lets the test give touch positions as multiples of one character width,
    // measured below with the same font name and size.
    ASSERT_TRUE(UIFont::fontWithName("DejaVu Sans Mono", 10, font));
    field->setFont(font);
    field->addToView(platformView());
    field->setText("MMMM");
    ASSERT_TRUE(field->becomeFirstResponder());
    std::vector<float> stops;
    platform_text::TextStyle style;
    style.fontName = font.fontName;
    style.fontSize = 10;
    ASSERT_TRUE(platform_text::measureCaretStops("M", style, stops));
    const float m = stops[1];  // every character of a monospaced font is this wide

    injectTouch(InjectedTouchPhase::Began, 7, 1.6f * m, 10);
    EXPECT_EQ(selectionOf(*field), "2|2,0") << "1.6 characters in: the edge after the second is nearest";
    // The drag keeps the edge where the touch began, 2, as its fixed end. Moving to 0.4 characters
    // selects 0..2, and moving on to 3.2 swings over to 2..3.
    injectTouch(InjectedTouchPhase::Moved, 7, 0.4f * m, 10);
    EXPECT_EQ(selectionOf(*field), "0|0,2");
    injectTouch(InjectedTouchPhase::Moved, 7, 3.2f * m, 10);
    EXPECT_EQ(selectionOf(*field), "3|2,1");
    injectTouch(InjectedTouchPhase::Ended, 7, 3.2f * m, 10);
    EXPECT_TRUE(field->isFirstResponder());
    // A new touch, still inside the field's 40 by 20 area, drops the dragged selection and starts
    // afresh.
    injectTouch(InjectedTouchPhase::Began, 8, 39, 19);
    EXPECT_EQ(selectionOf(*field), "4|4,0") << "past the text's end: the caret goes to the end";
    injectTouch(InjectedTouchPhase::Ended, 8, 39, 19);

    // Long text scrolls with the caret: after Home the field's left edge is the text's start,
    // after End it is somewhere past it.
    field->setText(std::string(200, 'M'));
    field->editingKey(UITextEditingKey::Home, false);
    injectTouch(InjectedTouchPhase::Began, 9, 0.4f * m, 10);
    injectTouch(InjectedTouchPhase::Ended, 9, 0.4f * m, 10);
    EXPECT_EQ(field->caret(), 0u);
    field->editingKey(UITextEditingKey::End, false);
    injectTouch(InjectedTouchPhase::Began, 9, 0.4f * m, 10);
    injectTouch(InjectedTouchPhase::Ended, 9, 0.4f * m, 10);
    // The same point that gave 0 after Home now falls among the last few characters, because the
    // field shows only a small part of the 200. It stays below 200 because the text's end is
    // further right.
    EXPECT_GT(field->caret(), 190u);
    EXPECT_LT(field->caret(), 200u);

    // A drag the editing ended under is the field's no more, even once it edits again.
    injectTouch(InjectedTouchPhase::Began, 10, 0.4f * m, 10);
    ASSERT_TRUE(field->resignFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder());
    field->editingKey(UITextEditingKey::End, false);
    // Touch 10 began before the field gave up the keyboard. If it still counted, this move would
    // pull the caret back from 200 to the character under the point, as the click above did.
    injectTouch(InjectedTouchPhase::Moved, 10, 0.4f * m, 10);
    EXPECT_EQ(field->caret(), 200u);
    injectTouch(InjectedTouchPhase::Ended, 10, 0.4f * m, 10);

    injectTouch(InjectedTouchPhase::Began, 9, 50, 50);
    EXPECT_FALSE(field->isFirstResponder()) << "a touch off the field still ends the editing";
    injectTouch(InjectedTouchPhase::Ended, 9, 50, 50);
}

} // namespace
