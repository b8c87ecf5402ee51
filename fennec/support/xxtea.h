// XXTEA (Corrected Block TEA) over byte strings, framed with a trailing length word so the
// plaintext's exact size survives the 32-bit block granularity.
#ifndef FENNEC_SUPPORT_XXTEA_H
#define FENNEC_SUPPORT_XXTEA_H

#include <cstdint>

typedef uint32_t xxtea_long;

// Both return a malloc'ed buffer (released with free) holding the result followed by one
// zero byte that *ret_length does not count. xxtea_decrypt returns NULL when the length
// word does not fit the data (wrong key, damaged or too short input).
unsigned char* xxtea_encrypt(const unsigned char* data, xxtea_long data_len,
                             const unsigned char* key, xxtea_long key_len,
                             xxtea_long* ret_length);
unsigned char* xxtea_decrypt(const unsigned char* data, xxtea_long data_len,
                             const unsigned char* key, xxtea_long key_len,
                             xxtea_long* ret_length);

namespace fennec {

// The raw block cipher on n words in place under a four-word key; n < 2 leaves v unchanged.
void xxteaEncipherWords(uint32_t* v, uint32_t n, const uint32_t key[4]);
void xxteaDecipherWords(uint32_t* v, uint32_t n, const uint32_t key[4]);

} // namespace fennec

#endif
