// Protocol-buffer wire helpers. Encoders hand their bytes to a write function of the caller
// instead of returning them, so a message is written straight into whatever the script
// collects it in. Offsets into strings are 0-based and checked against the string: a script
// bug must not read outside it.
#include "scripting/lua/lua_extensions/pb.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

extern "C" {
#include <lauxlib.h>
}

#include "scripting/lua/lua_extensions/LuaModuleSupport.h"

using fennec::clampToInteger;

namespace {

// This name ties new_iostring, checkIOString and luaopen_pb together: all three must use the same
// metatable key, or the methods reject the buffers.
const char kIOStringType[] = "protobuf.IOString";
const size_t kIOStringCapacity = 65536;
// One byte short of the data area: scripts written for the format count on that limit.
const size_t kIOStringLimit = 65535;

// A byte buffer held in one userdata block. The first size bytes of data are valid and the rest is
// uninitialised. size stays at or below kIOStringLimit, which iostring_write relies on.
struct IOString
{
    uint32_t size;
    char data[kIOStringCapacity];
};

// Leaves only the write function (argument 1) and calls it with the bytes.
void callWrite(lua_State* L, const char* bytes, size_t length)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Dropping the other arguments is harmless because the callers pass bytes from their own C
    // arrays, not from a Lua string on this stack.
    lua_settop(L, 1);
    lua_pushlstring(L, bytes, length);
    lua_call(L, 1, 0);
}

// Writes seven bits per byte, lowest group first, with the high bit set on each byte but the last.
// 300 becomes AC 02: 0x2C with the high bit, then 2. A 64-bit value can take ten bytes, so out
// must have room for ten.
size_t encodeVarint(uint64_t value, char* out)
{
    size_t length = 0;
    while (value >= 0x80) {
        out[length++] = static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out[length++] = static_cast<char>(value);
    return length;
}

int varint_encoder(lua_State* L)
{
    const uint64_t value = clampToInteger<uint64_t>(luaL_checknumber(L, 2));
    char bytes[10];
    callWrite(L, bytes, encodeVarint(value, bytes));
    return 0;
}

// A negative value goes out as its 64-bit two's complement pattern and so takes the full ten
// bytes: -1 is nine FF bytes and then 01.
int signed_varint_encoder(lua_State* L)
{
    const int64_t value = clampToInteger<int64_t>(luaL_checknumber(L, 2));
    char bytes[10];
    callWrite(L, bytes, encodeVarint(static_cast<uint64_t>(value), bytes));
    return 0;
}

// The string argument and its 0-based offset, which may stand at most just past the last
// byte: anything outside the string is refused before a byte is read.
const char* checkedData(lua_State* L, int dataArgument, int offsetArgument, size_t& length, size_t& offset)
{
    const char* data = luaL_checklstring(L, dataArgument, &length);
    const lua_Integer requested = luaL_checkinteger(L, offsetArgument);
    if (requested < 0 || static_cast<size_t>(requested) > length)
        luaL_error(L, "Out of range");
    offset = static_cast<size_t>(requested);
    return data;
}

// The varint at the offset: its value and the offset just after it.
uint64_t readVarint(lua_State* L, const char* data, size_t length, size_t offset, size_t& end)
{
    // Reverses encodeVarint: AC 02 gives 0x2C plus 2 << 7, which is 300, and end lands two bytes
    // past offset.
    uint64_t value = 0;
    unsigned shift = 0;
    for (size_t i = offset; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(data[i]);
        // Shifting a 64-bit value by 64 or more is undefined, so groups past the tenth byte are
        // consumed but add nothing to the value.
        if (shift < 64)
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        shift += 7;
        if ((byte & 0x80) == 0) {
            end = i + 1;
            return value;
        }
    }
    // Reached when the string ends before a byte with a clear high bit, which includes an offset
    // equal to the length. luaL_error does not return.
    luaL_error(L, "error data %s, len:%d", data + offset, -1);
    return 0;
}

// Decodes the varint just to find where it ends, then returns its raw encoded bytes, not its
// value, and the 0-based offset that follows them.
int read_tag(lua_State* L)
{
    size_t length = 0;
    size_t offset = 0;
    const char* data = checkedData(L, 1, 2, length, offset);
    size_t end = 0;
    readVarint(L, data, length, offset, end);
    lua_pushlstring(L, data + offset, end - offset);
    lua_pushinteger(L, static_cast<lua_Integer>(end));
    return 2;
}

int varint_decoder(lua_State* L)
{
    size_t length = 0;
    size_t offset = 0;
    const char* data = checkedData(L, 1, 2, length, offset);
    size_t end = 0;
    const uint64_t value = readVarint(L, data, length, offset, end);
    // The value becomes a floating-point Lua number, so integers above 2^53 may be rounded.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_pushinteger(L, static_cast<lua_Integer>(end));
    return 2;
}

// Reads all 64 bits as signed, so the ten-byte form of -1 returns -1. A five-byte FFFFFFFF stays
// 4294967295, as nothing is sign-extended from 32 bits.
int signed_varint_decoder(lua_State* L)
{
    size_t length = 0;
    size_t offset = 0;
    const char* data = checkedData(L, 1, 2, length, offset);
    size_t end = 0;
    const uint64_t value = readVarint(L, data, length, offset, end);
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(value)));
    lua_pushinteger(L, static_cast<lua_Integer>(end));
    return 2;
}

// Gives the byte width of a format code, or 0 for an unknown one. Its cases must stay in step with
// the switches in struct_pack and struct_unpack.
int formatWidth(int code)
{
    switch (code) {
    case 'i':
    case 'I':
    case 'f':
        return 4;
    case 'q':
    case 'Q':
    case 'd':
        return 8;
    default:
        return 0;
    }
}

// Takes the write function, a numeric character code (105 for 'i') and the number. The bytes are
// built in a local array before callWrite clears the stack.
int struct_pack(lua_State* L)
{
    const int code = static_cast<int>(luaL_checkinteger(L, 2) & 0xff);
    const double number = luaL_checknumber(L, 3);
    // This machine is little-endian, the wire's order: the bytes are copied as they lie.
    char bytes[8];
    switch (code) {
    case 'i': {
        const int32_t value = clampToInteger<int32_t>(number);
        memcpy(bytes, &value, 4);
        break;
    }
    case 'I': {
        const uint32_t value = clampToInteger<uint32_t>(number);
        memcpy(bytes, &value, 4);
        break;
    }
    case 'q': {
        const int64_t value = clampToInteger<int64_t>(number);
        memcpy(bytes, &value, 8);
        break;
    }
    case 'Q': {
        const uint64_t value = clampToInteger<uint64_t>(number);
        memcpy(bytes, &value, 8);
        break;
    }
    case 'f': {
        const float value = static_cast<float>(number);
        memcpy(bytes, &value, 4);
        break;
    }
    case 'd':
        memcpy(bytes, &number, 8);
        break;
    default:
        return luaL_error(L, "Unknown, format");
    }
    callWrite(L, bytes, static_cast<size_t>(formatWidth(code)));
    return 0;
}

// Here the code comes first, then the string and offset. It returns the value alone, so the caller
// must advance its offset by the width itself.
int struct_unpack(lua_State* L)
{
    const int code = static_cast<int>(luaL_checkinteger(L, 1) & 0xff);
    size_t length = 0;
    size_t offset = 0;
    const char* data = checkedData(L, 2, 3, length, offset);
    const int width = formatWidth(code);
    if (width == 0)
        return luaL_error(L, "Unknown, format");
    // checkedData guarantees offset <= length, so this subtraction cannot wrap.
    if (length - offset < static_cast<size_t>(width))
        return luaL_error(L, "Out of range");
    const char* bytes = data + offset;
    switch (code) {
    case 'i': {
        int32_t value;
        // The offset need not be aligned for the type, hence a copy instead of a pointer cast.
        memcpy(&value, bytes, 4);
        lua_pushnumber(L, value);
        break;
    }
    case 'I': {
        uint32_t value;
        memcpy(&value, bytes, 4);
        lua_pushnumber(L, value);
        break;
    }
    case 'q': {
        int64_t value;
        memcpy(&value, bytes, 8);
        lua_pushnumber(L, static_cast<lua_Number>(value));
        break;
    }
    case 'Q': {
        uint64_t value;
        memcpy(&value, bytes, 8);
        lua_pushnumber(L, static_cast<lua_Number>(value));
        break;
    }
    case 'f': {
        float value;
        memcpy(&value, bytes, 4);
        lua_pushnumber(L, value);
        break;
    }
    // Unknown codes were refused above, so this is 'd'. A code added to formatWidth without its
    // own case would land here and be read as eight bytes.
    default: {
        double value;
        memcpy(&value, bytes, 8);
        lua_pushnumber(L, value);
        break;
    }
    }
    return 1;
}

// The number taken as the low 32 bits of an integer.
uint32_t checkBits32(lua_State* L, int argument)
{
    const double number = luaL_checknumber(L, argument);
    // Going through int64_t lets both the signed and unsigned spelling of a pattern work: -1 and
    // 4294967295 each give FFFFFFFF.
    return static_cast<uint32_t>(clampToInteger<int64_t>(number));
}

int zig_zag_decode32(lua_State* L)
{
    const uint32_t bits = checkBits32(L, 1);
    // The low bit holds the sign: if set, the subtraction yields all ones and the xor inverts the
    // rest. 3 becomes 1 inverted, which is -2, while 4 becomes 2.
    const uint32_t decoded = (bits >> 1) ^ (0u - (bits & 1u));
    lua_pushnumber(L, static_cast<int32_t>(decoded));
    return 1;
}

int zig_zag_encode32(lua_State* L)
{
    const uint32_t bits = checkBits32(L, 1);
    // An all-ones mask for negatives, spelled out because right-shifting an unsigned value would
    // not copy the sign. -2 shifts to FFFFFFFC and inverts to 3.
    const uint32_t sign = (bits & 0x80000000u) ? 0xffffffffu : 0u;
    const uint32_t encoded = (bits << 1) ^ sign;
    lua_pushnumber(L, static_cast<int32_t>(encoded));
    return 1;
}

int zig_zag_decode64(lua_State* L)
{
    const uint64_t bits = clampToInteger<uint64_t>(luaL_checknumber(L, 1));
    const uint64_t decoded = (bits >> 1) ^ (0ull - (bits & 1ull));
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(decoded)));
    return 1;
}

int zig_zag_encode64(lua_State* L)
{
    const uint64_t bits = static_cast<uint64_t>(clampToInteger<int64_t>(luaL_checknumber(L, 1)));
    // Same scheme as the 32-bit version with bit 63 as the sign: -1 encodes to 1, and 1 to 2.
    const uint64_t sign = (bits >> 63) ? ~0ull : 0ull;
    const uint64_t encoded = (bits << 1) ^ sign;
    lua_pushnumber(L, static_cast<lua_Number>(encoded));
    return 1;
}

// Raises a Lua error unless argument 1 is an IOString, so the methods use the result without a
// null check.
IOString* checkIOString(lua_State* L)
{
    return static_cast<IOString*>(luaL_checkudata(L, 1, kIOStringType));
}

// Lua's collector owns the block. size must be cleared here, since lua_newuserdata does not zero
// the memory.
int new_iostring(lua_State* L)
{
    IOString* buffer = static_cast<IOString*>(lua_newuserdata(L, sizeof(IOString)));
    buffer->size = 0;
    luaL_getmetatable(L, kIOStringType);
    lua_setmetatable(L, -2);
    return 1;
}

int iostring_tostring(lua_State* L)
{
    IOString* buffer = checkIOString(L);
    // The explicit length keeps zero bytes inside the data.
    lua_pushlstring(L, buffer->data, buffer->size);
    return 1;
}

int iostring_len(lua_State* L)
{
    lua_pushinteger(L, checkIOString(L)->size);
    return 1;
}

int iostring_write(lua_State* L)
{
    IOString* buffer = checkIOString(L);
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, 2, &length);
    // Subtracting from the limit avoids overflow in the sum. With 65530 bytes stored, five more
    // fit and six are refused, leaving the buffer unchanged.
    if (length > kIOStringLimit - buffer->size)
        return luaL_error(L, "Out of range");
    memcpy(buffer->data + buffer->size, bytes, length);
    buffer->size += static_cast<uint32_t>(length);
    return 0;
}

// Positions are 1-based and inclusive, unlike the decoders' offsets: on "hello", 2 and 4 give
// "ell". Unlike string.sub, negative positions and empty ranges raise an error.
int iostring_sub(lua_State* L)
{
    IOString* buffer = checkIOString(L);
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_checkinteger(L, 3);
    if (first < 1 || last < first || last > static_cast<lua_Integer>(buffer->size))
        return luaL_error(L, "Out of range");
    lua_pushlstring(L, buffer->data + first - 1, static_cast<size_t>(last - first + 1));
    return 1;
}

int iostring_clear(lua_State* L)
{
    // Resetting the count is enough; later writes overwrite the old bytes.
    checkIOString(L)->size = 0;
    return 0;
}

const luaL_Reg kIOStringMethods[] = {
    {"__tostring", iostring_tostring},
    {"__len", iostring_len},
    {"write", iostring_write},
    {"sub", iostring_sub},
    {"clear", iostring_clear},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"varint_encoder", varint_encoder},
    {"signed_varint_encoder", signed_varint_encoder},
    {"read_tag", read_tag},
    {"struct_pack", struct_pack},
    {"struct_unpack", struct_unpack},
    {"varint_decoder", varint_decoder},
    {"signed_varint_decoder", signed_varint_decoder},
    {"zig_zag_decode32", zig_zag_decode32},
    {"zig_zag_encode32", zig_zag_encode32},
    {"zig_zag_decode64", zig_zag_decode64},
    {"zig_zag_encode64", zig_zag_encode64},
    {"new_iostring", new_iostring},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_pb(lua_State* L)
{
    // The metatable has to exist before a script can call new_iostring, which looks it up by name.
    fennec::registerUserdataType(L, kIOStringType, kIOStringMethods);
    // Registered under "pb" in package.loaded and as the global.
    luaL_register(L, "pb", kModuleFunctions);
    // luaL_register leaves the module table on top of the stack, and that becomes the result of
    // require.
    return 1;
}
