// The one Lua virtual machine of the engine: loading plain, enciphered and archived chunks,
// pushing native values, and calling the Lua functions native code holds as handler ids.
#ifndef FENNEC_SCRIPTING_LUA_CCLUASTACK_H
#define FENNEC_SCRIPTING_LUA_CCLUASTACK_H

#include <map>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "cocoa/CCObject.h"
#include "platform/CCTime.h"
#include "scripting/lua/fennec_support/CCLuaValue.h"

NS_FN_BEGIN

class CCArray;

class CCLuaStack : public CCObject
{
public:
    static CCLuaStack* create();
    // The stack that owns exactly this state (a coroutine's thread finds none).
    static CCLuaStack* stack(lua_State* L);

    virtual ~CCLuaStack();

    // NULL once closed.
    lua_State* getLuaState() { return m_state; }

    // Ends the scripts: every collector runs, the state is closed. The engine stays usable
    // meanwhile, since collectors call into it; afterwards only removeScriptObjectByCCObject
    // and removeScriptHandler may still be called (they do nothing).
    void close();

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);

    virtual void removeScriptObjectByCCObject(CCObject* pObj);
    virtual void removeScriptHandler(int nHandler);
    // A second handler id for the same function; 0 when the id names none.
    virtual int reallocateScriptHandler(int nHandler);

    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName, int numArgs = 0);

    virtual void clean();
    virtual void settop(int top);
    virtual void copyValue(int index);
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushBoolean(bool boolValue);
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    virtual void pushCCObject(CCObject* objectValue, const char* typeName);
    virtual void pushCCLuaValue(const CCLuaValue& value);
    virtual void pushCCLuaValueDict(const CCLuaValueDict& dict);
    virtual void pushCCLuaValueArray(const CCLuaValueArray& array);
    virtual bool pushFunctionByHandler(int nHandler);
    virtual int executeFunction(int numArgs);
    virtual int executeFunctionByHandler(int nHandler, int numArgs);
    // Runs the function below its numArgs arguments as executeFunction does (misuse checks
    // inside become Lua errors, errors are reported), but leaves its one result on the stack
    // for the caller to read and remove. False, with nothing left, when the call failed.
    virtual bool executeFunctionKeepingResult(int numArgs);
    virtual int executeFunctionReturnArray(int nHandler, int nNumArgs, int nNummResults, CCArray* pResultArray);

    // A handler call that moves no values, for the engine's per-frame events: pushHandler puts
    // the traceback function (when the scripts define one) and the handler's function on the
    // stack and returns the top from before (-1, nothing pushed, when the handler is no
    // function); the caller pushes the arguments; callHandler runs the call as
    // executeFunctionByHandler does and returns its integer result, the stack back at that top.
    int pushHandler(int nHandler);
    // Both steps for a call whose one argument is an engine object (not NULL), pushed as
    // pushCCObject pushes it (`typeName` has static storage), for the engine's events: the
    // stack ends empty.
    int callHandlerWithObject(int nHandler, CCObject* object, const char* typeName);
    // Both steps for a call whose one argument is a number; the stack ends as it was.
    int callHandlerWithNumber(int nHandler, lua_Number value);
    int callHandler(int base, int numArgs);

    virtual bool loadChunksFromZip(const char* zipFilePath);
    virtual bool setXXTEAKeyAndSign(const char* key, int keyLen);
    virtual bool setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);

    // Turns a failed misuse check into a Lua error while native code runs a script call;
    // otherwise false.
    virtual bool handleAssert(const char* msg);

    // Safe in a signal handler: the script running in the last stack made stops at its next
    // interpreted instructions with the Lua error "interrupted". A loop LuaJIT compiled that
    // never leaves its machine code does not see it. A script that is not running when the
    // interruption is cancelled never sees it.
    static void interruptRunningScript();
    static void cancelInterruption();

    static int lua_print(lua_State* L);
    static int lua_loadChunksFromZIP(lua_State* L);
    static int lua_loadbuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    static int lua_execute(lua_State* L, int numArgs);

protected:
    CCLuaStack();
    bool init();

    // pushCCObject's full way, for an object whose script value is not at hand.
    void pushNewCCObject(CCObject* objectValue, const char* typeName);

    // Whether a handler call may start now, bounding how deep handler calls nest. When not,
    // the `pushed` values the caller put on the stack are removed, and the first call refused
    // becomes a Lua error once the engine returns to the script that led to it.
    bool admitsHandlerCall(int pushed);
    bool pushHandlerFunction(int nHandler, bool withValues);

    // True when the bytes begin with the sign while deciphering is on.
    bool isEnciphered(const unsigned char* data, unsigned long size) const;

    lua_State* m_state;
    int m_callFromLua;
    // Set when handler calls nested past the bound; no nested handler starts until the calls
    // have unwound to the outermost one.
    bool m_refusingNestedCalls;
    // Registry slots of the handler calls' error function, of the handler table and of the
    // table of script values already handed out for objects.
    int m_tracebackRef;
    int m_handlersRef;
    int m_valuesRef;
    bool m_xxteaEnabled;
    std::vector<char> m_xxteaKey;
    std::vector<char> m_xxteaSign;

    static std::map<lua_State*, CCLuaStack*> s_map;
    static struct cc_timeval m_lasttime;
};

NS_FN_END

#endif
