// The engine's crypto helpers over the platform cipher and digest and the engine's XXTEA.
#include "external/extra/crypto/CCCrypto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ccMacros.h"
#include "external/extra/crypto/base64/libbase64.h"
#include "platform/CCCommon.h"
#include "platform_linux/crypto/CipherServices.h"
#include "support/xxtea.h"

namespace fennec {
namespace extra {

namespace {

// Checks arguments and sizes around AES-256 in ECB mode, XXTEA, Base64, MD5 and hex conversion.
// AES writes into the caller's buffer and reports failure as 0, while XXTEA and bin2hex return
// heap memory that the caller must release with free(). Both XXTEA directions share one helper,
// and the cipher's status codes are turned into text only for the log.
const char* statusText(platform::CipherStatus status)
{
    switch (status) {
    case platform::CipherStatus::ParamError:
        return "param error";
    case platform::CipherStatus::BufferTooSmall:
        return "buffer too small";
    case platform::CipherStatus::MemoryFailure:
        return "memory failure";
    case platform::CipherStatus::AlignmentError:
        return "alignment error";
    case platform::CipherStatus::DecodeError:
        return "decode error";
    case platform::CipherStatus::Unimplemented:
        return "unimplemented";
    default:
        return "unknown error";
    }
}

unsigned char* runXXTEA(bool decrypt, const unsigned char* input, int inputLength, const unsigned char* key,
                        int keyLength, int* resultLength)
{
    // Set before the other checks, so a caller that passes a length pointer reads 0 after any
    // failure.
    if (resultLength != nullptr)
        *resultLength = 0;
    if (input == nullptr || key == nullptr || inputLength <= 0 || keyLength <= 0 || resultLength == nullptr)
        return nullptr;
    xxtea_long length = 0;
    unsigned char* result = decrypt ? xxtea_decrypt(input, inputLength, key, keyLength, &length)
                                    : xxtea_encrypt(input, inputLength, key, keyLength, &length);
    // An empty result counts as failure. free() accepts null, so one branch serves both cases.
    if (result == nullptr || length == 0) {
        free(result);
        return nullptr;
    }
    *resultLength = static_cast<int>(length);
    return result;
}

} // namespace

int CCCrypto::getAES256KeyLength()
{
    return static_cast<int>(platform::kAes256KeyLength);
}

int CCCrypto::cryptAES256(bool isDecrypt, const unsigned char* input, int inputLength, unsigned char* output,
                          int outputBufferLength, const unsigned char* key, int keyLength)
{
    const char* operation = isDecrypt ? "Decrypt" : "Encrypt";
    // An input length of 0 is allowed, but the input pointer must still not be null.
    if (input == nullptr || inputLength < 0 || key == nullptr || keyLength <= 0 || output == nullptr ||
        outputBufferLength < 0) {
        CCLog("[CCCrypto] cryptAES256(%s) param error", operation);
        return 0;
    }
    // The key is fitted to 32 bytes: a 5-byte key is followed by 27 zero bytes, and bytes after
    // the 32nd are ignored. Both directions do the same, so a key of another length still matches
    // itself.
    unsigned char fullKey[platform::kAes256KeyLength] = {};
    memcpy(fullKey, key, std::min(static_cast<size_t>(keyLength), sizeof(fullKey)));

    // One block of spare room, for output longer than the input: 16 bytes of input get a buffer of
    // 32.
    std::vector<unsigned char> buffer(static_cast<size_t>(inputLength) + platform::kAesBlockSize);
    size_t resultLength = 0;
    const platform::CipherStatus status = platform::aes256Ecb(isDecrypt, fullKey, input, inputLength, buffer.data(),
                                                              buffer.size(), &resultLength);
    memset(fullKey, 0, sizeof(fullKey));
    if (status != platform::CipherStatus::Success) {
        CCLog("[CCCrypto] cryptAES256(%s) %s", operation, statusText(status));
        return 0;
    }
    // Asks for one byte more than the result, so 16 bytes need a buffer of 17. If it is too small,
    // the output is left untouched and nothing is logged.
    if (static_cast<size_t>(outputBufferLength) < resultLength + 1)
        return 0;
    // Zeroing the whole buffer leaves at least one zero byte after the result, so decrypted text
    // ends as a C string.
    memset(output, 0, static_cast<size_t>(outputBufferLength));
    memcpy(output, buffer.data(), resultLength);
    return static_cast<int>(resultLength);
}

unsigned char* CCCrypto::encryptXXTEA(const unsigned char* plaintext, int plaintextLength, const unsigned char* key,
                                      int keyLength, int* resultLength)
{
    return runXXTEA(false, plaintext, plaintextLength, key, keyLength, resultLength);
}

unsigned char* CCCrypto::decryptXXTEA(const unsigned char* ciphertext, int ciphertextLength,
                                      const unsigned char* key, int keyLength, int* resultLength)
{
    return runXXTEA(true, ciphertext, ciphertextLength, key, keyLength, resultLength);
}

int CCCrypto::encodeBase64(const unsigned char* input, int inputLength, char* output, int outputBufferLength)
{
    // Base64encode is not told the buffer's size, so it has to be checked here.
    CCAssert(inputLength >= 0 && outputBufferLength >= Base64encode_len(inputLength),
             "CCCrypto::encodeBase64() - outputBufferLength too small");
    return Base64encode(output, reinterpret_cast<const char*>(input), inputLength);
}

void CCCrypto::MD5(const void* input, int inputLength, unsigned char* output)
{
    // The output must hold 16 bytes. A negative length is hashed as empty input, and a failed
    // digest leaves zeros.
    if (!platform::md5Digest(static_cast<const unsigned char*>(input), inputLength < 0 ? 0 : inputLength, output))
        memset(output, 0, 16);
}

char* CCCrypto::bin2hex(const unsigned char* input, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    const size_t count = length < 0 ? 0 : static_cast<size_t>(length);
    char* text = static_cast<char*>(malloc(count * 2 + 1));
    if (text == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i) {
        // High half first: the byte 0x3F becomes "3f". Two characters per byte plus the terminator
        // give the allocated size, and empty input yields an empty string.
        text[i * 2] = kDigits[input[i] >> 4];
        text[i * 2 + 1] = kDigits[input[i] & 0x0F];
    }
    text[count * 2] = '\0';
    return text;
}

} // namespace extra
} // namespace fennec
