// UTF-8 decoding accepts the five- and six-byte forms of RFC 2279. Every step over a
// sequence stops at a 0 byte and at the caller's byte limit, so a sequence cut short
// at the end of the text is never read past.
#include "support/ccUTF8.h"

NS_FN_BEGIN

namespace {

// Sequence length announced by each lead byte; continuation bytes and 0xFE/0xFF step by 1.
const unsigned char utf8_skip_data[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1};

const unsigned char* const g_utf8_skip = utf8_skip_data;

const unsigned int kInvalidChar = 0xFFFFFFFFu;

// How far one step from `p` may go: the lead byte's length, shortened at a 0 byte or
// at `limit` bytes (negative: no limit). `cutByLimit` tells the two apart, because a
// character cut by the limit is not counted while one cut by the terminator is.
int stepLength(const unsigned char* p, long limit, bool* cutByLimit)
{
    const int length = g_utf8_skip[*p];
    for (int i = 1; i < length; ++i) {
        if (limit >= 0 && i >= limit) {
            *cutByLimit = true;
            return i;
        }
        if (p[i] == 0) {
            return i;
        }
    }
    return length;
}

// Code point of the sequence at `p`, or kInvalidChar. A 0 byte is not a continuation
// byte, so decoding never passes the terminator; `available` bounds unterminated text.
unsigned int cc_utf8_get_char(const unsigned char* p, long available)
{
    const unsigned char lead = p[0];
    int length;
    unsigned int mask;
    if (lead < 0x80) {
        length = 1; mask = 0x7F;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2; mask = 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; mask = 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; mask = 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        length = 5; mask = 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        length = 6; mask = 0x01;
    } else {
        return kInvalidChar;
    }

    unsigned int value = lead & mask;
    for (int i = 1; i < length; ++i) {
        if (available >= 0 && i >= available) {
            return kInvalidChar;
        }
        if ((p[i] & 0xC0) != 0x80) {
            return kInvalidChar;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    return value;
}

void cc_utf8_trim_from(std::vector<unsigned short>* str, int index)
{
    const int size = static_cast<int>(str->size());
    if (index < 0 || index >= size) {
        return;
    }
    str->erase(str->begin() + index, str->end());
}

} // namespace

long cc_utf8_strlen(const char* text, int max)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (p == nullptr || max == 0) {
        return 0;
    }

    bool cut = false;
    if (max < 0) {
        long count = 0;
        long pos = 0;
        while (p[pos] != 0) {
            pos += stepLength(p + pos, -1, &cut);
            ++count;
        }
        return count;
    }

    if (p[0] == 0) {
        return 0;
    }
    // Invariant: `pos` is the end of the pending (not yet counted) character.
    long count = 0;
    long pos = stepLength(p, max, &cut);
    while (!cut && pos < max && p[pos] != 0) {
        ++count;
        pos += stepLength(p + pos, max - pos, &cut);
    }
    if (!cut) {
        ++count;
    }
    return count;
}

unsigned short* cc_utf8_to_utf16(const char* str, int length, int* rUtf16Size)
{
    const long count = cc_utf8_strlen(str, length);
    unsigned short* units = new unsigned short[count + 1];
    units[count] = 0;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
    long pos = 0;
    for (long i = 0; i < count; ++i) {
        const long available = length < 0 ? -1 : length - pos;
        units[i] = static_cast<unsigned short>(cc_utf8_get_char(p + pos, available) & 0xFFFF);
        bool cut = false;
        pos += stepLength(p + pos, available, &cut);
    }

    if (rUtf16Size != nullptr) {
        *rUtf16Size = static_cast<int>(count);
    }
    return units;
}

int cc_wcslen(const unsigned short* str)
{
    int length = 0;
    while (str[length] != 0) {
        ++length;
    }
    return length;
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str)
{
    return std::vector<unsigned short>(str, str + cc_wcslen(str));
}

bool isspace_unicode(unsigned short ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0
        || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029
        || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c)
{
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[i] != c) {
            return i;
        }
    }
    return -1;
}

void cc_utf8_trim_ws(std::vector<unsigned short>* str)
{
    if (str->empty() || !isspace_unicode(str->back())) {
        return;
    }
    // Index of the first unit of the trailing white-space run.
    int first = static_cast<int>(str->size()) - 1;
    while (first > 0 && isspace_unicode((*str)[first - 1])) {
        --first;
    }
    cc_utf8_trim_from(str, first);
}

NS_FN_END
