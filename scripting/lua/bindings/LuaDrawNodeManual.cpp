// CCDrawNode:drawPolygon(points, count, fillColor, borderWidth, borderColor) for scripts: the
// points come as a Lua table of CCPoint, and count may not exceed what the table holds, so
// the node never reads points the script did not give.
#include "scripting/lua/bindings/LuaFennecManual.h"

#include <cmath>
#include <vector>

#include "draw_nodes/CCDrawNode.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

// Replaces or adds one method on the registered CCDrawNode class, so that a script can hand over a
// polygon as a table. A call is checked argument by argument, the points are copied out of the
// table into a vector, and the node draws from that copy. A wrong argument ends the call with a
// Lua error before anything is drawn. Registration needs the CCDrawNode metatable to exist
// already.
USING_NS_FN;

namespace {

int argumentError(lua_State* L, tolua_Error* err)
{
    // tolua_error raises a Lua error and does not come back; the return merely satisfies the
    // signature. The "#f" prefix makes it build the message from err's index and type.
    tolua_error(L, "#ferror in function 'drawPolygon'.", err);
    return 0;
}

int lua_CCDrawNode_drawPolygon(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCDrawNode", 0, &err) || !lua_istable(L, 2) ||
        !toluafix_isnumber_strict(L, 3, 0, &err) || tolua_isvaluenil(L, 4, &err) ||
        !tolua_isusertype(L, 4, "ccColor4F", 0, &err) || !toluafix_isnumber_strict(L, 5, 0, &err) ||
        tolua_isvaluenil(L, 6, &err) || !tolua_isusertype(L, 6, "ccColor4F", 0, &err) || !tolua_isnoobj(L, 7, &err)) {
        // lua_istable leaves err unset, so a bad table is described by hand. Asking about self
        // again puts argument 1 into err when both are wrong.
        if (!lua_istable(L, 2) && tolua_isusertype(L, 1, "CCDrawNode", 0, &err)) {
            err.index = 2;
            err.array = 0;
            err.type = "table of CCPoint";
        }
        return argumentError(L, &err);
    }
    CCDrawNode* self = static_cast<CCDrawNode*>(tolua_tousertype(L, 1, nullptr));
    if (self == nullptr) {
        lua_pushstring(L, "invalid 'self' in function 'drawPolygon'");
        lua_error(L);
        return 0;
    }

    const double requested = lua_tonumber(L, 3);
    const size_t available = lua_objlen(L, 2);
    // Written as !(>= 0) so that NaN fails too. With 4 points in the table, 3 draws the first
    // three, while 2.5, -1 and 5 are refused.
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
        // tolua_isusertype accepts nil, so a hole in the table needs its own test.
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

} // namespace

int register_drawnode_manual(lua_State* L)
{
    // An unregistered class leaves a non-table here and nothing is added; the pop below balances
    // the stack either way.
    luaL_getmetatable(L, "CCDrawNode");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "drawPolygon");
        lua_pushcfunction(L, lua_CCDrawNode_drawPolygon);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return 0;
}
