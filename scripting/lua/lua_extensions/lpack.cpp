// Binary packing for scripts. Every call starts little-endian; "<", ">" and "=" switch the
// order for the rest of the format. Unpacking stops quietly at the first item that does not
// fit, so a script can unpack a stream in pieces and resume at the returned position.
#include "scripting/lua/lua_extensions/lpack.h"

#include <algorithm>
#include <cctype>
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

// Converts between Lua values and packed bytes as directed by a format string, and adds both
// directions to Lua's string table. Packing and unpacking share one loop shape: nextItem yields a
// letter with its count, setOrder absorbs the byte-order marks, and what remains is checked
// against one list of letters before being dispatched. The byte order is a local of each call, and
// putBytes and getBytes apply it. Widths and signedness are decided separately on each side, so a
// new letter has to be added to both letter lists, to the pack and unpack branches and to
// numericWidth if it is a number.
enum ByteOrder
{
    kLittleEndian,
    kBigEndian
};

// One letter of a format with its count.
struct FormatItem
{
    char letter;
    // For unpacking "A" this is a length in bytes; elsewhere it is a number of repetitions.
    size_t count;
    // Tells "h0", which handles no items, from a plain "h", which handles one.
    bool hasCount;
};

// Reads the next letter and its digits; false at the end of the format. Spaces and commas
// separate items and mean nothing.
bool nextItem(const char*& format, FormatItem& item)
{
    // Separators are skipped only before a letter, so "h 3" reads as "h" and then an item whose
    // letter is "3", which the callers reject.
    while (*format == ' ' || *format == ',')
        ++format;
    if (*format == '\0')
        return false;
    item.letter = *format++;
    item.count = 0;
    item.hasCount = false;
    while (isdigit(static_cast<unsigned char>(*format))) {
        item.hasCount = true;
        // Capping after each digit keeps a long run of digits from growing the count without
        // bound; "h12" goes 0, 1, 12.
        item.count = std::min<size_t>(item.count * 10 + static_cast<size_t>(*format - '0'), 0x7fffffff);
        ++format;
    }
    if (!item.hasCount)
        item.count = 1;
    return true;
}

// A true result means the item is used up: the callers go on without touching an argument or the
// data, and a count after the mark has no effect.
bool setOrder(char letter, ByteOrder& order)
{
    switch (letter) {
    case '<':
    case '=':
        order = kLittleEndian;
        return true;
    case '>':
        order = kBigEndian;
        return true;
    default:
        return false;
    }
}

int badCode(lua_State* L, char letter)
{
    char message[] = "bad code `?'";
    // Index 10 is the question mark in the template.
    message[10] = letter;
    // luaL_argerror raises the error and does not come back; the return only satisfies the
    // signature.
    return luaL_argerror(L, 1, message);
}

// Bytes are kept in the machine's order (little-endian here) and reversed for big-endian.
void putBytes(luaL_Buffer* buffer, const void* value, size_t size, ByteOrder order)
{
    // Eight bytes hold the widest item, a double; no caller may pass a larger size.
    unsigned char bytes[8];
    memcpy(bytes, value, size);
    if (order == kBigEndian)
        std::reverse(bytes, bytes + size);
    luaL_addlstring(buffer, reinterpret_cast<const char*>(bytes), size);
}

// Copying through a local array also lets the item start at an odd offset, where reading it
// through a typed pointer would not be allowed.
void getBytes(const char* data, void* value, size_t size, ByteOrder order)
{
    unsigned char bytes[8];
    memcpy(bytes, data, size);
    if (order == kBigEndian)
        std::reverse(bytes, bytes + size);
    memcpy(value, bytes, size);
}

// Narrow letters keep only the low bytes of the 32-bit value: 300 (0x12C) packed with "b" becomes
// the byte 0x2C, 44.
void packInteger(lua_State* L, int argument, char letter, luaL_Buffer* buffer, ByteOrder order)
{
    const double number = luaL_checknumber(L, argument);
    // These take the unsigned path so that values from 2147483648 to 4294967295 keep their bits.
    if (letter == 'I' || letter == 'L') {
        const uint32_t value = clampToInteger<uint32_t>(number);
        putBytes(buffer, &value, 4, order);
        return;
    }
    const int32_t value = clampToInteger<int32_t>(number);
    const size_t width = (letter == 'b' || letter == 'c') ? 1 : (letter == 'h' || letter == 'H') ? 2 : 4;
    // Little-endian in memory, so the low bytes come first whatever the width.
    putBytes(buffer, &value, width, order);
}

void packLengthPrefixed(lua_State* L, int argument, char letter, luaL_Buffer* buffer, ByteOrder order)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, argument, &length);
    if (letter == 'p') {
        const uint8_t prefix = static_cast<uint8_t>(length);
        putBytes(buffer, &prefix, 1, order);
    } else if (letter == 'P') {
        const uint16_t prefix = static_cast<uint16_t>(length);
        putBytes(buffer, &prefix, 2, order);
    } else {
        const uint32_t prefix = static_cast<uint32_t>(length);
        putBytes(buffer, &prefix, 4, order);
    }
    luaL_addlstring(buffer, text, length);
}

int l_pack(lua_State* L)
{
    const char* format = luaL_checkstring(L, 1);
    // Index 1 is the format. Each repetition takes one argument, so a missing one raises an error
    // from the luaL_check call under its own number.
    int argument = 2;
    ByteOrder order = kLittleEndian;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    FormatItem item;
    while (nextItem(format, item)) {
        if (setOrder(item.letter, order))
            continue;
        // nextItem never yields a zero letter, which strchr would otherwise match at the end of
        // the list.
        if (strchr("bchHiIlLfdnAzpPa", item.letter) == nullptr)
            return badCode(L, item.letter);
        for (size_t n = 0; n < item.count; ++n, ++argument) {
            switch (item.letter) {
            case 'f': {
                const float value = static_cast<float>(luaL_checknumber(L, argument));
                putBytes(&buffer, &value, 4, order);
                break;
            }
            case 'd':
            case 'n': {
                const double value = luaL_checknumber(L, argument);
                putBytes(&buffer, &value, 8, order);
                break;
            }
            // Neither letter records a length: "z" ends with a zero byte, while the reader of "A"
            // must give the length. "A3" packs three whole strings here but unpacks as one string
            // of three bytes.
            case 'A':
            case 'z': {
                size_t length = 0;
                const char* text = luaL_checklstring(L, argument, &length);
                luaL_addlstring(&buffer, text, length);
                if (item.letter == 'z')
                    luaL_addchar(&buffer, '\0');
                break;
            }
            case 'p':
            case 'P':
            case 'a':
                packLengthPrefixed(L, argument, item.letter, &buffer, order);
                break;
            default:
                packInteger(L, argument, item.letter, &buffer, order);
                break;
            }
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

// Expects a letter already checked and known to be numeric; the default covers "i", "I", "l", "L"
// and "f". The widths must match what pushNumeric reads, since the caller checks bounds with them.
size_t numericWidth(char letter)
{
    switch (letter) {
    case 'b':
    case 'c':
        return 1;
    case 'h':
    case 'H':
        return 2;
    case 'd':
    case 'n':
        return 8;
    default:
        return 4;
    }
}

// The caller has made sure the bytes are there. The letter alone decides the sign: the byte 0xFF
// gives 255 for "b" and -1 for "c".
void pushNumeric(lua_State* L, const char* data, char letter, ByteOrder order)
{
    switch (letter) {
    case 'b':
        lua_pushnumber(L, static_cast<uint8_t>(data[0]));
        return;
    case 'c':
        lua_pushnumber(L, static_cast<int8_t>(data[0]));
        return;
    case 'h': {
        int16_t value;
        getBytes(data, &value, 2, order);
        lua_pushnumber(L, value);
        return;
    }
    case 'H': {
        uint16_t value;
        getBytes(data, &value, 2, order);
        lua_pushnumber(L, value);
        return;
    }
    case 'i':
    case 'l': {
        int32_t value;
        getBytes(data, &value, 4, order);
        lua_pushnumber(L, value);
        return;
    }
    case 'I':
    case 'L': {
        uint32_t value;
        getBytes(data, &value, 4, order);
        lua_pushnumber(L, value);
        return;
    }
    case 'f': {
        float value;
        getBytes(data, &value, 4, order);
        lua_pushnumber(L, value);
        return;
    }
    default: {
        double value;
        getBytes(data, &value, 8, order);
        lua_pushnumber(L, value);
        return;
    }
    }
}

// Reads one length-prefixed string at `position`; false (position unchanged) when the
// prefix or the body runs past the end.
bool unpackLengthPrefixed(lua_State* L, const char* data, size_t length, size_t& position, char letter,
                          ByteOrder order)
{
    const size_t prefixWidth = letter == 'p' ? 1 : letter == 'P' ? 2 : 4;
    // Comparing with what is left, rather than adding to the position, cannot overflow; it relies
    // on position never exceeding length.
    if (length - position < prefixWidth)
        return false;
    size_t bodyLength = 0;
    if (letter == 'p') {
        bodyLength = static_cast<uint8_t>(data[position]);
    } else if (letter == 'P') {
        uint16_t prefix;
        getBytes(data + position, &prefix, 2, order);
        bodyLength = prefix;
    } else {
        uint32_t prefix;
        getBytes(data + position, &prefix, 4, order);
        bodyLength = prefix;
    }
    // With the bytes 03 61 62 and "p", two bytes remain after the prefix but three are announced,
    // so nothing is pushed.
    if (length - position - prefixWidth < bodyLength)
        return false;
    lua_pushlstring(L, data + position + prefixWidth, bodyLength);
    position += prefixWidth + bodyLength;
    return true;
}

int l_unpack(lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    const char* format = luaL_checkstring(L, 2);
    const lua_Integer start = luaL_optinteger(L, 3, 1);
    luaL_argcheck(L, start >= 1, 3, "position must be 1 or more");
    // A start past the end reads nothing and returns where it was asked to begin.
    if (static_cast<size_t>(start) > length + 1) {
        lua_pushnumber(L, static_cast<lua_Number>(start));
        return 1;
    }
    // Lua positions count from 1. A start of length + 1 is accepted and leaves the position at the
    // end of the data.
    size_t position = static_cast<size_t>(start) - 1;
    int results = 0;
    ByteOrder order = kLittleEndian;
    bool stopped = false;
    FormatItem item;
    while (!stopped && nextItem(format, item)) {
        if (setOrder(item.letter, order))
            continue;
        if (strchr("bchHiIlLfdnAzpPa", item.letter) == nullptr)
            return badCode(L, item.letter);
        if (item.letter == 'A') {
            // All or nothing: a short remainder is left unread. "A0" succeeds even at the end and
            // gives an empty string.
            if (length - position < item.count) {
                stopped = true;
                break;
            }
            luaL_checkstack(L, 1, "too many results");
            lua_pushlstring(L, data + position, item.count);
            position += item.count;
            ++results;
            continue;
        }
        // Each pass consumes at least one byte or stops, so a huge count ends with the data.
        for (size_t n = 0; n < item.count; ++n) {
            luaL_checkstack(L, 1, "too many results");
            if (item.letter == 'z') {
                if (position >= length) {
                    // The break leaves only the inner loop; the flag ends the outer one.
                    stopped = true;
                    break;
                }
                const size_t textLength = strnlen(data + position, length - position);
                lua_pushlstring(L, data + position, textLength);
                // Skips the zero byte too. When none is found the string runs to the end of the
                // data, and the minimum keeps the position from passing it.
                position = std::min(length, position + textLength + 1);
            } else if (item.letter == 'p' || item.letter == 'P' || item.letter == 'a') {
                if (!unpackLengthPrefixed(L, data, length, position, item.letter, order)) {
                    stopped = true;
                    break;
                }
            } else {
                const size_t width = numericWidth(item.letter);
                if (length - position < width) {
                    stopped = true;
                    break;
                }
                pushNumeric(L, data + position, item.letter, order);
                position += width;
            }
            ++results;
        }
    }
    lua_pushnumber(L, static_cast<lua_Number>(position) + 1);
    // Moves the position below the results so that it is returned first. Unpacking the bytes 01 00
    // 02 with "hh" returns 3 and then 1: the second item lacks a byte, and position 3 is where to
    // resume.
    lua_insert(L, -(results + 1));
    return results + 1;
}

const luaL_Reg kPackFunctions[] = {
    {"pack", l_pack},
    {"unpack", l_unpack},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_pack(lua_State* L)
{
    luaL_register(L, "string", kPackFunctions);
    // luaL_register leaves the string table on the stack.
    lua_pop(L, 1);
    return 0;
}
