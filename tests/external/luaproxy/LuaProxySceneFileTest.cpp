// The owner proxies with real scene files written by the test: members collected by name,
// owner-bound menu items and controls reaching the selector function, a completed timeline
// reaching its function, and the plain proxy's readers, type names and callbacks.
#include <fstream>
#include <string>

#include "actions/ActionProbe.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/SceneFixtures.h"
#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

using namespace fennec;
using namespace fennec::extension;

namespace fennec_test {
namespace {

// Scene files are written into the game folder by the test and read back through the script
// proxies. The headless surface is needed because the scenes and scripts create sprites, labels
// and buttons.
class LuaProxySceneFileTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
    }

    // Into the game folder, where the reader finds it by name.
    void writeScene(const char* name, SceneFile file)
    {
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before a script opens it. Binary mode keeps the bytes from being
        // translated.
        std::ofstream(game.path() + name, std::ios::binary) << sceneText(std::move(file));
    }
};

// The proxy acts as the owner of the scene: outlets aimed at the owner become named nodes, and
// callbacks aimed at it all end in one script function.
TEST_F(LuaProxySceneFileTest, MembersOfTheFileAreKeptByNameAndCallbacksReachTheSelector)
{
    SceneFile f;
    // Two nodes share the name twice on purpose. The menu item and the button each carry a
    // callback for the owner, the button's bound to control event 32.
    f.root = sceneNode(
        "CCLayer", {},
        {withOutlet(sceneNode("CCNode"), kCCBTargetTypeOwner, "twice"),
         withOutlet(sceneNode("CCSprite"), kCCBTargetTypeOwner, "twice"),
         sceneNode("CCMenu", {},
                   {withOutlet(sceneNode("CCMenuItemImage", {sceneBlock("block", "onPlay", kCCBTargetTypeOwner)}),
                               kCCBTargetTypeOwner, "play")}),
         withOutlet(sceneNode("CCControlButton", {sceneBlock("ccControl", "onPress", kCCBTargetTypeOwner, 32)}),
                    kCCBTargetTypeOwner, "button")});
    writeScene("owner.ccbi", f);

    ::testing::internal::CaptureStdout();
    // The file is read before handleSelector is called, and both callbacks still arrive, so the
    // function can be set after loading. The nodes are cast to their real classes so that the
    // script may activate them. Files that cannot be read give nil and no error.
    EXPECT_EQ(runLua("proxy = LuaProxy:create()\n"
                     "root = proxy:readCCBFromFile('owner.ccbi')\n"
                     "assert(tolua.type(root) == 'CCNode')\n"
                     "assert(tolua.type(root:getUserObject()) ~= nil, 'the timeline manager rides on the root')\n"
                     "local twice = proxy:getNode('twice')\n"
                     "assert(rawequal(twice, root:getChildren():objectAtIndex(1)), 'the second of the name')\n"
                     "calls = {}\n"
                     "proxy:handleSelector(function(sender, bits)\n"
                     "    calls[#calls + 1] = tolua.type(sender) .. ' ' .. tostring(bits)\n"
                     "end)\n"
                     "local play = tolua.cast(proxy:getNode('play'), 'CCMenuItem')\n"
                     "play:activate()\n"
                     "local button = tolua.cast(proxy:getNode('button'), 'CCControlButton')\n"
                     "button:sendActionsForControlEvents(32)\n"
                     "assert(#calls == 2, #calls)\n"
                     "assert(proxy:readCCBFromFile('missing.ccbi') == nil)\n"
                     "assert(proxy:readCCBFromFile('') == nil)"),
              "");
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string line = "LuaProxy.onAssignCCBMemberVariable() node name twice was exists.";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The search resumes one character past the first match, so a second copy of the line would be
    // found.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "one line";
    EXPECT_EQ(eval("calls[1]"), "CCMenuItem nil") << "the item, as the script last cast it";
    // The control passes its event bits as a second argument, while the menu item has none and
    // shows nil.
    EXPECT_EQ(eval("calls[2]"), "CCControlButton 32");
}

// The animation manager is built by hand here, with a single empty timeline, so that nothing but
// its duration decides when it completes.
TEST_F(LuaProxySceneFileTest, ACompletedTimelineReachesItsFunction)
{
    CCNode* root = CCNode::create();
    root->retain();
    // A node that has not been entered keeps its actions paused, and the timeline would never
    // advance.
    root->onEnter();
    CCBAnimationManager* manager = new CCBAnimationManager();
    manager->autorelease();
    manager->init();
    manager->setRootNode(root);
    // The root takes its own reference on the manager, which keeps it alive for as long as the
    // root holds it. This is also where the script looks for it.
    root->setUserObject(manager);
    CCBSequence* intro = new CCBSequence();
    intro->autorelease();
    intro->setName("intro");
    intro->setDuration(0.5f);
    // With -1 no other timeline follows, so the run ends after its 0.5 seconds.
    intro->setChainedSequenceId(-1);
    manager->getSequences()->addObject(intro);
    // The root is made in C++, so it is pushed under its type name and stored as a global before
    // the script can reach it.
    toluafix_pushusertype(L, root, "CCNode");
    lua_setglobal(L, "root");

    // The function is registered before the timeline is started. It receives the manager, the
    // timeline's name and the handler object; same records whether the manager arrives as the very
    // object the script already holds.
    EXPECT_EQ(runLua("proxy = LuaProxy:create()\n"
                     "manager = tolua.cast(root:getUserObject(), 'CCBAnimationManager')\n"
                     "proxy:handleAnimationComplate(manager, function(m, name, handler)\n"
                     "    done = tolua.type(m) .. ' ' .. name .. ' ' .. tolua.type(handler)\n"
                     "    same = rawequal(m, manager)\n"
                     "end)\n"
                     "manager:runAnimationsForSequenceNamed('intro')"),
              "");
    // Twelve frames of a sixteenth add up to 0.75 seconds, enough to pass the 0.5 second timeline
    // even if the first frame counts as 0.
    for (int i = 0; i < 12; ++i)
        actionFrame(1.0f / 16);
    EXPECT_EQ(eval("done"), "CCBAnimationManager intro LuaEventHandler");
    EXPECT_EQ(eval("same"), "true");
    // The script lets go of its objects before the C++ side takes the root apart.
    EXPECT_EQ(runLua("proxy = nil manager = nil root = nil"), "");
    root->onExit();
    // Cleanup stops the actions still attached to the root, and the release after it balances the
    // retain at the start of the test.
    root->cleanup();
    root->release();
}

// Unlike the owner proxy, this one takes the reader as an argument and binds a function to each
// control or item separately.
TEST_F(LuaProxySceneFileTest, ThePlainProxyReadsNamesKindsAndBindsCallbacks)
{
    SceneFile f;
    // The single sprite is what the script counts to see that the file was really read.
    f.root = sceneNode("CCLayer", {}, {sceneNode("CCSprite")});
    writeScene("plain.ccbi", f);
    // The mask 33 is 32 + 1, so events 1 and 32 reach the function and event 2 does not, which
    // makes two entries. Without a mask the second button still reacts to event 1. A plain CCNode
    // has no supported type name, and binding a callback to one raises no error. Reading without a
    // reader gives nil. The proxy made with new belongs to the script, which deletes it itself.
    EXPECT_EQ(runLua("local proxy = CCBProxy:create()\n"
                     "local reader = proxy:createCCBReader()\n"
                     "assert(tolua.type(reader) == 'CCBReader')\n"
                     "local root = proxy:readCCBFromFile('plain.ccbi', reader, false)\n"
                     "assert(root and root:getChildrenCount() == 1)\n"
                     "assert(proxy:readCCBFromFile('plain.ccbi', nil, true) == nil)\n"
                     "assert(proxy:readCCBFromFile('', proxy:createCCBReader(), true) == nil)\n"
                     "assert(proxy:getNodeTypeName(CCMenuItemImage:create()) == 'CCMenuItemImage')\n"
                     "assert(proxy:getNodeTypeName(CCLabelTTF:create('a', 'Helvetica', 9)) == 'CCLabelTTF')\n"
                     "assert(proxy:getNodeTypeName(CCNode:create()) == 'No Support')\n"
                     "assert(proxy:getNodeTypeName(CCLayerColor:create(ccc4(1, 2, 3, 4))) == 'CCLayerColor')\n"
                     "local button = CCControlButton:create('go', 'Helvetica', 12)\n"
                     "seen = {}\n"
                     "proxy:setCallback(button, function(event) seen[#seen + 1] = event end, 33)\n"
                     "button:sendActionsForControlEvents(1)\n"
                     "button:sendActionsForControlEvents(32)\n"
                     "button:sendActionsForControlEvents(2)\n"
                     "assert(#seen == 2, #seen)\n"
                     "local other = CCControlButton:create('go', 'Helvetica', 12)\n"
                     "proxy:setCallback(other, function() hits = (hits or 0) + 1 end)\n"
                     "other:sendActionsForControlEvents(1)\n"
                     "assert(hits == 1)\n"
                     "local item = CCMenuItem:create()\n"
                     "proxy:setCallback(item, function() tapped = true end)\n"
                     "item:activate()\n"
                     "assert(tapped)\n"
                     "proxy:setCallback(CCNode:create(), function() end)\n"
                     "local temp = CCBProxy:new()\n"
                     "temp:delete()"),
              "");
}

} // namespace
} // namespace fennec_test
