// Empty registrations of the subsystems that have no script classes yet.
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"

int register_all_fennec_extension_manual(lua_State* L)
{
    (void)L;
    return 0;
}
