// The platform's cipher and digest: AES-256 in ECB mode with PKCS#7 padding and MD5, through
// OpenSSL's EVP interface. Failures come back as the status kinds the engine reports.
#ifndef PLATFORM_LINUX_CRYPTO_CIPHERSERVICES_H
#define PLATFORM_LINUX_CRYPTO_CIPHERSERVICES_H

#include <cstddef>

namespace fennec {
namespace platform {

enum class CipherStatus
{
    Success,
    ParamError,
    BufferTooSmall,
    MemoryFailure,
    AlignmentError,
    DecodeError,
    Unimplemented,
    UnknownError,
};

static const size_t kAes256KeyLength = 32;
static const size_t kAesBlockSize = 16;

// Runs AES-256-ECB with PKCS#7 padding over the input into output (outputCapacity bytes;
// enciphering needs inputLength + 16). The key is exactly kAes256KeyLength bytes. On success
// *resultLength holds the bytes written.
CipherStatus aes256Ecb(bool decrypt, const unsigned char* key, const unsigned char* input, size_t inputLength,
                       unsigned char* output, size_t outputCapacity, size_t* resultLength);

// Writes the 16-byte MD5 digest of the input into digest; false when the library fails.
bool md5Digest(const unsigned char* input, size_t inputLength, unsigned char digest[16]);

} // namespace platform
} // namespace fennec

#endif
