// Menu items: activation and tap handlers, the label item's zoom and grey-out, the image
// items' looks, the toggle's cycling and the font item's labels, on a running scene.
#include "menu_nodes/CCMenuItem.h"

#include <string>

#include <gtest/gtest.h>

#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/FrameFixture.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "support/TemporaryDirectory.h"

using namespace fennec;

namespace {

// Drives menu items by calling activate, selected, unselected and setEnabled directly, with no
// touches involved. Results are read from three places: the hits that Counter collects as the
// native target, the calls the recording script engine has logged, and the state of the item's own
// child nodes. Zooming is an action, so it moves only while the fixture ticks frames. Label and
// image changes are checked straight after the call, without a frame in between.
class Counter : public CCObject
{
public:
    void hit(CCObject*) { ++hits; }
    int hits = 0;
};

class MenuItemTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and one frame runs after runWithScene so that each test
        // adds its nodes to a scene that is already running.
        HeadlessViewTest::SetUp();
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
    }

    // A 4 x 4 picture in the temporary folder; its absolute path.
    std::string picture(const std::string& name)
    {
        const uint32_t colours[4] = { 0xff0000ff, 0xff0000ff, 0xff0000ff, 0xff0000ff };
        const fennec_test::Bytes png = fennec_test::encodePng(fennec_test::quadrantPixels(4, 4, 4, colours), 4, 4, 4);
        return folder.write(name, std::string(png.begin(), png.end()));
    }
    // Runs the zoom for the given seconds in small frames.
    void run(double seconds)
    {
        // The slack absorbs rounding: ten steps of 0.02 may add up to slightly less than 0.2, and
        // without it run(0.2) could take an eleventh frame.
        for (double t = 0; t < seconds - 1e-9; t += 0.02)
            frames.tick(0.02);
    }

    // A member of the fixture, so it is in place before SetUp runs and before a test creates its
    // first item.
    fennec_test::ScopedRecordingEngine engine;
    fennec_test::TemporaryDirectory folder;
    CCScene* scene = nullptr;
};

TEST_F(MenuItemTest, ActivationCallsTheNativeCallbackThenTheScriptOnlyWhenEnabled)
{
    Counter counter;
    CCMenuItem* item = CCMenuItem::create(&counter, menu_selector(Counter::hit));
    // A disabled item must swallow the call whole: neither the native target nor the script engine
    // hears of it.
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(counter.hits, 0);
    EXPECT_EQ(engine->count("executeMenuItemEvent"), 0u);

    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(counter.hits, 1);
    EXPECT_EQ(engine->count("executeMenuItemEvent"), 1u);

    // A second tap handler gives the first one's id back; so does destruction.
    item->registerScriptTapHandler(5);
    item->registerScriptTapHandler(6);
    EXPECT_EQ(engine->count("removeScriptHandler"), 1u);
    EXPECT_EQ(engine->calls.back().handler, 5);
    item->unregisterScriptTapHandler();
    // Unregistering hands back the id still held, 6, and leaves 0 as the item's handler.
    EXPECT_EQ(engine->calls.back().handler, 6);
    EXPECT_EQ(item->getScriptTapHandler(), 0);

    // The rectangle is in the parent's space, around the anchor.
    item->setContentSize(CCSizeMake(20, 10));
    item->setPosition(ccp(100, 50));
    // With the anchor in the middle, the left edge is 100 - 20 / 2 = 90 and the bottom edge is 50
    // - 10 / 2 = 45.
    EXPECT_TRUE(item->rect().equals(CCRectMake(90, 45, 20, 10)));
}

TEST_F(MenuItemTest, ALabelItemZoomsWhilePressedAndASecondPressKeepsTheFirstRestingScale)
{
    CCMenuItemLabel* item = CCMenuItemLabel::create(CCLabelTTF::create("Go", "Helvetica", 12));
    scene->addChild(item);
    // A resting scale other than 1 shows that the zoom is relative: 2.0 x 1.2 = 2.4, where an
    // absolute zoom would end at 1.2.
    item->setScale(2.0f);

    item->selected();
    run(0.2);
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);

    // Released, then pressed again before the release ends: the zoom goes on from where it
    // stopped, to 1.2 x the scale saved at the first press (not 1.2 x the scale reached).
    item->unselected();
    frames.tick(0.02);
    frames.tick(0.03);
    // The two short frames must leave the release unfinished. If it had already reached 2.0, the
    // second press would start from rest and the test would prove nothing.
    const float between = item->getScale();
    EXPECT_LT(between, 2.4f);
    EXPECT_GT(between, 2.0f);
    item->selected();
    run(0.2);
    // Had the second press saved the scale it found, say 2.2, the zoom would end at 2.64 instead.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);

    // Activation puts the resting scale back at once.
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    // No zoom action may be left running, or the next frame would move the scale away from the
    // resting value again.
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
}

TEST_F(MenuItemTest, ADisabledLabelItemIsGreyAndGetsItsColourBack)
{
    CCLabelTTF* label = CCLabelTTF::create("Go", "Helvetica", 12);
    // Red rather than a default white, so that getting the saved colour back can be told from a
    // plain reset.
    label->setColor(ccc3(255, 0, 0));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
    // The label's anchor is moved to its corner, so label and item cover the same box.
    EXPECT_TRUE(label->getAnchorPoint().equals(CCPointZero));

    item->setEnabled(false);
    EXPECT_TRUE(ccc3BEqual(label->getColor(), ccc3(126, 126, 126)));
    // Pressing a disabled label item neither zooms nor activates.
    item->selected();
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    item->setEnabled(true);
    EXPECT_TRUE(ccc3BEqual(label->getColor(), ccc3(255, 0, 0)));

    // A new text resizes the item.
    item->setString("Longer text");
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
}

TEST_F(MenuItemTest, SpriteItemLooks)
{
    // Only a normal image: it stays shown when selected and when disabled.
    CCNode* only = CCNode::create();
    only->setContentSize(CCSizeMake(30, 20));
    CCMenuItemSprite* single = CCMenuItemSprite::create(only, NULL);
    EXPECT_TRUE(single->getContentSize().equals(CCSizeMake(30, 20)));
    single->selected();
    EXPECT_TRUE(only->isVisible());
    single->setEnabled(false);
    EXPECT_TRUE(only->isVisible());

    CCNode* normal = CCNode::create();
    CCNode* selected = CCNode::create();
    CCNode* disabled = CCNode::create();
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
    EXPECT_EQ(item->getChildByTag(kCCMenuItemSelectedImageTag), selected);
    // Spells out the visible images, one letter each. Comparing the whole string also catches two
    // looks shown at once, which would read "NS".
    auto shown = [&] {
        return std::string(normal->isVisible() ? "N" : "") + (selected->isVisible() ? "S" : "") +
               (disabled->isVisible() ? "D" : "");
    };
    EXPECT_EQ(shown(), "N");
    item->selected();
    EXPECT_EQ(shown(), "S");
    item->unselected();
    EXPECT_EQ(shown(), "N");
    item->setEnabled(false);
    EXPECT_EQ(shown(), "D");
    item->setEnabled(true);
    EXPECT_EQ(shown(), "N");

    // Setting the selected image to the one it has, or to the normal one, changes nothing.
    item->setSelectedImage(selected);
    // The normal image is already a child in another role, so the call is ignored: the old
    // selected image stays and the count remains at three.
    item->setSelectedImage(normal);
    EXPECT_EQ(item->getSelectedImage(), selected);
    EXPECT_EQ(item->getChildrenCount(), 3u);
}

TEST_F(MenuItemTest, ImageItemsLoadTheirFilesAndDoWithoutMissingOnes)
{
    const std::string normal = picture("normal.png");
    CCMenuItemImage* item = CCMenuItemImage::create(normal.c_str(), NULL);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(CCSizeMake(4, 4)));
    item->selected();
    EXPECT_TRUE(item->getNormalImage()->isVisible());

    // A file that can't be loaded costs only its own image; the item is still created and keeps
    // the other one.
    CCMenuItemImage* missing = CCMenuItemImage::create((folder.path() + "absent.png").c_str(), normal.c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    EXPECT_NE(missing->getSelectedImage(), nullptr);

    CCMenuItemImage* empty = CCMenuItemImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(MenuItemTest, AToggleCyclesThroughItsItemsAndTakesTheShownOnesSize)
{
    CCMenuItem* subs[3];
    for (int k = 0; k < 3; ++k) {
        subs[k] = CCMenuItem::create();
        // Sizes 10 x 4, 20 x 8 and 30 x 12, all different, so the toggle's size tells which
        // sub-item is shown.
        subs[k]->setContentSize(CCSizeMake(10.0f * (k + 1), 4.0f * (k + 1)));
    }
    CCMenuItemToggle* toggle = CCMenuItemToggle::create(subs[0]);
    toggle->addSubItem(subs[1]);
    toggle->addSubItem(subs[2]);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->setSelectedIndex(2);
    EXPECT_TRUE(toggle->getContentSize().equals(CCSizeMake(30, 12)));
    // The shown sub-item sits in the middle of the toggle: half of 30 x 12 is (15, 6).
    EXPECT_TRUE(subs[2]->getPosition().equals(ccp(15, 6)));

    // Activation steps from the last index, 2, round to 0. Only the shown sub-item is a child, so
    // the child count stays at one.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->selectedItem(), subs[0]);
    EXPECT_EQ(toggle->getChildByTag(kCCMenuItemToggleCurrentTag), subs[0]);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    EXPECT_TRUE(toggle->getContentSize().equals(CCSizeMake(10, 4)));
    // One event for the activation; the earlier setSelectedIndex sent none.
    EXPECT_EQ(engine->count("executeMenuItemEvent"), 1u);

    // Selection and enabling reach the sub-items.
    toggle->selected();
    EXPECT_TRUE(subs[0]->isSelected());
    toggle->setEnabled(false);
    for (CCMenuItem* sub : subs)
        EXPECT_FALSE(sub->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    // Without sub-items activation does not advance.
    CCMenuItemToggle* bare = CCMenuItemToggle::create();
    bare->activate();
    bare->selected();
    EXPECT_EQ(bare->getSubItems()->count(), 0u);
}

TEST_F(MenuItemTest, FontItemsTakeTheDefaultsOfTheirTimeAndRecreateTheirOwnLabel)
{
    // The default font is static and shared by the whole process, so it is saved here and put back
    // at the end.
    const std::string oldName = CCMenuItemFont::fontName();
    const unsigned int oldSize = CCMenuItemFont::fontSize();
    CCMenuItemFont* before = CCMenuItemFont::create("Play");
    CCMenuItemFont::setFontName("Helvetica");
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont* after = CCMenuItemFont::create("Quit");
    EXPECT_EQ(std::string(before->fontNameObj()), oldName);
    EXPECT_EQ(before->fontSizeObj(), oldSize);
    EXPECT_EQ(std::string(after->fontNameObj()), "Helvetica");
    EXPECT_EQ(after->fontSizeObj(), 20u);
    EXPECT_FLOAT_EQ(static_cast<CCLabelTTF*>(after->getLabel())->getFontSize(), 20.0f);

    // The old label is read after it has been replaced. That relies on the autorelease pool still
    // holding it, so no frame may be ticked before the parent check.
    CCNode* oldLabel = before->getLabel();
    before->setFontNameObj("Courier");
    CCLabelTTF* label = static_cast<CCLabelTTF*>(before->getLabel());
    EXPECT_NE(label, oldLabel);
    EXPECT_EQ(oldLabel->getParent(), nullptr);
    EXPECT_EQ(std::string(label->getString()), "Play");
    EXPECT_EQ(std::string(label->getFontName()), "Courier");
    EXPECT_EQ(before->getChildrenCount(), 1u);

    // Reached even when a check above fails, because EXPECT macros don't leave the test.
    CCMenuItemFont::setFontName(oldName.c_str());
    CCMenuItemFont::setFontSize(oldSize);
}

using MenuItemDeathTest = MenuItemTest;

// GoogleTest runs suites whose names end in DeathTest before the others, hence the alias of the
// fixture.
TEST_F(MenuItemDeathTest, MisuseChecks)
{
    EXPECT_MISUSE(CCMenuItemFont::create(""), "Value length must be greater than 0");
    EXPECT_MISUSE(CCMenuItemAtlasFont::create("", "digits.png", 16, 16, '0'), "value length must be greater than 0");
    // An empty toggle has index 0 but no element there, so the message comes from the array's own
    // range check.
    EXPECT_MISUSE(CCMenuItemToggle::create()->selectedItem(), "index out of range in objectAtIndex()");
}

} // namespace
