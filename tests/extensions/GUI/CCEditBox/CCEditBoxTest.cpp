// The edit box over its native field on the headless view: defaults and the rules for
// passing settings on, typing through the view's text path, the editing events, the view
// moved out of the keyboard's way, the inactive labels, placement in screen points, and a
// box that goes away while it is being edited.
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"

#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImplIOS.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/ios/EAGLView.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/Clipboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "sprite_nodes/CCSpriteFrame.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

typedef std::vector<std::string> Log;

// Puts all events into one list, so a test can compare kind, order and text in a single
// expectation. Change events carry the text that the box passed along.
class RecordingDelegate : public CCEditBoxEventDelegate
{
public:
    void onEditBoxBegan(CCEditBox*) override { log.push_back("began"); }
    void onEditBoxEnded(CCEditBox*) override { log.push_back("ended"); }
    void onEditBoxTextChanged(CCEditBox*, const std::string& text) override { log.push_back("changed:" + text); }
    void onEditBoxReturn(CCEditBox*) override { log.push_back("return"); }
    Log log;
};

class EditBoxTest : public fennec_test::ControlPixelTest
{
protected:
    void SetUp() override
    {
        // The base class has to come first, since it sets up the view and the running scene that
        // the boxes are added to.
        ControlPixelTest::SetUp();
        // Tests that make views of their own leave none shared when run in one process.
        ASSERT_NE(platformView(), nullptr);
    }
    void TearDown() override
    {
        // No field may stay on the shared view, nor the keyboard up, for the next test.
        if (platformView())
            EXPECT_EQ(platformView()->firstResponderField(), nullptr);
        EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
        // The base teardown comes last, because the checks above need the view and the keyboard as
        // the test left them.
        ControlPixelTest::TearDown();
    }

    // The default is opaque black, so bright pixels inside a box can only come from its text or
    // its caret.
    static CCScale9Sprite* background(uint32_t rgba = 0x000000FF)
    {
        const uint8_t colour[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        CCTexture2D* texture = fennec_test::solidTexture(30, 30, colour);
        return CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 30, 30)));
    }
    // A box centred at (32, 32) in the running scene.
    CCEditBox* box(float w = 40, float h = 20)
    {
        // With the default size the box covers x 12..52 and y 22..42, which are the numbers that
        // the pixel and frame checks below build on.
        CCEditBox* b = CCEditBox::create(CCSizeMake(w, h), background());
        b->setPosition(ccp(32, 32));
        scene->addChild(b);
        return b;
    }
    // The cast is unchecked and holds only as long as the box creates the iOS implementation.
    static CCEditBoxImplIOS* impl(CCEditBox* b) { return static_cast<CCEditBoxImplIOS*>(b->getEditBoxImpl()); }
    static UITextField* field(CCEditBox* b) { return impl(b)->getSystemControl()->textField(); }
    static EAGLView* platformView() { return EAGLView::sharedEGLView(); }
    // Bright pixels of the last frame in the columns x0..x1 across the box's rows.
    int brightIn(int x0, int x1)
    {
        // This reads what has been drawn already, so a test has to tick after a change before it
        // counts. Both column bounds are included, and the rows 24..40 stay inside a box of the
        // default height.
        const std::vector<uint8_t> pixels = readFrame();
        int count = 0;
        for (int y = 24; y <= 40; ++y)
            for (int x = x0; x <= x1; ++x)
                count += at(pixels, x, y)[0] > 128;
        return count;
    }
};

TEST_F(EditBoxTest, ANewBoxHasItsDefaultsAndTypesWithoutLimit)
{
    CCEditBox* b = box();
    EXPECT_EQ(b->getReturnType(), kKeyboardReturnTypeDefault);
    EXPECT_EQ(b->getMaxLength(), 0);
    // No limit is 0 on the box but -1 on the implementation. The 300 characters typed below show
    // that neither value is taken as a real maximum.
    EXPECT_EQ(impl(b)->getMaxLength(), -1);
    EXPECT_STREQ(b->getText(), "");
    EXPECT_EQ(field(b)->returnKeyType(), UIReturnKeyDefault);
    EXPECT_TRUE(field(b)->isHidden());
    EXPECT_FALSE(impl(b)->getLabel()->isVisible());
    EXPECT_TRUE(impl(b)->getPlaceholderLabel()->isVisible());

    // Calling the action directly opens the keyboard without going through injected touches. The
    // event passed is the release inside the box, the same that a real tap ends with.
    b->touchDownAction(b, CCControlEventTouchUpInside);
    const std::string typed(300, 'q');
    fennec::injectText(typed.c_str());
    EXPECT_EQ(std::string(b->getText()), typed);
    // TearDown expects no first responder and no visible keyboard, so a test that opens a field
    // must also close it.
    b->getEditBoxImpl()->closeKeyboard();
}

TEST_F(EditBoxTest, FontSettingsPassOnOnlyOnceUsable)
{
    CCEditBox* b = box(40, 30);
    CCLabelTTF* label = impl(b)->getLabel();
    const std::string systemFont = field(b)->font().fontName;
    EXPECT_FALSE(systemFont.empty());
    EXPECT_EQ(std::string(label->getFontName()), systemFont);
    // The box is 30 high here, and 30 * 2 / 3 = 20.
    EXPECT_EQ(label->getFontSize(), 20.0f) << "two thirds of the height";

    b->setFontName("Serif");
    EXPECT_EQ(std::string(label->getFontName()), systemFont) << "no size set: nothing passed";
    // Name and size are passed on together once both are known, so setting the size also delivers
    // the name given before it.
    b->setFontSize(20);
    EXPECT_EQ(std::string(label->getFontName()), "Serif");
    EXPECT_EQ(label->getFontSize(), 20.0f);
    EXPECT_EQ(field(b)->font().pointSize, 20.0f);

    // A name no font answers to gives the native field the system font, the labels the name.
    b->setFont("No Such Font Anywhere", 12);
    EXPECT_EQ(field(b)->font().fontName, systemFont);
    EXPECT_EQ(field(b)->font().pointSize, 12.0f);
    EXPECT_EQ(std::string(label->getFontName()), "No Such Font Anywhere");

    // The size 30 is dropped along with the null name, and the 12 of the previous call stays.
    b->setFont(NULL, 30);
    EXPECT_EQ(label->getFontSize(), 12.0f) << "a null name passes nothing";
}

TEST_F(EditBoxTest, TypingBackspaceAndReturnGiveTheEditingEventsInOrder)
{
    CCEditBox* b = box();
    RecordingDelegate listener;
    b->setDelegate(&listener);
    b->setReturnType(kKeyboardReturnTypeSearch);
    EXPECT_EQ(field(b)->returnKeyType(), UIReturnKeySearch);

    // Released inside the box: the keyboard opens on the field, over the box.
    down(32, 32);
    // The box answers to the release, so both touches are needed before the field becomes first
    // responder.
    up(32, 32);
    ASSERT_TRUE(field(b)->isFirstResponder());
    EXPECT_TRUE(b->getEditBoxImpl()->isEditing());
    EXPECT_FALSE(field(b)->isHidden());
    EXPECT_FALSE(impl(b)->getPlaceholderLabel()->isVisible());
    EXPECT_TRUE(UIKeyboard::sharedKeyboard()->isVisible());

    fennec::injectText("ab\xE2\x82\xAC");
    // One backspace takes the whole euro sign with its three bytes, which leaves "ab" and not a
    // broken sequence.
    fennec::injectDeleteBackward();
    // The line break does not enter the text. It ends the editing, so the change to "abc" is
    // followed by "ended" and then "return".
    fennec::injectText("c\n");
    EXPECT_EQ(listener.log, (Log{"began", "changed:ab\xE2\x82\xAC", "changed:ab", "changed:abc", "ended", "return"}));
    EXPECT_FALSE(b->getEditBoxImpl()->isEditing());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    EXPECT_TRUE(field(b)->isHidden());
    EXPECT_STREQ(b->getText(), "abc");
    EXPECT_TRUE(impl(b)->getLabel()->isVisible());
    EXPECT_STREQ(impl(b)->getLabel()->getString(), "abc");

    // Closed: typing reaches the box no more.
    fennec::injectText("zz");
    EXPECT_STREQ(b->getText(), "abc");
    // The listener is a local while the box stays in the scene until TearDown, so it is detached
    // before it goes out of scope.
    b->setDelegate(NULL);
}

TEST_F(EditBoxTest, TheViewMovesUpByTheOverlapAndBackOnlyForTheEditedBox)
{
    CCEditBox* b = box();
    CCEditBox* other = box();
    other->setPosition(ccp(32, 56));
    b->touchDownAction(b, CCControlEventTouchUpInside);
    const CCRect original = platformView()->originalRect();

    // The box spans y 22..42; taken 4 lower its bottom is 18, and the keyboard reaches 38.
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRectMake(0, 0, 64, 38);
    b->keyboardWillShow(info);
    // The overlap is 38 - 18 = 20.
    EXPECT_FLOAT_EQ(b->getAdjustHeight(), 20.0f);
    // The platform view's y runs downwards, so moving up by 20 makes the origin smaller.
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y - 20);
    b->keyboardWillHide(info);
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y);

    // The box not being edited hears the notification but moves nothing.
    info.end = CCRectMake(0, 0, 64, 60);
    // This box spans y 46..66, or 42 when taken 4 lower, so a keyboard reaching 60 would overlap
    // it by 18. The view stays only because the box is not being edited.
    other->keyboardWillShow(info);
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y);

    // Far from the keyboard: a log line and no move.
    info.end = CCRectMake(0, 0, 64, 10);
    // The keyboard reaches 10 and the lowered bottom of the box is 18, so they do not meet. The
    // output is captured because the message is the one visible sign of this branch.
    testing::internal::CaptureStdout();
    b->keyboardWillShow(info);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("needn't to adjust view layout."), std::string::npos);
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y);

    b->getEditBoxImpl()->closeKeyboard();
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y);
}

TEST_F(EditBoxTest, SecureTextShowsABulletPerCharacterAndLongLabelsAreCut)
{
    CCEditBox* b = box(40, 20);
    b->setInputFlag(kEditBoxInputFlagPassword);
    b->setInputFlag(kEditBoxInputFlagSensitive);
    EXPECT_TRUE(field(b)->isSecureTextEntry()) << "a later flag does not undo an earlier one";
    EXPECT_EQ(field(b)->autocorrectionType(), UITextAutocorrectionTypeNo);

    struct Row {
        const char* text;
        const char* shown;
    };
    // The bullet is three bytes long and there is one for each character, not for each byte: the
    // two-byte, three-byte and four-byte characters in the rows all give a single one.
    const Row rows[] = {
        {"abc", "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F"},
        {"\xC3\xA9\xC3\xA9", "\xE2\x97\x8F\xE2\x97\x8F"},
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\xE2\x97\x8F\xE2\x97\x8F"},
        {"", ""},
    };
    for (const Row& row : rows) {
        b->setText(row.text);
        EXPECT_STREQ(impl(b)->getLabel()->getString(), row.shown) << row.text;
        EXPECT_STREQ(b->getText(), row.text);
        // Exactly the empty text brings the placeholder up, also when it follows a text that had
        // hidden it.
        EXPECT_EQ(impl(b)->getPlaceholderLabel()->isVisible(), row.text[0] == '\0') << row.text;
    }

    CCEditBox* plain = box(40, 20);
    plain->setText("a text far wider than thirty points");
    // The label gets the box's 40 points less 5 at each side. What is cut is the picture of the
    // text, while getText() still gives all of it.
    EXPECT_FLOAT_EQ(impl(plain)->getLabel()->getTextureRect().size.width, 30.0f);
    EXPECT_STREQ(plain->getText(), "a text far wider than thirty points");
}

TEST_F(EditBoxTest, KeyboardCodesFollowTheSettings)
{
    CCEditBox* b = box();
    struct Row {
        int value;
        int returnKey;
        int keyboard;
    };
    // The same number is used as a return type and as an input mode. Return types from 5 and input
    // modes from 6 on fall back to the default codes.
    const Row rows[] = {
        {0, UIReturnKeyDefault, UIKeyboardTypeDefault},       {1, UIReturnKeyDone, UIKeyboardTypeEmailAddress},
        {2, UIReturnKeySend, UIKeyboardTypeNumbersAndPunctuation}, {3, UIReturnKeySearch, UIKeyboardTypePhonePad},
        {4, UIReturnKeyGo, UIKeyboardTypeURL},                {5, UIReturnKeyDefault, UIKeyboardTypeDecimalPad},
        {6, UIReturnKeyDefault, UIKeyboardTypeDefault},       {7, UIReturnKeyDefault, UIKeyboardTypeDefault},
    };
    for (const Row& row : rows) {
        b->setReturnType(KeyboardReturnType(row.value));
        b->setInputMode(EditBoxInputMode(row.value));
        EXPECT_EQ(field(b)->returnKeyType(), row.returnKey) << row.value;
        EXPECT_EQ(field(b)->keyboardType(), row.keyboard) << row.value;
    }
    const int caps[] = {UITextAutocapitalizationTypeWords, UITextAutocapitalizationTypeSentences,
                        UITextAutocapitalizationTypeAllCharacters};
    // The flags 2 to 4 line up with the entries 0 to 2 of the table, which must therefore keep
    // this order.
    for (int flag = 2; flag <= 4; ++flag) {
        b->setInputFlag(EditBoxInputFlag(flag));
        EXPECT_EQ(field(b)->autocapitalizationType(), caps[flag - 2]) << flag;
    }
}

TEST_F(EditBoxTest, AMaximumLengthRefusesGrowthButAllowsReplacing)
{
    CCEditBox* b = box();
    b->setMaxLength(5);
    EXPECT_EQ(b->getMaxLength(), 5);
    b->touchDownAction(b, CCControlEventTouchUpInside);
    // The euro sign takes three bytes but counts as one character, so the text now stands exactly
    // at the maximum of 5.
    fennec::injectText("abcd\xE2\x82\xAC");
    fennec::injectText("f");
    EXPECT_STREQ(b->getText(), "abcd\xE2\x82\xAC") << "five characters, six bytes: the sixth character is refused";
    // The range counts characters: position 4 with length 1 covers the whole euro sign. The result
    // has 5 - 1 + 1 = 5 characters and is accepted, while two letters in its place would make 6
    // and are refused.
    EXPECT_TRUE(field(b)->replaceCharacters(NSRange{4, 1}, "e"));
    EXPECT_STREQ(b->getText(), "abcde");
    EXPECT_FALSE(field(b)->replaceCharacters(NSRange{4, 1}, "ef"));
    EXPECT_FALSE(field(b)->replaceCharacters(NSRange{6, 0}, "x")) << "past the end";
    b->getEditBoxImpl()->closeKeyboard();
}

TEST_F(EditBoxTest, TheFieldLiesOverTheBoxInScreenPoints)
{
    CCEditBox* b = box();
    // The field's frame has its origin at the top left. The box's upper edge is at 42 from below,
    // so y = 64 - 42 = 22, and x = 32 - 20 = 12.
    EXPECT_TRUE(field(b)->frame().equals(CCRectMake(12, 22, 40, 20)));
    b->setAnchorPoint(ccp(0, 0));
    // With the anchor at its corner the box starts at (32, 32) and its upper edge is at 52, so y
    // becomes 64 - 52 = 12. Changing the anchor alone must move the field.
    EXPECT_TRUE(field(b)->frame().equals(CCRectMake(32, 12, 40, 20)));

    // Two device pixels per point, design points the size of pixels: half the size and font.
    platformView()->setContentScaleFactor(2.0f);
    CCEditBox* retina = CCEditBox::create(CCSizeMake(200, 40), background());
    // The scale goes back before the assertion, which could leave the test early, because the view
    // is shared with other tests. The field keeps the size it was given at creation.
    platformView()->setContentScaleFactor(1.0f);
    ASSERT_NE(retina, nullptr);
    EXPECT_FLOAT_EQ(field(retina)->frame().size.width, 100.0f);
    EXPECT_FLOAT_EQ(field(retina)->frame().size.height, 20.0f);
    // Two thirds of the field's height 20 is 13.3, cut to 13. The label works in design points,
    // where two thirds of 40 is 26.7, cut to 26.
    EXPECT_FLOAT_EQ(field(retina)->font().pointSize, 13.0f);
    EXPECT_FLOAT_EQ(impl(retina)->getLabel()->getFontSize(), 26.0f);
}

TEST_F(EditBoxTest, EndingEmptyShowsThePlaceholderAgain)
{
    CCEditBox* b = box();
    b->setPlaceHolder("name");
    b->setText("x");
    EXPECT_FALSE(impl(b)->getPlaceholderLabel()->isVisible());
    b->touchDownAction(b, CCControlEventTouchUpInside);
    // Removes the only character, so the editing ends with an empty text and the label gives way
    // to the placeholder.
    fennec::injectDeleteBackward();
    fennec::injectText("\n");
    EXPECT_TRUE(impl(b)->getPlaceholderLabel()->isVisible());
    EXPECT_STREQ(impl(b)->getPlaceholderLabel()->getString(), "name");
    EXPECT_FALSE(impl(b)->getLabel()->isVisible());
}

TEST_F(EditBoxTest, ABoxGoingAwayWhileEditedClosesItsFieldSilently)
{
    RecordingDelegate listener;
    const CCRect original = platformView()->originalRect();

    // Destroyed outright: no event, the field leaves the view, the view comes back down.
    CCEditBox* loose = new CCEditBox();
    // Made with new and not put into the pool or the scene, so the test holds the only reference
    // of its own and the release below gives it up.
    ASSERT_TRUE(loose->initWithSizeAndBackgroundSprite(CCSizeMake(40, 20), background()));
    loose->setDelegate(&listener);
    loose->touchDownAction(loose, CCControlEventTouchUpInside);
    CCIMEKeyboardNotificationInfo info;
    info.end = CCRectMake(0, 0, 64, 64);
    loose->keyboardWillShow(info);
    EXPECT_NE(platformView()->getFrame().origin.y, original.origin.y);
    // Drops the "began" of the opening, so that an empty list afterwards means that going away
    // sent nothing.
    listener.log.clear();
    loose->release();
    ticks(1);  // the box lives out the turn in which it began editing
    EXPECT_TRUE(listener.log.empty());
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, original.origin.y);
    // Nothing is compared after this. Typing must simply find no field that still leads to the
    // destroyed box.
    fennec::injectText("after");

    // Leaving the scene: editing ends once, with its events, and nothing follows.
    CCEditBox* b = box();
    b->setDelegate(&listener);
    b->touchDownAction(b, CCControlEventTouchUpInside);
    // Here the box leaves its parent in the middle of editing, and the listener does hear of it.
    // No text was typed, so no change event stands between "began" and "ended".
    b->removeFromParentAndCleanup(true);
    EXPECT_EQ(listener.log, (Log{"began", "ended", "return"}));
    fennec::injectText("after");
    ticks(1);
    EXPECT_EQ(listener.log.size(), 3u);
}

TEST_F(EditBoxTest, LongAndMultiByteTextsStayWhole)
{
    CCEditBox* b = box();
    std::string text;
    // Every third character is a euro sign, starting with the first. As 3999 is divisible by 3 the
    // text also ends in one, which is why the backspace further down shortens it by three bytes.
    for (int i = 0; i < 4000; ++i)
        text += (i % 3 == 0) ? "\xE2\x82\xAC" : "k";
    b->setText(text.c_str());
    EXPECT_TRUE(std::string(b->getText()) == text);
    EXPECT_LE(impl(b)->getLabel()->getTextureRect().size.width, 30.0f);

    b->touchDownAction(b, CCControlEventTouchUpInside);
    // The field opens with the caret behind the existing text, so typing the same text again
    // doubles it.
    fennec::injectText(text.c_str());
    const std::string doubled = text + text;
    EXPECT_TRUE(std::string(b->getText()) == doubled);
    fennec::injectDeleteBackward();
    EXPECT_EQ(std::string(b->getText()).size(), doubled.size() - 3) << "the last character goes whole";
    EXPECT_TRUE(std::string(b->getText()) == doubled.substr(0, doubled.size() - 3));
    ticks(1);
    EXPECT_GT(brightIn(17, 46), 20) << "the open field draws the text's end";
    b->getEditBoxImpl()->closeKeyboard();
    EXPECT_EQ(std::string(b->getText()).size(), doubled.size() - 3);
}

TEST_F(EditBoxTest, TheOpenFieldDrawsItsTextAndCaretOverTheFrame)
{
    CCEditBox* b = box();
    const uint8_t white[4] = {255, 255, 255, 255};
    ticks(1);
    // The columns 12 to 51 are the full width of the box, so this also shows that the background
    // adds nothing to later counts.
    EXPECT_EQ(brightIn(12, 51), 0) << "a closed empty box shows nothing bright";

    b->touchDownAction(b, CCControlEventTouchUpInside);
    ticks(1);
    // The caret: two points wide at the text's start, five points in from the box's edge.
    EXPECT_EQ(probe(readFrame(), 17, 32, white), "");
    EXPECT_EQ(brightIn(12, 15), 0);

    fennec::injectText("MW");
    ticks(1);
    // The columns 17 and 18 are those of the caret in the empty field. The whole width must hold
    // more than 10 bright pixels beyond them, which a caret alone could not provide.
    EXPECT_GT(brightIn(17, 51), brightIn(17, 18) + 10) << "the typed text is drawn";

    b->getEditBoxImpl()->closeKeyboard();
    ticks(1);
    // Closed: the box's own label shows the text, and no caret is left.
    EXPECT_TRUE(impl(b)->getLabel()->isVisible());
    EXPECT_EQ(EAGLView::sharedEGLView()->firstResponderField(), nullptr);
}

TEST_F(EditBoxTest, PastedTextKeepsTheMaximumLengthAndTheMask)
{
    CCEditBox* b = box();
    b->setMaxLength(4);
    b->setInputFlag(kEditBoxInputFlagPassword);
    b->touchDownAction(b, CCControlEventTouchUpInside);
    ASSERT_TRUE(field(b)->isFirstResponder());

    platform_clipboard::setClipboardText("\xC3\xA9\xC3\xA9\xC3\xA9");  // three characters, six bytes
    EXPECT_TRUE(injectEditingKey(UITextEditingKey::Paste, false));
    EXPECT_STREQ(b->getText(), "\xC3\xA9\xC3\xA9\xC3\xA9");
    // The text has 3 characters and the paste would bring it to 6, above the maximum of 4. It is
    // refused as a whole and not shortened to what would fit.
    injectEditingKey(UITextEditingKey::Paste, false);
    EXPECT_STREQ(b->getText(), "\xC3\xA9\xC3\xA9\xC3\xA9") << "six characters would pass the maximum";

    // Replacing a selected character with two makes four: allowed.
    platform_clipboard::setClipboardText("ab");
    // The first step puts the caret before the last character, and the second, with true, extends
    // the selection over the middle one. The paste then gives 3 - 1 + 2 = 4 characters.
    injectEditingKey(UITextEditingKey::Left, false);
    injectEditingKey(UITextEditingKey::Left, true);
    injectEditingKey(UITextEditingKey::Paste, false);
    EXPECT_STREQ(b->getText(), "\xC3\xA9" "ab\xC3\xA9");
    EXPECT_EQ(field(b)->displayedText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");

    injectEditingKey(UITextEditingKey::SelectAll, false);
    injectEditingKey(UITextEditingKey::Copy, false);
    // The clipboard still holds what the test put there itself, so the copy of the selected text
    // left it alone.
    EXPECT_EQ(platform_clipboard::clipboardText(), "ab") << "a password is never copied";
    b->getEditBoxImpl()->closeKeyboard();
    EXPECT_STREQ(impl(b)->getLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
}

// Ten megabytes pasted into a box without a maximum: the paste completes in one edit, the
// frames after it draw the field, and editing goes on at either end.
TEST_F(EditBoxTest, AHugePasteLeavesTheFrameLoopRunning)
{
    CCEditBox* b = box();
    RecordingDelegate listener;
    b->touchDownAction(b, CCControlEventTouchUpInside);
    std::string huge;
    // 10u << 20 is 10,485,760 bytes. The loop below adds 17 bytes at a time and stops at the first
    // size that reaches it.
    huge.reserve(10u << 20);
    while (huge.size() < (10u << 20))
        huge += "line of text\n\xE2\x82\xAC ";
    platform_clipboard::setClipboardText(huge);
    // The listener is attached after the opening, so "began" is not in its list and the single
    // entry expected is the paste.
    b->setDelegate(&listener);
    injectEditingKey(UITextEditingKey::Paste, false);
    // Detached before further typing, which would otherwise record another copy of the ten
    // megabytes with each change.
    b->setDelegate(NULL);
    ASSERT_EQ(listener.log.size(), 1u) << "one edit, one change event";
    const std::string text = b->getText();
    // The size is unchanged although no line break is left, so each one has been replaced by a
    // single byte and not removed.
    EXPECT_EQ(text.size(), huge.size());
    EXPECT_EQ(text.find('\n'), std::string::npos);

    ticks(3);
    EXPECT_GT(brightIn(17, 46), 20) << "the field draws the text's end beside the caret";
    fennec::injectText("Z");
    // After the paste the caret is at the end, where the Z goes. Home moves it to the start for
    // the A, so both ends of the long text are edited.
    injectEditingKey(UITextEditingKey::Home, false);
    fennec::injectText("A");
    ticks(2);
    EXPECT_GT(brightIn(17, 46), 20);
    const std::string edited = b->getText();
    EXPECT_EQ(edited.front(), 'A');
    EXPECT_EQ(edited.back(), 'Z');
    b->getEditBoxImpl()->closeKeyboard();
}

} // namespace
