// release and autorelease as scripts see them: a script may give up only the references it
// owns. One release too many from a script would free an object that a parent or an
// autorelease pool still points to, and the engine would crash later somewhere else.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include "base_nodes/CCNode.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

USING_NS_FN;

namespace {

// The references the engine holds and will give back itself: one per autorelease pool
// entry, and the parent's one for a node in a tree.
unsigned int engineHeldReferences(CCObject* object)
{
    unsigned int held = object->m_uAutoReleaseCount;
    CCNode* node = dynamic_cast<CCNode*>(object);
    if (node != nullptr && node->getParent() != nullptr)
        ++held;
    return held;
}

// The object of `self`, after the same argument checks the generated wrappers make; raises
// a Lua error when the script's share of the object's references is already gone.
CCObject* ownedSelf(lua_State* L, const char* function)
{
    CCObject* self = scriptSelf<CCObject>(L, "CCObject", function);
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", function);
        tolua_error(L, lua_tostring(L, -1), &err);
        return nullptr;
    }
    if (self->m_uReference <= engineHeldReferences(self)) {
        luaL_error(L, "%s: the object holds no reference the script owns (count %d, %d held by the engine)",
                   function, static_cast<int>(self->m_uReference), static_cast<int>(engineHeldReferences(self)));
        return nullptr;
    }
    return self;
}

int lua_CCObject_release(lua_State* L)
{
    ownedSelf(L, "release")->release();
    return 0;
}

// A pool entry is a reference handed to the pool, which it gives back at the drain.
int lua_CCObject_autorelease(lua_State* L)
{
    CCObject* self = ownedSelf(L, "autorelease");
    self->autorelease();
    toluafix_pushusertype(L, self, "CCObject");
    return 1;
}

} // namespace

void register_fennec_object_ownership(lua_State* L)
{
    addClassFunction(L, "CCObject", "release", lua_CCObject_release, ScriptFunctionKind::Method);
    addClassFunction(L, "CCObject", "autorelease", lua_CCObject_autorelease, ScriptFunctionKind::Method);
}
