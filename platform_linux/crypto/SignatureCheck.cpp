// Ed25519 has no streaming form in OpenSSL: the file is mapped and verified in one call.
#include "platform_linux/crypto/SignatureCheck.h"

#include "platform_linux/crypto/CryptoLibrary.h"
#include "platform_linux/files/MappedFile.h"

namespace fennec {
namespace platform {

namespace {

bool verifyBytes(EVP_PKEY* key, const unsigned char* data, size_t size, const unsigned char* signature)
{
    EVP_MD_CTX* context = crypto().EVP_MD_CTX_new();
    if (context == nullptr)
        return false;
    bool valid = crypto().EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                 crypto().EVP_DigestVerify(context, signature, kEd25519SignatureLength, data, size) == 1;
    crypto().EVP_MD_CTX_free(context);
    return valid;
}

} // namespace

bool verifyEd25519File(const std::string& path, const unsigned char* publicKey, size_t keyLength,
                       const unsigned char* signature, size_t signatureLength)
{
    if (publicKey == nullptr || signature == nullptr || keyLength != kEd25519PublicKeyLength ||
        signatureLength != kEd25519SignatureLength || !cryptoLoaded())
        return false;
    EVP_PKEY* key = crypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, keyLength);
    if (key == nullptr)
        return false;

    // Opened once without blocking, and mapped only when that descriptor is a regular file.
    const MappedFile file(path);
    bool valid = false;
    if (file.isOpen()) {
        static const unsigned char kNothing = 0;
        valid = verifyBytes(key, file.size() > 0 ? file.data() : &kNothing, file.size(), signature);
    }
    crypto().EVP_PKEY_free(key);
    return valid;
}

} // namespace platform
} // namespace fennec
