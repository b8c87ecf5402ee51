// The object and handler registry seen from scripts: one handle per object, dead objects
// turned into dead handles, and handler ids.
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "lua/LuaEngineFixture.h"

// Pushes engine objects into Lua, then checks from scripts and from C++ that handles, object ids
// and recorded types agree. The object's m_nLuaID ties it to its handle: a repeated push finds the
// same handle, and removing the id or destroying the object leaves scripts with a dead one.
// Handler ids are tested apart from that, by registering, calling and removing Lua functions. C++
// code that leaves values on the Lua stack pops them again, so the tests can rely on its height.
USING_NS_FN;

namespace fennec_test {
namespace {

class ToluaFixTest : public LuaEngineFixture
{
protected:
    std::string typeTableEntry(int refid)
    {
        // The string is copied before the pop, since Lua guarantees its pointer only while the
        // value is on the stack. The pop removes both the mapping table and the entry; an id
        // without an entry gives an empty string.
        lua_pushstring(L, TOLUA_REFID_TYPE_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, -1, refid);
        std::string type = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        return type;
    }
};

TEST_F(ToluaFixTest, OneObjectIsOneHandleAndKeepsItsFirstType)
{
    CCLayer* layer = CCLayer::create();
    stack->pushCCObject(layer, "CCNode");
    lua_setglobal(L, "first");
    stack->pushCCObject(layer, "CCNode");
    lua_setglobal(L, "second");
    EXPECT_EQ(runLua("assert(rawequal(first, second))\n"
                     "assert(tolua.type(first) == 'CCNode')\n"
                     "local asLayer = tolua.cast(first, 'CCLayer')\n"
                     "assert(rawequal(asLayer, first) and tolua.type(asLayer) == 'CCLayer')"),
              "");
    // The cast changed the type of the handle, but neither it nor this push under another name
    // rewrites the recorded type, which stays at the first one, CCNode.
    stack->pushCCObject(layer, "CCLayer");
    lua_pop(L, 1);
    EXPECT_EQ(layer->m_nLuaID, static_cast<int>(layer->m_uID));
    EXPECT_EQ(typeTableEntry(layer->m_nLuaID), "CCNode");

    // A null object still pushes one value, nil, so callers pop it like any other.
    stack->pushCCObject(nullptr, "CCNode");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(ToluaFixTest, DeadObjectBecomesADeadHandleWithoutItsFields)
{
    // retain and release cancel out, which leaves the autorelease pool with the last reference.
    // The node therefore outlives the script and dies when the pool is popped.
    EXPECT_EQ(runLua("node = CCNode:create()\n"
                     "node:retain()\n"
                     "node.score = 10\n"
                     "assert(node.score == 10)\n"
                     "node:release()"),
              "");
    CCPoolManager::sharedPoolManager()->pop();
    // A fresh pool replaces the popped one, so objects created later have somewhere to be
    // autoreleased.
    CCPoolManager::sharedPoolManager()->push();

    // The global still holds the handle. Reading a field gives nil without an error, but a method
    // call is refused because its self is dead.
    EXPECT_EQ(runLua("assert(node.score == nil, 'peer fields survive the object')\n"
                     "local ok, err = pcall(function() return node:getTag() end)\n"
                     "assert(not ok and err:find(\"invalid 'self' in function 'getTag'\", 1, true), err)\n"
                     "assert(tolua.isnull(node))"),
              "");
}

TEST_F(ToluaFixTest, AnObjectAtAReusedAddressIsANewHandle)
{
    // What the allocator does when a new object lands where a dead one lived: the same
    // address under a new object id.
    CCNode* node = CCNode::create();
    stack->pushCCObject(node, "CCNode");
    lua_setglobal(L, "old");
    const int oldId = node->m_nLuaID;
    // The first removal returns 0 and the second -2, since the id is no longer registered; both
    // must leave the stack empty.
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, oldId), 0);
    EXPECT_EQ(toluafix_remove_ccobject_by_refid(L, oldId), -2);
    EXPECT_EQ(lua_gettop(L), 0);

    // Clearing the id makes the node look as if it had never been pushed. It stays alive
    // throughout, so getTag can really run through the new handle and return the default -1.
    node->m_nLuaID = 0;
    toluafix_pushusertype_ccobject(L, oldId + 100000, &node->m_nLuaID, node, "CCNode");
    lua_setglobal(L, "new");
    EXPECT_EQ(runLua("assert(not rawequal(old, new))\n"
                     "assert(tolua.isnull(old) and not tolua.isnull(new))\n"
                     "assert(new:getTag() == -1)"),
              "");
}

TEST_F(ToluaFixTest, HandlerIdsCountUpAndAreReleasedOneByOne)
{
    // Registering the same function three times gives three separate ids, so removing one must not
    // silence the others.
    engine->executeString("function f() return 7 end");
    const int first = handlerOf("f");
    const int second = handlerOf("f");
    const int third = handlerOf("f");
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);

    engine->removeScriptHandler(second);
    EXPECT_EQ(engine->executeSchedule(first, 0), 7);
    EXPECT_EQ(engine->executeSchedule(third, 0), 7);

    // A released id pushes nil, not an error, and that value still has to be popped.
    toluafix_get_function_by_refid(L, second);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    engine->removeScriptHandler(999999);  // never issued: nothing happens

    // A value that is not a function gets no id.
    lua_pushinteger(L, 3);
    // Real ids are above 0, so 0 can stand for "no handler". The call leaves the number on the
    // stack, hence the pop.
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_pop(L, 1);
}

// A cast believes nothing the script says: the object's own class decides, and a wrong
// class gives nil while the value keeps its type.
TEST_F(ToluaFixTest, CastFollowsTheObjectsRealClass)
{
    CCLayer* layer = CCLayer::create();
    stack->pushCCObject(layer, "CCNode");
    lua_setglobal(L, "layerAsNode");
    // Casting up to CCNode or CCObject succeeds but leaves the scene's type at CCScene. Casting
    // layerAsNode down to its real class changes the type of the same handle in place, which is
    // what makes setTouchEnabled reachable. A failed cast must leave the node usable, so getTag is
    // called after three of them.
    EXPECT_EQ(runLua("local node = CCNode:create()\n"
                     "assert(tolua.cast(node, 'CCSprite') == nil)\n"
                     "assert(tolua.cast(node, 'CCLayer') == nil)\n"
                     "assert(tolua.cast(node, 'NoSuchClass') == nil)\n"
                     "assert(tolua.type(node) == 'CCNode')\n"
                     "assert(node:getTag() == -1)\n"
                     "local scene = CCScene:create()\n"
                     "assert(tolua.cast(scene, 'CCSprite') == nil)\n"
                     "assert(rawequal(tolua.cast(scene, 'CCNode'), scene))\n"
                     "assert(rawequal(tolua.cast(scene, 'CCObject'), scene))\n"
                     "assert(tolua.type(scene) == 'CCScene')\n"
                     "assert(tolua.cast(layerAsNode, 'CCSprite') == nil)\n"
                     "assert(tolua.type(layerAsNode) == 'CCNode')\n"
                     "local layer = tolua.cast(layerAsNode, 'CCLayer')\n"
                     "assert(rawequal(layer, layerAsNode) and tolua.type(layer) == 'CCLayer')\n"
                     "layer:setTouchEnabled(false)\n"
                     "assert(tolua.cast(nil, 'CCNode') == nil)\n"
                     "local point = tolua.cast(CCPoint(1, 2), 'CCPoint')\n"
                     "assert(point.x == 1 and point.y == 2)"),
              "");
}

} // namespace
} // namespace fennec_test
