// An action's clock as scripts drive it (CCAction's step and update): an action changes the
// node it runs on, so one that was never run, or has stopped, has no node for them to change.
#ifndef FENNEC_SCRIPTING_LUA_BINDINGS_LUAACTIONCLOCK_H
#define FENNEC_SCRIPTING_LUA_BINDINGS_LUAACTIONCLOCK_H

#include "actions/CCAction.h"
#include "ccMacros.h"

namespace lua_action_clock {

inline void step(fennec::CCAction* action, float dt)
{
    CCAssert(action->getTarget() != NULL, "CCAction::step: the action runs on no node; run it with runAction first");
    action->step(dt);
}

inline void update(fennec::CCAction* action, float time)
{
    CCAssert(action->getTarget() != NULL,
             "CCAction::update: the action runs on no node; run it with runAction first");
    action->update(time);
}

} // namespace lua_action_clock

#endif
