// Calls from native code into the script functions that the application's own script
// classes hold as handler ids, and the pushes that put their arguments on the engine's Lua
// stack. The event handler class gets them by deriving from this one.
#ifndef FENNEC_EXTERNAL_LUAPROXY_LUAHANDLERCALLS_H
#define FENNEC_EXTERNAL_LUAPROXY_LUAHANDLERCALLS_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCDirector;
class CCLuaEngine;
class CCLuaStack;

class LuaHandlerCalls
{
public:
    static CCLuaEngine* engine();
    static CCLuaStack* luaStack();
    static CCDirector* sharedDirector();

    static void pushString(const char* text);
    static void pushInt(int value);
    static void pushFloat(float value);
    static void pushNil();
    // Callers push nil themselves for a missing object.
    static void pushCCObject(CCObject* object, const char* typeName);
    // False (logged, nothing pushed) when the id names no function.
    static bool pushLuaFunction(int handler);

    // Calls the function with the numArgs values pushed before. With readResult the result is
    // read as an integer (a number or numeric string truncated, a boolean 0 or 1, anything else 1) and removed;
    // without, it stays on top for the caller to read and remove, and 1 is returned. A missing
    // function or a script error is logged, returns 0 and leaves the stack as it was found.
    static int runLuaFunction(int handler, int numArgs, bool readResult);
    // With readResult as runLuaFunction; without, the Lua stack's handler call, returning 0.
    static int runFunctionHandler(int handler, int numArgs, bool readResult);

protected:
    LuaHandlerCalls() {}
    ~LuaHandlerCalls() {}
};

NS_FN_END

#endif
