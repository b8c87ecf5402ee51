// Base64: in decoding, bytes outside the alphabet are skipped and the first "=" ends the text.
#include "support/base64.h"

#include <cstddef>
#include <new>

NS_FN_BEGIN

namespace {

// Value of a Base64 digit, or -1 for a byte outside the alphabet.
int digitValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* output,
                  unsigned int* outputLength)
{
    unsigned int written = 0;
    unsigned int group = 0;
    int digitsInGroup = 0;
    int errors = 0;

    for (unsigned int i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            // Padding closes the open group: its complete bytes are written, a lone digit
            // cannot form a byte and is an error.
            if (digitsInGroup == 1) {
                errors = 1;
            } else if (digitsInGroup == 2) {
                output[written++] = static_cast<unsigned char>(group >> 4);
            } else if (digitsInGroup == 3) {
                output[written++] = static_cast<unsigned char>(group >> 10);
                output[written++] = static_cast<unsigned char>(group >> 2);
            }
            break;
        }
        int value = digitValue(in[i]);
        if (value < 0) {
            continue;
        }
        group = (group << 6) | static_cast<unsigned int>(value);
        if (++digitsInGroup == 4) {
            output[written++] = static_cast<unsigned char>(group >> 16);
            output[written++] = static_cast<unsigned char>(group >> 8);
            output[written++] = static_cast<unsigned char>(group);
            group = 0;
            digitsInGroup = 0;
        }
    }

    *outputLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    // Integer arithmetic in 64 bits: large inputs neither lose precision nor overflow.
    size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    *out = new (std::nothrow) unsigned char[capacity];
    if (*out == nullptr) {
        return 0;
    }

    unsigned int outLength = 0;
    if (_base64Decode(in, inLength, *out, &outLength) != 0) {
        delete[] *out;
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(outLength);
}

std::string base64Encode(const unsigned char* in, size_t length)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        const unsigned group = unsigned(in[i]) << 16 | (left > 1 ? unsigned(in[i + 1]) << 8 : 0u) |
                               (left > 2 ? unsigned(in[i + 2]) : 0u);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += left > 1 ? kDigits[group >> 6 & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

NS_FN_END
