// The push button: sizing to its title or a preferred size, per-state titles, the touch
// events of a press, drag and release, disabled buttons and the zoom while pressed.
#include "extensions/GUI/CCControlExtension/CCControlButton.h"

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "touch_dispatcher/CCTouch.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Drives a CCControlButton with simulated touches and checks its size, titles, state and logged
// events. Most tests call button(), which puts a button in the scene and connects it to log; down,
// move, up and cancel then act at given points, and log.events is compared with the expected
// numbers. The default button is 56 x 24 around (128, 128), so it covers x from 100 to 156 and y
// from 116 to 140, which decides what counts as inside. The log keeps growing within a test, so it
// is cleared wherever a sequence is to be checked alone.
class ControlButtonTest : public fennec_test::ControlTest
{
protected:
    // Makes a new sprite on every call, so a test can give each state a background of its own. The
    // frame covers the whole 30 x 30 texture.
    CCScale9Sprite* background()
    {
        const uint8_t grey[4] = {128, 128, 128, 255};
        CCTexture2D* texture = fennec_test::solidTexture(30, 30, grey);
        return CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 30, 30)));
    }
    // A 40 x 20 title over a grey background, centred at (128, 128).
    CCControlButton* button()
    {
        title = fennec_test::FixedSizeLabel::create(40, 20, "normal");
        CCControlButton* b = CCControlButton::create(title, background());
        b->setPosition(ccp(128, 128));
        scene->addChild(b);
        log.listen(b);
        return b;
    }

    // Set by button() and null until then. Tests read the label's text and colour through it to
    // see what is really displayed, not just what the button has stored.
    fennec_test::FixedSizeLabel* title = nullptr;
};

TEST_F(ControlButtonTest, TheBackgroundAndTheButtonFitTheTitleWithItsMargins)
{
    CCControlButton* b = button();
    // The 40 x 20 title gains 8 on both sides and 2 above and below: 40 + 16 = 56 and 20 + 4 = 24.
    // The title sits in the middle, at (28, 12).
    EXPECT_TRUE(b->getBackgroundSprite()->getContentSize().equals(CCSizeMake(56, 24)));
    EXPECT_TRUE(b->getContentSize().equals(CCSizeMake(56, 24)));
    EXPECT_TRUE(b->getTitleLabel()->getPosition().equals(ccp(28, 12)));
    EXPECT_STREQ(b->getCurrentTitle()->getCString(), "normal");

    b->setMargins(2, 6);
    // The new margins apply at once to the existing button: 40 + 2 * 2 = 44 and 20 + 2 * 6 = 32.
    EXPECT_TRUE(b->getContentSize().equals(CCSizeMake(44, 32)));
}

TEST_F(ControlButtonTest, APreferredSizeSizesEveryBackgroundAndZeroAdjustsAgain)
{
    CCControlButton* b = button();
    b->setPreferredSize(CCSizeMake(100, 50));
    EXPECT_FALSE(b->doesAdjustBackgroundImage());
    EXPECT_TRUE(b->getContentSize().equals(CCSizeMake(100, 50)));
    // Registered after the preferred size was set, so this checks that the button hands the size
    // on to later backgrounds as well as to the one it already had.
    CCScale9Sprite* later = background();
    b->setBackgroundSpriteForState(later, CCControlStateHighlighted);
    EXPECT_TRUE(later->getPreferredSize().equals(CCSizeMake(100, 50)));
    EXPECT_TRUE(b->getBackgroundSpriteForState(CCControlStateNormal)->getPreferredSize().equals(CCSizeMake(100, 50)));

    // Zero is the signal to fit the title again, which brings back 56 x 24 from the default
    // margins.
    b->setPreferredSize(CCSizeZero);
    EXPECT_TRUE(b->doesAdjustBackgroundImage());
    EXPECT_TRUE(b->getContentSize().equals(CCSizeMake(56, 24)));
}

TEST_F(ControlButtonTest, AHighlightedTitleShowsOnlyWhilePressed)
{
    CCControlButton* b = button();
    // Only a string and a colour are given for the highlighted state, no label. The Normal label
    // is therefore reused, and the test can watch the same title object change and change back.
    b->setTitleForState(CCString::create("pressed"), CCControlStateHighlighted);
    b->setTitleColorForState(ccc3(1, 2, 3), CCControlStateHighlighted);
    EXPECT_EQ(title->text, "normal");
    down(128, 128);
    EXPECT_EQ(title->text, "pressed");
    EXPECT_EQ(title->getColor().b, 3);
    EXPECT_TRUE(b->isPushed());
    up(128, 128);
    EXPECT_EQ(title->text, "normal");
    EXPECT_EQ(title->getColor().r, 255);
    // A state without entries falls back to Normal's.
    EXPECT_STREQ(b->getTitleForState(CCControlStateDisabled)->getCString(), "normal");
}

TEST_F(ControlButtonTest, PressDragOutAndInAndReleaseSendTheirEvents)
{
    button();
    // Each call adds one number, in order: the press 1, leaving at x = 200 16, moving on outside
    // 4, coming back at x = 130 8, moving inside 2, and the release inside 32. Two moves on each
    // side are needed to tell crossing the edge from moving beyond it.
    down(128, 128);
    move(200, 128);
    move(210, 128);
    move(130, 128);
    move(131, 128);
    up(131, 128);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{1, 16, 4, 8, 2, 32}));

    log.events.clear();
    down(128, 128);
    move(200, 200);
    // Released outside the button, the press ends with 64 instead of 32.
    up(200, 200);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{1, 16, 64}));

    // A cancel ends the press with its own event.
    log.events.clear();
    down(128, 128);
    cancel(128, 128);
    EXPECT_EQ(log.events, (std::vector<unsigned int>{1, 128}));
}

TEST_F(ControlButtonTest, ADisabledButtonRefusesAndDisablingWhilePressedUnhighlightsSilently)
{
    CCControlButton* b = button();
    b->setEnabled(false);
    EXPECT_EQ(b->getState(), CCControlStateDisabled);
    down(128, 128);
    up(128, 128);
    EXPECT_TRUE(log.events.empty());

    b->setEnabled(true);
    down(128, 128);
    // Disabling does not end the press by itself: the button stays highlighted until the next
    // move, which clears the highlight without logging anything. The release inside still sends
    // 32.
    b->setEnabled(false);
    EXPECT_TRUE(b->isHighlighted());
    move(129, 128);
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ(b->getState(), CCControlStateNormal);
    up(129, 128);
    // The first half logged nothing, so the list holds just the second press even though the log
    // was not cleared.
    EXPECT_EQ(log.events, (std::vector<unsigned int>{1, 32}));
}

// A button that cannot be seen, itself or through any ancestor, takes no touch.
TEST_F(ControlButtonTest, AButtonUnderAHiddenAncestorTakesNoTouch)
{
    // The first case is the control: it shows that the same tree does take the touch when nothing
    // is hidden, so the other three cannot pass merely because the touch missed.
    const struct
    {
        const char* hidden;
        bool pressed;
    } cases[] = {{"none", true}, {"button", false}, {"parent", false}, {"grandparent", false}};
    for (const auto& c : cases) {
        CCNode* grandparent = CCNode::create();
        CCNode* parent = CCNode::create();
        scene->addChild(grandparent);
        grandparent->addChild(parent);
        // Built by hand because button() adds its button straight to the scene, and here two
        // ancestors are needed that can be hidden separately.
        CCControlButton* b = CCControlButton::create(fennec_test::FixedSizeLabel::create(40, 20, "normal"), background());
        b->setPosition(ccp(128, 128));
        parent->addChild(b);
        log.listen(b);
        const std::string hidden = c.hidden;
        b->setVisible(hidden != "button");
        parent->setVisible(hidden != "parent");
        grandparent->setVisible(hidden != "grandparent");
        log.events.clear();
        down(128, 128);
        up(128, 128);
        EXPECT_EQ(log.events.empty(), !c.pressed) << "hidden: " << c.hidden;
        // The same when a container hands the touch to the button itself, past the scene's
        // own visibility check.
        log.events.clear();
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, 128, 128);
        // Calls the button directly, so its own check has to look at every ancestor. The log was
        // cleared just before, so events from the first route cannot count here.
        EXPECT_EQ(b->ccTouchBegan(touch, NULL), c.pressed) << "hidden: " << c.hidden;
        // A touch is ended only if the button accepted it; a refused one gets no further calls.
        if (c.pressed) {
            b->ccTouchEnded(touch, NULL);
        }
        touch->release();
        EXPECT_EQ(log.events.empty(), !c.pressed) << "hidden: " << c.hidden;
        // Takes this case's button out of the scene, so it cannot receive the touches of the next
        // case at the same point.
        grandparent->removeFromParentAndCleanup(true);
    }
}

TEST_F(ControlButtonTest, APressZoomsToOnePointOneAndTheReleaseBack)
{
    CCControlButton* b = button();
    down(128, 128);
    // The zoom is an animation, so time has to pass before the scale is read.
    ticks(4);
    EXPECT_FLOAT_EQ(b->getScale(), 1.1f);
    up(128, 128);
    ticks(4);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);

    // A selected button is not zoomed by a press: after the same four ticks the scale is still
    // 1.0.
    b->setSelected(true);
    down(128, 128);
    ticks(4);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    up(128, 128);
}

TEST_F(ControlButtonTest, PerStateFontsAndTitleNodes)
{
    CCControlButton* b = CCControlButton::create("Play", "Arial", 20);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->getTitleTTFForState(CCControlStateNormal), "Arial");
    EXPECT_FLOAT_EQ(b->getTitleTTFSizeForState(CCControlStateNormal), 20);
    b->setTitleTTFSizeForState(30, CCControlStateNormal);
    EXPECT_FLOAT_EQ(b->getTitleTTFSizeForState(CCControlStateNormal), 30);
    b->setTitleTTFForState("Helvetica", CCControlStateHighlighted);
    EXPECT_STREQ(b->getTitleTTFForState(CCControlStateHighlighted), "Helvetica");
    EXPECT_STREQ(b->getTitleBMFontForState(CCControlStateNormal), "");
    // The replaced title node left the button.
    CCNode* first = b->getTitleLabelForState(CCControlStateHighlighted);
    b->setTitleTTFForState("Arial", CCControlStateHighlighted);
    EXPECT_EQ(first->getParent(), nullptr);
}

using ControlButtonDeathTest = ControlButtonTest;

TEST_F(ControlButtonDeathTest, AMissingLabelOrBackgroundIsAMisuse)
{
    // Each call passes one valid argument and one NULL, so the expected message can come from just
    // one of the two checks.
    EXPECT_MISUSE(CCControlButton::create(NULL, CCScale9Sprite::create()), "Label must not be nil.");
    EXPECT_MISUSE(CCControlButton::create(fennec_test::FixedSizeLabel::create(1, 1), NULL),
                  "Background sprite must not be nil.");
}

} // namespace
