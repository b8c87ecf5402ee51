// Ed25519 has no streaming form in OpenSSL: the bytes are verified whole, in one call.
#include "platform_linux/crypto/SignatureCheck.h"

#include "platform_linux/crypto/CryptoLibrary.h"

namespace fennec {
namespace platform {

bool verifyEd25519(const unsigned char* data, size_t size, const unsigned char* publicKey, size_t keyLength,
                   const unsigned char* signature, size_t signatureLength)
{
    // cryptoLoaded() comes last, so arguments of the wrong shape are refused without loading the
    // library. Null data is accepted only with a size of 0.
    if ((data == nullptr && size > 0) || publicKey == nullptr || signature == nullptr ||
        keyLength != kEd25519PublicKeyLength || signatureLength != kEd25519SignatureLength || !cryptoLoaded())
        return false;
    EVP_PKEY* key = crypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, keyLength);
    if (key == nullptr)
        return false;
    EVP_MD_CTX* context = crypto().EVP_MD_CTX_new();
    static const unsigned char kNothing = 0;
    // OpenSSL returns 1 for success, 0 for a mismatch and possibly a negative value for an error,
    // hence the comparison with 1. No digest is named because Ed25519 fixes its own. Empty data is
    // passed as a real address with length 0.
    const bool valid = context != nullptr &&
                       crypto().EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                       crypto().EVP_DigestVerify(context, signature, kEd25519SignatureLength,
                                                 size > 0 ? data : &kNothing, size) == 1;
    if (context != nullptr)
        crypto().EVP_MD_CTX_free(context);
    // Reached on success and failure alike, so the key is released once either way.
    crypto().EVP_PKEY_free(key);
    return valid;
}

} // namespace platform
} // namespace fennec
