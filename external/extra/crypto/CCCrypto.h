// Enciphering and hashing for native code and scripts: AES-256 (ECB, PKCS#7), XXTEA,
// Base64, MD5 and hexadecimal text. Keys and data are never logged.
#ifndef FENNEC_EXTRA_CRYPTO_CCCRYPTO_H
#define FENNEC_EXTRA_CRYPTO_CCCRYPTO_H

#include "platform/CCPlatformMacros.h"

namespace fennec {
namespace extra {

class CCCrypto
{
public:
    static int getAES256KeyLength();

    // Returns the result length, or 0 after a log line when the cipher fails, or 0 (no log)
    // when outputBufferLength cannot hold the result plus one byte. The key is cut or padded
    // with zero bytes to 32 bytes; the output buffer is zero-filled before the result.
    static int cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                           int outputBufferLength, const unsigned char* key, int keyLength);
    static int encryptAES256(const unsigned char* plaintext, int plaintextLength, unsigned char* ciphertext,
                             int ciphertextBufferLength, const unsigned char* key, int keyLength)
    {
        return cryptAES256(false, plaintext, plaintextLength, ciphertext, ciphertextBufferLength, key, keyLength);
    }
    static int decryptAES256(const unsigned char* ciphertext, int ciphertextLength, unsigned char* plaintext,
                             int plaintextBufferLength, const unsigned char* key, int keyLength)
    {
        return cryptAES256(true, ciphertext, ciphertextLength, plaintext, plaintextBufferLength, key, keyLength);
    }

    // malloc'ed results the caller frees with free(); NULL and a length of 0 on failure
    // (including an empty key or a negative length).
    static unsigned char* encryptXXTEA(const unsigned char* plaintext, int plaintextLength, const unsigned char* key,
                                       int keyLength, int* resultLength);
    static unsigned char* decryptXXTEA(const unsigned char* ciphertext, int ciphertextLength,
                                       const unsigned char* key, int keyLength, int* resultLength);

    // The text and its terminating zero; returns the bytes written, the zero included. The
    // output must hold Base64encode_len(inputLength) bytes (a misuse check).
    static int encodeBase64(const unsigned char* input, int inputLength, char* output, int outputBufferLength);

    static void MD5(const void* input, int inputLength, unsigned char* output);

    // Lower-case hexadecimal text of the bytes, zero-terminated; the caller frees it with free().
    static char* bin2hex(const unsigned char* input, int length);
};

} // namespace extra
} // namespace fennec

#endif
