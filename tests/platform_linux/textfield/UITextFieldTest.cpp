// The desktop text field: taking and giving up the keyboard through its delegate, typed
// text, Backspace and Return from the view's text path, the change gate with multi-byte
// text, and fonts found through fontconfig.
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/EAGLView.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "platform_linux/textfield/UITextField.h"
#include "support/FrameFixture.h"

using namespace fennec;

namespace {

typedef std::vector<std::string> Log;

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
    void textFieldEditingChanged(UITextField* field) override { log.push_back("changed:" + field->text()); }

    bool allowBegin = true;
    bool allowEnd = true;
    bool allowChange = true;
    Log log;
};

class UITextFieldTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        // The fields attach to the shared platform view, which the fixture provides.
        ASSERT_NE(platformView(), nullptr);
        field.reset(new UITextField(CCRectMake(0, 0, 40, 20)));
        field->setDelegate(&delegate);
    }
    void TearDown() override
    {
        field.reset();
        other.reset();
        if (platformView())
            EXPECT_EQ(platformView()->firstResponderField(), nullptr);
        EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
        HeadlessViewTest::TearDown();
    }
    static EAGLView* platformView() { return EAGLView::sharedEGLView(); }

    RecordingFieldDelegate delegate;
    std::unique_ptr<UITextField> field;
    std::unique_ptr<UITextField> other;
};

TEST_F(UITextFieldTest, TheDelegateDecidesWhenTheKeyboardComesAndGoes)
{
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
    EXPECT_EQ(delegate.log, (Log{"begin?", "begin?", "end?", "end?"}));
}

TEST_F(UITextFieldTest, TypedTextBackspaceAndReturnComeFromTheView)
{
    field->addToView(platformView());
    injectText("x");
    EXPECT_EQ(field->text(), "") << "not first responder: nothing arrives";
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate.log.clear();

    injectText("a\xC3\xA9");
    injectDeleteBackward();
    injectText("b\nc");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(delegate.log, (Log{"change?0,0:a\xC3\xA9", "changed:a\xC3\xA9", "change?1,1:", "changed:a",
                                 "change?1,0:b", "changed:ab", "return?", "change?2,0:c", "changed:abc"}));

    delegate.log.clear();
    delegate.allowChange = false;
    injectText("d");
    injectDeleteBackward();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(delegate.log, (Log{"change?3,0:d", "change?2,1:"})) << "refused edits change nothing";
    field->resignFirstResponder();
}

TEST_F(UITextFieldTest, EditsOutsideTheTextAreRefused)
{
    field->setText("\xE2\x82\xAC" "ab");
    struct Row {
        size_t location, length;
        const char* replacement;
        bool applied;
        const char* after;
    };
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
    other.reset(new UITextField(CCRectMake(0, 30, 40, 20)));
    field->addToView(platformView());
    other->addToView(platformView());
    ASSERT_TRUE(field->becomeFirstResponder());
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
    delegate.log.clear();
    field.reset();
    EXPECT_TRUE(delegate.log.empty());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    injectText("after");
}

TEST_F(UITextFieldTest, SecureEntryShowsABulletPerCharacter)
{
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
    EXPECT_TRUE(UIFont::fontWithName(system.fontName, 9, found));
    EXPECT_EQ(found.fontName, system.fontName);
    EXPECT_EQ(found.pointSize, 9.0f);
    EXPECT_FALSE(UIFont::fontWithName("No Such Font Anywhere", 9, found));
    EXPECT_FALSE(UIFont::fontWithName("", 9, found));
}

} // namespace
