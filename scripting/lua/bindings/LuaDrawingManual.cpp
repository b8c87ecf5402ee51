// Script functions of the drawing classes that the generated bindings cannot express:
// CCDrawNode:drawPolygon(points, count, fillColor, borderWidth, borderColor), whose points come
// as a Lua table of CCPoint and whose count may not exceed what the table holds, so the node
// never reads points the script did not give; and CCLayerMultiplex:create(layer, ...), which
// takes any number of layers.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include <cmath>
#include <vector>

#include "draw_nodes/CCDrawNode.h"
#include "layers_scenes_transitions_nodes/CCLayerMultiplex.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

USING_NS_FN;

namespace {

int argumentError(lua_State* L, tolua_Error* err)
{
    tolua_error(L, "#ferror in function 'drawPolygon'.", err);
    return 0;
}

} // namespace

int lua_CCDrawNode_drawPolygon(lua_State* L)
{
    CCDrawNode* self = scriptSelf<CCDrawNode>(L, "CCDrawNode", "drawPolygon");
    tolua_Error err;
    if (!lua_istable(L, 2)) {
        err.index = 2;
        err.array = 0;
        err.type = "table of CCPoint";
        return argumentError(L, &err);
    }
    if (!toluafix_isnumber(L, 3, 0, &err) || tolua_isvaluenil(L, 4, &err) ||
        !tolua_isusertype(L, 4, "ccColor4F", 0, &err) || !toluafix_isnumber(L, 5, 0, &err) ||
        tolua_isvaluenil(L, 6, &err) || !tolua_isusertype(L, 6, "ccColor4F", 0, &err) || !tolua_isnoobj(L, 7, &err))
        return argumentError(L, &err);

    const double requested = lua_tonumber(L, 3);
    const size_t available = lua_objlen(L, 2);
    if (!(requested >= 0) || std::floor(requested) != requested || requested > double(available)) {
        err.index = 3;
        err.array = 0;
        err.type = "count of at most the points given";
        return argumentError(L, &err);
    }
    const unsigned int count = static_cast<unsigned int>(requested);

    // Reused between calls: scripts refill draw nodes often.
    static std::vector<CCPoint> points;
    points.clear();
    for (unsigned int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i));
        const bool isPoint = tolua_isusertype(L, -1, "CCPoint", 0, &err) && !lua_isnil(L, -1);
        const CCPoint* point = isPoint ? static_cast<const CCPoint*>(tolua_tousertype(L, -1, nullptr)) : nullptr;
        lua_pop(L, 1);
        if (point == nullptr) {
            err.index = 2;
            err.array = 0;
            err.type = "table of CCPoint";
            return argumentError(L, &err);
        }
        points.push_back(*point);
    }

    const ccColor4F fill = *static_cast<ccColor4F*>(tolua_tousertype(L, 4, nullptr));
    const float borderWidth = static_cast<float>(lua_tonumber(L, 5));
    const ccColor4F border = *static_cast<ccColor4F*>(tolua_tousertype(L, 6, nullptr));
    self->drawPolygon(points.data(), count, fill, borderWidth, border);
    return 0;
}

// create(): a multiplex without layers; create(layer, ...): the layers in order, the first shown.
int lua_CCLayerMultiplex_create(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "CCLayerMultiplex", 0, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    const int top = lua_gettop(L);
    for (int i = 2; i <= top; ++i) {
        if (tolua_isvaluenil(L, i, &err) || !tolua_isusertype(L, i, "CCLayer", 0, &err)) {
            tolua_error(L, "#ferror in function 'create'.", &err);
            return 0;
        }
    }
    CCLayerMultiplex* multiplex = NULL;
    if (top < 2) {
        multiplex = CCLayerMultiplex::create();
    } else {
        CCArray* layers = CCArray::createWithCapacity(static_cast<unsigned int>(top - 1));
        for (int i = 2; i <= top; ++i) {
            CCLayer* layer = static_cast<CCLayer*>(tolua_tousertype(L, i, nullptr));
            if (layer == nullptr) {
                tolua_error(L, "#ferror in function 'create'.", &err);
                return 0;
            }
            layers->addObject(layer);
        }
        multiplex = CCLayerMultiplex::createWithArray(layers);
    }
    toluafix_pushusertype(L, multiplex, "CCLayerMultiplex");
    return 1;
}
