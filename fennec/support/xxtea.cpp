// XXTEA block cipher and the engine's byte-string framing around it.
#include "support/xxtea.h"

#include <cstdlib>
#include <cstring>

namespace fennec {

namespace {

// Turns byte strings into XXTEA-enciphered ones and back. Both directions fit the key to four
// words, pack the bytes little-endian into a zeroed word array, run the cipher over the whole
// array in place and unpack it into a fresh buffer. Encrypting adds the plaintext length as the
// last word before the cipher runs; decrypting uses that word both to cut off the padding and to
// detect a wrong key. The word-level functions keep no state and also work on their own, as the
// CCZ key stream in ZipUtils does.
const uint32_t kDelta = 0x9e3779b9;

inline uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e,
                    const uint32_t key[4])
{
    // Both p & 3 and e lie in 0..3, so their XOR stays inside the four key words.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

} // namespace

void xxteaEncipherWords(uint32_t* v, uint32_t n, const uint32_t key[4])
{
    // With n = 0, v[n - 1] and 52 / n below would be invalid.
    if (n < 2) {
        return;
    }
    // Short blocks get more rounds so that each word is mixed often enough: n = 2 gives 32, n = 52
    // gives 7, n = 1024 gives 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mix(y, z, sum, p, e, key);
        }
        // The last word's right neighbour is v[0], already changed in this round. p has reached n
        // - 1 here, so the key index simply carries on.
        y = v[0];
        z = v[n - 1] += mix(y, z, sum, p, e, key);
    }
}

void xxteaDecipherWords(uint32_t* v, uint32_t n, const uint32_t key[4])
{
    if (n < 2) {
        return;
    }
    uint32_t rounds = 6 + 52 / n;
    // Wraps modulo 2^32 to the same sum that enciphering ended on; the rounds are then undone from
    // last to first.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        // Runs backwards because enciphering v[p] used the new v[p - 1] and the old v[p + 1]:
        // going down, the right neighbour is already restored and the left one is not yet.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mix(y, z, sum, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= mix(y, z, sum, p, e, key);
        sum -= kDelta;
    }
}

} // namespace fennec

namespace {

// The key is always 16 bytes: shorter keys are padded with zeros, longer ones cut.
void fitKey(const unsigned char* key, xxtea_long keyLength, uint32_t words[4])
{
    unsigned char fitted[16] = {0};
    if (key != nullptr) {
        memcpy(fitted, key, keyLength < 16 ? keyLength : 16);
    }
    for (int i = 0; i < 4; ++i) {
        // Built byte by byte, so the words are the same on any host byte order: 01 02 03 04
        // becomes 0x04030201.
        words[i] = static_cast<uint32_t>(fitted[4 * i]) | static_cast<uint32_t>(fitted[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(fitted[4 * i + 2]) << 16 | static_cast<uint32_t>(fitted[4 * i + 3]) << 24;
    }
}

// Packs bytes little-endian into words; the last word is padded with zero bytes.
void packWords(const unsigned char* data, xxtea_long length, uint32_t* words)
{
    for (xxtea_long i = 0; i < length; ++i) {
        // Bytes are OR-ed in, so the words must start as zero; both callers use calloc. Byte 5
        // lands in bits 8 to 15 of words[1].
        words[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
    }
}

unsigned char* unpackWords(const uint32_t* words, xxtea_long byteCount)
{
    unsigned char* out = static_cast<unsigned char*>(malloc(static_cast<size_t>(byteCount) + 1));
    if (out == nullptr) {
        return nullptr;
    }
    for (xxtea_long i = 0; i < byteCount; ++i) {
        out[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    }
    out[byteCount] = 0;
    return out;
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, xxtea_long data_len,
                             const unsigned char* key, xxtea_long key_len,
                             xxtea_long* ret_length)
{
    *ret_length = 0;
    uint32_t keyWords[4];
    fitKey(key, key_len, keyWords);

    // Data words plus the length word; 64-bit so that the largest inputs cannot wrap.
    uint64_t n = (static_cast<uint64_t>(data_len) + 3) / 4 + 1;
    // The result's size must fit the 32-bit *ret_length.
    if (n * 4 > UINT32_MAX) {
        return nullptr;
    }
    uint32_t* words = static_cast<uint32_t*>(calloc(static_cast<size_t>(n), sizeof(uint32_t)));
    if (words == nullptr) {
        return nullptr;
    }
    packWords(data, data_len, words);
    // Five data bytes take two words, so n is 3, words[2] holds 5 and the result is 12 bytes long.
    words[n - 1] = data_len;
    fennec::xxteaEncipherWords(words, static_cast<uint32_t>(n), keyWords);

    unsigned char* out = unpackWords(words, static_cast<xxtea_long>(n * 4));
    free(words);
    if (out != nullptr) {
        *ret_length = static_cast<xxtea_long>(n * 4);
    }
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, xxtea_long data_len,
                             const unsigned char* key, xxtea_long key_len,
                             xxtea_long* ret_length)
{
    *ret_length = 0;
    // Without this n would be 0 and words[n - 1] would read before the array.
    if (data_len == 0) {
        return nullptr;
    }
    uint32_t keyWords[4];
    fitKey(key, key_len, keyWords);

    uint64_t n = (static_cast<uint64_t>(data_len) + 3) / 4;
    uint32_t* words = static_cast<uint32_t*>(calloc(static_cast<size_t>(n), sizeof(uint32_t)));
    if (words == nullptr) {
        return nullptr;
    }
    packWords(data, data_len, words);
    fennec::xxteaDecipherWords(words, static_cast<uint32_t>(n), keyWords);

    // The length word must name a plaintext that ends inside the last data word; anything
    // else is a wrong key or damaged data. A single word holds no data, only a length.
    uint64_t length = words[n - 1];
    unsigned char* out = nullptr;
    // Accepts 4n - 7 to 4n - 4, so n = 3 allows 5 to 8 bytes. The 64-bit length keeps the
    // additions from wrapping, and n >= 2 is needed because a lone zero word would pass the other
    // two tests.
    if (n >= 2 && length + 7 >= 4 * n && length + 4 <= 4 * n) {
        out = unpackWords(words, static_cast<xxtea_long>(length));
        if (out != nullptr) {
            *ret_length = static_cast<xxtea_long>(length);
        }
    }
    free(words);
    return out;
}
