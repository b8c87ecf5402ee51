// The script event handler through the real Lua engine: what the table data source answers
// for each kind of script result, the arguments of the cell and control events, stale ids
// and script errors that leave the defaults, and a stack left as it was found.
#include <string>

#include "CCDirector.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "external/luaproxy/LuaEventHandler.h"
#include "external/luaproxy/ui/LuaTableView.h"
#include "lua/LuaEngineFixture.h"
#include "menu_nodes/CCMenuItem.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "touch_dispatcher/CCTouch.h"

// The handler's data source and delegate methods are called straight from C++, as a table view or
// control would call them, and their return values or the globals set by the script are compared.
// SetUp binds a working source function and builds a table from it; a test then swaps in a small
// probe function through bind. The table keeps asking the same handler, so each rebinding changes
// what it is answered from then on. Tests that need a reusable cell must empty the table first,
// because only cells taken out of use are offered again.
USING_NS_FN;
USING_NS_FN_EXT;

namespace fennec_test {
namespace {

// Holds one handler and one table built on it. Both are plain pointers, and the fixture takes no
// reference of its own on either.
class LuaEventHandlerTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        // The engine must be up before the source function can be defined and its id taken.
        LuaEngineFixture::SetUp();
        // Buttons draw their title: GL on the shared headless surface.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The surface is shared between tests, so the cached GL state may no longer match the
        // context and is thrown away.
        ccGLInvalidateStateCache();
        // Three cells of 100 x 20 from fresh or reused cells; `count` decides how many.
        ASSERT_EQ(runLua("count = 3\n"
                         "function source(event, table, index, reusable)\n"
                         "    if event == 'numberOfCells' then return count end\n"
                         "    if event == 'cellSize' then return CCSize(100, 20) end\n"
                         "    if event == 'cellAtIndex' then return reusable or CCTableViewCell:new() end\n"
                         "end"),
                  "");
        // The function is bound before the table is made because creation already asks for cells:
        // the first test finds cell 2 without any reload. Three cells of height 20 take 60 of the
        // 100 in view, so all three exist.
        handler = LuaEventHandler::create();
        handler->handle(handlerOf("source"));
        table = LuaTableView::createWithHandler(handler, CCSizeMake(100, 100));
        ASSERT_NE(table, nullptr);
    }

    // Binds the handler to a function with this body (arguments event, table, a, b).
    void bind(const std::string& body)
    {
        // Here a and b are whatever follows the first two arguments, for cellAtIndex the index and
        // the reusable cell. The probe is redefined on each call and bound under a fresh id.
        ASSERT_EQ(runLua("function probe(event, table, a, b) " + body + " end"), "");
        handler->handle(handlerOf("probe"));
    }

    // Frees the table's cells for reuse: a reload with no cells.
    void freeTheCells()
    {
        // The source is bound again because the test may have left a probe in place. With count at
        // 0 the reload asks for no cells, and the three in use move to the free ones.
        ASSERT_EQ(runLua("count = 0"), "");
        handler->handle(handlerOf("source"));
        table->reloadData();
        ASSERT_EQ(table->cellAtIndex(0), nullptr);
    }

    LuaEventHandler* handler = nullptr;
    LuaTableView* table = nullptr;
};

TEST_F(LuaEventHandlerTest, WithoutAFunctionTheDataSourceAnswersItsDefaults)
{
    // There must be live cells first, or freeing them would leave nothing to reuse and the cell
    // check below would fail.
    ASSERT_NE(table->cellAtIndex(2), nullptr);
    freeTheCells();
    // Handler id 0 means no function: the count falls back to 0, sizes to zero, and a cell request
    // to whatever free cell the table has.
    handler->unhandle();
    EXPECT_EQ(handler->getHandler(), 0);
    EXPECT_EQ(handler->numberOfCellsInTableView(table), 0u);
    EXPECT_TRUE(handler->tableCellSizeForIndex(table, 1).equals(CCSizeZero));
    EXPECT_TRUE(handler->cellSizeForTable(table).equals(CCSizeZero));
    CCTableViewCell* reusable = handler->tableCellAtIndex(table, 0);
    EXPECT_NE(reusable, nullptr) << "the reusable cell";
    // Events without an answer are simply dropped when nothing is bound; the stack check after
    // them shows that no arguments were left behind.
    handler->keyBackClicked();
    handler->tableCellTouched(table, reusable, nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Conversion follows the same rules as running a handler with its result read, with one more step,
// since a cell count is unsigned.
TEST_F(LuaEventHandlerTest, TheCountIsTheScriptResultReadAsAnInteger)
{
    // Values that are no number, such as nil or a table, count as 1, and 2.9 is cut to 2. A
    // negative result becomes 0; converted directly, -4 would turn into a count of about four
    // billion.
    const struct {
        const char* result;
        unsigned int count;
    } rows[] = {{"true", 1}, {"false", 0}, {"'3'", 3}, {"nil", 1}, {"{}", 1}, {"2.9", 2}, {"-4", 0}};
    for (const auto& row : rows) {
        // A wrong event name or table type would raise an error in the probe and give 0, which
        // differs from the rows that expect a positive count.
        bind(std::string("assert(event == 'numberOfCells' and tolua.type(table) == 'CCTableView') return ") +
             row.result);
        EXPECT_EQ(handler->numberOfCellsInTableView(table), row.count) << row.result;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

// A size is taken only from a returned CCSize, while a cell request tells nil apart from other
// values that are no cell.
TEST_F(LuaEventHandlerTest, SizesAndCellsComeFromTheResultOrTheirDefaults)
{
    bind("assert(event == 'cellSize') seen = b return CCSize(30, 40)");
    EXPECT_TRUE(handler->tableCellSizeForIndex(table, 2).equals(CCSizeMake(30, 40)));
    EXPECT_TRUE(handler->cellSizeForTable(table).equals(CCSizeMake(30, 40)));
    EXPECT_EQ(eval("table ~= nil"), "true");
    // This probe stores its index and returns nothing, which covers the default size and the
    // argument at once.
    bind("lastIndex = a");
    EXPECT_TRUE(handler->cellSizeForTable(table).equals(CCSizeZero)) << "nothing returned";
    EXPECT_EQ(globalNumber("lastIndex"), -1) << "any cell is asked for as -1";
    // A number is no CCSize, so it gives the zero size and is not read as a width.
    bind("return 5");
    EXPECT_TRUE(handler->tableCellSizeForIndex(table, 0).equals(CCSizeZero));

    // The three cells freed here supply the reusable argument for the requests below. Without this
    // step b would be nil, and the difference between the nil and 'anything' answers could not be
    // seen.
    freeTheCells();
    bind("arguments = select('#', event, table, a, b) reused = b return nil");
    EXPECT_EQ(handler->tableCellAtIndex(table, 0), nullptr) << "nil gives no cell, though one was free";
    EXPECT_EQ(eval("tolua.type(reused)"), "CCTableViewCell");
    bind("return 'anything'");
    EXPECT_NE(handler->tableCellAtIndex(table, 1), nullptr) << "another value gives the reusable cell";
    // A cell made by the script is used in place of the free one. The global keeps it reachable
    // from Lua while it is checked.
    bind("mine = CCTableViewCell:new() return mine");
    CCTableViewCell* made = handler->tableCellAtIndex(table, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(eval("tolua.type(mine)"), "CCTableViewCell");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEventHandlerTest, CellAndScrollEventsPassTheirNameFirst)
{
    // Each event appends its name and the types of three arguments to one string, so a single
    // comparison covers order, argument positions and missing values.
    bind("calls = (calls or '') .. string.format('%s:%s:%s:%s;', event, tolua.type(table), tolua.type(a), "
         "tolua.type(b))");
    CCTableViewCell* cell = table->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    CCTouch* touch = new CCTouch();
    touch->autorelease();
    // The form without a touch gives the script nil in that place.
    handler->tableCellTouched(table, cell);
    handler->tableCellTouched(table, cell, touch);
    // A null cell becomes nil but still takes its position, so the touch arrives in b and not in
    // a.
    handler->tableCellTouchBegan(table, NULL, touch);
    handler->tableCellTouchEnded(table, cell, NULL);
    handler->tableCellHighlight(table, cell);
    handler->tableCellUnhighlight(table, cell);
    handler->tableCellWillRecycle(table, cell);
    handler->scrollViewDidScroll(table);
    handler->scrollViewDidZoom(table);
    // The touch has no script functions yet: it arrives as a plain object. The view was
    // handed to the script as a table before, and stays that.
    EXPECT_EQ(globalString("calls"),
              "cellTouched:CCTableView:CCTableViewCell:nil;"
              "cellTouched:CCTableView:CCTableViewCell:CCObject;"
              "cellTouchBegan:CCTableView:nil:CCObject;"
              "cellTouchEnded:CCTableView:CCTableViewCell:nil;"
              "cellHighlight:CCTableView:CCTableViewCell:nil;"
              "cellUnhighlight:CCTableView:CCTableViewCell:nil;"
              "cellWillRecycle:CCTableView:CCTableViewCell:nil;"
              "scroll:CCTableView:nil:nil;"
              "zoom:CCTableView:nil:nil;");
}

TEST_F(LuaEventHandlerTest, SendersArriveUnderTheTypeName)
{
    // Control and menu callbacks pass no event name: the sender arrives in the probe's first
    // parameter, here called event, and the control event bits in the second, called table.
    bind("senders = (senders or '') .. tolua.type(event) .. ':' .. tostring(table) .. ';'");
    CCControlButton* button = CCControlButton::create();
    CCMenuItem* item = CCMenuItem::create();
    // With no type name set, a control is passed as CCControl and a menu sender as CCObject. The
    // menu call has no second argument, hence its nil.
    handler->controlAction(button, 32);
    handler->action(item);
    handler->setTypename("CCControlButton");
    EXPECT_EQ(handler->getTypename(), "CCControlButton");
    // The same button that arrived as CCControl before is now seen as CCControlButton, so the more
    // specific name replaces the type the script knew.
    handler->controlAction(button, 1);
    handler->setTypename("");
    // A null sender arrives as nil.
    handler->action(NULL);
    EXPECT_EQ(globalString("senders"), "CCControl:32;CCObject:nil;CCControlButton:1;nil:nil;");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEventHandlerTest, StaleIdsAndScriptErrorsAreLoggedAndTheFrameGoesOn)
{
    bind("return 7");
    // The id is kept for the expected log line. The handler is not told of the removal below, so
    // it goes on holding an id that leads nowhere.
    const int id = handler->getHandler();
    stack->removeScriptHandler(id);
    ::testing::internal::CaptureStdout();
    // The removed function would have answered 7; the 0 shows that the default is used once the
    // lookup fails.
    EXPECT_EQ(handler->numberOfCellsInTableView(table), 0u);
    EXPECT_TRUE(handler->tableCellSizeForIndex(table, 0).equals(CCSizeZero));
    handler->keyMenuClicked();
    handler->controlAction(NULL, 1);
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[LUA ERROR] function refid '" + std::to_string(id) + "' does not reference a Lua function"),
              std::string::npos)
        << log;
    EXPECT_EQ(lua_gettop(L), 0);

    // Here the function exists but fails on each call, and the answers are the same defaults as
    // for a stale id.
    bind("error('broken handler')");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(handler->numberOfCellsInTableView(table), 0u);
    EXPECT_TRUE(handler->cellSizeForTable(table).equals(CCSizeZero));
    handler->action(NULL);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("broken handler"), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(L), 0);

    // Binding the id already held keeps its function.
    bind("return 4");
    // If the old id were let go before the new one was taken, this call would remove the very
    // function it binds, and the count would be 0 and not 4.
    handler->handle(handler->getHandler());
    EXPECT_EQ(handler->numberOfCellsInTableView(table), 4u);

    // Many calls in a row leave the stack as it was.
    bind("if event == 'cellSize' then return CCSize(1, 1) end return 1");
    // One call may leave a value behind without harm, but 400 would pile up. The four calls cover
    // a size result, an integer result and two events whose result is ignored.
    for (int i = 0; i < 100; ++i) {
        handler->tableCellSizeForIndex(table, 0);
        handler->numberOfCellsInTableView(table);
        handler->scrollViewDidScroll(table);
        handler->keyBackClicked();
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEventHandlerTest, ScriptCreationBindsTheFunctionAndTheAppHandlerIsOne)
{
    // A value that is no function still gives a handler object. The app handler is a single
    // object: the second creation returns the first one with its function replaced.
    EXPECT_EQ(runLua("local plain = LuaEventHandler:create()\n"
                     "assert(tolua.type(plain) == 'LuaEventHandler')\n"
                     "assert(tolua.type(LuaEventHandler:create(42)) == 'LuaEventHandler', 'tests nothing')\n"
                     "first = LuaEventHandler:createAppHandler(function() end)\n"
                     "second = LuaEventHandler:createAppHandler(function() return 2 end)\n"
                     "assert(rawequal(first, second))"),
              "");
    ASSERT_NE(LuaEventHandler::app, nullptr);
    EXPECT_NE(LuaEventHandler::app->getHandler(), 0);
    // The function is run through its id with one nil argument, which it ignores; the answer 2 can
    // come only from the second function.
    LuaHandlerCalls::pushNil();
    EXPECT_EQ(LuaHandlerCalls::runLuaFunction(LuaEventHandler::app->getHandler(), 1, true), 2)
        << "the last function is the one kept";

    // Each call has a wrong argument or a wrong self, and the error must name the function at
    // fault, so that a script author can find the call.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"LuaEventHandler:createAppHandler(1)", "error in function 'LuaEventHandler.createAppHandler'"},
        {"LuaEventHandler.createAppHandler(nil, function() end)", "LuaEventHandler.createAppHandler"},
        {"LuaTableView:createWithHandler(CCNode:create(), CCSize(1, 1))", "LuaTableView.createWithHandler"},
        {"LuaTableView:createWithHandler(LuaEventHandler:create(), CCSize(1, 1)):setScrollOffset('x')",
         "LuaTableView.setScrollOffset"},
        {"LuaTableView:createWithHandler(LuaEventHandler:create()):setScrollBar(CCNode:create())",
         "LuaTableView.setScrollBar"},
        {"LuaTableView.reloadData(nil)", "invalid 'self' in function 'reloadData'"},
    };
    for (const auto& c : cases)
        EXPECT_NE(runLua(c.call).find(c.error), std::string::npos) << c.call << ": " << runLua(c.call);
    // A nil handler gives no view and no error, and leaving out the size gives a view of width 0.
    EXPECT_EQ(runLua("assert(LuaTableView:createWithHandler(nil, CCSize(10, 10)) == nil)\n"
                     "local view = LuaTableView:createWithHandler(LuaEventHandler:create())\n"
                     "assert(tolua.type(view) == 'LuaTableView' and view:getViewSize().width == 0)"),
              "");
}

} // namespace
} // namespace fennec_test
