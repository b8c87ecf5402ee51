// UTF-8 to 16-bit unit conversion and white-space trimming for text laid out one
// character at a time (bitmap-font labels).
#ifndef FENNEC_SUPPORT_CCUTF8_H
#define FENNEC_SUPPORT_CCUTF8_H

#include "platform/CCPlatformMacros.h"

#include <vector>

NS_FN_BEGIN

// Number of characters in `p`, reading at most `max` bytes (negative: up to the
// terminator). A character cut by `max` is not counted; one cut by the terminator is.
long cc_utf8_strlen(const char* p, int max);

// A new array (delete[] by the caller) of one 16-bit unit per character plus a 0 unit.
// Code points above 0xFFFF keep their low 16 bits; invalid sequences become 0xFFFF.
unsigned short* cc_utf8_to_utf16(const char* str, int length = -1, int* rUtf16Size = nullptr);

int cc_wcslen(const unsigned short* str);

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

bool isspace_unicode(unsigned short ch);

// Index of the last element that differs from `c`, or -1.
int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c);

// Removes the trailing run of white-space units.
void cc_utf8_trim_ws(std::vector<unsigned short>* str);

NS_FN_END

#endif
