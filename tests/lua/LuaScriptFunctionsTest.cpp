// The hand-written script functions against objects that are not there: every function the
// hand-written registrations recorded is called, through the table scripts reach it in, on an
// object of its class that has died, on nil and on an object of another class.
#include <string>
#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCString.h"
#include "lua/LuaEngineFixture.h"
#include "scripting/lua/bindings/LuaScriptFunctions.h"

USING_NS_FN;

namespace fennec_test {
namespace {

struct RecordedFunction
{
    std::string table; // empty for a global function
    std::string name;
    std::string selfClass; // empty when argument 1 is no method's object
    bool ignoresDead;      // a dead object's call does nothing (a socket's)
    lua_CFunction function;
};

class LuaScriptFunctionsTest : public LuaEngineFixture
{
protected:
    std::vector<RecordedFunction> recorded()
    {
        std::vector<RecordedFunction> functions;
        lua_getfield(L, LUA_REGISTRYINDEX, kScriptFunctionRecords);
        const int count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            RecordedFunction entry;
            entry.table = field("table");
            entry.name = field("name");
            entry.selfClass = field("self");
            lua_getfield(L, -1, "ignoresDead");
            entry.ignoresDead = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            lua_getfield(L, -1, "func");
            entry.function = lua_tocfunction(L, -1);
            lua_pop(L, 2);
            functions.push_back(entry);
        }
        lua_pop(L, 1);
        return functions;
    }

    // The string field of the table on top, "" when it has none.
    std::string field(const char* name)
    {
        lua_getfield(L, -1, name);
        const std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }

    // A script error's text without the place of the call Lua puts before it and without the
    // line break tolua++ ends its argument errors with.
    std::string runLuaMessage(const std::string& code)
    {
        std::string error = runLua(code);
        const std::string place = "[string \"\"]:";
        if (error.compare(0, place.size(), place) == 0)
            error.erase(0, error.find(": ") + 2);
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return error;
    }

    static std::string reach(const RecordedFunction& f)
    {
        return (f.table.empty() ? std::string("_G") : f.table) + "['" + f.name + "']";
    }

    // Sets the global to a value of the class whose object has died: what a script holds once
    // the engine freed the object behind it.
    void setDeadObject(const char* global, const std::string& className)
    {
        CCObject* object = new CCObject();
        toluafix_pushusertype_ccobject(L, static_cast<int>(object->m_uID), &object->m_nLuaID, object,
                                       className.c_str());
        object->release();
        void** block = static_cast<void**>(lua_touserdata(L, -1));
        ASSERT_TRUE(block != nullptr && *block == nullptr) << className << ": the value still holds its object";
        lua_setglobal(L, global);
    }

    // Sets the global to a live object that is not of the class (nor derived from it): an
    // array, or a point for the classes an array is.
    void setObjectOfAnotherClass(const char* global, const std::string& className)
    {
        lua_getglobal(L, "__array");
        tolua_Error err;
        const bool arrayFits = tolua_isusertype(L, lua_gettop(L), className.c_str(), 0, &err) != 0;
        lua_pop(L, 1);
        ASSERT_EQ(runLua(std::string(global) + (arrayFits ? " = ccp(1, 2)" : " = __array")), "");
    }
};

TEST_F(LuaScriptFunctionsTest, EveryMethodRefusesADeadObjectNilAndAnotherClassAndNoFunctionCrashes)
{
    const std::vector<RecordedFunction> functions = recorded();
    // The functions of the reported crash are among those recorded.
    const char* const reported[] = {"CCTableView.setDataSource", "CCTableView.registerScriptHandler",
                                    "CCScrollView.registerScriptHandler", "CCString.getCString"};
    for (const char* name : reported) {
        bool found = false;
        for (const RecordedFunction& f : functions)
            found = found || (f.table + "." + f.name == name && f.selfClass == f.table);
        EXPECT_TRUE(found) << name << " is not recorded as a method";
    }

    ASSERT_EQ(runLua("__array = CCArray:create() __array:retain()"), "");
    for (const RecordedFunction& f : functions) {
        SCOPED_TRACE(reach(f));
        // What scripts call is what was recorded.
        lua_getglobal(L, f.table.empty() ? "_G" : f.table.c_str());
        lua_getfield(L, -1, f.name.c_str());
        EXPECT_TRUE(lua_tocfunction(L, -1) == f.function);
        lua_pop(L, 2);

        const std::string ownClass = !f.selfClass.empty() ? f.selfClass : !f.table.empty() ? f.table : "CCNode";
        setDeadObject("__dead", ownClass);
        setObjectOfAnotherClass("__other", ownClass);
        const std::string call = "local f = " + reach(f) + " f(";
        const std::string dead = runLuaMessage(call + "__dead)");
        const std::string none = runLuaMessage(call + "nil)");
        const std::string other = runLuaMessage(call + "__other)");
        if (f.selfClass.empty()) {
            // No method's object: whatever the function makes of these, an error names it.
            for (const std::string& error : {dead, none, other})
                EXPECT_TRUE(error.empty() || error.find(f.name) != std::string::npos) << error;
            continue;
        }
        const std::string invalidSelf = "invalid 'self' in function '" + f.name + "'";
        if (f.ignoresDead)
            EXPECT_EQ(dead.find("invalid 'self'"), std::string::npos) << dead;
        else
            EXPECT_EQ(dead, invalidSelf);
        EXPECT_EQ(none, invalidSelf);
        EXPECT_EQ(other.rfind("error in function '", 0), 0u) << other;
        EXPECT_NE(other.find("argument #1 is '"), std::string::npos) << other;
        EXPECT_NE(other.find("'; '" + f.selfClass + "' expected."), std::string::npos) << other;
    }
    EXPECT_EQ(runLua("__array:release()"), "");
}

// A socket's calls on a socket whose object has died do nothing, and its state reads -1; nil is
// still no socket.
TEST_F(LuaScriptFunctionsTest, ADeadSocketsCallsDoNothing)
{
    setDeadObject("__dead", "WebSocket");
    ASSERT_EQ(runLua("assert(WebSocket.getReadyState(__dead) == -1)\n"
                     "WebSocket.sendTextMsg(__dead, 'text')\n"
                     "WebSocket.sendBinaryStringMsg(__dead, 'bytes')\n"
                     "WebSocket.sendBinaryMsg(__dead, {1, 2}, 2)\n"
                     "WebSocket.registerScriptHandler(__dead, function() end, kWebSocketScriptHandlerOpen)\n"
                     "WebSocket.unregisterScriptHandler(__dead, kWebSocketScriptHandlerOpen)\n"
                     "WebSocket.close(__dead)"),
              "");
    EXPECT_EQ(runLuaMessage("WebSocket.sendTextMsg(__dead)"),
              "error in function 'sendStrMsg'.\n     argument #2 is '[no object]'; 'string' expected.");
    EXPECT_EQ(runLuaMessage("WebSocket.close(nil)"), "invalid 'self' in function 'close'");
}

// The text of a string with the bytes after a zero byte, the arguments it takes and its object
// freed by the autorelease pool.
TEST_F(LuaScriptFunctionsTest, GetCStringTakesOnlyALiveString)
{
    toluafix_pushusertype(L, CCString::create(std::string("a\0b", 3)), "CCString");
    lua_setglobal(L, "text");
    ASSERT_EQ(runLua("assert(text:getCString() == 'a\\0b', #text:getCString())"), "");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"text:getCString(1)", "error in function 'getCString'.\n     argument #2 is 'number'; '[no object]' expected."},
        {"text:getCString(nil)", "error in function 'getCString'.\n     argument #2 is 'nil'; '[no object]' expected."},
        {"CCString.getCString(nil)", "invalid 'self' in function 'getCString'"},
        {"CCString.getCString(CCNode:create())",
         "error in function 'getCString'.\n     argument #1 is 'CCNode'; 'CCString' expected."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runLuaMessage(c.call), c.error) << c.call;

    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(runLuaMessage("assert(tolua.isnull(text)) text:getCString()"), "invalid 'self' in function 'getCString'");
}

// Objects other than the method's own that have died: refused where the engine would read
// through them, answered as nil where nil has an answer.
TEST_F(LuaScriptFunctionsTest, DeadArgumentsAreRefusedOrTakenAsNil)
{
    ASSERT_EQ(runLua("world = CCPhysicsWorld:create(0, -100) world:retain()\n"
                     "body = world:createPolygonBody(1, {0, 0, 10, 0, 10, 10}) body:retain()\n"
                     "points = CCPointArray:create(3)\n"
                     "points:add(ccp(0, 0)) points:add(ccp(10, 0)) points:add(ccp(10, 10))\n"
                     "node = CCNode:create()"),
              "");
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    const struct {
        const char* call;
        const char* error; // "" when the call goes through
    } cases[] = {
        {"world:createPolygonBody(1, points)",
         "error in function 'createPolygonBody'.\n     argument #3 is 'CCPointArray'; 'table of numbers or CCPointArray' "
         "expected."},
        {"body:addPolygonShape(points)",
         "error in function 'addPolygonShape'.\n     argument #2 is 'CCPointArray'; 'table of numbers or CCPointArray' "
         "expected."},
        {"touchedNodesChild(node, 1, 1)", "invalid 'self' in function 'touchedNodesChild'"},
        {"assert(touchedNodesChild(nil, 1, 1) == nil)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runLuaMessage("assert(tolua.isnull(points) and tolua.isnull(node))\n" + std::string(c.call)), c.error)
            << c.call;
    EXPECT_EQ(runLua("body:release() world:release()"), "");
}

// "delete" on a value the script owns: a plain value is gone for the script and for its
// collector; an engine object gives up the script's reference once, and lives on while
// something else holds it.
TEST_F(LuaScriptFunctionsTest, ADeletedValueIsFreedOnceAndRefusedAfterwards)
{
    ASSERT_EQ(runLua("point = CCPoint:new(1, 2) point:delete()\n"
                     "owned = CCPoint(3, 4) owned:delete()\n"
                     "number = CCInteger(5) number:delete()\n"
                     "kept = CCInteger(7) array = CCArray:create() array:retain() array:addObject(kept) kept:delete()\n"
                     "collectgarbage() collectgarbage()"),
              "");
    const struct {
        const char* call;
        const char* error; // "" when the call goes through
    } cases[] = {
        {"local x = point.x", "invalid 'self' in accessing variable 'x'"},
        {"point:delete()", "invalid 'self' in function 'delete'"},
        {"owned:delete()", "invalid 'self' in function 'delete'"},
        {"number:getValue()", "invalid 'self' in function 'getValue'"},
        {"assert(kept:getValue() == 7 and rawequal(array:objectAtIndex(0), kept))", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runLuaMessage(c.call), c.error) << c.call;
    EXPECT_EQ(runLua("kept = nil collectgarbage() collectgarbage()\n"
                     "assert(tolua.cast(array:objectAtIndex(0), 'CCInteger'):getValue() == 7)\n"
                     "array:release()"),
              "");
}

} // namespace
} // namespace fennec_test
