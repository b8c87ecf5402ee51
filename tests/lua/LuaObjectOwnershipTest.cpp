// What scripts may give up and point at: references they do not own, missing managers and
// parents that do not hold the node are Lua errors that change nothing.
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "lua/LuaEngineFixture.h"

// Lets scripts take and give up references and links between nodes, and checks the counts from
// inside Lua. Refused calls are caught with pcall so that the same chunk can go on to prove that
// nothing changed. Objects kept in globals carry over from one chunk to the next, and draining the
// pool in between removes the pool's holds, leaving those of the script and of the parent.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaObjectOwnershipTest : public LuaEngineFixture
{
protected:
    // Popping releases what the current pool holds; pushing puts an empty pool in its place for
    // objects the next chunk creates. Without the drain, retain counts would still include the
    // pool's share.
    void drainPool()
    {
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
};

// Spliced into err:find as a Lua pattern, so the text must stay free of pattern characters such as
// `-` or `(`.
const char kNoOwnedReference[] = "the object holds no reference the script owns";

TEST_F(LuaObjectOwnershipTest, ReleaseAndAutoreleaseGiveUpOnlyWhatTheScriptOwns)
{
    // Pool entries and a parent's hold are the engine's.
    EXPECT_EQ(runLua("sprite = CCNode:create()\n"
                     "local ok, err = pcall(sprite.release, sprite)\n"
                     "assert(not ok and err:find('release: " + std::string(kNoOwnedReference) + "'), err)\n"
                     "ok, err = pcall(sprite.autorelease, sprite)\n"
                     "assert(not ok and err:find('autorelease: " + std::string(kNoOwnedReference) + "'), err)\n"
                     "assert(sprite:retainCount() == 1)\n"
                     "parent = CCNode:create()\n"
                     "parent:retain()\n"
                     "parent:addChild(sprite)"),
              "");
    // The sprite had two holds, the pool's and the parent's, and falls to 1. The parent survives
    // on the script's own retain.
    drainPool();
    EXPECT_EQ(runLua("assert(sprite:retainCount() == 1)\n"
                     "local ok, err = pcall(sprite.release, sprite)\n"
                     "assert(not ok and err:find('" + std::string(kNoOwnedReference) + "'), err)\n"
                     "assert(sprite:getParent() == parent and parent:getChildrenCount() == 1)\n"
                     // What the script retained it may release, and autorelease once.
                     "sprite:retain()\n"
                     "sprite:release()\n"
                     "sprite:retain()\n"
                     "assert(rawequal(sprite:autorelease(), sprite))\n"
                     "ok = pcall(sprite.autorelease, sprite)\n"
                     "assert(not ok and sprite:retainCount() == 2)"),
              "");
    // The autorelease above handed the script's reference to the pool, so this drain takes the
    // sprite from 2 back to 1. Releasing the parent in the next chunk then destroys the sprite as
    // well.
    drainPool();
    // What the script made with new is its own to release, and then gone.
    EXPECT_EQ(runLua("assert(sprite:retainCount() == 1)\n"
                     "parent:release()\n"
                     "assert(tolua.isnull(sprite))\n"
                     "local made = CCImage:new()\n"
                     "made:release()\n"
                     "assert(tolua.isnull(made))\n"
                     "local pooled = CCImage:new()\n"
                     "pooled:autorelease()\n"
                     "assert(not pcall(pooled.release, pooled))\n"
                     "assert(pooled:retainCount() == 1)"),
              "");
}

TEST_F(LuaObjectOwnershipTest, ANodeNeedsItsManagersAndAParentThatHoldsIt)
{
    // Both managers must still be the director's after the refused nil, and the action that runs
    // next shows they work. Setting a parent succeeds only once addChild has made the node its
    // child, while nil is accepted even then. The `%-` escapes a hyphen that a Lua pattern would
    // read as a repeat.
    EXPECT_EQ(runLua("local node = CCNode:create()\n"
                     "local ok, err = pcall(node.setActionManager, node, nil)\n"
                     "assert(not ok and err:find('Argument must be non%-nil'), err)\n"
                     "ok, err = pcall(node.setScheduler, node, nil)\n"
                     "assert(not ok and err:find('Argument must be non%-nil'), err)\n"
                     "assert(node:getActionManager() == CCDirector:sharedDirector():getActionManager())\n"
                     "assert(node:getScheduler() == CCDirector:sharedDirector():getScheduler())\n"
                     "node:runAction(CCDelayTime:create(1))\n"
                     "assert(node:numberOfRunningActions() == 1)\n"
                     "local stranger = CCNode:create()\n"
                     "ok, err = pcall(node.setParent, node, stranger)\n"
                     "assert(not ok and err:find('the parent must hold the node as a child'), err)\n"
                     "assert(node:getParent() == nil)\n"
                     "stranger:addChild(node)\n"
                     "node:setParent(stranger)\n"
                     "node:setParent(nil)\n"
                     "assert(node:getParent() == nil)"),
              "");
}

} // namespace
} // namespace fennec_test
