// Script functions written by hand where the generated form cannot express the script
// interface: file reads return the bytes as a Lua string.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include <memory>

#include "platform/CCFileUtils.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

USING_NS_FN;

namespace {

void pushBytesOrNil(lua_State* L, unsigned char* bytes, unsigned long size)
{
    std::unique_ptr<unsigned char[]> owned(bytes);
    if (!owned || size == 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(owned.get()), size);
}

CCFileUtils* fileUtilsSelf(lua_State* L, const char* function)
{
    CCFileUtils* self = static_cast<CCFileUtils*>(tolua_tousertype(L, 1, nullptr));
    if (self == nullptr) {
        lua_pushfstring(L, "invalid 'self' in function '%s'", function);
        lua_error(L);
    }
    return self;
}

// getFileData(name): the whole file, read in mode "rb", or nil.
int lua_CCFileUtils_getFileData(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCFileUtils", 0, &err) || !toluafix_isstring_strict(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'getFileData'.", &err);
        return 0;
    }
    CCFileUtils* self = fileUtilsSelf(L, "getFileData");
    unsigned long size = 0;
    unsigned char* bytes = self->getFileData(lua_tostring(L, 2), "rb", &size);
    pushBytesOrNil(L, bytes, size);
    return 1;
}

// getFileDataFromZip(archive path, entry name): the entry's bytes, or nil.
int lua_CCFileUtils_getFileDataFromZip(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCFileUtils", 0, &err) || !toluafix_isstring_strict(L, 2, 0, &err) ||
        !toluafix_isstring_strict(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'getFileDataFromZip'.", &err);
        return 0;
    }
    CCFileUtils* self = fileUtilsSelf(L, "getFileDataFromZip");
    unsigned long size = 0;
    unsigned char* bytes = self->getFileDataFromZip(lua_tostring(L, 2), lua_tostring(L, 3), &size);
    pushBytesOrNil(L, bytes, size);
    return 1;
}

// Adds a function to a bound class: tolua++ looks methods up in the class metatable.
void addClassFunction(lua_State* L, const char* className, const char* name, lua_CFunction function)
{
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_pushcfunction(L, function);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace

int register_all_fennec_manual(lua_State* L)
{
    addClassFunction(L, "CCFileUtils", "getFileData", lua_CCFileUtils_getFileData);
    addClassFunction(L, "CCFileUtils", "getFileDataFromZip", lua_CCFileUtils_getFileDataFromZip);
    return 0;
}
