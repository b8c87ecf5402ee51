// The physics world's script registration: the generated classes, plus the polygon calls,
// whose vertices come either as a CCPointArray or as a flat table {x1, y1, x2, y2, ...}.
#include <string>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include "external/chipmunk/fennec_support/CCPhysicsBody.h"
#include "external/chipmunk/fennec_support/CCPhysicsShape.h"
#include "external/chipmunk/fennec_support/CCPhysicsWorld.h"
#include "scripting/lua/bindings/LuaFennecManual.h"
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

USING_NS_FN;

int tolua_fennec_physics_open(lua_State* L);

namespace {

// ([mass,] vertices, [offsetX, [offsetY]]) after the object, with the vertices a table or a
// CCPointArray at index `v`; false after the argument error. A CCPointArray that has died is
// refused like nil: the world and the body would read through it.
bool polygonArguments(lua_State* L, const char* function, int v, tolua_Error* err)
{
    bool ok = v == 2 || toluafix_isnumber(L, 2, 0, err);
    if (ok && !lua_istable(L, v) &&
        !(tolua_isusertype(L, v, "CCPointArray", 0, err) && tolua_tousertype(L, v, nullptr) != nullptr)) {
        err->index = v;
        err->array = 0;
        err->type = "table of numbers or CCPointArray";
        ok = false;
    }
    ok = ok && toluafix_isnumber(L, v + 1, 1, err) && toluafix_isnumber(L, v + 2, 1, err) &&
         tolua_isnoobj(L, v + 3, err);
    if (!ok) {
        const std::string message = std::string("#ferror in function '") + function + "'.";
        tolua_error(L, message.c_str(), err);
    }
    return ok;
}

int lua_CCPhysicsWorld_createPolygonBody(lua_State* L)
{
    CCPhysicsWorld* self = scriptSelf<CCPhysicsWorld>(L, "CCPhysicsWorld", "createPolygonBody");
    tolua_Error err;
    if (!polygonArguments(L, "createPolygonBody", 3, &err))
        return 0;
    const float mass = static_cast<float>(lua_tonumber(L, 2));
    const float offsetX = static_cast<float>(luaL_optnumber(L, 4, 0));
    const float offsetY = static_cast<float>(luaL_optnumber(L, 5, 0));
    CCPhysicsBody* body = lua_istable(L, 3)
                              ? self->createPolygonBody(mass, L, 3, offsetX, offsetY)
                              : self->createPolygonBody(mass, static_cast<CCPointArray*>(tolua_tousertype(L, 3, nullptr)),
                                                        offsetX, offsetY);
    toluafix_pushusertype(L, body, "CCPhysicsBody");
    return 1;
}

int lua_CCPhysicsBody_addPolygonShape(lua_State* L)
{
    CCPhysicsBody* self = scriptSelf<CCPhysicsBody>(L, "CCPhysicsBody", "addPolygonShape");
    tolua_Error err;
    if (!polygonArguments(L, "addPolygonShape", 2, &err))
        return 0;
    const float offsetX = static_cast<float>(luaL_optnumber(L, 3, 0));
    const float offsetY = static_cast<float>(luaL_optnumber(L, 4, 0));
    CCPhysicsShape* shape = lua_istable(L, 2)
                                ? self->addPolygonShape(L, 2, offsetX, offsetY)
                                : self->addPolygonShape(static_cast<CCPointArray*>(tolua_tousertype(L, 2, nullptr)),
                                                        offsetX, offsetY);
    toluafix_pushusertype(L, shape, "CCPhysicsShape");
    return 1;
}

} // namespace

int luaopen_CCPhysicsWorld_luabinding(lua_State* L)
{
    tolua_fennec_physics_open(L);
    addClassFunction(L, "CCPhysicsWorld", "createPolygonBody", lua_CCPhysicsWorld_createPolygonBody,
                     ScriptFunctionKind::Method);
    addClassFunction(L, "CCPhysicsBody", "addPolygonShape", lua_CCPhysicsBody_addPolygonShape,
                     ScriptFunctionKind::Method);
    return 0;
}
