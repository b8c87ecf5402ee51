// The text field, typed into through the view's keyboard entry points: insertion and
// deletion by UTF-8 character, line feeds, the placeholder and its colour, secure entry,
// the keyboard following attach and detach, and a delegate's vetoes.
#include "text_input_node/CCTextFieldTTF.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "support/FrameFixture.h"
#include "text_input_node/CCIMEDispatcher.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Records every question the field asks and answers it from a flag. Returning true means refusal,
// or for onDraw that the field must not draw itself; with the flags at their default of false the
// field goes on as usual.
class Veto : public CCTextFieldDelegate
{
public:
    bool onTextFieldAttachWithIME(CCTextFieldTTF*) override { return note("attach", refuseAttach); }
    bool onTextFieldDetachWithIME(CCTextFieldTTF*) override { return note("detach", refuseDetach); }
    bool onTextFieldInsertText(CCTextFieldTTF*, const char* text, int len) override
    {
        // The line feed has a flag of its own, so a test can let text through and refuse just the
        // end of the entry, or the reverse.
        return note("insert:" + std::string(text, len), std::string(text, len) == "\n" ? refuseLineFeed : refuseInsert);
    }
    bool onTextFieldDeleteBackward(CCTextFieldTTF*, const char* text, int len) override
    {
        return note("delete:" + std::string(text, len), refuseDelete);
    }
    bool onDraw(CCTextFieldTTF*) override { return note("draw", refuseDraw); }

    Log log;
    bool refuseAttach = false, refuseDetach = false, refuseInsert = false, refuseLineFeed = false,
         refuseDelete = false, refuseDraw = false;

private:
    // Logs before answering, so a refused request shows up in the log just like a granted one.
    bool note(const std::string& what, bool refuse)
    {
        log.push_back(what);
        return refuse;
    }
};

// Sees every colour change the field makes while drawing.
class ColourWatchingField : public CCTextFieldTTF
{
public:
    // The new field is handed to the autorelease pool, so the caller has to retain it or add it to
    // a parent to keep it.
    static ColourWatchingField* create(const char* placeholder)
    {
        ColourWatchingField* f = new ColourWatchingField();
        f->initWithPlaceHolder(placeholder, "Helvetica", 20);
        f->autorelease();
        return f;
    }
    // Records the colour and then passes it on, so the field still really changes colour while
    // being watched.
    void setColor(const ccColor3B& c) override
    {
        colours.push_back(c);
        CCTextFieldTTF::setColor(c);
    }
    std::vector<ccColor3B> colours;
};

class TextFieldTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
        field = CCTextFieldTTF::textFieldWithPlaceHolder("name", "Helvetica", 12);
        scene->addChild(field);
    }
    // The field is detached while the scene still holds it, before the base class tears the view
    // down. This also runs after tests that never attached the field or already detached it.
    void TearDown() override
    {
        field->detachWithIME();
        HeadlessViewTest::TearDown();
    }
    // The qualified call bypasses the field's own getString, which returns the typed input, and
    // gets the label's text instead: the input, the placeholder or the bullets.
    std::string shown() { return field->CCLabelTTF::getString(); }

    CCScene* scene = nullptr;
    CCTextFieldTTF* field = nullptr;
};

TEST_F(TextFieldTest, TypingAndDeletingGoByCharacter)
{
    EXPECT_EQ(shown(), "name");
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(UIKeyboard::sharedKeyboard()->isVisible());

    injectText("a");
    injectText("b");
    injectDeleteBackward();
    EXPECT_EQ(std::string(field->getString()), "a");
    EXPECT_EQ(field->getCharCount(), 1);
    EXPECT_EQ(shown(), "a");

    // One two-byte character: both bytes go, and the placeholder returns.
    field->setString("\xc3\xa9");
    EXPECT_EQ(field->getCharCount(), 1);
    injectDeleteBackward();
    EXPECT_EQ(std::string(field->getString()), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(), "name");
    injectDeleteBackward();  // nothing left to delete
    EXPECT_EQ(shown(), "name");

    // The placeholder changes what is shown only while the input is empty.
    injectText("x\xe2\x82\xac");
    EXPECT_EQ(field->getCharCount(), 2);
    field->setPlaceHolder("other");
    EXPECT_EQ(shown(), "x\xe2\x82\xac");
    field->setString("");
    EXPECT_EQ(shown(), "other");
}

TEST_F(TextFieldTest, ALineFeedEndsTheEntryAndClosesTheKeyboard)
{
    Veto veto;
    field->setDelegate(&veto);
    ASSERT_TRUE(field->attachWithIME());
    // The text is split at the line feed: "ab" is inserted, the line feed is offered to the
    // delegate, and as that is not refused the field detaches and "cd" is dropped.
    injectText("ab\ncd");
    EXPECT_EQ(std::string(field->getString()), "ab");
    EXPECT_EQ(veto.log, (Log{ "attach", "insert:ab", "insert:\n", "detach" }));
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());

    // Detached: typing reaches it no more.
    injectText("z");
    EXPECT_EQ(std::string(field->getString()), "ab");

    // A line feed alone inserts nothing; refused, the field stays attached.
    veto.log.clear();
    veto.refuseLineFeed = true;
    ASSERT_TRUE(field->attachWithIME());
    injectText("\n");
    // No "detach" follows here, because refusing the line feed stops the field before it tries to
    // detach.
    EXPECT_EQ(veto.log, (Log{ "attach", "insert:\n" }));
    EXPECT_EQ(std::string(field->getString()), "ab");
    EXPECT_EQ(CCIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);
    // The delegate is a local that ends with this test, while TearDown still calls detachWithIME,
    // which asks the delegate. It has to be cleared first.
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, ADelegatesRefusalsChangeNothing)
{
    Veto veto;
    veto.refuseAttach = true;
    field->setDelegate(&veto);
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());

    veto.refuseAttach = false;
    ASSERT_TRUE(field->attachWithIME());
    field->setString("hi");
    veto.refuseInsert = true;
    veto.refuseDelete = true;
    veto.refuseDetach = true;
    injectText("x");
    injectDeleteBackward();
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_EQ(std::string(field->getString()), "hi");
    EXPECT_EQ(field->getCharCount(), 2);
    EXPECT_TRUE(UIKeyboard::sharedKeyboard()->isVisible());
    // "attach" appears twice, once refused and once granted, and setString asks nothing. The
    // deletion names "i", the last character of "hi", and is asked before anything is removed, so
    // the refusal leaves both characters in place.
    EXPECT_EQ(veto.log, (Log{ "attach", "attach", "insert:x", "delete:i", "detach" }));
    // Besides outliving the local delegate, the field would still be refused its detach in
    // TearDown if this stayed set.
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTest, OnlyTheAttachedFieldReceivesText)
{
    CCTextFieldTTF* other = CCTextFieldTTF::textFieldWithPlaceHolder("other", "Helvetica", 12);
    scene->addChild(other);
    ASSERT_TRUE(field->attachWithIME());
    injectText("a");
    // Attaching the second field takes the keyboard text away from the first without an explicit
    // detach.
    ASSERT_TRUE(other->attachWithIME());
    injectText("b");
    EXPECT_EQ(std::string(field->getString()), "a");
    EXPECT_EQ(std::string(other->getString()), "b");
    // TearDown detaches just the fixture's field, so this one has to be detached here.
    other->detachWithIME();
}

TEST_F(TextFieldTest, SecureEntryShowsOneBulletPerCharacter)
{
    // Three characters of two bytes each. Three bullets, not six, show that the masking counts
    // characters.
    field->setString("\xc3\xa9\xc3\xa9\xc3\xa9");
    field->setSecureTextEntry(true);
    EXPECT_EQ(shown(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    EXPECT_EQ(field->getCharCount(), 3);
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), "\xc3\xa9\xc3\xa9\xc3\xa9");
    EXPECT_EQ(std::string(field->getString()), "\xc3\xa9\xc3\xa9\xc3\xa9");
}

TEST_F(TextFieldTest, AnEmptyFieldDrawsItsPlaceholderGreyAndKeepsItsOwnColour)
{
    ColourWatchingField* watched = ColourWatchingField::create("Wide placeholder");
    watched->setPosition(ccp(32, 32));
    watched->setColor(ccc3(10, 200, 30));
    // Forgets the change made by setColor just above, so that what is recorded from here on comes
    // from drawing.
    watched->colours.clear();
    scene->addChild(watched);
    frames.tick();
    EXPECT_EQ(std::string(watched->getString()), "");
    EXPECT_EQ(watched->getCharCount(), 0);

    // One frame makes exactly two changes: to the placeholder grey before drawing, and back to the
    // field's own colour afterwards.
    ASSERT_EQ(watched->colours.size(), 2u);
    EXPECT_TRUE(ccc3BEqual(watched->colours[0], ccc3(127, 127, 127)));
    EXPECT_TRUE(ccc3BEqual(watched->colours[1], ccc3(10, 200, 30)));
    // On screen: grey ink, no channel above the placeholder colour.
    const std::vector<uint8_t> pixels = readFrame();
    int brightest = 0;
    bool grey = true;
    // Steps through four bytes per pixel. Checking red alone for brightness is enough, because the
    // grey test requires the three colour channels to be equal; a black background passes that
    // test too.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        brightest = std::max<int>(brightest, pixels[i]);
        grey = grey && pixels[i] == pixels[i + 1] && pixels[i + 1] == pixels[i + 2];
    }
    EXPECT_TRUE(grey);
    // The lower bound proves that ink was drawn at all, since an empty black frame would also
    // count as grey. The upper bound allows one step above 127.
    EXPECT_GT(brightest, 64);
    EXPECT_LE(brightest, 128);

    // With text the field draws in its own colour, untouched.
    watched->setString("typed");
    watched->colours.clear();
    frames.tick();
    EXPECT_TRUE(watched->colours.empty());
    EXPECT_TRUE(ccc3BEqual(watched->getColor(), ccc3(10, 200, 30)));

    // A delegate may draw the field itself.
    Veto veto;
    veto.refuseDraw = true;
    watched->setDelegate(&veto);
    // Empty again, so without the refusal this frame would switch to grey and back as before.
    watched->setString("");
    watched->colours.clear();
    frames.tick();
    EXPECT_TRUE(watched->colours.empty());
    EXPECT_EQ(veto.log, (Log{ "draw" }));
    watched->setDelegate(nullptr);
}

} // namespace
