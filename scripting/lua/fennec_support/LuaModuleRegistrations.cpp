// Empty registrations of the subsystems that have no script classes yet.
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"

int luaopen_fennec_extra_luabinding(lua_State* L)
{
    (void)L;
    return 0;
}

int register_all_fennec_extension_manual(lua_State* L)
{
    (void)L;
    return 0;
}
