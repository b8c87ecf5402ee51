// Arguments reach the method as one dictionary: booleans become numbers typed "c", numbers
// single-precision floats, strings stay strings and functions become retained bridge ids.
#include "scripting/lua/fennec_support/CCLuaObjcBridge.h"

#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "platform/CCCommon.h"

namespace {

// Pushes the pair scripts get on failure, false and then the code. The returned 2 is the count of
// Lua results, so a caller can return this call directly.
int failWith(lua_State* L, int code)
{
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

} // namespace

NS_FN_BEGIN

void CCLuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    // Set without a check, so the state opened last is the one kept.
    s_luaState = L;
    lua_newtable(L);
    lua_pushcfunction(L, callObjcStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "CCLuaObjcBridge");
}

// The table at `index` as the method's argument dictionary, in traversal order.
static NativeValue argumentsFromTable(lua_State* L, int index)
{
    // `index` must be absolute, since the pushes below would shift a relative one; the caller
    // passes 3.
    NativeValue::Entries entries;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // A copy of the key: converting the key itself in place would derail lua_next.
        lua_pushvalue(L, -2);
        const char* keyText = lua_tostring(L, -1);
        // Copied before the pop, because the text of a converted number key is held only by that
        // stack slot. Key 1 arrives as "1"; a boolean or table key has no text and its entry is
        // skipped.
        const std::string key = keyText != nullptr ? keyText : "";
        const bool usableKey = keyText != nullptr;
        lua_pop(L, 1);
        if (usableKey) {
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN:
                entries.emplace_back(NativeValue::string(key), NativeValue::boolean(lua_toboolean(L, -1) != 0));
                break;
            case LUA_TNUMBER:
                entries.emplace_back(NativeValue::string(key),
                                     NativeValue::number(static_cast<float>(lua_tonumber(L, -1)), 'f'));
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                entries.emplace_back(NativeValue::string(key), NativeValue::string(std::string(text, length)));
                break;
            }
            case LUA_TFUNCTION:
                entries.emplace_back(NativeValue::string(key),
                                     NativeValue::integer(CCLuaBridge::retainLuaFunction(L, -1, nullptr)));
                break;
            // Values of other types, such as nested tables, are dropped together with their key.
            default:
                break;
            }
        }
        // Pops the value but leaves the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    return NativeValue::dictionary(entries);
}

// Checks run from arguments to class to method, and the first failure decides the code: an unknown
// class gives -2 even when the method name is empty. On success the results are true and one
// value.
int CCLuaObjcBridge::callObjcStaticMethod(lua_State* L)
{
    // Exactly three arguments are required, so a call without named arguments still passes a third
    // value, such as nil. lua_isstring also accepts numbers.
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
        return failWith(L, kObjcCallBadArguments);

    const std::string className = lua_tostring(L, 1);
    const std::string methodName = lua_tostring(L, 2);
    NativeClassRegistry* registry = NativeClassRegistry::sharedRegistry();
    if (!registry->hasClass(className))
        return failWith(L, kObjcCallNoClass);

    const bool hasArguments = lua_istable(L, 3);
    // Only an empty name gives this code; a name the registry cannot find gives
    // kObjcCallNoSignature below.
    if (methodName.empty())
        return failWith(L, kObjcCallNoMethod);
    // With a table, "login" is looked up as "login:", otherwise as "login", so the two forms are
    // separate methods.
    const std::string selector = hasArguments ? methodName + ":" : methodName;
    const NativeMethod* method = registry->findMethod(className, selector);
    if (method == nullptr)
        return failWith(L, kObjcCallNoSignature);

    NativeValue result;
    try {
        const NativeValue arguments = hasArguments ? argumentsFromTable(L, 3) : NativeValue();
        result = method->function(arguments);
    } catch (const NativeException& e) {
        CCLog("EXCEPTION THROW: %s", e.what());
        return failWith(L, kObjcCallException);
    }

    lua_pushboolean(L, 1);
    if (method->returnsNothing()) {
        lua_pushnil(L);
        return 2;
    }
    // The method's declared encoding picks the Lua type here; only "@" leaves the choice to the
    // value's own kind.
    const std::string& encoding = method->returnEncoding;
    if (encoding == "@") {
        pushValue(L, result);
    } else if (encoding == "c") {
        lua_pushboolean(L, result.numberValue() != 0);
    } else if (encoding == "i") {
        lua_pushinteger(L, static_cast<lua_Integer>(result.numberValue()));
    } else if (encoding == "f") {
        lua_pushnumber(L, static_cast<float>(result.numberValue()));
    } else {
        // The call itself has succeeded by now, so scripts see true and nil.
        CCLog("not support return type = %s", encoding.c_str());
        lua_pushnil(L);
    }
    return 2;
}

// Leaves exactly one value on the stack for each kind, which the recursion and the rawset below
// rely on.
void CCLuaObjcBridge::pushValue(lua_State* L, const NativeValue& value)
{
    // Each open dictionary level keeps its table and key on the stack while the nested value is
    // built, so deep nesting must grow the stack; when it cannot, this raises a Lua error.
    luaL_checkstack(L, 3, "nested too deeply");
    switch (value.kind()) {
    case NativeValue::kNull:
        lua_pushnil(L);
        return;
    case NativeValue::kNumber:
        if (value.encoding() == 'c')
            lua_pushboolean(L, value.numberValue() != 0);
        else if (value.encoding() == 'i')
            lua_pushinteger(L, static_cast<lua_Integer>(value.numberValue()));
        else
            lua_pushnumber(L, static_cast<float>(value.numberValue()));
        return;
    case NativeValue::kString:
        lua_pushlstring(L, value.text().data(), value.text().size());
        return;
    case NativeValue::kDictionary:
        lua_createtable(L, 0, static_cast<int>(value.entries().size()));
        for (const auto& entry : value.entries()) {
            // Keys become text whatever their kind; if two share a description, the later entry
            // overwrites the earlier.
            const std::string key = entry.first.description();
            lua_pushlstring(L, key.data(), key.size());
            pushValue(L, entry.second);
            lua_rawset(L, -3);
        }
        return;
    default: {
        const std::string description = value.description();
        lua_pushlstring(L, description.data(), description.size());
        return;
    }
    }
}

NS_FN_END
