// luaopen_fennec_extra_luabinding: the network and device services for scripts. The
// generated group holds the plain methods and constants; the functions here take Lua
// strings with lengths (never reading past a string's end), raw bytes with zero bytes
// inside, and listeners whose URL must be checked before anything is allocated.
#include <cstring>
#include <memory>
#include <string>

#include "ccMacros.h"
#include "external/extra/crypto/CCCrypto.h"
#include "external/extra/crypto/base64/libbase64.h"
#include "external/extra/network/CCHTTPRequest.h"
#include "external/extra/network/CCNetwork.h"
#include "scripting/lua/bindings/LuaFennecManual.h"
#include "scripting/lua/fennec_support/LuaModuleRegistrations.h"
#include "scripting/lua/fennec_support/tolua_fix.h"

// Gives scripts hand-written entry points for ciphers, Base64, MD5 and HTTP requests, laid over
// the generated group, which is opened first. A call checks its arguments, raising a Lua error on
// a wrong type, then passes plain pointers and lengths to the C++ classes and pushes the result.
// Input pointers refer to memory owned by Lua strings, which stays valid while the arguments are
// on the stack; output is copied into a new Lua string before its buffer is released. Functions
// become visible to scripts through the table in the open function at the end.
int tolua_fennec_extra_open(lua_State* L);

using namespace fennec;
using namespace fennec::extra;

namespace {

// For buffers the crypto calls return to their caller, which are released with free and not with
// delete.
struct FreeDeleter
{
    void operator()(void* p) const { free(p); }
};

// The string at `index` and the length a script claims for it: a claim longer than the
// string is cut to the string; a negative claim gives -1.
int claimedLength(lua_State* L, int stringIndex, int lengthIndex, const unsigned char** bytes)
{
    size_t available = 0;
    *bytes = reinterpret_cast<const unsigned char*>(lua_tolstring(L, stringIndex, &available));
    const lua_Number claimed = lua_tonumber(L, lengthIndex);
    // The negated test also catches NaN, which would pass a plain "claimed < 0".
    if (!(claimed >= 0))
        return -1;
    // The limit stays within int, so the cast below cannot overflow. For a 10-byte string a claim
    // of 25 gives 10, 4 gives 4, and 4.7 is truncated to 4.
    const lua_Number limit = static_cast<lua_Number>(available < 0x7FFFFFFF ? available : 0x7FFFFFFF);
    return static_cast<int>(claimed < limit ? claimed : limit);
}

// Copies the bytes with an explicit length, so zero bytes inside survive. A length of 0 gives nil
// just as a failure does: a script cannot tell an empty result from a failed one.
void pushBytesOrNil(lua_State* L, const void* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        lua_pushnil(L);
    else
        lua_pushlstring(L, static_cast<const char*>(bytes), static_cast<size_t>(length));
}

// The class table itself must be argument 1, as a colon call such as CCCrypto:MD5(text) passes it.
// The script's own arguments therefore start at index 2.
bool isStaticCall(lua_State* L, const char* className, tolua_Error* err)
{
    return tolua_isusertable(L, 1, className, 0, err) != 0;
}

// (data, length, key, key length) of the byte-string ciphers, lengths bounded by their
// strings.
struct CipherArguments
{
    // Both pointers borrow the Lua strings' memory and must not be freed or kept after the call.
    const unsigned char* input = nullptr;
    int inputLength = 0;
    const unsigned char* key = nullptr;
    int keyLength = 0;
};

// False after the argument error.
bool readCipherArguments(lua_State* L, const char* function, CipherArguments& arguments)
{
    tolua_Error err;
    // The last test refuses surplus arguments: index 6 must be empty.
    if (!isStaticCall(L, "CCCrypto", &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !toluafix_isnumber(L, 3, 0, &err) || !toluafix_isstring(L, 4, 0, &err) ||
        !toluafix_isnumber(L, 5, 0, &err) || !tolua_isnoobj(L, 6, &err)) {
        tolua_error(L, function, &err);
        return false;
    }
    // A negative claim is no argument error here; it arrives in the structure as -1 for the caller
    // to handle.
    arguments.inputLength = claimedLength(L, 2, 3, &arguments.input);
    arguments.keyLength = claimedLength(L, 4, 5, &arguments.key);
    return true;
}

// The shared body of both directions. `function` is the complete message format for tolua_error,
// not a bare function name.
int cryptAES256(lua_State* L, bool decrypt, const char* function)
{
    CipherArguments a;
    if (!readCipherArguments(L, function, a))
        return 0;
    // An empty input is let through, an empty key is not. The last test keeps the addition of 32
    // below from overflowing int.
    if (a.inputLength < 0 || a.keyLength <= 0 || a.inputLength > 0x7FFFFFFF - 32) {
        lua_pushnil(L);
        return 1;
    }
    // The output gets 32 bytes more than the input: 100 bytes of input get a buffer of 132. How
    // much of it is result is told by the call's return value, not by this size.
    const int bufferLength = a.inputLength + 32;
    std::unique_ptr<unsigned char[]> output(new unsigned char[bufferLength]);
    const int resultLength =
        CCCrypto::cryptAES256(decrypt, a.input, a.inputLength, output.get(), bufferLength, a.key, a.keyLength);
    pushBytesOrNil(L, output.get(), resultLength);
    return 1;
}

int lua_CCCrypto_encryptAES256(lua_State* L)
{
    return cryptAES256(L, false, "#ferror in function 'encryptAES256'.");
}

int lua_CCCrypto_decryptAES256(lua_State* L)
{
    return cryptAES256(L, true, "#ferror in function 'decryptAES256'.");
}

// Unlike the AES path, the callee allocates the output and reports its size through the last
// argument; the smart pointer frees it after Lua has taken its copy.
int cryptXXTEA(lua_State* L, bool decrypt, const char* function)
{
    CipherArguments a;
    if (!readCipherArguments(L, function, a))
        return 0;
    // Starts at 0 so that a call which leaves it untouched yields nil.
    int resultLength = 0;
    std::unique_ptr<unsigned char, FreeDeleter> result(
        decrypt ? CCCrypto::decryptXXTEA(a.input, a.inputLength, a.key, a.keyLength, &resultLength)
                : CCCrypto::encryptXXTEA(a.input, a.inputLength, a.key, a.keyLength, &resultLength));
    pushBytesOrNil(L, result.get(), resultLength);
    return 1;
}

int lua_CCCrypto_encryptXXTEA(lua_State* L)
{
    return cryptXXTEA(L, false, "#ferror in function 'encryptXXTEA'.");
}

int lua_CCCrypto_decryptXXTEA(lua_State* L)
{
    return cryptXXTEA(L, true, "#ferror in function 'decryptXXTEA'.");
}

// encodeBase64(data, length): the text without its terminating zero, or nil.
int lua_CCCrypto_encodeBase64(lua_State* L)
{
    tolua_Error err;
    if (!isStaticCall(L, "CCCrypto", &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !toluafix_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'encodeBase64'.", &err);
        return 0;
    }
    const unsigned char* input = nullptr;
    const int length = claimedLength(L, 2, 3, &input);
    const int bufferLength = Base64encode_len(length);
    // A claim of -1 is refused here, before the buffer is allocated and before the length reaches
    // the encoder.
    if (length < 0 || bufferLength <= 0) {
        lua_pushnil(L);
        return 1;
    }
    std::unique_ptr<char[]> text(new char[bufferLength]);
    const int written = CCCrypto::encodeBase64(input, length, text.get(), bufferLength);
    // The written count includes the terminating zero, hence the minus one. Five bytes encode to 8
    // characters, so 9 are written and 8 are pushed.
    lua_pushlstring(L, text.get(), static_cast<size_t>(written - 1));
    return 1;
}

// decodeBase64(text): the bytes of the leading alphabet characters, or nil for none.
int lua_CCCrypto_decodeBase64(lua_State* L)
{
    tolua_Error err;
    if (!isStaticCall(L, "CCCrypto", &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'decodeBase64'.", &err);
        return 0;
    }
    // No length is taken from the script: both library calls read the text up to its terminating
    // zero.
    const char* text = lua_tostring(L, 2);
    std::unique_ptr<char[]> bytes(new char[Base64decode_len(text)]);
    // The decoder runs while the arguments are evaluated, so the buffer is filled before
    // pushBytesOrNil reads it. Its return value is the real byte count, which may be below the
    // allocated size.
    pushBytesOrNil(L, bytes.get(), Base64decode(bytes.get(), text));
    return 1;
}

// MD5(text, raw): the digest of the text up to its first zero byte, as 16 bytes or 32
// lower-case hexadecimal characters.
int lua_CCCrypto_MD5(lua_State* L)
{
    tolua_Error err;
    // The 1 makes `raw` optional; left out, it reads as false below and the hexadecimal form is
    // returned.
    if (!isStaticCall(L, "CCCrypto", &err) || !toluafix_isstring(L, 2, 0, &err) ||
        !toluafix_isboolean(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'MD5'.", &err);
        return 0;
    }
    const char* text = lua_tostring(L, 2);
    unsigned char digest[16];
    CCCrypto::MD5(text, static_cast<int>(strlen(text)), digest);
    if (lua_toboolean(L, 3)) {
        // A raw digest may contain zero bytes, so its size is passed explicitly.
        lua_pushlstring(L, reinterpret_cast<const char*>(digest), sizeof(digest));
        return 1;
    }
    // The hexadecimal text is a heap string that the caller frees; a null result becomes nil for
    // the script.
    std::unique_ptr<char, FreeDeleter> hex(CCCrypto::bin2hex(digest, sizeof(digest)));
    if (hex)
        lua_pushstring(L, hex.get());
    else
        lua_pushnil(L);
    return 1;
}

// (listener, url or nil [, method]) of createWithUrl and createHTTPRequest. The URL is
// checked before the listener becomes a handler id, so a refused call keeps nothing.
CCHTTPRequest* requestFromArguments(lua_State* L, const char* className, const char* function, bool start)
{
    // Here `function` is the bare name, and the message format is built around it.
    const std::string error = std::string("#ferror in function '") + function + "'.";
    tolua_Error err;
    // Nil is let through as the URL so that the check below can answer with its own message
    // instead of a type error. The method may be left out and then becomes GET.
    if (!isStaticCall(L, className, &err) || !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) ||
        !(lua_isnil(L, 3) || toluafix_isstring(L, 3, 0, &err)) || !toluafix_isnumber(L, 4, 1, &err) ||
        !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, error.c_str(), &err);
        return nullptr;
    }
    const char* url = lua_tostring(L, 3);
    CCAssert(url, "CCHTTPRequest::initWithUrl() - invalid url");
    const int method = toluafix_tointeger<int>(L, 4, kCCHTTPRequestMethodGET, toluafix_int_type, function);
    // Taken last, once the URL and the method have been dealt with. The id stands for the Lua
    // function from here on, and the request factory receives it in place of the function.
    const int listener = toluafix_ref_function(L, 2, 0);
    // `start` merely selects the factory; both get the same listener, URL and method.
    return start ? CCNetwork::createHTTPRequestLua(listener, url, method)
                 : CCHTTPRequest::createWithUrlLua(listener, url, method);
}

int lua_CCHTTPRequest_createWithUrl(lua_State* L)
{
    CCHTTPRequest* request = requestFromArguments(L, "CCHTTPRequest", "createWithUrl", false);
    toluafix_pushusertype(L, request, "CCHTTPRequest");
    return 1;
}

int lua_CCNetwork_createHTTPRequest(lua_State* L)
{
    CCHTTPRequest* request = requestFromArguments(L, "CCNetwork", "createHTTPRequest", true);
    toluafix_pushusertype(L, request, "CCHTTPRequest");
    return 1;
}

// Fixes the class name for the request methods below. They use the result without a null test, so
// they rely on scriptSelf to stop a wrong receiver.
CCHTTPRequest* requestSelf(lua_State* L, const char* function)
{
    return scriptSelf<CCHTTPRequest>(L, "CCHTTPRequest", function);
}

// The text argument of a header or cookie setter; a zero byte inside would cut it silently
// (and let the part after it vanish from a header line), so it is the setter's misuse check.
const char* headerText(lua_State* L, int index, const char* function, const char* misuse)
{
    tolua_Error err;
    // The text must be the last argument: anything at the following index is refused.
    if (!toluafix_isstring(L, index, 0, &err) || !tolua_isnoobj(L, index + 1, &err)) {
        tolua_error(L, function, &err);
        return nullptr;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    // strlen stops at the first zero byte while Lua reports the full length. A three-byte string
    // with a zero in the middle gives 1 against 3 and is refused.
    CCAssert(strlen(text) == length, misuse);
    return text;
}

int lua_CCHTTPRequest_addRequestHeader(lua_State* L)
{
    CCHTTPRequest* self = requestSelf(L, "addRequestHeader");
    const char* header = headerText(L, 2, "#ferror in function 'addRequestHeader'.",
                                    "CCHTTPRequest::addRequestHeader() - invalid header");
    self->addRequestHeader(header);
    return 0;
}

int lua_CCHTTPRequest_setCookieString(lua_State* L)
{
    CCHTTPRequest* self = requestSelf(L, "setCookieString");
    const char* cookie = headerText(L, 2, "#ferror in function 'setCookieString'.",
                                    "CCHTTPRequest::setCookieString() - invalid cookie");
    self->setCookieString(cookie);
    return 0;
}

// getResponseData(): the whole body as one Lua string, zero bytes included.
int lua_CCHTTPRequest_getResponseData(lua_State* L)
{
    CCHTTPRequest* self = requestSelf(L, "getResponseData");
    tolua_Error err;
    if (!tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getResponseData'.", &err);
        return 0;
    }
    // The body is handed out once the request has completed; asking earlier is a misuse by the
    // script.
    CCAssert(self->getState() == kCCHTTPRequestStateCompleted,
             "CCHTTPRequest::getResponseDataLua() - request not completed");
    lua_pushlstring(L, self->getResponseData(), self->getResponseDataLength());
    return 1;
}

} // namespace

int luaopen_fennec_extra_luabinding(lua_State* L)
{
    tolua_fennec_extra_open(L);
    // The kind has to match how a function reads index 1: Method for those that fetch a request
    // object through requestSelf, ClassFunction for those that expect the class table.
    const ScriptFunctionKind method = ScriptFunctionKind::Method;
    const ScriptFunctionKind classFunction = ScriptFunctionKind::ClassFunction;
    // A new binding needs a row here, or scripts cannot reach it. The class name must be the one
    // its argument check uses.
    static const struct {
        const char* className;
        const char* name;
        lua_CFunction function;
        ScriptFunctionKind kind;
    } kFunctions[] = {
        { "CCHTTPRequest", "createWithUrl", lua_CCHTTPRequest_createWithUrl, classFunction },
        { "CCHTTPRequest", "addRequestHeader", lua_CCHTTPRequest_addRequestHeader, method },
        { "CCHTTPRequest", "setCookieString", lua_CCHTTPRequest_setCookieString, method },
        { "CCHTTPRequest", "getResponseData", lua_CCHTTPRequest_getResponseData, method },
        { "CCNetwork", "createHTTPRequest", lua_CCNetwork_createHTTPRequest, classFunction },
        { "CCCrypto", "encryptAES256", lua_CCCrypto_encryptAES256, classFunction },
        { "CCCrypto", "decryptAES256", lua_CCCrypto_decryptAES256, classFunction },
        { "CCCrypto", "encryptXXTEA", lua_CCCrypto_encryptXXTEA, classFunction },
        { "CCCrypto", "decryptXXTEA", lua_CCCrypto_decryptXXTEA, classFunction },
        { "CCCrypto", "encodeBase64", lua_CCCrypto_encodeBase64, classFunction },
        { "CCCrypto", "decodeBase64", lua_CCCrypto_decodeBase64, classFunction },
        { "CCCrypto", "MD5", lua_CCCrypto_MD5, classFunction },
    };
    for (const auto& entry : kFunctions)
        addClassFunction(L, entry.className, entry.name, entry.function, entry.kind);
    return 0;
}
