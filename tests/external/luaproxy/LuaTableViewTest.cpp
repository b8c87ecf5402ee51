// The script table view's scroll bar, track and scroll node through the real bindings: where
// they stand and how big they are for the view and the content, how they follow the scroll
// position, and what replacing one leaves behind.
#include <string>

#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// Every test starts from the same vertical view and its parts, all held in script globals. A test
// changes what it needs, such as `count`, the direction or the bar, and then calls reloadData
// itself before it checks the layout.
class LuaTableViewTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // An earlier test may have left other bindings on the shared context, so the cached ones
        // are thrown away.
        ccGLInvalidateStateCache();
        // A vertical view 80 x 100 over `count` cells of 80 x 20, with bar 6 x 20, track
        // 10 x 30 and a scroll node.
        ASSERT_EQ(runLua("count = 20\n"
                         "handler = LuaEventHandler:create(function(event, t, index, reusable)\n"
                         "    if event == 'numberOfCells' then return count end\n"
                         "    if event == 'cellSize' then return CCSize(80, 20) end\n"
                         "    if event == 'cellAtIndex' then return reusable or CCTableViewCell:new() end\n"
                         "    if event == 'scroll' then scrolls = (scrolls or 0) + 1 end\n"
                         "end)\n"
                         "function scale9(w, h)\n"
                         "    local s = CCScale9Sprite:create() s:setPreferredSize(CCSize(w, h)) return s\n"
                         "end\n"
                         "view = LuaTableView:createWithHandler(handler, CCSize(80, 100))\n"
                         "bar, track, node = scale9(6, 20), scale9(10, 30), CCNode:create()\n"
                         "assert(rawequal(view:setScrollNode(node):setScrollBar(bar):setScrollTrack(track)"
                         ":setScrollOffset(0), view))\n"
                         "assert(bar:getParent() == view:getContainer() and bar:getZOrder() == 255)\n"
                         "assert(track:getZOrder() == 254)"),
                  "");
    }
};

// The bar and the track are children of the scrolled container, so their positions are in content
// coordinates and have to change with the offset to stay in view.
TEST_F(LuaTableViewTest, BarAndTrackAreSizedForTheViewAndFollowTheScroll)
{
    // The margins are half the difference between track and bar: (10 - 6) / 2 = 2 across and (30 -
    // 20) / 2 = 5 at the ends. The content is 20 x 20 = 400 high, so the bar gets 100 / 400 x 100
    // = 25 less twice 5, which is 15. The position r runs from 0 at offset -300 to 1 at offset 0.
    // At -150 it is 0.5, which puts the bar at 187.5, the track at 150 and the scroll node at
    // -100.
    EXPECT_EQ(runLua("view:reloadData()\n"
                     "assert(view:getContentSize().height == 400)\n"
                     "assert(bar:isVisible() and track:isVisible())\n"
                     "local a = bar:getAnchorPoint()\n"
                     "assert(a.x == 1 and a.y == 0)\n"
                     "assert(bar:getPositionX() == 80 - 2, bar:getPositionX())\n"
                     "assert(bar:getPreferredSize().height == 15, bar:getPreferredSize().height)\n"
                     "assert(bar:getPreferredSize().width == 6)\n"
                     "assert(track:getPositionX() == 80 and track:getPreferredSize().height == 100)\n"
                     "-- a reload shows the top of the content: the bar stands at its top less the margin\n"
                     "assert(view:getContentOffset().y == -300)\n"
                     "assert(bar:getPositionY() == 400 - 15 - 5, bar:getPositionY())\n"
                     "assert(track:getPositionY() == 300 and node:getPositionY() == -300)\n"
                     "scrolls = 0\n"
                     "view:setContentOffset(CCPoint(0, -150))\n"
                     "assert(scrolls == 1, 'the handler hears of a scroll once: ' .. scrolls)\n"
                     "-- half way: r = 0.5\n"
                     "assert(bar:getPositionY() == 400 - (400 - 15) * 0.5 - 15 - 5, bar:getPositionY())\n"
                     "assert(node:getPositionY() == -150 + 100 * 0.5 and track:getPositionY() == 150)"),
              "");
}

// Hidden parts are not laid out either, neither on a reload nor on a scroll.
TEST_F(LuaTableViewTest, ContentNoTallerThanTheViewHidesBothAndLeavesThemAlone)
{
    // Five cells of 20 are exactly the 100 of the view, so equal heights already count as nothing
    // to scroll. The odd position 7,7 is a marker set before the reload: it would be overwritten
    // if the bar were still placed, and the height would no longer be 20.
    EXPECT_EQ(runLua("count = 5\n"
                     "bar:setPosition(ccp(7, 7))\n"
                     "view:reloadData()\n"
                     "assert(not bar:isVisible() and not track:isVisible())\n"
                     "view:setContentOffset(CCPoint(0, -3))\n"
                     "assert(bar:getPositionX() == 7 and bar:getPositionY() == 7)\n"
                     "assert(bar:getPreferredSize().height == 20)"),
              "");
}

// Replacing the bar changes which sprite the view sizes and moves, but does not take the former
// one off the container.
TEST_F(LuaTableViewTest, AReplacedBarStaysInTheContainerEmptied)
{
    // The margin at the ends follows the bar in use: with a height of 10 against the track's 30 it
    // is 10, so the new bar is 25 - 20 = 5 high. Later `second` has no parent when the view
    // scrolls and when nil takes its place, so the view cannot count on its bar being in the tree.
    // The retain on the old bar keeps it valid for the checks and is given back at the end.
    EXPECT_EQ(runLua("bar:addChild(CCNode:create())\n"
                     "bar:retain()\n"
                     "local second = scale9(4, 10)\n"
                     "view:setScrollBar(second)\n"
                     "view:reloadData()\n"
                     "assert(bar:getParent() == view:getContainer(), 'the old bar stays')\n"
                     "assert(bar:getChildrenCount() == 0, 'emptied of its children')\n"
                     "assert(bar:getPreferredSize().height == 20, 'and no longer sized')\n"
                     "assert(second:getPreferredSize().height == 100 / 400 * 100 - 2 * 10)\n"
                     "-- taken out by the script, the bar in use is still safe to move\n"
                     "second:removeFromParentAndCleanup(true)\n"
                     "view:setContentOffset(CCPoint(0, -10))\n"
                     "view:setScrollBar(nil)\n"
                     "view:reloadData()\n"
                     "bar:release()"),
              "");
}

// In this direction the two margins change roles: 2 now applies at the ends and 5 across.
TEST_F(LuaTableViewTest, AHorizontalViewPlacesTheBarUnderTheView)
{
    // The content is 20 cells of 80, so 1600 wide. The bar's share is 80 / 1600 x 80 = 4, less
    // twice 2, which comes to 0: no minimum length is applied. Across, the scroll offset of 3 is
    // added to the view's height of 100, so the track stands at 103 and the bar 5 lower, at 98.
    EXPECT_EQ(runLua("view:setDirection(kCCScrollViewDirectionHorizontal)\n"
                     "view:setScrollOffset(3)\n"
                     "view:reloadData()\n"
                     "assert(view:getContentSize().width == 80 * 20)\n"
                     "local a = bar:getAnchorPoint()\n"
                     "assert(a.x == 0 and a.y == 0)\n"
                     "-- centred on the track: (30 - 20) / 2 = 5 less, and the margin (10 - 6) / 2\n"
                     "assert(bar:getPositionY() == 100 + 3 - 5, bar:getPositionY())\n"
                     "assert(bar:getPreferredSize().width == 80 / 1600 * 80 - 2 * 2)\n"
                     "assert(track:getPositionY() == 103 and track:getPreferredSize().width == 80)"),
              "");
}

} // namespace
} // namespace fennec_test
