// Hands a table event to a script listener of the network and device services: the table
// is the listener's one argument, its result is ignored. Nothing happens without a Lua engine.
#ifndef FENNEC_EXTRA_SCRIPTLISTENER_H
#define FENNEC_EXTRA_SCRIPTLISTENER_H

#include "scripting/lua/fennec_support/CCLuaValue.h"

namespace fennec {
namespace extra {

void callScriptListener(int handler, const CCLuaValueDict& event);
// Gives the handler id back to the script engine, when one is installed.
void releaseScriptListener(int handler);

} // namespace extra
} // namespace fennec

#endif
