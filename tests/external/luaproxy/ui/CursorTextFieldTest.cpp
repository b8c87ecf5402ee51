// The cursor text field in a running scene, driven through the view's touch and keyboard
// entry points: the tap area, the length limit, password masking, the cursor that follows
// the text and blinks while the keyboard is attached.
#include "external/luaproxy/ui/CursorTextField.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/ios/UIKeyboard.h"
#include "platform_linux/input/InjectedInput.h"
#include "sprite_nodes/CCSprite.h"
#include "support/FrameFixture.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;

namespace {

class CursorTextFieldTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
        field = CursorTextField::createWithPlaceHolder("name", "Helvetica", 12);
        field->setPosition(ccp(32, 32));
        scene->addChild(field);
    }
    void TearDown() override
    {
        field->detachWithIME();
        HeadlessViewTest::TearDown();
    }

    // A tap through the view, in GL coordinates (the view's origin is top left).
    void tap(float x, float y, float endX, float endY)
    {
        injectTouch(InjectedTouchPhase::Began, 1, x, kPixels - y);
        injectTouch(InjectedTouchPhase::Ended, 1, endX, kPixels - endY);
    }
    void tap(float x, float y) { tap(x, y, x, y); }

    // The same phases handed to the field itself, as its scene would while no keyboard
    // hides the screen.
    void tapField(float x, float y, float endX, float endY)
    {
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, x, kPixels - y);
        field->ccTouchBegan(touch, NULL);
        touch->setTouchInfo(1, endX, kPixels - endY);
        field->ccTouchEnded(touch, NULL);
        touch->release();
    }

    bool attached() { return CCIMEDispatcher::sharedDispatcher()->getAttachedDelegate() == field; }
    CCSprite* cursor() { return static_cast<CCSprite*>(field->getChildren()->objectAtIndex(0)); }
    std::string shown() { return field->CCLabelTTF::getString(); }
    void typeLetters(int count)
    {
        for (int i = 0; i < count; ++i) {
            const char letter[2] = {static_cast<char>('a' + i % 26), 0};
            injectText(letter);
        }
    }

    CCScene* scene = nullptr;
    CursorTextField* field = nullptr;
};

} // namespace

TEST_F(CursorTextFieldTest, ATapOpensTheKeyboardOnlyInsideTheDesignedSize)
{
    EXPECT_EQ(field->getMaxLength(), 30u);
    EXPECT_TRUE(field->getDesignedSize().equals(CCSizeZero));
    EXPECT_FALSE(cursor()->isVisible());

    // The default tap area is the anchor point alone: a tap on the text closes instead.
    tap(34, 34);
    EXPECT_FALSE(attached());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());

    field->setDesignedSize(CCSizeMake(40, 20));
    const CCRect rect = field->getRect();
    EXPECT_TRUE(rect.equals(CCRectMake(-20, -10, 40, 20))) << rect.origin.x << "," << rect.origin.y;

    // A drag that ends more than 20 points away is no tap.
    tap(13, 32, 13 + 21, 32);
    EXPECT_FALSE(attached());
    tap(20, 40, 20 + 20, 40 - 18);
    EXPECT_TRUE(attached());
    EXPECT_TRUE(UIKeyboard::sharedKeyboard()->isVisible());
    EXPECT_TRUE(cursor()->isVisible());

    // A line feed alone closes the keyboard and hides the cursor.
    injectText("\n");
    EXPECT_FALSE(attached());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard()->isVisible());
    EXPECT_FALSE(cursor()->isVisible());
    EXPECT_EQ(std::string(field->getString()), "");

    // While open: a drag changes nothing, a tap outside the area closes it.
    field->openIME();
    ASSERT_TRUE(attached());
    tapField(60, 60, 10, 60);
    EXPECT_TRUE(attached());
    tapField(60, 60, 60, 60);
    EXPECT_FALSE(attached());
    EXPECT_FALSE(cursor()->isVisible());
}

TEST_F(CursorTextFieldTest, InputStopsAtTheMaximumLengthAndAPasteGoesInWholeOrNotAtAll)
{
    field->openIME();
    typeLetters(31);
    EXPECT_EQ(std::string(field->getString()), "abcdefghijklmnopqrstuvwxyzabcd");

    field->setString("abcdefghijklmnopqrstuvwxy");
    injectText("0123456789");
    EXPECT_EQ(std::string(field->getString()), "abcdefghijklmnopqrstuvwxy");
    injectText("01234");
    EXPECT_EQ(std::string(field->getString()), "abcdefghijklmnopqrstuvwxy01234");

    // A typed text with a line feed in it inserts what comes before and stays attached.
    field->setString("");
    field->setMaxLength(4);
    injectText("ab\ncd");
    EXPECT_EQ(std::string(field->getString()), "ab");
    EXPECT_TRUE(attached());
    injectText("\xc3\xa9\xc3\xa9");  // four bytes do not fit after two
    EXPECT_EQ(std::string(field->getString()), "ab");
}

TEST_F(CursorTextFieldTest, PasswordModeShowsOneMarkPerCharacter)
{
    field->setPassword(true);
    EXPECT_TRUE(field->isPassword());
    EXPECT_EQ(shown(), "name");
    field->openIME();
    injectText("abc");
    EXPECT_EQ(shown(), "***");
    injectText("\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(shown(), "*****");
    EXPECT_EQ(std::string(field->getString()), "abc\xc3\xa9\xe2\x82\xac");
    field->setString("");
    EXPECT_EQ(shown(), "name");
}

TEST_F(CursorTextFieldTest, TheCursorFollowsTheTextAndReturnsWhenItIsDeleted)
{
    field->openIME();
    injectText("ab");
    EXPECT_EQ(shown(), "ab");
    const float end = cursor()->getPositionX();
    EXPECT_GT(end, 0);
    EXPECT_FLOAT_EQ(end, field->getContentSize().width);

    // setString leaves the cursor where it was.
    field->setString("abcdef");
    EXPECT_FLOAT_EQ(cursor()->getPositionX(), end);

    field->setString("ab");
    injectDeleteBackward();
    EXPECT_GT(cursor()->getPositionX(), 0);
    injectDeleteBackward();
    EXPECT_EQ(cursor()->getPositionX(), 0);
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(std::string(field->getString()), "");

    // Attaching again with text in the field puts the cursor at its end.
    injectText("\n");
    field->setString("abcd");
    field->openIME();
    EXPECT_FLOAT_EQ(cursor()->getPositionX(), field->getContentSize().width);
}

TEST_F(CursorTextFieldTest, TheCursorBlinksWhileTheFieldIsInTheScene)
{
    field->openIME();
    CCActionManager* actions = director()->getActionManager();
    ASSERT_EQ(actions->numberOfRunningActionsInTarget(cursor()), 1u);
    actions->update(0);
    EXPECT_EQ(cursor()->getOpacity(), 255);
    actions->update(0.25f);
    EXPECT_LE(cursor()->getOpacity(), 1);
    actions->update(0.25f);
    EXPECT_GE(cursor()->getOpacity(), 254);
    actions->update(0.125f);
    EXPECT_NEAR(cursor()->getOpacity(), 128, 2);

    // Leaving the scene stops the blink and detaches; coming back starts it again.
    field->retain();
    field->removeFromParent();
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(cursor()), 0u);
    EXPECT_FALSE(attached());
    scene->addChild(field);
    field->release();
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(cursor()), 1u);
}

TEST_F(CursorTextFieldTest, SetColorColoursTheCursorAndKeepsTheTextColour)
{
    const ccColor3B red = {255, 0, 0};
    field->setColor(red);
    EXPECT_EQ(cursor()->getColor().r, 255);
    EXPECT_EQ(cursor()->getColor().g, 0);
    EXPECT_EQ(field->getColor().g, 255);

    CursorTextField* plain = CursorTextField::create("Helvetica", 16);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(plain->getPlaceHolder()), "");
    // The bar is 4 points wide and as high as the font size.
    CCSprite* bar = static_cast<CCSprite*>(plain->getChildren()->objectAtIndex(0));
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 4);
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 16);
}
