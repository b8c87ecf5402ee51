// Base64 encoding and decoding with a table that marks bytes outside the alphabet.
#include "external/extra/crypto/base64/libbase64.h"

#include <cstdint>

namespace fennec {
namespace extra {

namespace {

// Encoding packs three bytes at a time into a 24-bit group and writes it as four characters;
// decoding reverses this with a table built from the same alphabet on first use. Both the decoder
// and its length function start from the same scan for leading alphabet characters, so a buffer
// sized by one holds what the other writes.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const unsigned char kOutside = 64;

struct DecodeTable
{
    unsigned char value[256];

    DecodeTable()
    {
        for (unsigned char& v : value)
            v = kOutside;
        // Stops at 64 entries, before the string's own terminating zero, so '\0' keeps the outside
        // mark.
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};

const DecodeTable& decodeTable()
{
    static const DecodeTable table;
    return table;
}

int alphabetPrefixLength(const char* text)
{
    const DecodeTable& table = decodeTable();
    int n = 0;
    while (text[n] != '\0' && table.value[static_cast<unsigned char>(text[n])] != kOutside)
        ++n;
    return n;
}

} // namespace

int Base64encode_len(int length)
{
    if (length < 0)
        return 0;
    // Four bytes give 6 / 3 * 4 + 1 = 9: two groups of four characters and the zero.
    return (length + 2) / 3 * 4 + 1;
}

int Base64encode(char* output, const char* input, int length)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input);
    char* out = output;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = kAlphabet[(group >> 6) & 0x3F];
        *out++ = kAlphabet[group & 0x3F];
    }
    const int rest = length - i;
    if (rest > 0) {
        // The absent bytes count as zero bits. A single byte 0x01 makes the group 0x010000, whose
        // first two digits are 0 and 16: "AQ==".
        const uint32_t group = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
    *out++ = '\0';
    return static_cast<int>(out - output);
}

int Base64decode_len(const char* text)
{
    const int n = alphabetPrefixLength(text);
    return (n + 3) / 4 * 3 + 1;
}

int Base64decode(char* output, const char* text)
{
    const DecodeTable& table = decodeTable();
    const int n = alphabetPrefixLength(text);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    unsigned char* out = reinterpret_cast<unsigned char*>(output);
    int i = 0;
    // Leaves one to four characters of a non-empty run for the code below, so a full last group is
    // decoded there too.
    for (; n - i > 4; i += 4) {
        const uint32_t group = (uint32_t(table.value[in[i]]) << 18) | (uint32_t(table.value[in[i + 1]]) << 12) |
                               (uint32_t(table.value[in[i + 2]]) << 6) | table.value[in[i + 3]];
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    const int rest = n - i;
    // Two characters carry 12 bits, enough for one byte; three carry 18, enough for two. The bits
    // left over are dropped.
    if (rest >= 2) {
        uint32_t group = (uint32_t(table.value[in[i]]) << 18) | (uint32_t(table.value[in[i + 1]]) << 12);
        if (rest >= 3)
            group |= uint32_t(table.value[in[i + 2]]) << 6;
        if (rest == 4)
            group |= table.value[in[i + 3]];
        *out++ = static_cast<unsigned char>(group >> 16);
        if (rest >= 3)
            *out++ = static_cast<unsigned char>(group >> 8);
        if (rest == 4)
            *out++ = static_cast<unsigned char>(group);
    }
    *out = '\0';
    return static_cast<int>(out - reinterpret_cast<unsigned char*>(output));
}

} // namespace extra
} // namespace fennec
