// Scroll views from scripts: the constants, handlers per event kind through the view's own
// script delegate, and the misuse errors of the hand-written functions.
#include "cocoa/CCAutoreleasePool.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "lua/LuaEngineFixture.h"
#include "tolua++.h"

// Runs small Lua scripts against scroll and table views and judges them by the text runLua
// returns: an empty string means the script ran to its end, anything else is the error that
// stopped it. Conditions that should hold are therefore asserted inside the script, while refusals
// are recognised by searching the returned text. Script globals such as view, calls and handlerId
// carry state from one runLua call to the next within a test; locals end with their script. Errors
// raised in a handler that native code called can end up on standard output instead, so the
// re-entry tests capture that as well.
USING_NS_FN;

namespace fennec_test {
namespace {

using LuaScrollViewBindingsTest = LuaEngineFixture;

// The numbers are pinned as well as the names because scripts may pass a kind as a plain number.
// Tests below do so with 0 for the scroll kind.
TEST_F(LuaScrollViewBindingsTest, TheConstants)
{
    EXPECT_EQ(runLua("assert(kCCScrollViewDirectionNone == -1 and kCCScrollViewDirectionHorizontal == 0)\n"
                     "assert(kCCScrollViewDirectionVertical == 1 and kCCScrollViewDirectionBoth == 2)\n"
                     "assert(kScrollViewScroll == 0 and kScrollViewZoom == 1)"),
              "");
}

TEST_F(LuaScrollViewBindingsTest, HandlersAnswerPerKindAndTheLastOneWins)
{
    // The smallest offset is the view size minus the content size: 300 - 300 = 0 across and 400 -
    // 1000 = -600 up. setMaxScale(2) comes before the zoom so that 2 lies within the permitted
    // range. A zoom also moves the content, so each of the two zoom changes raises second by one,
    // from 1 to 2 and from 2 to 3, whether or not a zoom handler exists. The last two lines put
    // another node in the view's user object and move once more; there only the absence of an
    // error counts.
    EXPECT_EQ(runLua("local container = CCNode:create()\n"
                     "local view = CCScrollView:create(CCSize(300, 400), container)\n"
                     "view:setContentSize(CCSize(300, 1000))\n"
                     "local offset = view:minContainerOffset()\n"
                     "assert(offset.x == 0 and offset.y == -600, offset.y)\n"
                     "view:setDelegate()\n"
                     "first, second, zooms = 0, 0, 0\n"
                     "view:registerScriptHandler(function(name) first = first + 1 end, kScrollViewScroll)\n"
                     "view:setContentOffset(CCPoint(0, -10))\n"
                     "assert(first == 1, first)\n"
                     "view:registerScriptHandler(function(name) assert(name == '') second = second + 1 end,"
                     " kScrollViewScroll)\n"
                     "view:setContentOffset(CCPoint(0, -20))\n"
                     "assert(first == 1 and second == 1)\n"
                     "view:setMaxScale(2)\n"
                     "view:setZoomScale(2)\n"
                     "assert(view:getZoomScale() == 2 and second == 2, 'a zoom without its handler calls nothing')\n"
                     "view:registerScriptHandler(function() zooms = zooms + 1 end, kScrollViewZoom)\n"
                     "view:setZoomScale(1)\n"
                     "assert(zooms == 1 and second == 3)\n"
                     "view:unregisterScriptHandler(kScrollViewScroll)\n"
                     "assert(view:getScriptHandler(kScrollViewScroll) == 0)\n"
                     "view:setContentOffset(CCPoint(0, -30))\n"
                     "assert(second == 3)\n"
                     "view:setUserObject(CCNode:create())\n"
                     "view:setContentOffset(CCPoint(0, -40))"),
              "");
}

TEST_F(LuaScrollViewBindingsTest, ADroppedHandlerIsReleased)
{
    // The id is read between the two registrations, because afterwards getScriptHandler would
    // answer with the second function's id. It goes into a global so that the C++ side can fetch
    // it once the script has ended.
    EXPECT_EQ(runLua("local view = CCScrollView:create()\n"
                     "view:registerScriptHandler(function() end, kScrollViewScroll)\n"
                     "handlerId = view:getScriptHandler(kScrollViewScroll)\n"
                     "view:registerScriptHandler(function() end, kScrollViewScroll)"),
              "");
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_getglobal(L, "handlerId");
    const int id = int(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // 0 is the answer for a kind without a handler. Looking up 0 below would find nothing either,
    // and the test would pass without having checked a release.
    ASSERT_NE(id, 0);
    // The registry holds a table from handler id to Lua function under this key. Raw access keeps
    // metamethods out of the lookup. The first lua_rawget replaces the key with that table, the
    // second replaces the id with the function or nil, so two values remain on the stack and both
    // are popped at the end.
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, id);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the replaced function's id is free";
    lua_pop(L, 2);
}

// The first call uses a dot instead of a colon to put nil in the place of self. The second gives a
// string where the function belongs; here only the method's name is looked for, and the exact
// wording is checked in RegisterScriptHandlerTakesExactlyAFunctionAndAKind.
TEST_F(LuaScrollViewBindingsTest, MisuseIsAScriptError)
{
    EXPECT_NE(runLua("CCScrollView.registerScriptHandler(nil, function() end, 0)").find(
                  "invalid 'self' in function 'registerScriptHandler'"),
              std::string::npos);
    EXPECT_NE(runLua("CCScrollView:create():registerScriptHandler('x', 0)").find("registerScriptHandler"),
              std::string::npos);
}

// Both views take exactly (view, function, kind); any other call is refused, naming the first
// argument that does not fit, and registers nothing.
// Emptying a view takes its container out of the tree; the view still holds it, and a script
// can put it back.
TEST_F(LuaScrollViewBindingsTest, AViewKeepsItsContainerWhenItsChildrenAreRemoved)
{
    // The view comes from create and is autoreleased, so retain() is what carries it past the pool
    // change below; the release() at the end of the second script pairs with it. Both objects are
    // globals because that second script needs them.
    ASSERT_EQ(runLua("view = CCScrollView:create(CCSize(100, 100)) view:retain()\n"
                     "container = view:getContainer()\n"
                     "view:removeAllChildrenWithCleanup(true)"),
              "");
    // Popping the pool drops the references that autorelease was still holding. From here on the
    // container lives by what the view itself holds, which is the point of the test; without this
    // step a container the view had let go could still look alive. The push opens a new pool for
    // the objects that follow.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    // The offset is applied to the container even while it has no parent. Then the view is handed
    // the very container it already holds, and this must attach it again rather than be skipped as
    // no change or release it on the way. rawequal compares object identity, so an equal-looking
    // second wrapper would fail.
    EXPECT_EQ(runLua("view:setContentOffset(ccp(0, -5))\n"
                     "assert(container:getPositionY() == -5)\n"
                     "assert(rawequal(view:getContainer(), container) and container:getParent() == nil)\n"
                     "view:setContainer(container)\n"
                     "assert(rawequal(container:getParent(), view))\n"
                     "view:release()"),
              "");
}

TEST_F(LuaScrollViewBindingsTest, RegisterScriptHandlerTakesExactlyAFunctionAndAKind)
{
    // One argument list, pasted into the script after the view, with the text its refusal must
    // contain.
    struct Case
    {
        const char* arguments;
        const char* refusal; // empty when the call is accepted
    };
    // The view itself is argument #1, so the function is #2, the kind #3 and the first surplus
    // value #4. An explicit nil in that place still counts as an argument: with (function, 0, nil,
    // 1) the error names #4 and not #5. A kind that is left out reads as '[no object]', unlike one
    // of the wrong type.
    const Case cases[] = {
        {"function() end, 0", ""},
        {"function() end, 0, 1", "argument #4 is 'number'; '[no object]' expected"},
        {"function() end, 0, nil, 1", "argument #4 is 'nil'; '[no object]' expected"},
        {"function() end, 0, function() end", "argument #4 is 'function'; '[no object]' expected"},
        {"'f', 0", "argument #2 is 'string'; '[not function]' expected"},
        {"function() end", "argument #3 is '[no object]'; 'number' expected"},
        {"function() end, 'scroll'", "argument #3 is 'string'; 'number' expected"},
    };
    for (const char* make : {"CCScrollView:create()", "CCTableView:create(CCSize(80, 100))"}) {
        for (const Case& c : cases) {
            // A refused call raises its error before the assert is reached, so the error text
            // tells a refusal from a call that was accepted but stored nothing.
            const std::string code = std::string("local view = ") + make + "\n"
                                     "view:registerScriptHandler(" + c.arguments + ")\n"
                                     "assert(view:getScriptHandler(0) ~= 0, 'accepted but not registered')";
            const std::string error = runLua(code);
            if (*c.refusal == '\0') {
                EXPECT_EQ(error, "") << make << " with (" << c.arguments << ")";
                continue;
            }
            EXPECT_NE(error.find("error in function 'registerScriptHandler'."), std::string::npos) << error;
            EXPECT_NE(error.find(c.refusal), std::string::npos) << make << " with (" << c.arguments << "): " << error;
            // The same call runs again on a new view, this time under pcall, so that the script
            // survives the refusal and can ask for the handler. An id of 0 shows that nothing was
            // stored before the arguments were rejected.
            EXPECT_EQ(runLua(std::string("local view = ") + make + "\n"
                             "pcall(view.registerScriptHandler, view, " + c.arguments + ")\n"
                             "assert(view:getScriptHandler(0) == 0, 'a refused call registered a handler')"),
                      "")
                << make << " with (" << c.arguments << ")";
        }
    }
}

} // namespace
} // namespace fennec_test

namespace fennec_test {
namespace {

using LuaTableViewBindingsTest = LuaEngineFixture;

TEST_F(LuaTableViewBindingsTest, ScriptFunctionsAreTheDataSourceAndTheDelegate)
{
    // create is enough to make the script functions the data source; no setDataSource call is
    // needed. The second size function replaces the first and returns width, then height, so ten
    // cells of 40 make a content height of 400. The table starts at offset 100 - 400 = -300 and
    // shows heights 300 to 400, which cells 7, 8 and 9 cover: three requests. At offset 0 it shows
    // heights 0 to 100, so cell 0 appears and the upper cells are recycled. The handlers must be
    // in place before reloadData, which asks for count, sizes and cells.
    EXPECT_EQ(runLua("assert(kCCTableViewFillTopDown == 0 and kCCTableViewFillBottomUp == 1)\n"
                     "assert(kTableViewScroll == 0 and kTableCellTouched == 2 and kTableCellWillRecycle == 5)\n"
                     "assert(kTableCellSizeForIndex == 6 and kTableCellSizeAtIndex == 7 and kNumberOfCellsInTableView == 8)\n"
                     "local view = CCTableView:create(CCSize(80, 100))\n"
                     "assert(view:cellAtIndex(0) == nil, 'no cells before a count function')\n"
                     "view:setDelegate()\n"
                     "view:registerScriptHandler(function(t, i) return 1 end, kTableCellSizeForIndex)\n"
                     "view:registerScriptHandler(function(t, i) return 80, 40 end, kTableCellSizeForIndex)\n"
                     "made = {}\n"
                     "view:registerScriptHandler(function(t, i)\n"
                     "    local cell = t:dequeueCell() or CCTableViewCell:new()\n"
                     "    made[#made + 1] = i\n"
                     "    return cell end, kTableCellSizeAtIndex)\n"
                     "view:registerScriptHandler(function(t) return 10 end, kNumberOfCellsInTableView)\n"
                     "recycled = 0\n"
                     "view:registerScriptHandler(function(t, c) recycled = recycled + 1 end, kTableCellWillRecycle)\n"
                     "view:reloadData()\n"
                     "assert(view:getContentSize().height == 400, view:getContentSize().height)\n"
                     "assert(#made == 3, #made)\n"
                     "local cell = view:cellAtIndex(9)\n"
                     "assert(cell and cell:getIdx() == 9)\n"
                     "view:setContentOffset(CCPoint(0, 0))\n"
                     "assert(view:cellAtIndex(0) ~= nil and recycled > 0)\n"),
              "");
}

// A table made with new is refused until initWithViewSize, and then serves cells like one made
// with create.
TEST_F(LuaTableViewBindingsTest, ATableFromNewServesCellsOnceInitialised)
{
    // A table from new needs initWithViewSize and then setDataSource() before its script functions
    // are asked. Two cells of 40 give a height of 80, less than the view's 100, so both must be
    // present after the reload. The closing release() gives up the reference that new left with
    // the script. The find call passes true for a plain search, so the message is not read as a
    // Lua pattern.
    EXPECT_EQ(runLua("local view = CCTableView:new()\n"
                     "local ok, err = pcall(view.reloadData, view)\n"
                     "assert(not ok and err:find('CCTableView::reloadData: not initialised', 1, true), err)\n"
                     "assert(view:initWithViewSize(CCSize(80, 100)))\n"
                     "view:setDataSource()\n"
                     "view:registerScriptHandler(function(t) return 2 end, kNumberOfCellsInTableView)\n"
                     "view:registerScriptHandler(function(t, i) return 80, 40 end, kTableCellSizeForIndex)\n"
                     "view:registerScriptHandler(function(t, i) return t:dequeueCell() or CCTableViewCell:new() end,"
                     " kTableCellSizeAtIndex)\n"
                     "view:reloadData()\n"
                     "assert(view:getContentSize().height == 80, view:getContentSize().height)\n"
                     "assert(view:cellAtIndex(0) and view:cellAtIndex(1))\n"
                     "view:release()"),
              "");
}

TEST_F(LuaTableViewBindingsTest, ASizeFunctionWithOneValueAndAMissingCellAreHandled)
{
    // The size function must return two values, width and height. With only 80 the reload stops,
    // and because it was called from a script the error comes back through runLua.
    EXPECT_NE(runLua("local view = CCTableView:create(CCSize(80, 100))\n"
                     "view:registerScriptHandler(function(t) return 3 end, kNumberOfCellsInTableView)\n"
                     "view:registerScriptHandler(function(t, i) return 80 end, kTableCellSizeForIndex)\n"
                     "view:reloadData()")
                  .find("tableCellSizeForIndex Array count error"),
              std::string::npos);
    // Three cells of height 20 fill 60 of the 100 visible, so all three are requested. For index 1
    // the function returns nothing, which leaves a gap there and does not stop cell 2 from being
    // made.
    EXPECT_EQ(runLua("local view = CCTableView:create(CCSize(80, 100), CCNode:create())\n"
                     "view:registerScriptHandler(function(t) return 3 end, kNumberOfCellsInTableView)\n"
                     "view:registerScriptHandler(function(t, i) return 80, 20 end, kTableCellSizeForIndex)\n"
                     "view:registerScriptHandler(function(t, i) if i ~= 1 then return CCTableViewCell:new() end end,"
                     " kTableCellSizeAtIndex)\n"
                     "view:reloadData()\n"
                     "assert(view:cellAtIndex(0) and view:cellAtIndex(2) and not view:cellAtIndex(1))"),
              "");
    EXPECT_NE(runLua("CCTableView.registerScriptHandler(nil, function() end, 0)")
                  .find("invalid 'self' in function 'registerScriptHandler'"),
              std::string::npos);
    EXPECT_NE(runLua("CCTableView.setDataSource(nil)").find("invalid 'self' in function 'setDataSource'"),
              std::string::npos);
}

} // namespace
} // namespace fennec_test

namespace fennec_test {
namespace {

// Adds the captured standard output to the script's result, because an error in a handler called
// from native code is logged while the script that caused the event carries on.
class LuaViewReentryTest : public LuaEngineFixture
{
protected:
    // Runs the script and returns its error ("" when none) and what it logged.
    std::pair<std::string, std::string> runLogged(const std::string& code)
    {
        // The capture has to start before the script and be collected after it. Only one capture
        // of standard output may be open at a time, so no test may call runLogged inside a capture
        // of its own.
        testing::internal::CaptureStdout();
        const std::string error = runLua(code);
        return { error, testing::internal::GetCapturedStdout() };
    }
};

// Opening lines for a script with a table of ten cells, 80 wide and 40 high, in a view 100 high,
// so three cells cover the visible part. The view is a local: a test that needs it in a later
// script must copy it to _G.view. Handlers registered after this text replace the ones set here.
const char kTable[] = "local view = CCTableView:create(CCSize(80, 100), CCNode:create())\n"
                      "view:registerScriptHandler(function(t) return 10 end, kNumberOfCellsInTableView)\n"
                      "view:registerScriptHandler(function(t, i) return 80, 40 end, kTableCellSizeForIndex)\n"
                      "view:registerScriptHandler(function(t, i) return t:dequeueCell() or CCTableViewCell:new() end,"
                      " kTableCellSizeAtIndex)\n"
                      "view:setDelegate()\n";

const char kRefused[] = "handler call refused: handlers nested 128 deep";

// Counts matches, overlapping ones included, since the search resumes one character after the last
// hit: "aa" occurs twice in "aaa". The tests need the count because a message logged twice is as
// wrong as one that is absent.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

// A handler that sets off its own event again recursed through native code until the C stack
// overflowed. It now stops at the nesting bound with one logged Lua error, the script that set
// it off goes on, and the next call runs the handler again.
TEST_F(LuaViewReentryTest, AHandlerThatSetsOffItsOwnEventStopsAtTheNestingBound)
{
    // setup installs a handler that counts in calls and causes its own event again; trigger starts
    // the chain. The scroll handlers move to -calls, so the first call asks for -1, the offset the
    // trigger has just set, and the chain must go on all the same. The zoom handler alternates
    // between 2 and 3 so that each call asks for a different scale, and setMaxScale(4) leaves room
    // for both.
    const struct {
        const char* name;
        std::string setup;
        const char* trigger;
    } cases[] = {
        {"scroll handler moving the offset",
         "view = CCScrollView:create(CCSize(100, 100), CCNode:create())\n"
         "view:setDelegate()\n"
         "view:registerScriptHandler(function() calls = calls + 1 view:setContentOffset(CCPoint(0, -calls)) end,"
         " kScrollViewScroll)\n",
         "view:setContentOffset(CCPoint(0, -1))"},
        {"zoom handler changing the zoom",
         "view = CCScrollView:create(CCSize(100, 100), CCNode:create())\n"
         "view:setDelegate()\n"
         "view:setMaxScale(4)\n"
         "view:registerScriptHandler(function() calls = calls + 1\n"
         "    view:setZoomScale(view:getZoomScale() == 2 and 3 or 2) end, kScrollViewZoom)\n",
         "view:setZoomScale(2)"},
        {"table scroll handler moving the offset",
         std::string(kTable) + "_G.view = view\n"
                               "view:registerScriptHandler(function(t) calls = calls + 1\n"
                               "    t:setContentOffset(CCPoint(0, -calls)) end, kTableViewScroll)\n",
         "view:setContentOffset(CCPoint(0, -1))"},
    };
    for (const auto& c : cases) {
        // Setup runs outside the capture, so the log examined below belongs to the trigger alone.
        // Resetting calls makes the count of each case independent of the one before.
        ASSERT_EQ(runLua("calls = 0\n" + c.setup), "") << c.name;
        const auto run = runLogged(c.trigger);
        EXPECT_EQ(run.first, "") << c.name;
        // Each handler call causes one further event, so the calls form a single chain. Its
        // deepest event is refused once, and the unwinding causes no new ones. The handler has
        // then run 127 times, one short of the depth of 128 in the message, and the trigger's own
        // script reports no error.
        EXPECT_EQ(occurrences(run.second, kRefused), 1u) << c.name << ":\n" << run.second;
        EXPECT_EQ(globalNumber("calls"), 127) << c.name;
        // The next event, with the unwinding over, calls the handler again.
        EXPECT_EQ(runLua("calls = 1000 " + std::string(c.trigger) + " assert(calls > 1000, calls)"), "") << c.name;
        runLua("view = nil");
    }
}

// A recycle handler that reloads the table reloaded it again for every cell it recycled, and the
// outer reload walked the list of cells the inner one had freed. The cells in use are taken out
// before the handlers run, so the nested reload has nothing to recycle.
TEST_F(LuaViewReentryTest, ARecycleHandlerMayReloadTheTable)
{
    // The first reload finds no cells in use; the second finds three, so the handler runs at least
    // three times, and nested reloads may add to that. After the scroll the loop counts the cells
    // that can be found by index and compares them with the container's children: 3 and 3 means no
    // cell was left behind in the container without an index.
    const auto run = runLogged(std::string(kTable) +
                               "local recycled = 0\n"
                               "view:registerScriptHandler(function(t, cell) recycled = recycled + 1\n"
                               "    t:reloadData() end, kTableCellWillRecycle)\n"
                               "view:reloadData()\n"
                               "assert(view:cellAtIndex(9) ~= nil)\n"
                               "view:reloadData()\n"
                               "assert(recycled >= 3, recycled)\n"
                               "assert(view:cellAtIndex(9) ~= nil and view:cellAtIndex(9):getIdx() == 9)\n"
                               "-- The reload a recycle handler asks for while scrolling puts the view back at the top.\n"
                               "view:setContentOffset(CCPoint(0, 0))\n"
                               "local shown = 0\n"
                               "for i = 0, 9 do if view:cellAtIndex(i) then shown = shown + 1 end end\n"
                               "assert(shown == 3 and view:getContainer():getChildrenCount() == 3, shown)\n"
                               "assert(view:cellAtIndex(9) ~= nil)");
    EXPECT_EQ(run.first, "");
    // Staying below the nesting bound matters too: a reload that ended only because its handlers
    // were refused would otherwise pass the asserts in the script.
    EXPECT_EQ(run.second.find(kRefused), std::string::npos) << run.second;
}

// A count past what a table holds asked the data source for every cell's size and grew the
// positions without bound; it is refused before anything is asked. A size handler with one
// result is the script's error inside a script call and a log line in the frame's own layout.
TEST_F(LuaViewReentryTest, AHugeCountAndAWrongSizeResultAreRefusedWithoutAnAbort)
{
    // 2 ^ 31 is one more than a signed 32-bit integer holds, so the message must show 2147483648
    // and not a negative number. sizes stays 0 only if the count is judged before the first size
    // is requested.
    const auto huge = runLogged("local view = CCTableView:create(CCSize(80, 100), CCNode:create())\n"
                                "sizes = 0\n"
                                "view:registerScriptHandler(function(t) return 2 ^ 31 end, kNumberOfCellsInTableView)\n"
                                "view:registerScriptHandler(function(t, i) sizes = sizes + 1 return 80, 40 end,"
                                " kTableCellSizeForIndex)\n"
                                "view:registerScriptHandler(function(t, i) return CCTableViewCell:new() end,"
                                " kTableCellSizeAtIndex)\n"
                                "view:reloadData()");
    EXPECT_NE(huge.first.find("CCTableView: 2147483648 cells are more than the 1000000 a table view holds"),
              std::string::npos)
        << huge.first;
    EXPECT_EQ(globalNumber("sizes"), 0);

    // Outside a script call (the frame's layout), each refusal is a log line and no abort.
    ASSERT_EQ(runLua(std::string(kTable) + "_G.view = view\n"
                                           "view:registerScriptHandler(function(t, i) return 80 end,"
                                           " kTableCellSizeForIndex)"),
              "");
    // tolua_tousertype hands back the stored pointer without checking its type, so the cast relies
    // on the script above having put a table view in this global. The native pointer is needed to
    // call reloadData with no script running.
    lua_getglobal(L, "view");
    auto* table = static_cast<fennec::extension::CCTableView*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(table, nullptr);
    testing::internal::CaptureStdout();
    // Two reloads with the same faulty size function must log one line, since a layout that
    // repeats would otherwise fill the log. The content height stays 0 instead of 10 * 40 = 400,
    // so no partial layout is kept.
    table->reloadData();
    table->reloadData();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "fennec: CCTableView: tableCellSizeForIndex Array count error"), 1u) << out;
    EXPECT_EQ(table->getContentSize().height, 0.0f);
    // A different refusal on the same view is logged again, and again once for two reloads. 2 ^ 40
    // does not fit the count's type and is reported as 4294967295, the largest unsigned 32-bit
    // value, so it is held at the top instead of wrapping round to 0, which would pass as an empty
    // table.
    runLua("view:registerScriptHandler(function(t) return 2 ^ 40 end, kNumberOfCellsInTableView)");
    testing::internal::CaptureStdout();
    table->reloadData();
    table->reloadData();
    const std::string countOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(countOut, "fennec: CCTableView: 4294967295 cells are more than the 1000000"), 1u)
        << countOut;
    runLua("view = nil");
}

// A view made its own container (or given an ancestor) measured and drew itself without end.
TEST_F(LuaViewReentryTest, AViewCannotContainItselfOrItsAncestors)
{
    // Names of globals in the script below, each pasted in as the argument of setContainer: the
    // view itself, the node that holds the view, and a node that already has a parent elsewhere.
    const char* const containers[] = {"view", "parent", "other"};
    for (const char* container : containers) {
        // pcall keeps the script going after the refusal, so it can check that the former
        // container is still in place and that measuring the view returns. error(err) then passes
        // the message on to runLua. Had setContainer accepted the node, or had one of the asserts
        // failed, the expected text would be absent and the test would fail.
        const std::string error = runLua(std::string("parent = CCNode:create()\n"
                                                     "view = CCScrollView:create(CCSize(100, 100), CCNode:create())\n"
                                                     "parent:addChild(view)\n"
                                                     "other = CCNode:create() CCNode:create():addChild(other)\n"
                                                     "local before = view:getContainer()\n"
                                                     "local ok, err = pcall(view.setContainer, view, ") +
                                         container +
                                         ")\n"
                                         "assert(rawequal(view:getContainer(), before))\n"
                                         "assert(view:getContentSize().width >= 0)\n"
                                         "error(err)");
        EXPECT_NE(error.find("CCScrollView: setContainer needs a node that is neither the view"), std::string::npos)
            << container << ": " << error;
    }
}

} // namespace
} // namespace fennec_test
