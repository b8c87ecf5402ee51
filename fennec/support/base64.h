// Base64 (RFC 4648 alphabet): decoding for data embedded in tile maps and particle files,
// encoding for quoting bytes in text.
#ifndef FENNEC_SUPPORT_BASE64_H
#define FENNEC_SUPPORT_BASE64_H

#include "platform/CCPlatformMacros.h"

#include <cstddef>
#include <string>

NS_FN_BEGIN

// Decodes inLength bytes of Base64 text into output, which must hold at least
// inLength * 3 / 4 + 1 bytes. Returns the number of errors (0 or 1).
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* output,
                  unsigned int* outputLength);

// Decodes Base64 text into a new[] array stored in *out (released by the caller with delete[]).
// Returns the decoded length; on a decoding error *out is NULL and 0 is returned. Empty input
// still yields a (one-byte) array that the caller releases.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// The Base64 text of `length` bytes, padded with "=" to whole groups of four.
std::string base64Encode(const unsigned char* in, size_t length);

NS_FN_END

#endif
