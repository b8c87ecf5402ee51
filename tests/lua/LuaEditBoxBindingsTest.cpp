// Edit boxes from scripts: the constants, the editing events reaching the box's handler
// (under both of its names) as typing goes on, handler replacement releasing the old
// function, and misuse seen as the script's own error.
#include "cocoa/CCAutoreleasePool.h"
#include "platform/ios/EAGLView.h"
#include "platform_linux/input/InjectedInput.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "support/FrameFixture.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// Puts the Lua engine on top of a headless view, so that scripts can build a box while the test
// types into it through injected input. The tests keep their box in the global named box, which
// TearDown relies on to let go of it.
class LuaEditBoxBindingsTest : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        // Tests that make views of their own leave none shared when run in one process.
        ASSERT_NE(EAGLView::sharedEGLView(), nullptr);
        CCScriptEngineManager::sharedManager()->setScriptEngine(CCLuaEngine::defaultEngine());
        engine = CCLuaEngine::defaultEngine();
        L = engine->getLuaStack()->getLuaState();
    }

    void TearDown() override
    {
        // The script's reference has to go first: while Lua still holds the box, emptying the pool
        // below cannot free it.
        engine->executeString("box = nil collectgarbage()");
        // pop releases what the script's calls left in the autorelease pool, and push puts an
        // empty pool in its place for whatever runs next.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        if (EAGLView::sharedEGLView())
            EXPECT_EQ(EAGLView::sharedEGLView()->firstResponderField(), nullptr);
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        HeadlessViewTest::TearDown();
    }

    // "" when the code ran through, else the error text.
    std::string run(const std::string& code)
    {
        // The pcall turns an error into text in a global, where C++ can read it. The line break
        // before "end" keeps a trailing Lua comment in the code from swallowing it.
        const std::string wrapped = "local ok, err = pcall(function()\n" + code +
                                    "\nend)\n__testError = (not ok) and tostring(err) or ''";
        engine->executeString(wrapped.c_str());
        lua_getglobal(L, "__testError");
        // Copied into a std::string before the pop, because Lua may free the text once it is off
        // the stack.
        std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "did not run";
        lua_pop(L, 1);
        return error;
    }

    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaEditBoxBindingsTest, TheConstants)
{
    // Each group counts up from 0, so a value is its place in the list less one. ipairs stops at
    // the first nil, so a missing last constant would end the loop without a failure; the length
    // checks on modes and flags catch that.
    EXPECT_EQ(run("local returns = {kKeyboardReturnTypeDefault, kKeyboardReturnTypeDone, kKeyboardReturnTypeSend,\n"
                  "    kKeyboardReturnTypeSearch, kKeyboardReturnTypeGo}\n"
                  "for i, v in ipairs(returns) do assert(v == i - 1, i) end\n"
                  "local modes = {kEditBoxInputModeAny, kEditBoxInputModeEmailAddr, kEditBoxInputModeNumeric,\n"
                  "    kEditBoxInputModePhoneNumber, kEditBoxInputModeUrl, kEditBoxInputModeDecimal,\n"
                  "    kEditBoxInputModeSingleLine}\n"
                  "for i, v in ipairs(modes) do assert(v == i - 1, i) end\n"
                  "assert(#modes == 7)\n"
                  "local flags = {kEditBoxInputFlagPassword, kEditBoxInputFlagSensitive, kEditBoxInputFlagInitialCapsWord,\n"
                  "    kEditBoxInputFlagInitialCapsSentence, kEditBoxInputFlagInitialCapsAllCharacters}\n"
                  "for i, v in ipairs(flags) do assert(v == i - 1, i) end\n"
                  "assert(#flags == 5)"),
              "");
}

TEST_F(LuaEditBoxBindingsTest, TypingThenReturnGivesTheEventsInOrder)
{
    // Sending TouchUpInside starts the editing as a tap on the box would. The handler stores the
    // text along with each event's name, which shows what the box held at that moment. If its own
    // assert failed, the event would be missing from the list.
    ASSERT_EQ(run("box = CCEditBox:create(CCSize(40, 20), CCScale9Sprite:create())\n"
                  "assert(box:getReturnType() == kKeyboardReturnTypeDefault and box:getMaxLength() == 0)\n"
                  "box:setReturnType(kKeyboardReturnTypeSearch)\n"
                  "box:setPlaceHolder('name')\n"
                  "assert(box:getPlaceHolder() == 'name')\n"
                  "events = {}\n"
                  "box:addEditBoxEventListener(function(name, sender)\n"
                  "    assert(sender == box)\n"
                  "    events[#events + 1] = name .. ':' .. sender:getText()\n"
                  "end)\n"
                  "box:sendActionsForControlEvents(CCControlEventTouchUpInside)"),
              "");
    // The three letters go in as one piece and give one change, and the deletion gives the second.
    // The line break ends the editing and is not added to the text.
    injectText("Ann");
    injectDeleteBackward();
    injectText("\n");
    // The return event is called returnSearch because the box was given the search return type. It
    // comes before the end of editing, and both already see "An".
    EXPECT_EQ(run("assert(table.concat(events, ' ') == 'began: changed:Ann changed:An returnSearch:An ended:An',\n"
                  "    table.concat(events, ' '))\n"
                  "assert(box:getText() == 'An')"),
              "");
}

TEST_F(LuaEditBoxBindingsTest, AReplacedOrRemovedHandlerIsReleased)
{
    // Both ways of registering fill the same slot, so the second function replaces the first under
    // a new id. The ids are kept in globals for the C++ check below, and 0 means that no handler
    // is set.
    ASSERT_EQ(run("box = CCEditBox:create(CCSize(40, 20), CCScale9Sprite:create())\n"
                  "box:registerScriptEditBoxHandler(function() end)\n"
                  "firstId = box:getScriptEditBoxHandler()\n"
                  "box:addEditBoxEventListener(function() end)\n"
                  "secondId = box:getScriptEditBoxHandler()\n"
                  "assert(firstId ~= 0 and secondId ~= 0 and firstId ~= secondId)\n"
                  "box:removeEditBoxEventListener()\n"
                  "assert(box:getScriptEditBoxHandler() == 0)"),
              "");
    // This registry table maps handler ids to their functions. As long as an entry exists, Lua
    // cannot collect the function.
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    for (const char* name : {"firstId", "secondId"}) {
        lua_getglobal(L, name);
        // With the id on top, the table is at -2. lua_rawget replaces the id with its entry, so a
        // single pop leaves the table in place for the next name.
        lua_rawget(L, -2);
        EXPECT_TRUE(lua_isnil(L, -1)) << name << " still holds its function";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TEST_F(LuaEditBoxBindingsTest, MisuseIsAScriptError)
{
    // The dot call passes nil as self. The error names registerScriptEditBoxHandler, as both names
    // lead to the same binding.
    EXPECT_NE(run("CCEditBox.addEditBoxEventListener(nil, function() end)")
                  .find("invalid 'self' in function 'registerScriptEditBoxHandler'"),
              std::string::npos);
    EXPECT_NE(run("CCEditBox:create(CCSize(40, 20), CCScale9Sprite:create()):setText({})").find("setText"),
              std::string::npos);
    // A string stands where the size belongs, and the error has to name the factory that refused
    // it.
    EXPECT_NE(run("CCEditBox:create('wide', nil)").find("create"), std::string::npos);
}

} // namespace
} // namespace fennec_test
