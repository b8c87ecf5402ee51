// The timeline manager from scripts: a document's manager filled natively is run by name,
// an unknown name is a script error, and in a script-controlled file a callback keyframe
// runs the action the script registered for it.
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "base_nodes/CCNode.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "lua/LuaEngineFixture.h"

using namespace fennec;
using namespace fennec::extension;

namespace fennec_test {
namespace {

class LuaCCBAnimationManagerTest : public LuaEngineFixture
{
protected:
    void TearDown() override
    {
        if (root != nullptr)
        {
            root->onExit();
            root->cleanup();
            root->release();
        }
        LuaEngineFixture::TearDown();
    }

    // A script-controlled document: "intro" (1 s) fades a child and calls "1:hit" at 0.5 s.
    CCBAnimationManager* document()
    {
        root = CCNode::create();
        root->retain();
        root->onEnter();
        child = CCNode::create();
        root->addChild(child);

        CCBAnimationManager* manager = new CCBAnimationManager();
        manager->autorelease();
        root->setUserObject(manager);
        manager->setRootNode(root);
        manager->setJSControlled(true);

        CCBSequence* intro = new CCBSequence();
        intro->autorelease();
        intro->setName("intro");
        intro->setDuration(1.0f);
        intro->setChainedSequenceId(-1);
        CCBSequenceProperty* calls = new CCBSequenceProperty();
        calls->autorelease();
        CCBKeyframe* hit = new CCBKeyframe();
        hit->autorelease();
        hit->setTime(0.5f);
        hit->setValue(CCArray::create(CCString::create("hit"), CCString::create("1"), NULL));
        calls->getKeyframes()->addObject(hit);
        intro->setCallbackChannel(calls);
        manager->getSequences()->addObject(intro);
        manager->getKeyframeCallbacks()->addObject(CCString::create("1:hit"));

        CCBSequenceProperty* fade = new CCBSequenceProperty();
        fade->autorelease();
        fade->setName("opacity");
        for (int i = 0; i < 2; ++i)
        {
            CCBKeyframe* k = new CCBKeyframe();
            k->autorelease();
            k->setTime(static_cast<float>(i));
            k->setEasingType(kCCBKeyframeEasingLinear);
            k->setValue(CCBValue::create(static_cast<unsigned char>(i * 200)));
            fade->getKeyframes()->addObject(k);
        }
        CCDictionary* props = CCDictionary::create();
        props->setObject(fade, "opacity");
        CCDictionary* seqs = CCDictionary::create();
        seqs->setObject(props, static_cast<intptr_t>(0));
        manager->addNode(child, seqs);

        toluafix_pushusertype(L, root, "CCNode");
        lua_setglobal(L, "root");
        return manager;
    }

    void advance(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 16 + 0.5f); ++i)
            actionFrame(1.0f / 16);
    }

    CCNode* root = nullptr;
    CCNode* child = nullptr;
};

TEST_F(LuaCCBAnimationManagerTest, ScriptsRunSequencesByNameAndBindCallbackKeyframes)
{
    document();
    EXPECT_EQ(runLua("manager = tolua.cast(root:getUserObject(), 'CCBAnimationManager')\n"
                     "assert(manager:getRootNode() == root)\n"
                     "assert(manager:getKeyframeCallbacks():count() == 1)\n"
                     "hits = 0\n"
                     "manager:setCallFuncForLuaCallbackNamed(CCCallFunc:create(function() hits = hits + 1 end), "
                     "'1:hit')\n"
                     "manager:runAnimationsForSequenceNamed('intro')\n"
                     "assert(manager:getRunningSequenceName() == 'intro')\n"
                     "local ok, err = pcall(manager.runAnimationsForSequenceNamed, manager, 'outro')\n"
                     "assert(not ok and err:find(\"Sequence id couldn't be found\"), err)\n"
                     "assert(manager:getRunningSequenceName() == 'intro')"),
              "");
    actionFrame(0);
    advance(0.5f - 1.0f / 16);
    EXPECT_EQ(globalNumber("hits"), 0);
    advance(1.0f / 16);
    EXPECT_EQ(globalNumber("hits"), 1);
    EXPECT_EQ(child->getOpacity(), 100);
    advance(0.5f);
    EXPECT_EQ(runLua("assert(hits == 1)\n"
                     "assert(manager:getLastCompletedSequenceName() == 'intro')\n"
                     "assert(manager:getRunningSequenceName() == nil)\n"
                     "manager = nil"),
              "");
    EXPECT_EQ(child->getOpacity(), 200);
}

TEST_F(LuaCCBAnimationManagerTest, AManagerMadeByAScriptKeepsItsRecords)
{
    EXPECT_EQ(runLua("local m = CCBAnimationManager:new()\n"
                     "assert(m:init())\n"
                     "assert(m:getAutoPlaySequenceId() == 0)\n"
                     "m:setAutoPlaySequenceId(-1)\n"
                     "assert(m:getAutoPlaySequenceId() == -1)\n"
                     "m:setRootContainerSize(CCSize(30, 40))\n"
                     "assert(m:getContainerSize(nil).height == 40)\n"
                     "local node = CCNode:create()\n"
                     "node:setContentSize(CCSize(5, 6))\n"
                     "assert(m:getContainerSize(node).width == 5)\n"
                     "m:setDocumentControllerName('Title')\n"
                     "assert(m:getDocumentControllerName() == 'Title')\n"
                     "m:addDocumentOutletName('logo')\n"
                     "m:addDocumentOutletNode(node)\n"
                     "m:addDocumentCallbackName('onPlay')\n"
                     "m:addDocumentCallbackNode(node)\n"
                     "m:addDocumentCallbackControlEvents(32)\n"
                     "assert(tolua.cast(m:getDocumentOutletNames():objectAtIndex(0), 'CCString'):getCString() == 'logo')\n"
                     "assert(m:getDocumentOutletNodes():objectAtIndex(0) == node)\n"
                     "assert(m:getDocumentCallbackNames():count() == 1)\n"
                     "assert(m:getDocumentCallbackNodes():count() == 1)\n"
                     "assert(tolua.cast(m:getDocumentCallbackControlEvents():objectAtIndex(0), 'CCInteger'):getValue() == 32)\n"
                     "m:setBaseValue(CCString:create('v'), node, 'opacity')\n"
                     "local other = CCNode:create()\n"
                     "m:moveAnimationsFromNode(node, other)\n"
                     "assert(m:getSequences():count() == 0)\n"
                     "assert(m:getLastCompletedSequenceName() == '')\n"
                     "m:debug()\n"
                     "local ok, err = pcall(m.runAnimationsForSequenceIdTweenDuration, m, -1, 0)\n"
                     "assert(not ok and err:find(\"Sequence id couldn't be found\"), err)\n"
                     "ok, err = pcall(m.runAnimationsForSequenceIdTweenDuration, m, 0, 0)\n"
                     "assert(not ok and err:find('The timelines need their document root before they run'), err)\n"
                     "m:release()\n"
                     "assert(tolua.isnull(m))"),
              "");
}

} // namespace
} // namespace fennec_test
