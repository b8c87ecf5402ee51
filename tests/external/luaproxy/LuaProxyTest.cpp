// The scene-file owner proxy through the real Lua engine: members stored by name, the one
// selector function that menu items and controls bound to the owner reach, handlers for
// controls and keys, children moved in order, and the misuse errors of its script functions.
#include <string>

#include "CCDirector.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "external/luaproxy/LuaEventHandler.h"
#include "external/luaproxy/LuaProxy.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "lua/LuaEngineFixture.h"
#include "menu_nodes/CCMenuItem.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

USING_NS_FN;
USING_NS_FN_EXT;

namespace fennec_test {
namespace {

// The script creates the proxy and keeps it in the global `proxy`, while the member of the same
// name points to the same object, so a test can act through one side and check the result through
// the other. One explicit retain holds the object for the length of the test; TearDown gives it
// back.
class LuaProxyTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        // The engine has to be up before anything else here, since both runLua and the Lua state L
        // are used further down.
        LuaEngineFixture::SetUp();
        // Buttons draw their title: GL on the shared headless surface.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The surface is shared between tests, so GL bindings remembered from an earlier one may
        // no longer match the context.
        ccGLInvalidateStateCache();
        // The retain keeps the proxy alive without the autorelease pool, which some tests drain
        // halfway through.
        ASSERT_EQ(runLua("proxy = LuaProxy:create()\n"
                         "proxy:retain()\n"
                         "assert(tolua.type(proxy) == 'LuaProxy')"),
                  "");
        // The pop takes the value pushed by lua_getglobal off again, so the Lua stack is left
        // balanced. The pointer stays valid afterwards because of the script's retain, not because
        // of the stack slot.
        lua_getglobal(L, "proxy");
        proxy = static_cast<LuaProxy*>(tolua_tousertype(L, -1, 0));
        lua_pop(L, 1);
        ASSERT_NE(proxy, nullptr);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the proxy's reference is given back while the engine it was
        // created in is still there.
        proxy->release();
        LuaEngineFixture::TearDown();
    }

    LuaProxy* proxy = nullptr;
};

// Covers both directions of the look-up, name to node and node to name, with one node stored under
// two names and one pushed out of its name.
TEST_F(LuaProxyTest, MembersAreKeptByNameAndTheLastOfANameWins)
{
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    ::testing::internal::CaptureStdout();
    // All five calls return true, including the two that store nothing, so the return value does
    // not tell whether a member was kept. The captured log and the count below show that.
    EXPECT_TRUE(proxy->assignMember("title", first));
    EXPECT_TRUE(proxy->assignMember("title", second));
    EXPECT_TRUE(proxy->assignMember("alias", second));
    EXPECT_TRUE(proxy->assignMember("", first));
    EXPECT_TRUE(proxy->assignMember("empty", NULL));
    const std::string log = ::testing::internal::GetCapturedStdout();
    // The check for an existing name goes by name and not by node: the second "title" is reported,
    // while "alias" is not, although its node is already stored. The empty name and the null node
    // each get a message of their own, with the given name in front of the colon.
    EXPECT_NE(log.find("LuaProxy.onAssignCCBMemberVariable() node name title was exists."), std::string::npos) << log;
    EXPECT_EQ(log.find("node name alias was exists"), std::string::npos) << log;
    EXPECT_NE(log.find("LuaProxy.onAssignCCBMemberVariable() node (:"), std::string::npos) << log;
    EXPECT_NE(log.find("LuaProxy.onAssignCCBMemberVariable() node (empty:"), std::string::npos) << log;
    EXPECT_EQ(proxy->getNode("title"), second);
    // What remains is title and alias, both for `second`; the unnamed and the null entries were
    // not stored.
    EXPECT_EQ(proxy->getMemberVariables()->count(), 2u);
    // A node with several names is reported under the earlier one. `first` lost its place when
    // "title" was assigned again, so it has no name left and gives an empty string.
    EXPECT_EQ(proxy->getMemberName(second), "title") << "the name stored first";
    EXPECT_EQ(proxy->getMemberName(first), "");

    // The script sees the same two members. A nil node gives an empty name and an unknown name
    // gives nil, neither raising an error. releaseMembers returns the very same proxy, so calls
    // can be chained on it, and leaves no members behind.
    EXPECT_EQ(runLua("local node = proxy:getNode('alias')\n"
                     "assert(tolua.type(node) == 'CCNode')\n"
                     "assert(proxy:getMemberName(node) == 'title')\n"
                     "assert(proxy:getMemberName(nil) == '' and proxy:getNode('none') == nil)\n"
                     "assert(proxy:getMemberVariables():count() == 2)\n"
                     "assert(rawequal(proxy:releaseMembers(), proxy))\n"
                     "assert(proxy:getNode('title') == nil and proxy:getMemberVariables():count() == 0)"),
              "");
}

TEST_F(LuaProxyTest, TheSelectorFunctionReceivesMenuItemsAndControls)
{
    CCMenuItem* item = CCMenuItem::create();
    CCControlButton* button = CCControlButton::create("go", "Helvetica", 12);
    // No selector function is set yet, and both callbacks have to cope with that.
    proxy->menuItemCallback(item);
    proxy->controlCallback(button, 32);

    // A menu item brings no event bits, so the function gets nil for them; tostring keeps the
    // concatenation from failing on it.
    ASSERT_EQ(runLua("calls = {}\n"
                     "assert(proxy:getSelectorHandler() == nil)\n"
                     "proxy:handleSelector(function(sender, bits)\n"
                     "    calls[#calls + 1] = tolua.type(sender) .. ' ' .. tostring(bits)\n"
                     "end)\n"
                     "assert(tolua.type(proxy:getSelectorHandler()) == 'LuaEventHandler')"),
              "");
    proxy->menuItemCallback(item);
    proxy->controlCallback(button, 32);
    // Without a type name the senders arrive under the generic names.
    EXPECT_EQ(eval("table.concat(calls, ';')"), "CCObject nil;CCControl 32");

    // The handler can be taken off and put back as an object. The local variable carries it while
    // the proxy has none, and rawequal shows that the same userdata comes back rather than a new
    // wrapper.
    EXPECT_EQ(runLua("local handler = proxy:getSelectorHandler()\n"
                     "proxy:setSelectorHandler(nil)\n"
                     "assert(proxy:getSelectorHandler() == nil)\n"
                     "proxy:setSelectorHandler(handler)\n"
                     "assert(rawequal(proxy:getSelectorHandler(), handler))"),
              "");
    // A function reference of 0 clears the selector. The tap that follows is not recorded, so the
    // list keeps the two entries made earlier.
    proxy->handleSelector(0);
    EXPECT_EQ(proxy->getSelectorHandler(), nullptr);
    proxy->menuItemCallback(item);
    EXPECT_EQ(eval("#calls"), "2");
}

// Functions tied to one particular control or menu item receive the sender under its own class,
// here CCControlButton, unlike the shared selector function of the test before.
TEST_F(LuaProxyTest, ControlEventsKeysAndMenuFunctions)
{
    // An event argument of 0 selects a default: the first registration answers event 32, which the
    // second cannot, as its mask 3 covers 1 and 2 alone. Event 2 is then heard once, through that
    // mask, and event 4 matches neither, which leaves two records out of three events. The last
    // call gives handleMenuEvent a node that is no menu item, and that must pass without an error.
    EXPECT_EQ(runLua("local button = CCControlButton:create('go', 'Helvetica', 12)\n"
                     "seen = {}\n"
                     "local function record(sender, bits)\n"
                     "    seen[#seen + 1] = tolua.type(sender) .. ' ' .. bits\n"
                     "end\n"
                     "proxy:handleControlEvent(button, record, 0)\n"
                     "proxy:handleButtonEvent(button, record, 3)\n"
                     "button:sendActionsForControlEvents(32)\n"
                     "button:sendActionsForControlEvents(2)\n"
                     "button:sendActionsForControlEvents(4)\n"
                     "assert(table.concat(seen, ';') == 'CCControlButton 32;CCControlButton 2', table.concat(seen, ';'))\n"
                     "\n"
                     "local item = CCMenuItem:create()\n"
                     "proxy:handleMenuEvent(item, function(tag, sender) tapped = sender end)\n"
                     "item:activate()\n"
                     "assert(rawequal(tapped, item))\n"
                     "proxy:handleMenuEvent(CCNode:create(), function() end)"),
              "");
}

// A key handler hears the back (1) and menu (2) keys until the script takes it away, by its
// function or with the proxy's handlers, or the proxy ends; another function's handler stays.
TEST_F(LuaProxyTest, KeypadHandlersHearKeysUntilRemovedOrTheirProxyEnds)
{
    // Each row is one way of taking the handlers off, run as a Lua chunk against the same set-up
    // with the same expected result.
    const struct
    {
        const char* name;
        const char* removal;  // `p` is the proxy the handlers were given to
        // True when the removal has already given back the script's retain on `p`, so that the
        // clean-up at the end of the loop must not release it a second time.
        bool endsProxy;
    } removals[] = {
        {"removeKeypadHandler", "p:removeKeypadHandler(first)", false},
        {"removeFunction", "p:removeFunction(first)", false},
        {"releaseMembers", "p:releaseMembers()", false},
        {"the proxy's end", "p:release()", true},
    };
    // Keys are sent straight to the director's dispatcher, which takes the place of a real key
    // press.
    CCKeypadDispatcher* keypad = CCDirector::sharedDirector()->getKeypadDispatcher();
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.name);
        // `first` is registered twice on `p`, so one key is recorded twice. The function on the
        // fixture's own proxy is the control that must outlive every removal. All the names are
        // globals because the later chunks of the same round need them.
        ASSERT_EQ(runLua("keys, others = {}, {}\n"
                         "first = function(key) keys[#keys + 1] = key end\n"
                         "p = LuaProxy:create()\n"
                         "p:retain()\n"
                         "p:handleKeypad(first)\n"
                         "p:handleKeypad(first)\n"
                         "proxy:handleKeypad(function(key) others[#others + 1] = key end)"),
                  "");
        // One back key and one menu key through two registrations give 1,1 and then 2,2.
        keypad->dispatchKeypadMSG(kTypeBackClicked);
        keypad->dispatchKeypadMSG(kTypeMenuClicked);
        EXPECT_EQ(eval("table.concat(keys, ',')"), "1,1,2,2");

        // Another function, even one doing the same, removes nothing.
        ASSERT_EQ(runLua("p:removeKeypadHandler(function(key) keys[#keys + 1] = key end)"), "");
        keypad->dispatchKeypadMSG(kTypeBackClicked);
        EXPECT_EQ(eval("table.concat(keys, ',')"), "1,1,2,2,1,1");

        // One removal has to take off both registrations of `first`; if one were left, the next
        // key would add another 2 to the list.
        ASSERT_EQ(runLua(removal.removal), "");
        // Drains the autorelease pool and opens a new one. An object still waiting in the pool
        // keeps a reference there, so without this a release by the script would not yet have
        // ended `p` when the next key is sent.
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        keypad->dispatchKeypadMSG(kTypeMenuClicked);
        // `keys` has not grown since the removal, while `others` has one entry for each of the
        // four keys sent: back, menu, back, menu.
        EXPECT_EQ(eval("table.concat(keys, ',')"), "1,1,2,2,1,1");
        EXPECT_EQ(eval("table.concat(others, ',')"), "1,2,1,2");
        // The fixture's proxy lives on into the next round, so its key handler has to go as well.
        // That function appends to whatever table the global `others` names, and a leftover one
        // would add its keys to the next round's fresh list.
        ASSERT_EQ(runLua(std::string(removal.endsProxy ? "" : "p:release()\n") + "p = nil\nproxy:releaseMembers()"), "");
    }
}

TEST_F(LuaProxyTest, HandlersAreListedUntilRemoved)
{
    // The handler comes from a function reference, and its number is the key by which getHandler,
    // handleEvent and removeFunction find it again.
    LuaEventHandler* added = proxy->addHandler(handlerOf("tostring"), true);
    const int id = added->getHandler();
    EXPECT_EQ(proxy->getHandler(id), added);
    CCControlButton* button = CCControlButton::create("go", "Helvetica", 12);
    // Keeps the button alive when the pool is drained below, so that it can still send an event
    // after its handler has been removed.
    button->retain();
    EXPECT_EQ(proxy->handleEvent(button, id, false, 1), added) << "the listed handler is reused";
    // The removed handler is returned, and here its address is merely compared.
    EXPECT_EQ(proxy->removeFunction(id), added);
    EXPECT_EQ(proxy->getHandler(id), nullptr);
    // The removed handler is gone from the button too: a later event reaches nothing freed.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    // Event 1 is the one the handler was attached for. There is nothing to compare afterwards; the
    // check is that the call comes through.
    button->sendActionsForControlEvents(1);
    button->release();

    // The same from the script's side. `count` and `held` are globals so that the later chunk can
    // reach them, and the retain keeps the button past the end of this one.
    EXPECT_EQ(runLua("local button = CCControlButton:create('go', 'Helvetica', 12)\n"
                     "count = 0\n"
                     "proxy:handleControlEvent(button, function() count = count + 1 end, 1)\n"
                     "button:retain()\n"
                     "held = button"),
              "");
    // Besides the named members this drops the handlers attached to controls, so the event sent
    // next leaves `count` at 0.
    proxy->releaseMembers();
    EXPECT_EQ(runLua("held:sendActionsForControlEvents(1)\n"
                     "assert(count == 0)\n"
                     "held:release()"),
              "");
}

// The function works without a proxy: it is first called with nil in place of self, then as a
// method.
TEST_F(LuaProxyTest, DeliverChildrenMovesThemInOrder)
{
    // `to` starts with a child tagged 100, and the four moved ones line up behind it with their
    // tags unchanged, giving 100,1,2,3,4. The cast is there because an array hands out its
    // elements as plain objects, which have no getTag. The last call moves from a node that is
    // already empty, which is no error.
    EXPECT_EQ(runLua("local from, to = CCNode:create(), CCNode:create()\n"
                     "to:addChild(CCNode:create(), 0, 100)\n"
                     "for i = 1, 4 do from:addChild(CCNode:create(), 0, i) end\n"
                     "LuaProxy.deliverChildren(nil, from, to)\n"
                     "assert(from:getChildrenCount() == 0 and to:getChildrenCount() == 5)\n"
                     "local tags = {}\n"
                     "for i = 0, 4 do tags[#tags + 1] = tolua.cast(to:getChildren():objectAtIndex(i), 'CCNode'):getTag() end\n"
                     "assert(table.concat(tags, ',') == '100,1,2,3,4', table.concat(tags, ','))\n"
                     "proxy:deliverChildren(from, to)"),
              "");
}

TEST_F(LuaProxyTest, WrongArgumentsNameTheFunction)
{
    // Each row pairs a faulty call with a piece of the message it must raise. The name in the
    // message is not always the one called: handleControlEvent reports its errors as
    // handleButtonEvent.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"proxy:getNode({})", "error in function 'LuaProxy.getNode'"},
        {"proxy:handleControlEvent(CCNode:create(), function() end, 1)", "LuaProxy.handleButtonEvent"},
        {"proxy:handleButtonEvent(CCControlButton:create(), function() end)", "LuaProxy.handleButtonEvent"},
        {"proxy:handleKeypad('f')", "LuaProxy.handleKeypad"},
        {"proxy:handleMenuEvent(CCMenuItem:create(), 1)", "LuaProxy.handleMenuEvent"},
        {"proxy:handleSelector()", "LuaProxy.handleSelector"},
        {"proxy:removeHandler(CCNode:create())", "LuaProxy.removeHandler"},
        {"proxy:removeFunction(1)", "LuaProxy.removeFunction"},
        {"proxy:removeKeypadHandler(nil)", "LuaProxy.removeKeypadHandler"},
        {"proxy:setSelectorHandler(CCNode:create())", "LuaProxy.setSelectorHandler"},
        {"proxy:getSelectorHandler(1)", "LuaProxy.getSelectorHandler"},
        {"proxy:releaseMembers(1)", "LuaProxy.releaseMembers"},
        {"proxy:getMemberName(1)", "LuaProxy.getMemberName"},
        {"LuaProxy.deliverChildren(nil, 1, CCNode:create())", "LuaProxy.deliverChildren"},
        {"LuaProxy.getNode(nil, 'x')", "invalid 'self' in function 'getNode'"},
        {"proxy:handleAnimationComplate(CCNode:create(), function() end)", "LuaProxy.handleAnimationComplate"},
        {"proxy:readCCBFromFile({})", "LuaProxy.readCCBFromFile"},
    };
    for (const auto& c : cases) {
        // runLua returns an empty string on success, so a call that is wrongly accepted fails the
        // search below just as a wrong message does.
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
}

} // namespace
} // namespace fennec_test
