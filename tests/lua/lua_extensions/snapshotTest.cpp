// CCLuaStackSnapshot on a real Lua state: what the walk reports, which references it follows
// and how it names them.
#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"
#include "scripting/lua/lua_extensions/snapshot.h"

namespace {

// Builds objects with known holders, calls CCLuaStackSnapshot, and checks the text reported for
// each object. That text opens with a line for the kind or source of the object, followed by lines
// that end in the name of the reference leading to it. Scripts find an entry through entryFor, by
// address. The last test works from C++ instead and opens the module on a second Lua thread.
class LuaSnapshotTest : public fennec_test::LuaEngineFixture
{
protected:
    std::string run(const std::string& code)
    {
        // Keys and objects are matched by the hex address in their printed form, so an address
        // already saved as a string works too, even after its object is gone. An object that
        // prints no address yields nil, which equals no key that prints one. has searches for
        // plain text, so the brackets and dots in the names need no escaping.
        return runLua(std::string(fennec_test::kLuaCheckHelpers) + R"lua(
            -- The snapshot's text for an object, found by its address.
            local function entryFor(snapshot, object)
                local address = tostring(object):match("0x%x+")
                for key, text in pairs(snapshot) do
                    if tostring(key):match("0x%x+") == address then return text end
                end
                return nil
            end
            local function has(text, part) return text ~= nil and text:find(part, 1, true) ~= nil end
        )lua" + code);
    }
};

TEST_F(LuaSnapshotTest, ReportsTheRegistryAsTheRootWithANullHolder)
{
    // The pattern is anchored at both ends and allows exactly one line after "table", so the
    // registry must have a single holder.
    EXPECT_EQ(run(R"lua(
        local snapshot = CCLuaStackSnapshot()
        local registry = entryFor(snapshot, debug.getregistry())
        check("registry", registry ~= nil and registry:match("^table\n[^\n]* : %[registry%]\n$") ~= nil, true)
        check("globals", has(entryFor(snapshot, _G), "table\n"), true)
        check("mainthread", debug.getregistry().mainthread ~= nil, true)
    )lua"), "");
}

TEST_F(LuaSnapshotTest, DescribesHowEachObjectIsHeld)
{
    // Number keys are shown with six significant digits, so 1234567 becomes 1.23457e+06, and a
    // table used as a key is shown by its address. An object may have several holders, so each row
    // only looks for its own fragment. A Lua function's first line is its source and line number
    // instead of a type name.
    EXPECT_EQ(run(R"lua(
        collectgarbage("stop")
        numbered = {[1] = {}, [0.5] = {}, [1234567] = {}, [true] = {}, named = {}}
        asKey = {}
        keyed = {[asKey] = {}}
        withMeta = setmetatable({}, {})
        function luaFunction() return numbered end
        -- A native closure (builtins print no address, so they cannot be looked up here).
        cClosure = require("lsqlite3").open_memory():rows("SELECT 1")
        local snapshot = CCLuaStackSnapshot()
        local rows = {
            {numbered[1], " : [1]\n"},
            {numbered[0.5], " : [0.5]\n"},
            {numbered[1234567], " : [1.23457e+06]\n"},
            {numbered[true], " : [true]\n"},
            {numbered.named, " : named\n"},
            {asKey, " : [key]\n"},
            {keyed[asKey], " : [table:" .. tostring(asKey):match("0x%x+") .. "]\n"},
            {getmetatable(withMeta), " : [metatable]\n"},
            {luaFunction, " : luaFunction\n"},
            {cClosure, "cfunction\n"},
            {_G, " : [environment]\n"},
        }
        for i, row in ipairs(rows) do
            check(i, has(entryFor(snapshot, row[1]), row[2]), true)
        end
        check("lua function source", entryFor(snapshot, luaFunction):match("^[^\n]*:%d+\n") ~= nil, true)
        check("plain C function", entryFor(snapshot, print), nil)
        check("the snapshot function itself", entryFor(snapshot, CCLuaStackSnapshot), nil)
        collectgarbage("restart")
    )lua"), "");
}

TEST_F(LuaSnapshotTest, WeakModesHideKeysOrValues)
{
    // Each pair is held by nothing strong on its weak side, so a collection could remove it before
    // the walk; that is why the collector is stopped. The pairs are fetched with next only after
    // the snapshot, because a local holding them earlier would be a strong reference of its own.
    EXPECT_EQ(run(R"lua(
        collectgarbage("stop")
        weakKeys = setmetatable({}, {__mode = "k"})
        weakKeys[{}] = {}
        weakValues = setmetatable({}, {__mode = "v"})
        weakValues[{}] = {}
        local snapshot = CCLuaStackSnapshot()
        local key, value = next(weakKeys)
        check("weak key hidden", entryFor(snapshot, key), nil)
        check("value of weak key kept", has(entryFor(snapshot, value), "[table:"), true)
        key, value = next(weakValues)
        check("key of weak value kept", has(entryFor(snapshot, key), "[key]"), true)
        check("weak value hidden", entryFor(snapshot, value), nil)
        collectgarbage("restart")
    )lua"), "");
}

TEST_F(LuaSnapshotTest, WalksTheLocalsOfSuspendedCoroutines)
{
    // The table lives in a local of the paused function, so the script digs it out with
    // debug.getlocal. Several levels are tried because yield may occupy one itself, and pcall
    // absorbs the error for a level that does not exist. A local's line carries its name, then the
    // source and line of its function.
    EXPECT_EQ(run(R"lua(
        worker = coroutine.create(function()
            local held = {}
            coroutine.yield()
            return held
        end)
        coroutine.resume(worker)
        local held
        for level = 0, 2 do
            local _, name, value = pcall(debug.getlocal, worker, level, 1)
            if name == "held" then held = value end
        end
        check("found the local", type(held), "table")
        local snapshot = CCLuaStackSnapshot()
        local thread = entryFor(snapshot, worker)
        check("thread stack", thread ~= nil and thread:match("^[^\n]*:%d+ ") ~= nil, true)
        check("thread held", has(thread, " : worker\n"), true)
        local text = entryFor(snapshot, held)
        check("local", text ~= nil and text:match(" : held : [^\n]*:%d+\n") ~= nil, true)
    )lua"), "");
}

TEST_F(LuaSnapshotTest, ADroppedTableIsOnlyInTheEarlierSnapshot)
{
    // The table is made inside a function that returns only its address as text, so no local of
    // the script keeps it alive. The first snapshot still exists during the collections, which
    // shows that holding a snapshot does not hold the objects in it.
    EXPECT_EQ(run(R"lua(
        local function make() dropped = {"soon gone"} return tostring(dropped) end
        local address = make()
        local first = CCLuaStackSnapshot()
        dropped = nil
        collectgarbage()
        collectgarbage()
        local second = CCLuaStackSnapshot()
        check("first", has(entryFor(first, address), " : dropped\n"), true)
        check("second", entryFor(second, address), nil)
    )lua"), "");
}

TEST_F(LuaSnapshotTest, RegistersOnlyOnTheMainThread)
{
    // The new thread sits on L's stack, which is what keeps it from being collected until the
    // final lua_settop. The error message is left on the thread's own stack, not on L's.
    lua_State* thread = lua_newthread(L);
    lua_pushcfunction(thread, luaopen_snapshot);
    ASSERT_NE(lua_pcall(thread, 0, 0, 0), 0);
    EXPECT_STREQ(lua_tostring(thread, -1), "Must require in main thread");
    lua_settop(L, 0);
}

} // namespace
