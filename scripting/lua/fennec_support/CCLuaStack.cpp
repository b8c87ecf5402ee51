// The Lua stack: state creation and module registration, chunk loading with optional
// XXTEA deciphering, archives of chunks, value pushing and protected handler calls.
#include "scripting/lua/fennec_support/CCLuaStack.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
#include <lualib.h>
}

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "scripting/lua/fennec_support/CCLuaObjcBridge.h"
#include "scripting/lua/fennec_support/Fennec_lua_loader.h"
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"
#include "scripting/lua/fennec_support/tolua_fix.h"
#include "scripting/lua/lua_extensions/lua_extensions.h"
#include "scripting/lua/lua_extensions/snapshot.h"
#include "support/xxtea.h"
#include "support/zip_support/CCZipFile.h"

int tolua_Fennec_open(lua_State* L);

namespace {

// The state whose C function is running, so that a failed misuse check raises its Lua error
// in the coroutine that made the call rather than in the main state.
lua_State* s_runningState = nullptr;

class RunningStateScope
{
public:
    explicit RunningStateScope(lua_State* L) : m_previous(s_runningState) { s_runningState = L; }
    ~RunningStateScope() { s_runningState = m_previous; }

private:
    lua_State* m_previous;
};

// Handler calls nest when a handler makes the engine call a handler: a scroll handler that
// moves the offset, a recycle handler that reloads the table, a control handler that sends its
// events again. Each level holds native frames on the C stack, so a runaway loop would end in
// an overflow. Past this depth a handler call is not made; the script whose call into the
// engine led to it gets the Lua error when that call returns (raising it at the refused call
// would unwind engine code in the middle of its work). Until the calls have unwound to the
// outermost one no nested handler starts again: a handler that sets off two more at every
// level would otherwise try every branch of its tree on the way back out.
const int kMaxNestedHandlerCalls = 128;
bool s_nestingRefusalPending = false;

// Every C function runs through here. LuaJIT would reduce a C++ exception's text to
// "C++ exception"; this keeps it. Only std::exception is caught: LuaJIT's own errors unwind
// through these frames as foreign exceptions and must pass.
int wrapCFunction(lua_State* L, lua_CFunction f)
{
    char message[512];
    {
        RunningStateScope scope(L);
        try {
            const int results = f(L);
            if (!s_nestingRefusalPending)
                return results;
            s_nestingRefusalPending = false;
            snprintf(message, sizeof(message),
                     "handler call refused: handlers nested %d deep (a handler that sets off its own event again?)",
                     kMaxNestedHandlerCalls);
        } catch (const std::exception& e) {
            snprintf(message, sizeof(message), "%s", e.what());
        }
    }
    return luaL_error(L, "%s", message);
}

// Owns a malloc'ed buffer (the deciphering routine's result).
struct FreeDeleter
{
    void operator()(unsigned char* p) const { free(p); }
};
typedef std::unique_ptr<unsigned char, FreeDeleter> MallocBytes;

// Owns a new[]'ed buffer (the file service's and the archive's results).
typedef std::unique_ptr<unsigned char[]> FileBytes;

inline int toIntegerResult(lua_State* L)
{
    // Most handlers return nothing: nil (and false) are 0 with one look at the value.
    if (!lua_toboolean(L, -1))
        return 0;
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
        return static_cast<int>(lua_tointeger(L, -1));
    case LUA_TSTRING:
        // A numeric string counts as its number, as lua_isnumber has it.
        return lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0;
    case LUA_TBOOLEAN:
        return lua_toboolean(L, -1) ? 1 : 0;
    default:
        return 0;
    }
}

// Whether the last error a relayTraceback saw reached the scripts' traceback function.
bool s_tracebackRan = false;

// The error function of the engine's handler calls: hands the error to "__G__TRACKBACK__"
// when the scripts define it at the time of the error. Looking the name up only then keeps
// it off every successful call.
int relayTraceback(lua_State* L)
{
    lua_settop(L, 1);
    lua_getglobal(L, "__G__TRACKBACK__");
    s_tracebackRan = lua_isfunction(L, -1);
    if (!s_tracebackRan) {
        lua_pop(L, 1);
        return 1;
    }
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// Puts "__G__TRACKBACK__" below the function at `functionIndex` (absolute) when the scripts
// define it; returns the handler's absolute index or 0.
int installTraceback(lua_State* L, int functionIndex)
{
    // The name is kept in the registry: looking it up hashes no string on every call.
    static char nameKey;
    lua_pushlightuserdata(L, &nameKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, "__G__TRACKBACK__");
        lua_pushlightuserdata(L, &nameKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_insert(L, functionIndex);
    return functionIndex;
}

void reportCallError(lua_State* L, int traceback, int status)
{
    // The traceback function only sees run-time errors: a memory error or an error inside
    // the handler itself would otherwise vanish without a line.
    if (traceback == 0 || status != LUA_ERRRUN) {
        // error() may raise any value; a non-string one is named by its type.
        const char* message = lua_tostring(L, -1);
        fennec::CCLog("[LUA ERROR] %s", message ? message : luaL_typename(L, -1));
        lua_pop(L, 1);
        if (traceback != 0)
            lua_remove(L, traceback);
        return;
    }
    lua_pop(L, 1);
    lua_remove(L, traceback);
}

const char kStackRegistryKey[] = "fennec.CCLuaStack";

// A collector may leave new garbage with a failing collector of its own at every round.
const int kMaxClosingCollections = 100;

int collectAllGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// The state a signal interrupts: written on the main thread, read by the signal handler.
std::atomic<lua_State*> s_interruptibleState(nullptr);

// Runs at the next instructions of whatever script is running, once.
void stopInterruptedScript(lua_State* L, lua_Debug* ar)
{
    (void)ar;
    lua_sethook(L, nullptr, 0, 0);
    luaL_error(L, "interrupted");
}

} // namespace

NS_FN_BEGIN

// The stack owning the virtual machine that runs L, also when L is a coroutine's thread.
static CCLuaStack* owningStack(lua_State* L)
{
    CCLuaStack* owner = CCLuaStack::stack(L);
    if (owner != nullptr)
        return owner;
    lua_getfield(L, LUA_REGISTRYINDEX, kStackRegistryKey);
    owner = static_cast<CCLuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return owner;
}

std::map<lua_State*, CCLuaStack*> CCLuaStack::s_map;
struct cc_timeval CCLuaStack::m_lasttime = {0, 0};

CCLuaStack::CCLuaStack()
    : m_state(nullptr)
    , m_callFromLua(0)
    , m_refusingNestedCalls(false)
    , m_tracebackRef(LUA_NOREF)
    , m_handlersRef(LUA_NOREF)
    , m_valuesRef(LUA_NOREF)
    , m_xxteaEnabled(false)
{
}

CCLuaStack::~CCLuaStack()
{
    close();
}

void CCLuaStack::close()
{
    if (m_state == nullptr)
        return;
    lua_State* expected = m_state;
    s_interruptibleState.compare_exchange_strong(expected, nullptr);
    lua_settop(m_state, 0);

    // The collectors of what is already garbage run first, as handler calls: an error in one
    // is reported like any script error. An erroring collector stops the collection it ran
    // in; the next one goes on with the collectors still waiting.
    for (int round = 0; round < kMaxClosingCollections; ++round) {
        lua_pushcfunction(m_state, collectAllGarbage);
        const int traceback = installTraceback(m_state, lua_gettop(m_state));
        ++m_callFromLua;
        const int status = lua_pcall(m_state, 0, 0, traceback);
        --m_callFromLua;
        if (status != 0) {
            reportCallError(m_state, traceback, status);
            continue;
        }
        if (traceback)
            lua_remove(m_state, traceback);
        break;
    }

    // The collectors of what is still reachable run inside lua_close, which drops their
    // errors. They count as script calls all the same: a failed misuse check in one is a Lua
    // error there, not the end of the process.
    ++m_callFromLua;
    lua_close(m_state);
    --m_callFromLua;
    s_map.erase(m_state);
    m_state = nullptr;
}

CCLuaStack* CCLuaStack::create()
{
    CCLuaStack* stack = new CCLuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

CCLuaStack* CCLuaStack::stack(lua_State* L)
{
    std::map<lua_State*, CCLuaStack*>::iterator it = s_map.find(L);
    return it == s_map.end() ? nullptr : it->second;
}

bool CCLuaStack::init()
{
    CCTime::gettimeofdayFennec(&m_lasttime, nullptr);

    m_state = luaL_newstate();
    CCAssert(m_state, "create Lua VM failed");
    s_map[m_state] = this;
    // Coroutines share the registry but not the state pointer: this finds the owner for them.
    lua_pushlightuserdata(m_state, this);
    lua_setfield(m_state, LUA_REGISTRYINDEX, kStackRegistryKey);

    lua_pushlightuserdata(m_state, reinterpret_cast<void*>(wrapCFunction));
    luaJIT_setmode(m_state, -1, LUAJIT_MODE_WRAPCFUNC | LUAJIT_MODE_ON);
    lua_pop(m_state, 1);

    // The jit library turns LuaJIT's compiler on: a game's hot loops run as machine code. A
    // script may still call jit.off(), as a phone that cannot generate code at run time runs.
    luaL_openlibs(m_state);
    s_interruptibleState.store(m_state);
    toluafix_open(m_state);
    lua_pushcfunction(m_state, relayTraceback);
    m_tracebackRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    lua_getfield(m_state, LUA_REGISTRYINDEX, TOLUA_REFID_FUNCTION_MAPPING);
    m_handlersRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    lua_getfield(m_state, LUA_REGISTRYINDEX, TOLUA_REFID_VALUE_MAPPING);
    m_valuesRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    tolua_Fennec_open(m_state);
    toluafix_open_tolua_module(m_state);
    CCLuaObjcBridge::luaopen_luaoc(m_state);

    addLuaLoader(fennec_lua_loader);

    lua_register(m_state, "print", lua_print);
    lua_register(m_state, "CCLuaLoadChunksFromZIP", lua_loadChunksFromZIP);

    luaopen_snapshot(m_state);
    luaopen_CCPhysicsWorld_luabinding(m_state);
    luaopen_LuaProxy(m_state);
    register_all_fennec_extension_manual(m_state);
    luaopen_fennec_extra_luabinding(m_state);
    tolua_web_socket_open(m_state);
    // Last: the preloaded modules may rely on everything registered before them.
    luaopen_lua_extensions(m_state);
    toluafix_speed_up_lookups(m_state);

    lua_settop(m_state, 0);
    return true;
}

void CCLuaStack::addSearchPath(const char* path)
{
    if (path == nullptr)
        return;
    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "path");
    const char* current = lua_tostring(m_state, -1);
    lua_pushfstring(m_state, "%s;%s/?.lua", current ? current : "", path);
    lua_setfield(m_state, -3, "path");
    lua_pop(m_state, 2);
}

void CCLuaStack::addLuaLoader(lua_CFunction func)
{
    if (func == nullptr)
        return;

    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "loaders");
    // Shift entries 2..n up by one so the new loader runs right after the preload loader.
    const int count = static_cast<int>(lua_objlen(m_state, -1));
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(m_state, -1, i);
        lua_rawseti(m_state, -2, i + 1);
    }
    lua_pushcfunction(m_state, func);
    lua_rawseti(m_state, -2, 2);
    lua_pop(m_state, 2);
}

// Objects and handler holders the scripts knew may die after the state closed; there is
// nothing left to forget then.
void CCLuaStack::removeScriptObjectByCCObject(CCObject* pObj)
{
    if (m_state != nullptr)
        toluafix_remove_ccobject_by_refid(m_state, pObj->m_nLuaID);
}

void CCLuaStack::removeScriptHandler(int nHandler)
{
    if (m_state != nullptr)
        toluafix_remove_function_by_refid(m_state, nHandler);
}

int CCLuaStack::reallocateScriptHandler(int nHandler)
{
    if (nHandler == 0 || !pushFunctionByHandler(nHandler))
        return 0;
    return toluafix_ref_function(m_state, lua_gettop(m_state), 0);
}

int CCLuaStack::executeString(const char* codes)
{
    if (codes == nullptr)
        return 0;
    lua_loadbuffer(m_state, codes, static_cast<int>(strlen(codes)), "");
    return executeFunction(0);
}

int CCLuaStack::executeScriptFile(const char* filename)
{
    CCAssert(filename, "CCLuaStack::executeScriptFile() - invalid filename");

    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    std::string fullPath = utils->fullPathForFilename(filename);
    unsigned long size = 0;
    FileBytes data(utils->getFileData(fullPath.c_str(), "rb", &size));
    if (!data) {
        // Running an unreadable file as an empty chunk would report success for nothing.
        CCLog("[LUA ERROR] load \"%s\", error: cannot open/read file.", fullPath.c_str());
        return 0;
    }
    const int status = lua_loadbuffer(m_state, reinterpret_cast<const char*>(data.get()),
                                      static_cast<int>(size), fullPath.c_str());
    data.reset();
    if (status != 0) {
        lua_pop(m_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int CCLuaStack::executeGlobalFunction(const char* functionName, int numArgs)
{
    if (functionName == nullptr) {
        lua_pop(m_state, numArgs);
        return 0;
    }
    lua_getglobal(m_state, functionName);
    if (!lua_isfunction(m_state, -1)) {
        CCLog("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        lua_pop(m_state, 1);
        return 0;
    }
    if (numArgs > 0)
        lua_insert(m_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

void CCLuaStack::clean()
{
    lua_settop(m_state, 0);
}

void CCLuaStack::settop(int top)
{
    lua_settop(m_state, top);
}

void CCLuaStack::copyValue(int index)
{
    lua_pushvalue(m_state, index);
}

void CCLuaStack::pushInt(int intValue)
{
    lua_pushinteger(m_state, intValue);
}

void CCLuaStack::pushFloat(float floatValue)
{
    lua_pushnumber(m_state, floatValue);
}

void CCLuaStack::pushBoolean(bool boolValue)
{
    lua_pushboolean(m_state, boolValue);
}

void CCLuaStack::pushString(const char* stringValue)
{
    lua_pushstring(m_state, stringValue);
}

void CCLuaStack::pushString(const char* stringValue, int length)
{
    lua_pushlstring(m_state, stringValue, length);
}

void CCLuaStack::pushNil()
{
    lua_pushnil(m_state);
}

void CCLuaStack::pushCCObject(CCObject* objectValue, const char* typeName)
{
    if (objectValue == nullptr) {
        lua_pushnil(m_state);
        return;
    }
    // An object already in the scripts' hands comes back through a slot of the registry's array
    // part, without the name lookups of the full push.
    if (objectValue->m_nLuaID != 0) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_valuesRef);
        if (toluafix_push_known_value(m_state, -1, objectValue->m_nLuaID, objectValue, typeName, false)) {
            lua_replace(m_state, -2);
            return;
        }
        lua_settop(m_state, -2);
    }
    pushNewCCObject(objectValue, typeName);
}

void CCLuaStack::pushNewCCObject(CCObject* objectValue, const char* typeName)
{
    toluafix_pushusertype_ccobject(m_state, static_cast<int>(objectValue->m_uID), &objectValue->m_nLuaID,
                                   objectValue, typeName);
}

void CCLuaStack::pushCCLuaValue(const CCLuaValue& value)
{
    switch (value.getType()) {
    case CCLuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case CCLuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case CCLuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case CCLuaValueTypeString:
        pushString(value.stringValue().c_str(), static_cast<int>(value.stringValue().size()));
        break;
    case CCLuaValueTypeDict:
        pushCCLuaValueDict(value.dictValue());
        break;
    case CCLuaValueTypeArray:
        pushCCLuaValueArray(value.arrayValue());
        break;
    case CCLuaValueTypeCCObject:
        pushCCObject(value.ccobjectValue(), value.getCCObjectTypename().c_str());
        break;
    }
}

void CCLuaStack::pushCCLuaValueDict(const CCLuaValueDict& dict)
{
    lua_newtable(m_state);
    for (CCLuaValueDictIterator it = dict.begin(); it != dict.end(); ++it) {
        lua_pushlstring(m_state, it->first.c_str(), it->first.size());
        pushCCLuaValue(it->second);
        lua_rawset(m_state, -3);
    }
}

void CCLuaStack::pushCCLuaValueArray(const CCLuaValueArray& array)
{
    lua_newtable(m_state);
    int index = 1;
    for (CCLuaValueArrayIterator it = array.begin(); it != array.end(); ++it) {
        pushCCLuaValue(*it);
        lua_rawseti(m_state, -2, index++);
    }
}

bool CCLuaStack::pushFunctionByHandler(int nHandler)
{
    toluafix_get_function_by_refid(m_state, nHandler);
    if (!lua_isfunction(m_state, -1)) {
        CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

int CCLuaStack::executeFunction(int numArgs)
{
    if (!admitsHandlerCall(numArgs + 1))
        return 0;
    ++m_callFromLua;
    const int result = lua_execute(m_state, numArgs);
    --m_callFromLua;
    return result;
}

int CCLuaStack::lua_execute(lua_State* L, int numArgs)
{
    const int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(L, functionIndex)) {
        CCLog("value at stack [%d] is not function", functionIndex);
        lua_pop(L, numArgs + 1);
        return 0;
    }

    const int traceback = installTraceback(L, lua_gettop(L) + functionIndex + 1);
    const int status = lua_pcall(L, numArgs, 1, traceback);
    if (status != 0) {
        reportCallError(L, traceback, status);
        return 0;
    }

    const int result = toIntegerResult(L);
    lua_pop(L, 1);
    if (traceback)
        lua_remove(L, traceback);
    return result;
}

bool CCLuaStack::executeFunctionKeepingResult(int numArgs)
{
    if (!admitsHandlerCall(numArgs + 1))
        return false;
    const int functionIndex = lua_gettop(m_state) - numArgs;
    if (!lua_isfunction(m_state, functionIndex)) {
        CCLog("value at stack [%d] is not function", -(numArgs + 1));
        lua_pop(m_state, numArgs + 1);
        return false;
    }
    const int traceback = installTraceback(m_state, functionIndex);
    ++m_callFromLua;
    const int status = lua_pcall(m_state, numArgs, 1, traceback);
    --m_callFromLua;
    if (status != 0) {
        reportCallError(m_state, traceback, status);
        return false;
    }
    if (traceback)
        lua_remove(m_state, traceback);
    return true;
}

int CCLuaStack::executeFunctionByHandler(int nHandler, int numArgs)
{
    if (!pushFunctionByHandler(nHandler))
        return 0;
    if (numArgs > 0)
        lua_insert(m_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

bool CCLuaStack::admitsHandlerCall(int pushed)
{
    if (m_callFromLua <= 1) {
        m_refusingNestedCalls = false;
        s_nestingRefusalPending = false;
        return true;
    }
    if (m_callFromLua < kMaxNestedHandlerCalls && !m_refusingNestedCalls)
        return true;
    lua_pop(m_state, pushed);
    if (!m_refusingNestedCalls) {
        m_refusingNestedCalls = true;
        s_nestingRefusalPending = true;
    }
    return false;
}

// The start of every handler call: pushes the traceback function, the handler table, with
// `withValues` the value table, and on top the handler's function. False, with the error
// logged, when the handler is no function, and with nothing pushed when handler calls nest
// too deep; the caller resets the stack either way.
inline bool CCLuaStack::pushHandlerFunction(int nHandler, bool withValues)
{
    if (!admitsHandlerCall(0))
        return false;
    lua_State* L = m_state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_tracebackRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_handlersRef);
    int handlers = -1;
    if (withValues) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_valuesRef);
        handlers = -2;
    }
    lua_rawgeti(L, handlers, nHandler);
    if (lua_type(L, -1) == LUA_TFUNCTION)
        return true;
    CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
    return false;
}

int CCLuaStack::pushHandler(int nHandler)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L);
    if (!pushHandlerFunction(nHandler, false)) {
        lua_settop(L, base);
        return -1;
    }
    return base;
}

// callHandler's work, shared with the engine's one-step calls: the error function is at
// `traceback`.
static inline int runHandler(lua_State* L, int traceback, int numArgs, int& callsFromLua)
{
    ++callsFromLua;
    const int status = lua_pcall(L, numArgs, 1, traceback);
    --callsFromLua;
    int result = 0;
    if (status != 0) {
        const bool reported = status == LUA_ERRRUN && s_tracebackRan;
        s_tracebackRan = false;
        if (!reported)
            reportCallError(L, 0, status);
    } else {
        result = toIntegerResult(L);
    }
    return result;
}

int CCLuaStack::callHandlerWithObject(int nHandler, CCObject* object, const char* typeName)
{
    lua_State* L = m_state;
    // Relative indices: the stack ends empty whatever it held. The value table goes below the
    // function, where the call's end removes it.
    int result = 0;
    if (pushHandlerFunction(nHandler, true)) {
        if (object->m_nLuaID == 0 || !toluafix_push_known_value(L, -2, object->m_nLuaID, object, typeName, true))
            pushNewCCObject(object, typeName);
        // stack: traceback handlers values function object
        result = runHandler(L, -5, 1, m_callFromLua);
    }
    lua_settop(L, 0);
    return result;
}

int CCLuaStack::callHandlerWithNumber(int nHandler, lua_Number value)
{
    lua_State* L = m_state;
    const int base = lua_gettop(L);
    int result = 0;
    if (pushHandlerFunction(nHandler, false)) {
        lua_pushnumber(L, value);
        // stack: traceback handlers function value
        result = runHandler(L, base + 1, 1, m_callFromLua);
    }
    lua_settop(L, base);
    return result;
}

int CCLuaStack::callHandler(int base, int numArgs)
{
    const int result = runHandler(m_state, base + 1, numArgs, m_callFromLua);
    lua_settop(m_state, base);
    return result;
}

int CCLuaStack::executeFunctionReturnArray(int nHandler, int nNumArgs, int nNummResults, CCArray* pResultArray)
{
    if (pResultArray == nullptr)
        return 0;
    if (!admitsHandlerCall(nNumArgs))
        return 0;
    if (!pushFunctionByHandler(nHandler)) {
        lua_settop(m_state, 0);
        return 1;
    }
    if (nNumArgs > 0)
        lua_insert(m_state, -(nNumArgs + 1));

    const int functionIndex = lua_gettop(m_state) - nNumArgs;
    const int traceback = installTraceback(m_state, functionIndex);

    ++m_callFromLua;
    const int status = lua_pcall(m_state, nNumArgs, nNummResults, traceback);
    --m_callFromLua;
    if (status != 0) {
        reportCallError(m_state, traceback, status);
        return 0;
    }

    if (nNummResults <= 0) {
        if (traceback)
            lua_remove(m_state, traceback);
        return 0;
    }
    // Results go in from the last to the first; values with no object form add nothing.
    for (int i = 0; i < nNummResults; ++i) {
        if (lua_type(m_state, -1) == LUA_TBOOLEAN) {
            pResultArray->addObject(CCBool::create(lua_toboolean(m_state, -1) != 0));
        } else if (lua_type(m_state, -1) == LUA_TNUMBER) {
            pResultArray->addObject(CCDouble::create(lua_tonumber(m_state, -1)));
        } else if (lua_type(m_state, -1) == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(m_state, -1, &length);
            pResultArray->addObject(CCString::create(std::string(text, length)));
        } else if (lua_type(m_state, -1) == LUA_TUSERDATA) {
            CCObject* object = static_cast<CCObject*>(tolua_tousertype(m_state, -1, nullptr));
            if (object != nullptr)
                pResultArray->addObject(object);
        }
        lua_pop(m_state, 1);
    }
    if (traceback)
        lua_remove(m_state, traceback);
    lua_settop(m_state, 0);
    return 1;
}

bool CCLuaStack::loadChunksFromZip(const char* zipFilePath)
{
    pushString(zipFilePath);
    lua_loadChunksFromZIP(m_state);
    const bool success = lua_toboolean(m_state, -1) != 0;
    lua_pop(m_state, 1);
    return success;
}

bool CCLuaStack::setXXTEAKeyAndSign(const char* key, int keyLen)
{
    return setXXTEAKeyAndSign(key, keyLen, "XXTEA", 5);
}

bool CCLuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen)
{
    m_xxteaKey.clear();
    m_xxteaSign.clear();
    m_xxteaEnabled = false;
    if (key == nullptr || keyLen <= 0 || sign == nullptr || signLen <= 0)
        return false;

    m_xxteaKey.assign(key, key + keyLen);
    m_xxteaSign.assign(sign, sign + signLen);
    m_xxteaEnabled = true;
    return true;
}

bool CCLuaStack::isEnciphered(const unsigned char* data, unsigned long size) const
{
    return m_xxteaEnabled && size >= m_xxteaSign.size() &&
           memcmp(data, m_xxteaSign.data(), m_xxteaSign.size()) == 0;
}

void CCLuaStack::interruptRunningScript()
{
    lua_State* L = s_interruptibleState.load();
    if (L != nullptr)
        lua_sethook(L, stopInterruptedScript, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

void CCLuaStack::cancelInterruption()
{
    lua_State* L = s_interruptibleState.load();
    if (L != nullptr && lua_gethook(L) == stopInterruptedScript)
        lua_sethook(L, nullptr, 0, 0);
}

bool CCLuaStack::handleAssert(const char* msg)
{
    if (m_callFromLua == 0)
        return false;

    lua_State* L = s_runningState ? s_runningState : m_state;
    lua_pushfstring(L, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    lua_error(L);
    return true;
}

int CCLuaStack::lua_loadbuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    // A coroutine that requires an enciphered module deciphers it like the main state does.
    CCLuaStack* owner = owningStack(L);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(chunk);
    int status = 0;
    if (owner != nullptr && chunkSize >= 0 && owner->isEnciphered(bytes, static_cast<unsigned long>(chunkSize))) {
        const size_t signLength = owner->m_xxteaSign.size();
        xxtea_long plainLength = 0;
        MallocBytes plain(xxtea_decrypt(bytes + signLength, static_cast<xxtea_long>(chunkSize - signLength),
                                        reinterpret_cast<const unsigned char*>(owner->m_xxteaKey.data()),
                                        static_cast<xxtea_long>(owner->m_xxteaKey.size()), &plainLength));
        if (!plain) {
            // A damaged chunk or a wrong key: an error, never an empty chunk that "succeeds".
            CCLog("[LUA ERROR] load \"%s\", error: cannot decipher chunk.", chunkName);
            lua_pushfstring(L, "cannot decipher chunk \"%s\"", chunkName);
            return LUA_ERRSYNTAX;
        }
        status = luaL_loadbuffer(L, reinterpret_cast<const char*>(plain.get()), plainLength, chunkName);
    } else {
        status = luaL_loadbuffer(L, chunk, chunkSize, chunkName);
    }

    switch (status) {
    case 0:
        break;
    case LUA_ERRFILE:
        CCLog("[LUA ERROR] load \"%s\", error: cannot open/read file.", chunkName);
        break;
    case LUA_ERRMEM:
        CCLog("[LUA ERROR] load \"%s\", error: memory allocation error.", chunkName);
        break;
    case LUA_ERRSYNTAX: {
        // Lua's own message names the chunk, the line and what is wrong there.
        const char* reason = lua_tostring(L, -1);
        CCLog("[LUA ERROR] load \"%s\", error: syntax error during pre-compilation. %s", chunkName,
              reason != nullptr ? reason : "");
        break;
    }
    default:
        CCLog("[LUA ERROR] load \"%s\", error: unknown.", chunkName);
        break;
    }
    return status;
}

int CCLuaStack::lua_print(lua_State* L)
{
    struct cc_timeval now;
    float stamp = 0.0f;
    if (CCTime::gettimeofdayFennec(&now, nullptr) != 0) {
        CCLog("CCLuaStack:lua_print() - error in gettimeofday");
        now.tv_sec = 0;
        now.tv_usec = 0;
    }
    if (m_lasttime.tv_sec != 0) {
        stamp = static_cast<float>(now.tv_sec - m_lasttime.tv_sec) +
                static_cast<float>(now.tv_usec - m_lasttime.tv_usec) / 1000000.0f;
    } else {
        m_lasttime = now;
    }

    char header[64];
    snprintf(header, sizeof(header), "[%.4f] ", stamp);
    std::string text(header);

    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        const int type = lua_type(L, i);
        switch (type) {
        case LUA_TTABLE:
            text += "table";
            break;
        case LUA_TNONE:
            text += "none";
            break;
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TFUNCTION:
            text += "function";
            break;
        case LUA_TLIGHTUSERDATA:
            text += "lightuserdata";
            break;
        case LUA_TTHREAD:
            text += "thread";
            break;
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            size_t length = 0;
            const char* value = lua_tolstring(L, i, &length);
            text.append(value, length);
            break;
        }
        default:
            text += lua_typename(L, type);
            break;
        }
        if (i != count)
            text += "  ";
    }
    CCLuaLog(text.c_str());
    return 0;
}

int CCLuaStack::lua_loadChunksFromZIP(lua_State* L)
{
    if (lua_gettop(L) < 1) {
        CCLog("lua_loadChunksFromZIP() - invalid arguments");
        return 0;
    }

    const char* name = lua_tostring(L, -1);
    std::string zipName = name ? name : "";
    lua_settop(L, 0);

    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    std::string zipFilePath = utils->fullPathForFilename(zipName.c_str());
    CCLuaStack* owner = owningStack(L);

    unsigned long size = 0;
    FileBytes fileData(zipName.empty() ? nullptr : utils->getFileData(zipFilePath.c_str(), "rb", &size));
    MallocBytes plain;
    const unsigned char* archiveBytes = fileData.get();
    unsigned long archiveSize = size;
    bool enciphered = false;

    if (fileData && owner != nullptr && owner->isEnciphered(fileData.get(), size)) {
        const size_t signLength = owner->m_xxteaSign.size();
        xxtea_long plainLength = 0;
        plain.reset(xxtea_decrypt(fileData.get() + signLength, static_cast<xxtea_long>(size - signLength),
                                  reinterpret_cast<const unsigned char*>(owner->m_xxteaKey.data()),
                                  static_cast<xxtea_long>(owner->m_xxteaKey.size()), &plainLength));
        fileData.reset();
        archiveBytes = plain.get();
        archiveSize = plainLength;
        enciphered = true;
    }

    CCZipFile* zip = archiveBytes ? CCZipFile::createWithBuffer(archiveBytes, archiveSize) : nullptr;
    if (zip == nullptr) {
        CCLog("lua_loadChunksFromZIP() - not found or invalid zip file: %s", zipFilePath.c_str());
        lua_pushboolean(L, 0);
        return 1;
    }

    CCLog("lua_loadChunksFromZIP() - load zip file: %s%s", zipFilePath.c_str(), enciphered ? "*" : "");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");

    // One pass in archive order: a lookup by name per entry would cost a scan each, and with
    // two entries of one name would jump back to the first and walk on from there forever.
    int count = 0;
    for (std::string filename = zip->getFirstFilename(); !filename.empty(); filename = zip->getNextFilename()) {
        unsigned long entrySize = 0;
        FileBytes entry(zip->getCurrentFileData(&entrySize));
        if (!entry || entrySize == 0)
            continue;
        if (lua_loadbuffer(L, reinterpret_cast<const char*>(entry.get()), static_cast<int>(entrySize),
                           filename.c_str()) == 0) {
            lua_setfield(L, -2, filename.c_str());
            ++count;
        } else {
            lua_pop(L, 1);
        }
    }
    // The archive reads its buffer in place: close it before the buffer goes.
    zip->close();
    CCLog("lua_loadChunksFromZIP() - loaded chunks count: %d", count);
    lua_pop(L, 2);
    lua_pushboolean(L, 1);
    return 1;
}

NS_FN_END
