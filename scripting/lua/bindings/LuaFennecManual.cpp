// Script functions written by hand where the generated form cannot express the script
// interface: file reads, a string's text and a user default's string return every byte as a
// Lua string (and a user default takes one whole), and image bytes are taken from a Lua string
// whose real length bounds what the image may read.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include <memory>

#include "cocoa/CCPointArray.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCImage.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "support/user_default/CCUserDefault.h"

#include <string>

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

// getFileData(name): the whole file, read in mode "rb", or nil.
int lua_CCFileUtils_getFileData(lua_State* L)
{
    CCFileUtils* self = scriptSelf<CCFileUtils>(L, "CCFileUtils", "getFileData");
    tolua_Error err;
    if (!toluafix_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'getFileData'.", &err);
        return 0;
    }
    unsigned long size = 0;
    unsigned char* bytes = self->getFileData(lua_tostring(L, 2), "rb", &size);
    pushBytesOrNil(L, bytes, size);
    return 1;
}

// getFileDataFromZip(archive path, entry name): the entry's bytes, or nil.
int lua_CCFileUtils_getFileDataFromZip(lua_State* L)
{
    CCFileUtils* self = scriptSelf<CCFileUtils>(L, "CCFileUtils", "getFileDataFromZip");
    tolua_Error err;
    if (!toluafix_isstring(L, 2, 0, &err) || !toluafix_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'getFileDataFromZip'.", &err);
        return 0;
    }
    unsigned long size = 0;
    unsigned char* bytes = self->getFileDataFromZip(lua_tostring(L, 2), lua_tostring(L, 3), &size);
    pushBytesOrNil(L, bytes, size);
    return 1;
}

// getCString(): the whole text, a zero byte included (a property-list string may hold U+0000),
// where a C string would end at it.
int lua_CCString_getCString(lua_State* L)
{
    CCString* self = scriptSelf<CCString>(L, "CCString", "getCString");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getCString'.", &err);
        return 0;
    }
    lua_pushlstring(L, self->getCString(), self->length());
    return 1;
}

// A text argument with its length: a zero byte is text like any other (a number converts).
std::string wholeString(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// getStringForKey(key [, default]): the stored string, or the default, with every byte; a nil
// key finds nothing.
int lua_CCUserDefault_getStringForKey(lua_State* L)
{
    CCUserDefault* self = scriptSelf<CCUserDefault>(L, "CCUserDefault", "getStringForKey");
    tolua_Error err;
    if (!toluafix_isstringornil(L, 2, 0, &err) || !toluafix_isstring(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'getStringForKey'.", &err);
        return 0;
    }
    const char* key = lua_tostring(L, 2);
    const std::string value = lua_gettop(L) >= 3 ? self->getStringForKey(key, wholeString(L, 3))
                                                 : self->getStringForKey(key);
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

// setStringForKey(key, value): stores the whole string, a zero byte included.
int lua_CCUserDefault_setStringForKey(lua_State* L)
{
    CCUserDefault* self = scriptSelf<CCUserDefault>(L, "CCUserDefault", "setStringForKey");
    tolua_Error err;
    if (!toluafix_isstring(L, 2, 0, &err) || !toluafix_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'setStringForKey'.", &err);
        return 0;
    }
    self->setStringForKey(lua_tostring(L, 2), wholeString(L, 3));
    return 0;
}

// initWithImageData(data, length [, format, width, height, bits per component]): the length
// a script gives must not exceed the string it hands over, or the decoder would read
// past the end of the string's bytes.
int lua_CCImage_initWithImageData(lua_State* L)
{
    CCImage* self = scriptSelf<CCImage>(L, "CCImage", "initWithImageData");
    tolua_Error err;
    if (!toluafix_isstring(L, 2, 0, &err) || !toluafix_isnumber(L, 3, 0, &err) || !toluafix_isnumber(L, 4, 1, &err) ||
        !toluafix_isnumber(L, 5, 1, &err) || !toluafix_isnumber(L, 6, 1, &err) ||
        !toluafix_isnumber(L, 7, 1, &err) || !tolua_isnoobj(L, 8, &err)) {
        tolua_error(L, "#ferror in function 'initWithImageData'.", &err);
        return 0;
    }
    size_t available = 0;
    const char* data = lua_tolstring(L, 2, &available);
    const lua_Number length = lua_tonumber(L, 3);
    if (!(length >= 0 && length <= static_cast<lua_Number>(available))) {
        CCLog("CCImage:initWithImageData: length %.0f does not fit the %lu bytes given", length,
              static_cast<unsigned long>(available));
        lua_pushboolean(L, 0);
        return 1;
    }
    static constexpr ToluafixIntegerType formats =
        toluafix_enum_type<CCImage::EImageFormat, CCImage::kFmtJpg, CCImage::kFmtPng, CCImage::kFmtTiff,
                           CCImage::kFmtWebp, CCImage::kFmtRawData, CCImage::kFmtUnKnown>("CCImage::EImageFormat");
    const char* function = "initWithImageData";
    const auto format = toluafix_tointeger<CCImage::EImageFormat>(L, 4, CCImage::kFmtUnKnown, formats, function);
    const int width = toluafix_tointeger<int>(L, 5, 0, toluafix_int_type, function);
    const int height = toluafix_tointeger<int>(L, 6, 0, toluafix_int_type, function);
    const int bitsPerComponent = toluafix_tointeger<int>(L, 7, 8, toluafix_int_type, function);
    const bool decoded = self->initWithImageData(const_cast<char*>(data), static_cast<int>(length), format, width,
                                                 height, bitsPerComponent);
    lua_pushboolean(L, decoded);
    return 1;
}

// fetchPoints(): copies of the points in order, as a table of CCPoint values that Lua
// collects, or nil for an empty array (natively a plain array the caller frees).
int lua_CCPointArray_fetchPoints(lua_State* L)
{
    CCPointArray* self = scriptSelf<CCPointArray>(L, "CCPointArray", "fetchPoints");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'fetchPoints'.", &err);
        return 0;
    }
    std::unique_ptr<CCPoint[]> points(self->fetchPoints());
    if (!points) {
        lua_pushnil(L);
        return 1;
    }
    const unsigned int count = self->count();
    lua_createtable(L, static_cast<int>(count), 0);
    for (unsigned int i = 0; i < count; ++i) {
        tolua_pushusertype(L, new CCPoint(points[i]), "CCPoint");
        tolua_register_gc(L, lua_gettop(L));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

} // namespace

int register_all_fennec_manual(lua_State* L)
{
    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    addClassFunction(L, "CCFileUtils", "getFileData", lua_CCFileUtils_getFileData, method);
    addClassFunction(L, "CCFileUtils", "getFileDataFromZip", lua_CCFileUtils_getFileDataFromZip, method);
    addClassFunction(L, "CCString", "getCString", lua_CCString_getCString, method);
    addClassFunction(L, "CCUserDefault", "getStringForKey", lua_CCUserDefault_getStringForKey, method);
    addClassFunction(L, "CCUserDefault", "setStringForKey", lua_CCUserDefault_setStringForKey, method);
    addClassFunction(L, "CCImage", "initWithImageData", lua_CCImage_initWithImageData, method);
    addClassFunction(L, "CCPointArray", "fetchPoints", lua_CCPointArray_fetchPoints, method);
    addClassFunction(L, "CCDrawNode", "drawPolygon", lua_CCDrawNode_drawPolygon, method);
    addClassFunction(L, "CCLayerMultiplex", "create", lua_CCLayerMultiplex_create, ScriptFunctionKind::ClassFunction);
    register_fennec_object_ownership(L);
    return 0;
}
