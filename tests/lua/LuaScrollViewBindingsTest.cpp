// Scroll views from scripts: the constants, handlers per event kind through the view's own
// script delegate, and the misuse errors of the hand-written functions.
#include "lua/LuaEngineFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

using LuaScrollViewBindingsTest = LuaEngineFixture;

TEST_F(LuaScrollViewBindingsTest, TheConstants)
{
    EXPECT_EQ(runLua("assert(kCCScrollViewDirectionNone == -1 and kCCScrollViewDirectionHorizontal == 0)\n"
                     "assert(kCCScrollViewDirectionVertical == 1 and kCCScrollViewDirectionBoth == 2)\n"
                     "assert(kScrollViewScroll == 0 and kScrollViewZoom == 1)"),
              "");
}

TEST_F(LuaScrollViewBindingsTest, HandlersAnswerPerKindAndTheLastOneWins)
{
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
    EXPECT_EQ(runLua("local view = CCScrollView:create()\n"
                     "view:registerScriptHandler(function() end, kScrollViewScroll)\n"
                     "handlerId = view:getScriptHandler(kScrollViewScroll)\n"
                     "view:registerScriptHandler(function() end, kScrollViewScroll)"),
              "");
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_getglobal(L, "handlerId");
    const int id = int(lua_tonumber(L, -1));
    lua_pop(L, 1);
    ASSERT_NE(id, 0);
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, id);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "the replaced function's id is free";
    lua_pop(L, 2);
}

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
TEST_F(LuaScrollViewBindingsTest, RegisterScriptHandlerTakesExactlyAFunctionAndAKind)
{
    struct Case
    {
        const char* arguments;
        const char* refusal; // empty when the call is accepted
    };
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

TEST_F(LuaTableViewBindingsTest, ASizeFunctionWithOneValueAndAMissingCellAreHandled)
{
    EXPECT_NE(runLua("local view = CCTableView:create(CCSize(80, 100))\n"
                     "view:registerScriptHandler(function(t) return 3 end, kNumberOfCellsInTableView)\n"
                     "view:registerScriptHandler(function(t, i) return 80 end, kTableCellSizeForIndex)\n"
                     "view:reloadData()")
                  .find("tableCellSizeForIndex Array count error"),
              std::string::npos);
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
