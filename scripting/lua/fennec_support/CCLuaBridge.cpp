// Bridge ids live in two registry tables: function -> id, and id -> retain count. One
// function keeps one id however often it is retained; ids are not handler ids.
#include "scripting/lua/fennec_support/CCLuaBridge.h"

#include "platform/CCCommon.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"

namespace {

// Keeps Lua functions alive for native code under integer ids. The function is itself the key in
// the id table, and that entry is what stops Lua from collecting it. Retaining raises a count,
// releasing lowers it, and the last release removes the entries from both tables. Retaining works
// on the caller's state, while pushing and releasing use s_luaState, which has to be set to a
// state with the same registry before they can find anything.
const char kFunctionIdRegistry[] = "lua_bridge_function_id";
const char kRetainRegistry[] = "lua_bridge_function_id_retain";

// Pushes the registry table of that name, creating it when missing.
void pushRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, name);
    // Stores a copy of the reference, so the new table itself stays on the stack for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table of that name; false (nothing pushed) when it does not exist.
bool pushExistingRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

} // namespace

NS_FN_BEGIN

lua_State* CCLuaBridge::s_luaState = nullptr;
int CCLuaBridge::s_newFunctionId = 0;

CCLuaStack* CCLuaBridge::getStack()
{
    return CCLuaEngine::defaultEngine()->getLuaStack();
}

int CCLuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCountReturn)
{
    const int top = lua_gettop(L);
    // A negative index is made absolute before the two tables are pushed, since they would shift
    // it: with a top of 5, -1 becomes 5 and -2 becomes 4.
    const int function = functionIndex < 0 ? top + functionIndex + 1 : functionIndex;
    pushRegistryTable(L, kFunctionIdRegistry);
    pushRegistryTable(L, kRetainRegistry);
    const int ids = top + 1;
    const int counts = top + 2;

    lua_pushvalue(L, function);
    lua_rawget(L, ids);
    int functionId = 0;
    if (lua_isnumber(L, -1)) {
        functionId = static_cast<int>(lua_tointeger(L, -1));
    } else {
        // Incremented before use, so the first id is 1. The counter is shared by all states in the
        // process.
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, function);
        lua_pushinteger(L, functionId);
        lua_rawset(L, ids);
    }
    lua_pop(L, 1);

    lua_pushinteger(L, functionId);
    lua_rawget(L, counts);
    // A missing count reads as 0, so the first retain stores 1 and the second stores 2.
    const int retainCount = (lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0) + 1;
    lua_pop(L, 1);
    lua_pushinteger(L, functionId);
    lua_pushinteger(L, retainCount);
    lua_rawset(L, counts);

    lua_settop(L, top);
    if (retainCountReturn != nullptr)
        *retainCountReturn = retainCount;
    return functionId;
}

int CCLuaBridge::releaseLuaFunctionById(int functionId)
{
    lua_State* L = s_luaState;
    if (L == nullptr)
        return 0;
    const int top = lua_gettop(L);
    if (!pushExistingRegistryTable(L, kFunctionIdRegistry)) {
        CCLog("CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_FUNCTION not exists");
        return 0;
    }
    if (!pushExistingRegistryTable(L, kRetainRegistry)) {
        CCLog("CCLuaBridge::releaseLuaFunctionById() - LUA_BRIDGE_REGISTRY_RETAIN not exists");
        lua_settop(L, top);
        return 0;
    }
    const int ids = top + 1;
    const int counts = top + 2;

    lua_pushinteger(L, functionId);
    lua_rawget(L, counts);
    if (!lua_isnumber(L, -1)) {
        CCLog("CCLuaBridge::releaseLuaFunctionById() - function id %d not found", functionId);
        lua_settop(L, top);
        return 0;
    }
    const int retainCount = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    // With a count of 2, this stores and returns 1. With a count of 1, both entries are removed
    // below and 0 is returned, the same answer an unknown id gets.
    if (retainCount > 1) {
        lua_pushinteger(L, functionId);
        lua_pushinteger(L, retainCount - 1);
        lua_rawset(L, counts);
        CCLog("CCLuaBridge::releaseLuaFunctionById() - function id %d retain count = %d", functionId, retainCount - 1);
        lua_settop(L, top);
        return retainCount - 1;
    }

    lua_pushinteger(L, functionId);
    lua_pushnil(L);
    lua_rawset(L, counts);
    // The table maps functions to ids, so finding an id takes a walk over all its pairs. The nil
    // is the key that starts lua_next.
    lua_pushnil(L);
    while (lua_next(L, ids) != 0) {
        if (lua_isnumber(L, -1) && lua_tointeger(L, -1) == functionId) {
            // Drops the id but keeps the function on top, where it serves as the key for the nil
            // assignment.
            lua_pop(L, 1);
            // Clearing a field during traversal is allowed; the traversal ends here anyway.
            lua_pushnil(L);
            lua_rawset(L, ids);
            break;
        }
        lua_pop(L, 1);
    }
    CCLog("CCLuaBridge::releaseLuaFunctionById() - function id %d released", functionId);
    lua_settop(L, top);
    return 0;
}

int CCLuaBridge::pushLuaFunctionById(int functionId)
{
    lua_State* L = s_luaState;
    if (L == nullptr)
        return 0;
    const int top = lua_gettop(L);
    if (!pushExistingRegistryTable(L, kFunctionIdRegistry))
        return 0;
    // The same walk as in the release. Because a hit leaves two values on the stack, the caller
    // should note the top before calling.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_isnumber(L, -1) && lua_tointeger(L, -1) == functionId) {
            lua_pop(L, 1);
            // Table, function: what callers expect to clear after the call.
            return -1;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return 0;
}

NS_FN_END
