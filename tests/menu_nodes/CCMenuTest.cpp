// Menus: which touches a menu claims, how the item under the finger follows it and is
// activated, the menu's handler priority and its column, row and grid layouts. Touches take
// the whole way in: the view's touch slots, the dispatcher, the menu, the items.
#include "menu_nodes/CCMenu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCDirector.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/ios/CCEGLView.h"
#include "platform_linux/input/InjectedInput.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include "touch_dispatcher/TouchRecorder.h"

using namespace fennec;
using Log = std::vector<std::string>;

namespace {

// Logs "tap:<tag>" for every native callback, and what the script engine had been told
// by then, so the order of the two is visible.
class TapTarget : public CCObject
{
public:
    void tapped(CCObject* sender)
    {
        log->push_back("tap:" + std::to_string(static_cast<CCNode*>(sender)->getTag()) + " scripted:" +
                       std::to_string(engine->count("executeMenuItemEvent")));
    }
    Log* log = nullptr;
    fennec_test::RecordingScriptEngine* engine = nullptr;
};

// An item that logs its selection changes as "<tag>+" and "<tag>-".
class LoggingItem : public CCMenuItem
{
public:
    static LoggingItem* create(int tag, Log* log, TapTarget* target, float x, float y)
    {
        LoggingItem* item = new LoggingItem();
        item->initWithTarget(target, menu_selector(TapTarget::tapped));
        item->autorelease();
        item->setTag(tag);
        item->log = log;
        item->setContentSize(CCSizeMake(20, 20));
        item->setPosition(ccp(x, y));
        return item;
    }
    void selected() override
    {
        CCMenuItem::selected();
        log->push_back(std::to_string(getTag()) + "+");
    }
    void unselected() override
    {
        CCMenuItem::unselected();
        log->push_back(std::to_string(getTag()) + "-");
    }
    Log* log = nullptr;
};

// The headless 64 x 64 view; the menu's origin is the window centre (32, 32) in GL points.
class MenuTest : public fennec_test::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCEGLViewProtocol::releaseAllTouches();
        target.log = &log;
        target.engine = &engine.get();
        scene = CCScene::create();
        director()->runWithScene(scene);
        frames.tick();
        menu = CCMenu::create();
        scene->addChild(menu);
    }
    void TearDown() override
    {
        CCEGLViewProtocol::releaseAllTouches();
        HeadlessViewTest::TearDown();
    }

    // In the menu's coordinates: (0, 0) is the window centre.
    LoggingItem* item(int tag, float x, float y)
    {
        LoggingItem* i = LoggingItem::create(tag, &log, &target, x, y);
        menu->addChild(i);
        return i;
    }
    // GL points, origin bottom left.
    void touch(InjectedTouchPhase phase, float x, float glY) { injectTouch(phase, 1, x, 64 - glY); }
    void down(float x, float y) { touch(InjectedTouchPhase::Began, x, y); }
    void move(float x, float y) { touch(InjectedTouchPhase::Moved, x, y); }
    void up(float x, float y) { touch(InjectedTouchPhase::Ended, x, y); }

    std::vector<int> scriptedTags()
    {
        std::vector<int> tags;
        for (const fennec_test::ScriptCall& c : engine->calls)
            if (c.name == "executeMenuItemEvent")
                tags.push_back(static_cast<const CCNode*>(c.object)->getTag());
        return tags;
    }

    fennec_test::ScopedRecordingEngine engine;
    TapTarget target;
    CCScene* scene = nullptr;
    CCMenu* menu = nullptr;
    Log log;
};

TEST_F(MenuTest, ATouchOnAnItemIsClaimedAndActivatesItOnRelease)
{
    item(1, 0, 0);  // GL 22..42
    fennec_test::TouchRecorder* behind = new fennec_test::TouchRecorder("behind", &log);
    director()->getTouchDispatcher()->addTargetedDelegate(behind, 0, true);

    down(30, 30);
    EXPECT_EQ(menu->getState(), kCCMenuStateTrackingTouch);
    up(31, 31);
    // Swallowed: the handler behind saw nothing; the native callback came before the script.
    EXPECT_EQ(log, (Log{ "1+", "1-", "tap:1 scripted:0" }));
    EXPECT_EQ(scriptedTags(), (std::vector<int>{ 1 }));
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);

    // Outside every item the touch is not claimed and reaches the handler behind.
    log.clear();
    down(5, 5);
    up(5, 5);
    EXPECT_EQ(log, (Log{ "behind:began:0", "behind:ended:0" }));
    director()->getTouchDispatcher()->removeDelegate(behind);
    behind->release();
}

TEST_F(MenuTest, TheSelectionFollowsTheFingerAndTheLastItemUnderItIsActivated)
{
    item(1, -20, 0);  // GL x 2..22
    item(2, 20, 0);   // GL x 42..62
    down(10, 32);
    move(30, 32);  // off both
    move(50, 32);  // onto the second
    up(50, 32);
    EXPECT_EQ(log, (Log{ "1+", "1-", "2+", "2-", "tap:2 scripted:0" }));

    // Lifted over no item: nothing is activated.
    log.clear();
    down(10, 32);
    move(30, 32);
    up(30, 32);
    EXPECT_EQ(log, (Log{ "1+", "1-" }));
    EXPECT_EQ(scriptedTags(), (std::vector<int>{ 2 }));
}

TEST_F(MenuTest, HiddenOrDisabledThingsClaimNothing)
{
    struct Case
    {
        const char* name;
        void (*apply)(CCMenu* menu, CCNode* holder, CCMenuItem* item);
    };
    const Case cases[] = {
        { "disabled item", [](CCMenu*, CCNode*, CCMenuItem* i) { i->setEnabled(false); } },
        { "invisible item", [](CCMenu*, CCNode*, CCMenuItem* i) { i->setVisible(false); } },
        { "invisible parent", [](CCMenu*, CCNode* holder, CCMenuItem*) { holder->setVisible(false); } },
        { "disabled menu", [](CCMenu* m, CCNode*, CCMenuItem*) { m->setEnabled(false); } },
        { "invisible menu", [](CCMenu* m, CCNode*, CCMenuItem*) { m->setVisible(false); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* holder = CCNode::create();
        scene->addChild(holder);
        CCMenu* m = CCMenu::create();
        holder->addChild(m);
        LoggingItem* i = LoggingItem::create(1, &log, &target, 0, 0);
        m->addChild(i);
        c.apply(m, holder, i);
        fennec_test::TouchRecorder* behind = new fennec_test::TouchRecorder("behind", &log);
        director()->getTouchDispatcher()->addTargetedDelegate(behind, 0, true);

        log.clear();
        down(32, 32);
        up(32, 32);
        EXPECT_EQ(log, (Log{ "behind:began:0", "behind:ended:0" }));
        director()->getTouchDispatcher()->removeDelegate(behind);
        behind->release();
        holder->removeFromParent();
    }
}

TEST_F(MenuTest, OfTwoOverlappingItemsTheEarlierChildWins)
{
    item(1, 0, 0);
    item(2, 5, 5);
    down(35, 35);
    up(35, 35);
    EXPECT_EQ(log, (Log{ "1+", "1-", "tap:1 scripted:0" }));
}

TEST_F(MenuTest, RemovingTheSelectedItemWhileTrackingActivatesNothing)
{
    LoggingItem* i = item(1, 0, 0);
    down(32, 32);
    i->removeFromParent();
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    up(32, 32);
    EXPECT_EQ(log, (Log{ "1+" }));
    EXPECT_TRUE(scriptedTags().empty());
}

TEST_F(MenuTest, AMenuLeavingTheSceneMidTouchUnselectsItsItemAndHearsNoMore)
{
    LoggingItem* i = item(1, 0, 0);
    menu->retain();
    down(32, 32);
    menu->removeFromParent();
    EXPECT_EQ(log, (Log{ "1+", "1-" }));
    EXPECT_FALSE(i->isSelected());
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    move(33, 33);
    up(33, 33);
    EXPECT_EQ(log, (Log{ "1+", "1-" }));
    menu->release();
}

TEST_F(MenuTest, ItemsFromAnArrayAreOrderedByIndexAndTheMenuRegistersAtItsPriority)
{
    CCArray* items = CCArray::create();
    for (int tag = 1; tag <= 3; ++tag) {
        CCMenuItem* i = CCMenuItem::create();
        i->setTag(tag);
        items->addObject(i);
    }
    CCMenu* m = CCMenu::createWithArray(items);
    for (unsigned int k = 0; k < 3; ++k) {
        CCNode* child = static_cast<CCNode*>(m->getChildren()->objectAtIndex(k));
        EXPECT_EQ(child->getZOrder(), static_cast<int>(k));
        EXPECT_EQ(child->getTag(), static_cast<int>(k + 1));
    }
    EXPECT_TRUE(m->getPosition().equals(ccp(32, 32)));
    EXPECT_TRUE(m->isIgnoreAnchorPointForPosition());

    scene->addChild(m);
    CCTouchDispatcher* dispatcher = director()->getTouchDispatcher();
    CCTargetedTouchHandler* h = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(m));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getPriority(), kCCMenuHandlerPriority);
    EXPECT_TRUE(h->isSwallowsTouches());

    // A later menu is served first at equal priority; a higher number puts it behind.
    static_cast<CCMenuItem*>(m->getChildren()->objectAtIndex(0))->setContentSize(CCSizeMake(64, 64));
    menu = CCMenu::create();
    scene->addChild(menu);
    item(7, 0, 0);
    down(32, 32);
    up(32, 32);
    EXPECT_EQ(scriptedTags(), (std::vector<int>{ 7 }));
    menu->setHandlerPriority(-100);
    down(32, 32);
    up(32, 32);
    EXPECT_EQ(scriptedTags(), (std::vector<int>{ 7, 1 }));
}

TEST_F(MenuTest, ColumnsAndRowsOfItems)
{
    const float heights[] = { 20, 30, 40 };
    for (int k = 0; k < 3; ++k) {
        CCMenuItem* i = CCMenuItem::create();
        i->setContentSize(CCSizeMake(heights[k], heights[k]));
        menu->addChild(i);
    }
    CCArray* children = menu->getChildren();
    auto at = [children](int k) { return static_cast<CCNode*>(children->objectAtIndex(k))->getPosition(); };

    menu->alignItemsVertically();
    EXPECT_TRUE(at(0).equals(ccp(0, 40)));
    EXPECT_TRUE(at(1).equals(ccp(0, 10)));
    EXPECT_TRUE(at(2).equals(ccp(0, -30)));

    menu->alignItemsHorizontally();
    EXPECT_TRUE(at(0).equals(ccp(-40, 0)));
    EXPECT_TRUE(at(1).equals(ccp(-10, 0)));
    EXPECT_TRUE(at(2).equals(ccp(30, 0)));

    // Scale counts: the 20-point item at scale 2 is 40 tall.
    static_cast<CCNode*>(children->objectAtIndex(0))->setScale(2);
    menu->alignItemsVerticallyWithPadding(0);
    EXPECT_TRUE(at(0).equals(ccp(0, 35)));
}

TEST_F(MenuTest, GridLayoutsSpreadRowsAcrossTheWindowAndStackColumns)
{
    // Five items of 10 x 10, then one of 20 x 30.
    for (int k = 0; k < 6; ++k) {
        CCMenuItem* i = CCMenuItem::create();
        i->setContentSize(k < 5 ? CCSizeMake(10, 10) : CCSizeMake(20, 30));
        menu->addChild(i);
    }
    CCArray* children = menu->getChildren();
    auto at = [children](int k) { return static_cast<CCNode*>(children->objectAtIndex(k))->getPosition(); };

    // Rows of 3, 2 and 1 items: heights 10 + 5 + 10 + 5 + 30 = 60, so the top is at 30. Each
    // row splits the 64-point window into count + 1 steps, centred on the menu's origin.
    menu->alignItemsInColumnsWithArray(CCArray::create(CCInteger::create(3), CCInteger::create(2),
                                                       CCInteger::create(1), NULL));
    const CCPoint columns[] = { ccp(-16, 25), ccp(0, 25),         ccp(16, 25),
                                ccp(64.0f / 3 - 32, 10), ccp(128.0f / 3 - 32, 10), ccp(0, -15) };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(at(k).x, columns[k].x, 1e-4);
        EXPECT_NEAR(at(k).y, columns[k].y, 1e-4);
    }

    // Columns of 2, 3 and 1 items: widths 10 + 10 + 10 + 10 + 20 = 60, so x starts at -30;
    // each column starts at its own counted height (25, 40, 30) less half the window.
    menu->alignItemsInRowsWithArray(CCArray::create(CCInteger::create(2), CCInteger::create(3),
                                                    CCInteger::create(1), NULL));
    const CCPoint rows[] = { ccp(-25, 25 - 32), ccp(-25, 10 - 32), ccp(-5, 40 - 32),
                             ccp(-5, 25 - 32),  ccp(-5, 10 - 32),  ccp(20, 30 - 32) };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(at(k).x, rows[k].x, 1e-4);
        EXPECT_NEAR(at(k).y, rows[k].y, 1e-4);
    }
}

using MenuDeathTest = MenuTest;

TEST_F(MenuDeathTest, MisuseChecks)
{
    EXPECT_MISUSE(menu->addChild(CCNode::create()), "Menu only supports MenuItem objects as children");
    CCNode* plain = CCNode::create();
    EXPECT_MISUSE(menu->removeChild(plain, true), "Menu only supports MenuItem objects as children");
    // Grid counts: not numbers, too few, zero, or a row left partly filled.
    item(1, 0, 0);
    item(2, 0, 0);
    EXPECT_MISUSE(menu->alignItemsInColumnsWithArray(CCArray::create(CCString::create("2"), NULL)),
                  "Menu layout counts must be CCInteger values");
    EXPECT_MISUSE(menu->alignItemsInRowsWithArray(CCArray::create(CCString::create("2"), NULL)),
                  "Menu layout counts must be CCInteger values");
    const char* failed = "Assertion `";
    EXPECT_DEATH(menu->alignItemsInColumnsWithArray(CCArray::create(CCInteger::create(1), NULL)), failed);
    EXPECT_DEATH(menu->alignItemsInColumnsWithArray(CCArray::create(CCInteger::create(0), NULL)), failed);
    EXPECT_DEATH(menu->alignItemsInRowsWithArray(CCArray::create(CCInteger::create(3), NULL)), failed);
    EXPECT_DEATH(menu->alignItemsInRowsWithArray(CCArray::create(CCInteger::create(0), NULL)), failed);
    EXPECT_MISUSE(menu->ccTouchMoved(nullptr, nullptr), "[Menu ccTouchMoved] -- invalid state");
}

} // namespace
