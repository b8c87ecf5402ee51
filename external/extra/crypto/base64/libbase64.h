// Base64 with the RFC 4648 alphabet and "=" padding, over caller-sized buffers: the lengths
// to allocate come from the *_len functions.
#ifndef FENNEC_EXTRA_CRYPTO_BASE64_LIBBASE64_H
#define FENNEC_EXTRA_CRYPTO_BASE64_LIBBASE64_H

namespace fennec {
namespace extra {

// (length + 2) / 3 * 4 + 1: the text plus its terminating zero; 0 for a negative length.
int Base64encode_len(int length);
// Writes the text and a zero byte; returns the bytes written, the zero included.
int Base64encode(char* output, const char* input, int length);

// (n + 3) / 4 * 3 + 1, where n counts the leading characters of the alphabet.
int Base64decode_len(const char* text);
// Decodes the leading alphabet characters ("=", white space, a line break or the end stop
// the scan), writes a zero byte after the result and returns the decoded length. A last
// group of one character carries no whole byte and gives nothing.
int Base64decode(char* output, const char* text);

} // namespace extra
} // namespace fennec

#endif
