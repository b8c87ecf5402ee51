// AES and MD5 through libcrypto's EVP interface (no MD5_* globals of our own: they would
// shadow the library's for everything else linked into the process).
#include "platform_linux/crypto/CipherServices.h"

#include <climits>
#include <memory>

#include "platform_linux/crypto/CryptoLibrary.h"

namespace fennec {
namespace platform {

namespace {

// Frees through the loaded library, so a context may exist only after cryptoLoaded() has returned
// true; unique_ptr skips the deleter for null.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { crypto().EVP_CIPHER_CTX_free(context); }
};

struct DigestContextDeleter
{
    void operator()(EVP_MD_CTX* context) const { crypto().EVP_MD_CTX_free(context); }
};

} // namespace

CipherStatus aes256Ecb(bool decrypt, const unsigned char* key, const unsigned char* input, size_t inputLength,
                       unsigned char* output, size_t outputCapacity, size_t* resultLength)
{
    // The bound keeps inputLength plus a block of padding within int, the type EVP counts in. An
    // empty input may be null; *resultLength is not written on this path.
    if (key == nullptr || (input == nullptr && inputLength > 0) || output == nullptr || resultLength == nullptr ||
        inputLength > static_cast<size_t>(INT_MAX) - kAesBlockSize)
        return CipherStatus::ParamError;
    *resultLength = 0;
    if (decrypt && inputLength % kAesBlockSize != 0)
        return CipherStatus::AlignmentError;
    // Enciphering adds up to one block of padding; deciphering never grows.
    const size_t needed = decrypt ? inputLength : inputLength + kAesBlockSize - inputLength % kAesBlockSize;
    // Padding is added even to whole blocks: enciphering 16 bytes needs 32, 20 bytes also need 32,
    // and 0 bytes need 16.
    if (outputCapacity < needed)
        return CipherStatus::BufferTooSmall;
    if (!cryptoLoaded())
        return CipherStatus::UnknownError;

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(crypto().EVP_CIPHER_CTX_new());
    if (!context)
        return CipherStatus::MemoryFailure;
    // ECB takes no IV, hence the null, and PKCS#7 padding is EVP's default. The key's length is
    // not checked: 32 bytes are read from it.
    if (crypto().EVP_CipherInit_ex(context.get(), crypto().EVP_aes_256_ecb(), nullptr, key, nullptr, decrypt ? 0 : 1) != 1) {
        // OpenSSL's error queue is per thread, so an entry left here could be mistaken for the
        // failure of a later, unrelated call.
        crypto().ERR_clear_error();
        return CipherStatus::UnknownError;
    }
    int written = 0;
    if (crypto().EVP_CipherUpdate(context.get(), output, &written, input, static_cast<int>(inputLength)) != 1) {
        crypto().ERR_clear_error();
        return CipherStatus::UnknownError;
    }
    int last = 0;
    // When deciphering, EVP holds the last block back until here to check its padding: of 48
    // bytes, the update writes 32. Empty input has no such block and ends as DecodeError. After a
    // failure `output` may hold earlier blocks while *resultLength stays 0.
    if (crypto().EVP_CipherFinal_ex(context.get(), output + written, &last) != 1) {
        // Only deciphering can fail here: the padding of the last block is wrong.
        crypto().ERR_clear_error();
        return decrypt ? CipherStatus::DecodeError : CipherStatus::UnknownError;
    }
    *resultLength = static_cast<size_t>(written + last);
    return CipherStatus::Success;
}

bool md5Digest(const unsigned char* input, size_t inputLength, unsigned char digest[16])
{
    if (!cryptoLoaded())
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(crypto().EVP_MD_CTX_new());
    unsigned int length = 0;
    // Each step runs only if the one before worked, so a null context reaches no digest call.
    const bool ok = context && crypto().EVP_DigestInit_ex(context.get(), crypto().EVP_md5(), nullptr) == 1 &&
                    crypto().EVP_DigestUpdate(context.get(), input, inputLength) == 1 &&
                    crypto().EVP_DigestFinal_ex(context.get(), digest, &length) == 1 && length == 16;
    if (!ok)
        crypto().ERR_clear_error();
    return ok;
}

} // namespace platform
} // namespace fennec
