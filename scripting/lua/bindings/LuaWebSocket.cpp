// tolua_web_socket_open: the "WebSocket" class for scripts, written by hand because its
// sends take raw bytes with zero bytes inside and its handlers are Lua functions.
#include "scripting/lua/bindings/LuaWebSocket.h"

#include <cmath>
#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "script_support/CCScriptSupport.h"
#include "scripting/lua/bindings/LuaScriptFunctions.h"
#include "scripting/lua/fennec_support/CCLuaEngine.h"
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

namespace fennec {

// Couples a native socket to Lua in both directions. Script calls enter through the lua_WebSocket_
// functions, which check their arguments before they touch the socket. Events come back through
// the on... callbacks, which look up the handler id stored for their kind in _mapScriptHandler and
// call it through the script engine. The map owns those ids: replacing a handler, unregistering it
// or destroying the socket gives the id back to the engine. The Lua value owns the socket, so
// collecting the value deletes it, closing the connection before the handlers are dropped.
LuaWebSocket::~LuaWebSocket()
{
    closeSilently();
    for (int type = kWebSocketScriptHandlerOpen; type <= kWebSocketScriptHandlerError; ++type)
        unregisterScriptHandler(static_cast<WebSocketScriptHandlerType>(type));
}

// Ownership of `handler` passes to the map. It has to be a new reference, not the id already
// stored for this kind, because the stored one is released before the new one is written.
void LuaWebSocket::registerScriptHandler(int handler, WebSocketScriptHandlerType type)
{
    unregisterScriptHandler(type);
    _mapScriptHandler[type] = handler;
}

void LuaWebSocket::unregisterScriptHandler(WebSocketScriptHandlerType type)
{
    auto found = _mapScriptHandler.find(type);
    if (found == _mapScriptHandler.end())
        return;
    // The id is copied out first because erasing invalidates `found`. The entry is gone before the
    // engine releases the function, so the map does not hold a released id in between.
    const int handler = found->second;
    _mapScriptHandler.erase(found);
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

// Here -1 means that no handler is registered, unlike the engine's event methods, which use 0 for
// that.
int LuaWebSocket::getScriptHandler(WebSocketScriptHandlerType type) const
{
    auto found = _mapScriptHandler.find(type);
    return found == _mapScriptHandler.end() ? -1 : found->second;
}

void LuaWebSocket::runEvent(WebSocketScriptHandlerType type, const char* name)
{
    const int handler = getScriptHandler(type);
    if (handler == -1)
        return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeEvent(handler, name);
}

void LuaWebSocket::onOpen(WebSocket*)
{
    runEvent(kWebSocketScriptHandlerOpen, "");
}

// A message's bytes reach the handler whole, zero bytes included; a binary one comes with its
// length.
void LuaWebSocket::onMessage(WebSocket*, const WebSocket::Data& data)
{
    const int handler = getScriptHandler(kWebSocketScriptHandlerMessage);
    // Only the Lua engine offers the stack needed to push counted bytes and a second argument. The
    // cast gives nullptr when there is no engine or one of another kind, and the message is then
    // dropped.
    CCLuaEngine* engine = dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    if (handler == -1 || engine == nullptr)
        return;
    CCLuaStack* stack = engine->getLuaStack();
    stack->pushString(data.bytes, data.len);
    if (data.isBinary)
        stack->pushInt(data.len);
    // The count has to match the pushes above: five bytes of text call handler(bytes), five binary
    // bytes call handler(bytes, 5).
    stack->executeFunctionByHandler(handler, data.isBinary ? 2 : 1);
    stack->clean();
}

void LuaWebSocket::onClose(WebSocket*)
{
    runEvent(kWebSocketScriptHandlerClose, "");
}

// The handler hears the kind of error and, after it, why the connection failed in words.
void LuaWebSocket::onError(WebSocket*, const WebSocket::ErrorCode& error)
{
    const char* name = "unknown";
    if (error == kErrorTimeout)
        name = "timeout";
    else if (error == kErrorConnectionFailure)
        name = "connection";
    const int handler = getScriptHandler(kWebSocketScriptHandlerError);
    CCLuaEngine* engine = dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    if (handler == -1 || engine == nullptr)
        return;
    CCLuaStack* stack = engine->getLuaStack();
    stack->pushString(name);
    // A timeout thus calls handler("timeout", reason), and a code outside the two known ones calls
    // handler("unknown", reason). The reason is pushed with its size, so it does not end at a zero
    // byte.
    stack->pushString(getErrorReason().c_str(), static_cast<int>(getErrorReason().size()));
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}

} // namespace fennec

using namespace fennec;

namespace {

// Runs when Lua collects a value that pushNewSocket registered. The pointer is cast back to
// exactly the type that was pushed, which matters because the class has two bases. A dead value
// yields NULL, and deleting NULL does nothing.
int collectWebSocket(lua_State* L)
{
    delete static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// A string argument whole, zero bytes included: a URL or protocol name with one inside is
// refused as it is, not cut short into another.
std::string wholeString(lua_State* L, int index)
{
    // Callers check the argument with toluafix_isstring first: lua_tolstring returns NULL for a
    // value that is neither a string nor a number, and a std::string can't be built from that.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// The shared end of the three creators. `protocols` is nullptr when the script named none, and
// otherwise points to a vector in the creator's frame.
int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>* protocols)
{
    auto* socket = new LuaWebSocket();
    // The socket is passed to init as its own delegate, which is how its events reach the
    // callbacks above.
    socket->init(*socket, url, protocols);
    tolua_pushusertype(L, socket, "WebSocket");
    // Puts the value just pushed on the collector list, so that Lua owns the socket and
    // collectWebSocket frees it. Without this entry, dropping the value in a script would leak the
    // object.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int lua_WebSocket_create(lua_State* L)
{
    tolua_Error err;
    // Argument 1 is the class table, as in WebSocket:create(url), so the URL is argument 2. The
    // chain stops at the first failed check, so `err` describes that mismatch, and tolua_isnoobj
    // refuses surplus arguments.
    if (!tolua_isusertable(L, 1, "WebSocket", 0, &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'create'.", &err);
        return 0;
    }
    return pushNewSocket(L, wholeString(L, 2), nullptr);
}

int lua_WebSocket_createByAProtocol(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "WebSocket", 0, &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !toluafix_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'createByAProtocol'.", &err);
        return 0;
    }
    // The strings are built after the checks, because a Lua error raised by longjmp would skip
    // their destructors.
    const std::vector<std::string> protocols{ wholeString(L, 3) };
    return pushNewSocket(L, wholeString(L, 2), &protocols);
}

int lua_WebSocket_createByProtocolArray(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "WebSocket", 0, &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "CCArray", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'createByProtocolArray'.", &err);
        return 0;
    }
    std::vector<std::string> protocols;
    // nil passes the class check, so the array can be NULL here. The socket then gets an empty
    // list rather than the nullptr that create passes.
    if (auto* array = static_cast<CCArray*>(tolua_tousertype(L, 3, nullptr))) {
        for (unsigned int i = 0; i < array->count(); ++i) {
            // Elements of another class are skipped: an array of "a", a CCInteger and "b" asks for
            // the two protocols "a" and "b".
            if (auto* name = dynamic_cast<CCString*>(array->objectAtIndex(i)))
                protocols.push_back(std::string(name->getCString(), name->length()));
        }
    }
    return pushNewSocket(L, wholeString(L, 2), &protocols);
}

const char kWebSocket[] = "WebSocket";

// A socket whose object has died (a script value left from a game that collected it) is no
// error: its calls do nothing, and its state reads -1.
LuaWebSocket* socketSelf(lua_State* L, const char* function, const char* argumentErrorName = nullptr)
{
    return static_cast<LuaWebSocket*>(scriptSelfOrDead(L, kWebSocket, function, argumentErrorName));
}

// Raises the argument error of the function when `argumentsMatch` is false.
void checkArguments(lua_State* L, bool argumentsMatch, tolua_Error* err, const char* function)
{
    // The checks have already run when this body starts, since they are evaluated as the call's
    // arguments. `err` is read only after a failed check has filled it.
    if (!argumentsMatch)
        tolua_error(L, function, err);
}

int lua_WebSocket_getReadyState(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "getReadyState");
    tolua_Error err;
    // Arguments are checked even when the socket is dead, so a malformed call is an error whatever
    // the object's state.
    checkArguments(L, tolua_isnoobj(L, 2, &err), &err, "#ferror in function 'getReadyState'.");
    lua_pushinteger(L, self == nullptr ? -1 : static_cast<int>(self->getReadyState()));
    return 1;
}

// Its argument errors keep the name the function had before it was renamed.
int lua_WebSocket_sendTextMsg(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "sendTextMsg", "sendStrMsg");
    tolua_Error err;
    checkArguments(L, toluafix_isstring(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err), &err,
                   "#ferror in function 'sendStrMsg'.");
    const std::string text = wholeString(L, 2);
    if (self != nullptr && !text.empty())
        self->send(text);
    return 0;
}

int lua_WebSocket_sendBinaryStringMsg(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "sendBinaryStringMsg");
    tolua_Error err;
    checkArguments(L, toluafix_isstring(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err), &err,
                   "#ferror in function 'sendBinaryStringMsg'.");
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 2, &length);
    // An empty string or one longer than 2147483647 bytes is dropped without an error; within that
    // range the cast to unsigned int loses nothing. The bytes belong to the Lua string, which
    // stays at index 2 during the call.
    if (self != nullptr && length > 0 && length <= 0x7FFFFFFFu)
        self->send(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(length));
    return 0;
}

// Reduces a number to a byte modulo 256: 300 gives 44, -1 gives 255, 3.9 gives 3. NaN and the
// infinities give 0. The reduction comes before the cast because converting an out-of-range double
// to unsigned char is undefined.
unsigned char lowByte(lua_Number value)
{
    if (!std::isfinite(value))
        return 0;
    double low = std::fmod(std::trunc(value), 256.0);
    // fmod keeps the sign of its dividend, so -1 arrives here as -1 and becomes 255.
    if (low < 0)
        low += 256.0;
    return static_cast<unsigned char>(low);
}

int lua_WebSocket_sendBinaryMsg(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "sendBinaryMsg");
    tolua_Error err;
    checkArguments(L, tolua_istable(L, 2, 0, &err) && toluafix_isnumber(L, 3, 0, &err) && tolua_isnoobj(L, 4, &err),
                   &err, "#ferror in function 'sendBinaryMsg'.");
    const lua_Number length = lua_tonumber(L, 3);
    // Written as a negation so that NaN also ends here, along with zero, negative lengths and
    // fractions below 1.
    if (!(length >= 1))
        return 0;
    const size_t entries = lua_objlen(L, 2);
    // Compared as numbers, before any conversion to an integer, so infinity or a huge length is
    // refused and cannot size the vector. With 3 entries a length of 3.7 is an error; with 4 it
    // passes and sends 3 bytes.
    if (length > static_cast<lua_Number>(entries))
        return luaL_error(L, "WebSocket:sendBinaryMsg - the length %f is above the table's %d entries", length,
                          static_cast<int>(entries));
    // Tested after the length, so a wrong length is reported on a dead socket too.
    if (self == nullptr)
        return 0;
    const size_t count = static_cast<size_t>(length);
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        // An entry that is not a number reads as 0: {72, "x", 300} with length 3 sends the bytes
        // 72, 0 and 44.
        bytes[i] = lowByte(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    self->send(bytes.data(), static_cast<unsigned int>(count));
    return 0;
}

int lua_WebSocket_close(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "close");
    tolua_Error err;
    checkArguments(L, tolua_isnoobj(L, 2, &err), &err, "#ferror in function 'close'.");
    if (self != nullptr)
        self->close();
    return 0;
}

// Accepts the whole numbers 0 to 3, which makes the later cast to the enum valid. 1.5 fails the
// last test and NaN fails the comparisons.
bool isHandlerKind(lua_Number kind)
{
    return kind >= LuaWebSocket::kWebSocketScriptHandlerOpen && kind <= LuaWebSocket::kWebSocketScriptHandlerError &&
           kind == std::trunc(kind);
}

int lua_WebSocket_registerScriptHandler(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "registerScriptHandler");
    tolua_Error err;
    checkArguments(L,
                   toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) && toluafix_isnumber(L, 3, 0, &err) &&
                       tolua_isnoobj(L, 4, &err),
                   &err, "#ferror in function 'registerScriptHandler'.");
    const lua_Number kind = lua_tonumber(L, 3);
    // Refused before toluafix_ref_function runs; a reference taken first would have no owner once
    // the error leaves the function.
    if (!isHandlerKind(kind))
        return luaL_error(L, "WebSocket:registerScriptHandler - no handler kind %f", kind);
    // A dead socket takes no reference, as there is no map to release it later.
    if (self != nullptr)
        self->registerScriptHandler(toluafix_ref_function(L, 2, 0),
                                    static_cast<LuaWebSocket::WebSocketScriptHandlerType>(static_cast<int>(kind)));
    return 0;
}

int lua_WebSocket_unregisterScriptHandler(lua_State* L)
{
    LuaWebSocket* self = socketSelf(L, "unregisterScriptHandler");
    tolua_Error err;
    checkArguments(L, toluafix_isnumber(L, 2, 0, &err) && tolua_isnoobj(L, 3, &err), &err,
                   "#ferror in function 'unregisterScriptHandler'.");
    const lua_Number kind = lua_tonumber(L, 2);
    // Unlike registering, an unknown kind is ignored here: no handler can be stored under it.
    if (self != nullptr && isHandlerKind(kind))
        self->unregisterScriptHandler(static_cast<LuaWebSocket::WebSocketScriptHandlerType>(static_cast<int>(kind)));
    return 0;
}

} // namespace

int tolua_web_socket_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "WebSocket");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    static const struct {
        const char* name;
        int value;
    } kConstants[] = {
        { "kStateConnecting", extension::WebSocket::kStateConnecting },
        { "kStateOpen", extension::WebSocket::kStateOpen },
        { "kStateClosing", extension::WebSocket::kStateClosing },
        { "kStateClosed", extension::WebSocket::kStateClosed },
        { "kWebSocketScriptHandlerOpen", LuaWebSocket::kWebSocketScriptHandlerOpen },
        { "kWebSocketScriptHandlerMessage", LuaWebSocket::kWebSocketScriptHandlerMessage },
        { "kWebSocketScriptHandlerClose", LuaWebSocket::kWebSocketScriptHandlerClose },
        { "kWebSocketScriptHandlerError", LuaWebSocket::kWebSocketScriptHandlerError },
    };
    // Set while the global module is open, so scripts read kStateOpen and the others as plain
    // globals, without the class name.
    for (const auto& constant : kConstants)
        tolua_constant(L, constant.name, constant.value);
    // collectWebSocket is tied to the class here; the empty base name gives it no parent.
    tolua_cclass(L, kWebSocket, kWebSocket, "", collectWebSocket);
    tolua_beginmodule(L, kWebSocket);
    static const struct {
        const char* name;
        lua_CFunction function;
        bool method;
    } kFunctions[] = {
        { "create", lua_WebSocket_create, false },
        { "createByAProtocol", lua_WebSocket_createByAProtocol, false },
        { "createByProtocolArray", lua_WebSocket_createByProtocolArray, false },
        { "getReadyState", lua_WebSocket_getReadyState, true },
        { "sendTextMsg", lua_WebSocket_sendTextMsg, true },
        { "sendBinaryStringMsg", lua_WebSocket_sendBinaryStringMsg, true },
        { "sendBinaryMsg", lua_WebSocket_sendBinaryMsg, true },
        { "close", lua_WebSocket_close, true },
        { "registerScriptHandler", lua_WebSocket_registerScriptHandler, true },
        { "unregisterScriptHandler", lua_WebSocket_unregisterScriptHandler, true },
    };
    // `method` sets both the recorded self class and the dead-object flag. That holds because each
    // function marked true gets its object through socketSelf; a new one that uses scriptSelf
    // needs a separate flag.
    for (const auto& entry : kFunctions) {
        tolua_function(L, entry.name, entry.function);
        recordScriptFunction(L, kWebSocket, entry.name, entry.function, entry.method ? kWebSocket : nullptr,
                             entry.method);
    }
    // Closes the class table, then the global module, matching the two tolua_beginmodule calls.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}
