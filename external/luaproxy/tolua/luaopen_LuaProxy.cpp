// luaopen_LuaProxy: the application's own script interface beside the generated bindings:
// the global file and node functions, the platform and GL constants, and the classes of the
// scene-file owner, the camera eye action, the cursor text field, the call-func interval, the
// event handler, the table view and the UI utilities.
//
// Its functions follow the conventions of LuaProxyScriptSupport.h; errors name the function
// as "Class.function" (bare for the globals and two historic exceptions).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"
#include "external/luaproxy/CCCameraEyeAction.h"
#include "external/luaproxy/LuaCallFuncInterval.h"
#include "external/luaproxy/ui/CursorTextField.h"
#include "platform/CCFileUtils.h"
#include "external/luaproxy/tolua/LuaProxyScriptSupport.h"
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

using namespace fennec;
using namespace fennec::luaproxy;

namespace {

// Turns Lua calls into calls on the file utilities, nodes, actions and the text field, and
// installs those bindings in a Lua state. luaopen_LuaProxy is the way in: it declares the user
// types, opens the global module, and registers functions, constants and classes before closing
// it. A binding checks its slots, converts them, calls the native side and returns the number of
// results pushed. Class functions test slot 1 as a class table, while methods fetch their object
// from it with scriptSelf, and setters push slot 1 again so that script calls can be chained. File
// contents are held in FileBytes, which frees them on every return path.
struct ArrayDeleter
{
    // getFileData hands over an array made with new[], so it has to be freed with delete[]; the
    // default deleter of this unique_ptr type would use plain delete.
    void operator()(unsigned char* p) const { delete[] p; }
};
typedef std::unique_ptr<unsigned char, ArrayDeleter> FileBytes;

// The file name after the file-name lookup dictionary; not a full path.
std::string getFullPathForFile(const char* name)
{
    return CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name, "");
}

// ------------------------------------------------------------------------ globals

int lua_copyAssetFileToData(lua_State* L)
{
    // The script gets the full path of the copy on success and nil on any failure, including a
    // missing or empty source name. Only arguments of the wrong type or number go to
    // argumentError.
    tolua_Error err;
    if (!isStringOrNil(L, 1, &err) || !isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "copyAssetFileToData", &err);
    const char* source = stringOrNull(L, 1);
    const char* destination = stringOrNull(L, 2);
    if (source == NULL || source[0] == '\0') {
        lua_pushnil(L);
        return 1;
    }
    // The copy takes the source name as the script gave it, not the looked-up path: with the
    // source "a/b.txt" and no destination, the result is the writable path followed by "a/b.txt".
    if (destination == NULL || destination[0] == '\0')
        destination = source;

    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sourcePath = getFullPathForFile(source);
    // The name is simply appended, and fopen creates no folders, so a destination inside a folder
    // that does not exist ends as nil.
    const std::string destinationPath = files->getWritablePath() + destination;
    unsigned long size = 0;
    FileBytes bytes(files->getFileData(sourcePath.c_str(), "r", &size));
    bool copied = false;
    // An unreadable or empty source is turned away before fopen, because opening with "w+" would
    // already cut an existing destination to nothing.
    if (bytes && size > 0) {
        if (FILE* file = fopen(destinationPath.c_str(), "w+")) {
            copied = fwrite(bytes.get(), 1, size, file) == size;
            // fclose stands first in the condition so that the file is closed even after a short
            // write. Its result counts too, since buffered bytes may reach the disk only at this
            // point and can still fail there.
            copied = fclose(file) == 0 && copied;
        }
    }
    if (copied)
        lua_pushstring(L, destinationPath.c_str());
    else
        lua_pushnil(L);
    return 1;
}

// Returns the first child, in the order of the children array, whose bounding box holds the given
// world point, or nil when none does. Where children overlap, the earlier one in the array wins.
// Only direct children are tested, not their descendants.
int lua_touchedNodesChild(lua_State* L)
{
    // No node has no child under the point; a node that has died is the script's mistake.
    CCNode* node = lua_isnil(L, 1) ? NULL : scriptSelf<CCNode>(L, "CCNode", "touchedNodesChild");
    tolua_Error err;
    if (!toluafix_isnumber(L, 2, 0, &err) || !toluafix_isnumber(L, 3, 0, &err) || !isStringOrNil(L, 4, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "touchedNodesChild", &err);
    const char* typeName = stringOrNull(L, 4);
    // The nil node is answered only after the other arguments were checked, so a wrong coordinate
    // is reported whether or not there is a node.
    if (node == NULL) {
        lua_pushnil(L);
        return 1;
    }
    // A child's bounding box is expressed in its parent's space, so converting the point once into
    // the space of the node serves for all children.
    const CCPoint point = node->convertToNodeSpace(ccp(lua_tonumber(L, 2), lua_tonumber(L, 3)));
    // A node that never had a child may have no array at all, which is why the loop condition
    // tests the pointer before the count.
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        // Hidden children are tested too: scripts use this for their own hit tests.
        if (child->boundingBox().containsPoint(point)) {
            // A missing or empty type name falls back to CCNode. A name that is given becomes the
            // Lua type of the result, and so decides which functions the script can call on it; it
            // does not filter the children.
            toluafix_pushusertype(L, child, typeName && typeName[0] ? typeName : "CCNode");
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// The results keep three cases apart: nil for no path or a file that cannot be read, an empty
// string for an empty path, and otherwise the text.
int lua_fileContentsForPath(lua_State* L)
{
    tolua_Error err;
    if (!isStringOrNil(L, 1, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "fileContentsForPath", &err);
    const char* path = stringOrNull(L, 1);
    if (path == NULL) {
        lua_pushnil(L);
        return 1;
    }
    // An empty path is answered here, before any file lookup takes place.
    if (path[0] == '\0') {
        lua_pushstring(L, "");
        return 1;
    }
    unsigned long size = 0;
    FileBytes bytes(CCFileUtils::sharedFileUtils()->getFileData(getFullPathForFile(path).c_str(), "rb", &size));
    if (!bytes) {
        lua_pushnil(L);
        return 1;
    }
    // The text ends at the first zero byte, and never past the bytes read.
    const void* zero = memchr(bytes.get(), 0, size);
    // For the five bytes 'a', 'b', 0, 'c', 'd' the zero is found at offset 2, so the length is 2;
    // without a zero byte the length is the full size.
    const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes.get()) : size;
    // The buffer need not end in a zero, so the length is passed along. Lua makes its own copy,
    // which allows FileBytes to free the buffer on return.
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.get()), length);
    return 1;
}

int lua_isFileExist(lua_State* L)
{
    tolua_Error err;
    if (!isStringOrNil(L, 1, &err) || !tolua_isnoobj(L, 2, &err))
        return argumentError(L, "isFileExist", &err);
    const char* path = stringOrNull(L, 1);
    // A missing path gives false without asking the file utilities. The path is passed on as
    // given, without the getFullPathForFile step that the reading functions take.
    lua_pushboolean(L, path != NULL && CCFileUtils::sharedFileUtils()->isFileExist(path));
    return 1;
}

// ------------------------------------------------------------------------ CCCameraEyeAction

int lua_CCCameraEyeAction_create(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCCameraEyeAction", 0, &err) || !toluafix_isnumber(L, 2, 0, &err) ||
        !toluafix_isboolean(L, 3, 0, &err) || !toluafix_isnumber(L, 4, 0, &err) ||
        !toluafix_isnumber(L, 5, 0, &err) || !toluafix_isnumber(L, 6, 0, &err) ||
        !tolua_isnoobj(L, 7, &err))
        return argumentError(L, "CCCameraEyeAction.create", &err);
    // The vector comes as three separate numbers in slots 4 to 6: the last arguments 0, 0, 5 give
    // {0, 0, 5}. The casts are needed because brace initialisation refuses to narrow a lua_Number
    // to float.
    const ccVertex3F vector = {static_cast<float>(lua_tonumber(L, 4)), static_cast<float>(lua_tonumber(L, 5)),
                               static_cast<float>(lua_tonumber(L, 6))};
    CCCameraEyeAction* action =
        CCCameraEyeAction::create(static_cast<float>(lua_tonumber(L, 2)), lua_toboolean(L, 3) != 0, vector);
    toluafix_pushusertype(L, action, "CCCameraEyeAction");
    return 1;
}

int lua_CCCameraEyeAction_setStart(lua_State* L)
{
    CCCameraEyeAction* self =
        scriptSelf<CCCameraEyeAction>(L, "CCCameraEyeAction", "setStart", "CCCameraEyeAction.setStart");
    tolua_Error err;
    if (!toluafix_isnumber(L, 2, 0, &err) || !toluafix_isnumber(L, 3, 0, &err) || !toluafix_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "CCCameraEyeAction.setStart", &err);
    self->setStart({static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                    static_cast<float>(lua_tonumber(L, 4))});
    // Pushing slot 1 returns the very value the script called on, so a call such as
    // action:setStart(0, 0, 5) can stand where the action itself is wanted.
    lua_pushvalue(L, 1);
    return 1;
}

// ------------------------------------------------------------------------ CursorTextField

int lua_CursorTextField_create(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CursorTextField", 0, &err) || !isStringOrNil(L, 2, &err) ||
        !toluafix_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "CursorTextField.create", &err);
    CursorTextField* field = CursorTextField::create(stringOrNull(L, 2), static_cast<float>(lua_tonumber(L, 3)));
    toluafix_pushusertype(L, field, "CursorTextField");
    return 1;
}

// The placeholder comes before the font name, which moves the size to slot 4; in create the font
// name is in slot 2 and the size in slot 3.
int lua_CursorTextField_createWithPlaceHolder(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CursorTextField", 0, &err) || !isStringOrNil(L, 2, &err) ||
        !isStringOrNil(L, 3, &err) || !toluafix_isnumber(L, 4, 0, &err) || !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "createWithPlaceHolder", &err);
    CursorTextField* field = CursorTextField::createWithPlaceHolder(stringOrNull(L, 2), stringOrNull(L, 3),
                                                                    static_cast<float>(lua_tonumber(L, 4)));
    toluafix_pushusertype(L, field, "CursorTextField");
    return 1;
}

// The field a method is called on (scriptSelf); `name` is the name its argument errors give.
CursorTextField* fieldSelf(lua_State* L, const char* function, const char* name)
{
    return scriptSelf<CursorTextField>(L, "CursorTextField", function, name);
}

// A getter's field, with nothing after it.
CursorTextField* fieldOnly(lua_State* L, const char* function, const char* name)
{
    // The object is fetched before the surplus check, so a wrong object comes up first. Slot 2 is
    // the first one after the object: field:getRect() passes and field:getRect(1) does not.
    CursorTextField* self = fieldSelf(L, function, name);
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err))
        argumentError(L, name, &err);
    return self;
}

int lua_CursorTextField_setColor(lua_State* L)
{
    CursorTextField* self = fieldSelf(L, "setColor", "setColor");
    tolua_Error err;
    // The value is dereferenced below, so its type has to be established here first; the same
    // holds for the size in setDesignedSize.
    if (!isValue(L, 2, "ccColor3B", &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "setColor", &err);
    self->setColor(*static_cast<ccColor3B*>(tolua_tousertype(L, 2, 0)));
    lua_pushvalue(L, 1);
    return 1;
}

int lua_CursorTextField_getDesignedSize(lua_State* L)
{
    CursorTextField* self = fieldOnly(L, "getDesignedSize", "CursorTextField.getDesignedSize");
    pushValue(L, self->getDesignedSize(), "CCSize");
    return 1;
}

int lua_CursorTextField_setDesignedSize(lua_State* L)
{
    CursorTextField* self = fieldSelf(L, "setDesignedSize", "CursorTextField.setDesignedSize");
    tolua_Error err;
    if (!isValue(L, 2, "CCSize", &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "CursorTextField.setDesignedSize", &err);
    self->setDesignedSize(*static_cast<CCSize*>(tolua_tousertype(L, 2, 0)));
    lua_pushvalue(L, 1);
    return 1;
}

int lua_CursorTextField_getMaxLength(lua_State* L)
{
    CursorTextField* self = fieldOnly(L, "getMaxLength", "CursorTextField.getMaxLength");
    lua_pushnumber(L, self->getMaxLength());
    return 1;
}

int lua_CursorTextField_setMaxLength(lua_State* L)
{
    CursorTextField* self = fieldSelf(L, "setMaxLength", "CursorTextField.setMaxLength");
    tolua_Error err;
    if (!toluafix_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "CursorTextField.setMaxLength", &err);
    // A negative or absurd length would wrap round to a huge limit: it allows nothing.
    const lua_Number length = lua_tonumber(L, 2);
    // The range is tested before the cast because converting a number that no unsigned int holds
    // is undefined. 12.7 becomes 12, while -1 and 4294967296 become 0; NaN fails both comparisons
    // and also gives 0.
    self->setMaxLength(length >= 0 && length < 4294967296.0 ? static_cast<unsigned int>(length) : 0u);
    lua_pushvalue(L, 1);
    return 1;
}

int lua_CursorTextField_isPassword(lua_State* L)
{
    CursorTextField* self = fieldOnly(L, "isPassword", "CursorTextField.isPassword");
    lua_pushboolean(L, self->isPassword());
    return 1;
}

int lua_CursorTextField_setPassword(lua_State* L)
{
    CursorTextField* self = fieldSelf(L, "setPassword", "CursorTextField.setPassword");
    tolua_Error err;
    if (!toluafix_isboolean(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "CursorTextField.setPassword", &err);
    self->setPassword(lua_toboolean(L, 2) != 0);
    lua_pushvalue(L, 1);
    return 1;
}

int lua_CursorTextField_getRect(lua_State* L)
{
    CursorTextField* self = fieldOnly(L, "getRect", "CursorTextField.getRect");
    pushValue(L, self->getRect(), "CCRect");
    return 1;
}

int lua_CursorTextField_setString(lua_State* L)
{
    CursorTextField* self = fieldSelf(L, "setString", "CursorTextField.setString");
    tolua_Error err;
    if (!isStringOrNil(L, 2, &err) || !tolua_isnoobj(L, 3, &err))
        return argumentError(L, "CursorTextField.setString", &err);
    // Nil passes the check, and CursorTextField::setString turns a null pointer into empty text,
    // so field:setString(nil) clears the field.
    self->setString(stringOrNull(L, 2));
    lua_pushvalue(L, 1);
    return 1;
}

// ------------------------------------------------------------------------ LuaCallFuncInterval

int lua_LuaCallFuncInterval_create(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "LuaCallFuncInterval", 0, &err) || !toluafix_isnumber(L, 2, 0, &err) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "LuaCallFuncInterval.create", &err);
    const float duration = static_cast<float>(lua_tonumber(L, 2));
    // newHandler runs only after every argument has passed its check, so a refused call leaves no
    // handler behind.
    LuaCallFuncInterval* action = LuaCallFuncInterval::create(duration, newHandler(L, 3));
    toluafix_pushusertype(L, action, "LuaCallFuncInterval");
    return 1;
}

// The value is a lua_Number because the entries go to tolua_constant unchanged.
struct Constant
{
    const char* name;
    lua_Number value;
};

// Scripts written for the phone test the platform against iOS.
const Constant kConstants[] = {
    {"GL_LINEAR", 9729},         {"GL_REPEAT", 10497},       {"GL_NEAREST", 9728},
    {"GL_CLAMP_TO_EDGE", 33071}, {"GL_TEXTURE", 5890},       {"CC_TARGET_PLATFORM", 1},
    {"CC_PLATFORM_IOS", 1},      {"CC_PLATFORM_ANDROID", 2}, {"CC_PLATFORM_WIN32", 3},
    {"CC_PLATFORM_MAC", 8},      {"CC_PLATFORM_LINUX", 5},   {"CC_PLATFORM_UNKNOW", 0},
};

// Each value is a separate bit, so a sum stays unambiguous: 5 can only be 1 and 4.
const Constant kEventConstants[] = {
    {"kLuaEventKeyBack", 1},
    {"kLuaEventKeyMenu", 2},
    {"kLuaEventAppEnterBackground", 4},
    {"kLuaEventAppEnterForeground", 8},
};

} // namespace

// The order matters: types are declared before the classes that use them, and all registration
// happens between tolua_beginmodule and tolua_endmodule.
int luaopen_LuaProxy(lua_State* L)
{
    static const char* const kUserTypes[] = {"LuaProxy",        "CCCameraEyeAction", "CursorTextField", "LuaCallFuncInterval",
                                             "LuaEventHandler", "LuaTableView",      "UIUtil"};
    tolua_open(L);
    // tolua_usertype creates the metatable for a name. Class registration and argument checks find
    // a type by that same name, so a class added below needs its entry in this list.
    for (const char* type : kUserTypes)
        tolua_usertype(L, type);

    // A null name stands for the global table. tolua_beginmodule leaves it on the stack, where
    // tolua_function and tolua_constant expect the table they write to.
    tolua_module(L, NULL, 0);
    tolua_beginmodule(L, NULL);

    // The GL program the UI utilities hand out has no script functions of its own yet; it is
    // declared so that scripts can pass it back.
    luaL_getmetatable(L, "CCGLProgram");
    // luaL_getmetatable pushes one value either way, nil when the name is unknown, so the pop that
    // follows is needed in both cases to keep the module on top of the stack.
    const bool programKnown = lua_istable(L, -1);
    lua_pop(L, 1);
    // A type that other bindings have already declared is left as it is. The null collector given
    // below means that Lua does not delete a program when its script value is collected.
    if (!programKnown) {
        tolua_usertype(L, "CCGLProgram");
        tolua_cclass(L, "CCGLProgram", "CCGLProgram", "CCObject", NULL);
    }

    // None takes a method's object: touchedNodesChild's node may be nil (no node, no child).
    static const struct {
        const char* name;
        lua_CFunction function;
    } kGlobals[] = {
        {"copyAssetFileToData", lua_copyAssetFileToData},
        {"touchedNodesChild", lua_touchedNodesChild},
        {"fileContentsForPath", lua_fileContentsForPath},
        {"isFileExist", lua_isFileExist},
    };
    // Every global is both installed and recorded, so an entry added to the table needs no further
    // step; the record gets NULL as there is no class.
    for (const auto& global : kGlobals) {
        tolua_function(L, global.name, global.function);
        recordScriptFunction(L, NULL, global.name, global.function, NULL);
    }

    // CC_TARGET_PLATFORM and CC_PLATFORM_IOS are both 1 in the table, so a script that compares
    // them gets true on whatever platform this runs.
    for (const Constant& constant : kConstants)
        tolua_constant(L, constant.name, constant.value);

    registerLuaProxy(L);

    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    const ScriptFunctionKind classFunction = ScriptFunctionKind::ClassFunction;
    // The kind has to agree with how a binding reads slot 1: create tests it as the class table,
    // whereas setStart takes it as the object.
    static const Function kEyeAction[] = {
        {"create", lua_CCCameraEyeAction_create, classFunction},
        {"setStart", lua_CCCameraEyeAction_setStart, method},
    };
    registerClass(L, "CCCameraEyeAction", "CCActionInterval", kEyeAction);

    static const Function kTextField[] = {
        {"create", lua_CursorTextField_create, classFunction},
        {"createWithPlaceHolder", lua_CursorTextField_createWithPlaceHolder, classFunction},
        {"setColor", lua_CursorTextField_setColor, method},
        {"getDesignedSize", lua_CursorTextField_getDesignedSize, method},
        {"setDesignedSize", lua_CursorTextField_setDesignedSize, method},
        {"getMaxLength", lua_CursorTextField_getMaxLength, method},
        {"setMaxLength", lua_CursorTextField_setMaxLength, method},
        {"isPassword", lua_CursorTextField_isPassword, method},
        {"setPassword", lua_CursorTextField_setPassword, method},
        {"getRect", lua_CursorTextField_getRect, method},
        {"setString", lua_CursorTextField_setString, method},
    };
    // Naming CCTextFieldTTF as the base lets scripts call its functions on the field as well, so
    // only what this class adds or changes is listed.
    registerClass(L, "CursorTextField", "CCTextFieldTTF", kTextField);

    for (const Constant& constant : kEventConstants)
        tolua_constant(L, constant.name, constant.value);

    static const Function kCallFuncInterval[] = {
        {"create", lua_LuaCallFuncInterval_create, classFunction},
    };
    registerClass(L, "LuaCallFuncInterval", "CCActionInterval", kCallFuncInterval);
    registerLuaEventHandler(L);
    registerLuaTableView(L);
    registerUIUtil(L);

    // Takes the global table off the stack again; nothing can be registered in it by these calls
    // afterwards.
    tolua_endmodule(L);
    return 1;
}
