// Script functions of the UI utilities, called on the class ("UIUtil:fixLabel(...)").
#include "external/luaproxy/LuaEventHandler.h"
#include "external/luaproxy/tolua/LuaProxyScriptSupport.h"
#include "external/luaproxy/ui/UIUtil.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/CCGLProgram.h"

namespace fennec {
namespace luaproxy {
namespace {

// Lets scripts call the native UI helpers as functions of the class table. A binding checks its
// Lua slots first, then converts them and calls the helper, so a bad argument leaves through
// argumentError before the helper runs. Slot 1 is the class table, which isClass tests, so the
// first script argument sits in slot 2, and tolua_isnoobj on the slot after the last parameter
// refuses surplus arguments. The number returned tells Lua how many results were pushed.
// registerUIUtil hands the whole set to registerClass.
bool isClass(lua_State* L, tolua_Error* err)
{
    return tolua_isusertable(L, 1, "UIUtil", 0, err) != 0;
}

// The cast checks nothing itself, so callers first test the slot with tolua_isusertype for CCNode.
CCNode* nodeAt(lua_State* L, int lo)
{
    return static_cast<CCNode*>(tolua_tousertype(L, lo, 0));
}

// A missing argument and an explicit nil both give the fallback, while false stays false: with a
// fallback of true, copyNode(node) yields true and copyNode(node, false) yields false.
bool optionalBoolean(lua_State* L, int lo, bool fallback)
{
    return lua_isnoneornil(L, lo) ? fallback : lua_toboolean(L, lo) != 0;
}

int lua_UIUtil_createStroke(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCLabelTTF", 0, &err) ||
        !toluafix_isnumber(L, 3, 0, &err) || !tolua_isusertype(L, 4, "ccColor3B", 1, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "UIUtil.createStroke", &err);
    // The check on slot 4 allows the colour to be left out; the pointer is then null and the
    // stroke is black.
    const ccColor3B* color = static_cast<const ccColor3B*>(tolua_tousertype(L, 4, 0));
    CCRenderTexture* texture = UIUtil::createStroke(static_cast<CCLabelTTF*>(tolua_tousertype(L, 2, 0)),
                                                    static_cast<float>(lua_tonumber(L, 3)), color ? *color : ccBLACK);
    toluafix_pushusertype(L, texture, "CCRenderTexture");
    return 1;
}

int lua_UIUtil_shaderForKey(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !isStringOrNil(L, 2, &err) || !isStringOrNil(L, 3, &err) || !isStringOrNil(L, 4, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "UIUtil.shaderForKey", &err);
    CCGLProgram* program = UIUtil::shaderForKey(stringOrNull(L, 2), stringOrNull(L, 3), stringOrNull(L, 4));
    // The type name matches the one setShaderWithChildren checks, so a script can hand the program
    // straight on to it.
    toluafix_pushusertype(L, program, "CCGLProgram");
    return 1;
}

int lua_UIUtil_setShaderWithChildren(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) ||
        !tolua_isusertype(L, 3, "CCGLProgram", 0, &err) || !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "UIUtil.setShaderWithChildren", &err);
    UIUtil::setShaderWithChildren(nodeAt(L, 2), static_cast<CCGLProgram*>(tolua_tousertype(L, 3, 0)));
    return 0;
}

int lua_UIUtil_fixLabel(lua_State* L)
{
    tolua_Error err;
    // In UIUtil:fixLabel(node, 20, true) the arguments fill slots 2 to 4 and slot 5 stays empty.
    // The boolean has no default here, unlike the flags of fixParticle and copyNode.
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !toluafix_isnumber(L, 3, 0, &err) ||
        !toluafix_isboolean(L, 4, 0, &err) || !isStringOrNil(L, 5, &err) || !tolua_isnoobj(L, 6, &err))
        return argumentError(L, "UIUtil.fixLabel", &err);
    UIUtil::fixLabel(nodeAt(L, 2), static_cast<float>(lua_tonumber(L, 3)), lua_toboolean(L, 4) != 0,
                     stringOrNull(L, 5));
    return 0;
}

int lua_UIUtil_fixParticle(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !toluafix_isnumber(L, 3, 0, &err) ||
        !toluafix_isnumber(L, 4, 0, &err) || !toluafix_isboolean(L, 5, 1, &err) ||
        !tolua_isnoobj(L, 6, &err))
        return argumentError(L, "UIUtil.fixParticle", &err);
    // Both numbers are required and are narrowed from Lua's number type to float; a missing flag
    // counts as false.
    UIUtil::fixParticle(nodeAt(L, 2), static_cast<float>(lua_tonumber(L, 3)), static_cast<float>(lua_tonumber(L, 4)),
                        optionalBoolean(L, 5, false));
    return 0;
}

int lua_UIUtil_fixParticleWithHandler(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) ||
        !tolua_isusertype(L, 3, "LuaEventHandler", 0, &err) || !toluafix_isboolean(L, 4, 1, &err) ||
        !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "UIUtil.fixParticleWithHandler", &err);
    UIUtil::fixParticleWithHandler(nodeAt(L, 2), static_cast<LuaEventHandler*>(tolua_tousertype(L, 3, 0)),
                                   optionalBoolean(L, 4, false));
    return 0;
}

int lua_UIUtil_copyNode(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !toluafix_isboolean(L, 3, 1, &err) ||
        !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "UIUtil.copyNode", &err);
    // The flag defaults to true here, the opposite of the particle functions, so leaving it out
    // differs from passing false.
    toluafix_pushusertype(L, UIUtil::copyNode(nodeAt(L, 2), optionalBoolean(L, 3, true)), "CCNode");
    return 1;
}

int lua_UIUtil_duplicate(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !tolua_isusertype(L, 3, "CCNode", 0, &err) ||
        !isStringOrNil(L, 4, &err) || !tolua_isnoobj(L, 5, &err))
        return argumentError(L, "UIUtil.duplicate", &err);
    UIUtil::duplicate(nodeAt(L, 2), nodeAt(L, 3), stringOrNull(L, 4));
    return 0;
}

int lua_UIUtil_changeParent(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !tolua_isusertype(L, 3, "CCNode", 0, &err) ||
        !toluafix_isnumber(L, 4, 1, &err) || !toluafix_isnumber(L, 5, 1, &err) ||
        !tolua_isnoobj(L, 6, &err))
        return argumentError(L, "UIUtil.changeParent", &err);
    // Nil holds a place: changeParent(node, parent, nil, 7) gives z-order 0 and tag 7. The default
    // is chosen before the conversion, so toluafix_tointeger is called only for a slot that holds
    // an argument.
    const int zOrder = lua_isnoneornil(L, 4) ? 0 : toluafix_tointeger<int>(L, 4, toluafix_int_type, "UIUtil.changeParent");
    // In cocos2d-x a tag of -1 marks a node without a tag.
    const int tag = lua_isnoneornil(L, 5) ? -1 : toluafix_tointeger<int>(L, 5, toluafix_int_type, "UIUtil.changeParent");
    toluafix_pushusertype(L, UIUtil::changeParent(nodeAt(L, 2), nodeAt(L, 3), zOrder, tag), "CCNode");
    return 1;
}

int lua_UIUtil_positionRelative(lua_State* L)
{
    tolua_Error err;
    if (!isClass(L, &err) || !tolua_isusertype(L, 2, "CCNode", 0, &err) || !tolua_isusertype(L, 3, "CCNode", 0, &err) ||
        !tolua_isnoobj(L, 4, &err))
        return argumentError(L, "UIUtil.positionRelative", &err);
    // The point is a value and not a node, so it goes through pushValue instead of
    // toluafix_pushusertype.
    pushValue(L, UIUtil::positionRelative(nodeAt(L, 2), nodeAt(L, 3)), "CCPoint");
    return 1;
}

} // namespace

// luaopen_LuaProxy calls this while its global module is open and after CCGLProgram is declared,
// the type that two of these functions exchange with scripts.
void registerUIUtil(lua_State* L)
{
    // All entries are class functions because each binding tests slot 1 as the class table; a
    // binding that took an object there would need the Method kind.
    static const Function kFunctions[] = {
        {"createStroke", lua_UIUtil_createStroke, ScriptFunctionKind::ClassFunction},
        {"shaderForKey", lua_UIUtil_shaderForKey, ScriptFunctionKind::ClassFunction},
        {"setShaderWithChildren", lua_UIUtil_setShaderWithChildren, ScriptFunctionKind::ClassFunction},
        {"fixLabel", lua_UIUtil_fixLabel, ScriptFunctionKind::ClassFunction},
        {"fixParticle", lua_UIUtil_fixParticle, ScriptFunctionKind::ClassFunction},
        {"fixParticleWithHandler", lua_UIUtil_fixParticleWithHandler, ScriptFunctionKind::ClassFunction},
        {"copyNode", lua_UIUtil_copyNode, ScriptFunctionKind::ClassFunction},
        {"duplicate", lua_UIUtil_duplicate, ScriptFunctionKind::ClassFunction},
        {"changeParent", lua_UIUtil_changeParent, ScriptFunctionKind::ClassFunction},
        {"positionRelative", lua_UIUtil_positionRelative, ScriptFunctionKind::ClassFunction},
    };
    registerClass(L, "UIUtil", "", kFunctions);
}

} // namespace luaproxy
} // namespace fennec
