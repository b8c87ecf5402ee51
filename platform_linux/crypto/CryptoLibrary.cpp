/*
 * Binds a table of libcrypto entry points the first time cryptoLoaded() is called and keeps it for
 * the life of the process. Several threads may ask at once: one does the loading, the others wait
 * for it, and later calls return the same stored answer, so a failed load is not tried again. A
 * caller must have seen true from cryptoLoaded() before it calls through crypto(). The lookup of a
 * context's certificate store is separate: it opens libssl itself and keeps its own pointer.
 */
#include "platform_linux/crypto/CryptoLibrary.h"

#include <mutex>

#include "platform_linux/native/LoadedLibrary.h"

namespace fennec {
namespace platform {

namespace {

CryptoLibrary s_crypto;
bool s_bCryptoLoaded = false;
std::once_flag s_cryptoOnce;

// The && chain stops at the first name that bind refuses, and the entries after it stay null.
void loadCrypto()
{
    CryptoLibrary& l = s_crypto;
    s_bCryptoLoaded = openAndBind("libcrypto.so.3", "ciphers and signatures", [&l](auto bind) {
        return bind("EVP_CIPHER_CTX_new", l.EVP_CIPHER_CTX_new) &&
               bind("EVP_CIPHER_CTX_free", l.EVP_CIPHER_CTX_free) &&
               bind("EVP_CipherInit_ex", l.EVP_CipherInit_ex) &&
               bind("EVP_CipherUpdate", l.EVP_CipherUpdate) &&
               bind("EVP_CipherFinal_ex", l.EVP_CipherFinal_ex) &&
               bind("EVP_aes_256_ecb", l.EVP_aes_256_ecb) &&
               bind("EVP_MD_CTX_new", l.EVP_MD_CTX_new) &&
               bind("EVP_MD_CTX_free", l.EVP_MD_CTX_free) &&
               bind("EVP_DigestInit_ex", l.EVP_DigestInit_ex) &&
               bind("EVP_DigestUpdate", l.EVP_DigestUpdate) &&
               bind("EVP_DigestFinal_ex", l.EVP_DigestFinal_ex) &&
               bind("EVP_md5", l.EVP_md5) &&
               bind("ERR_clear_error", l.ERR_clear_error) &&
               bind("EVP_DigestVerifyInit", l.EVP_DigestVerifyInit) &&
               bind("EVP_DigestVerify", l.EVP_DigestVerify) &&
               bind("EVP_PKEY_new_raw_public_key", l.EVP_PKEY_new_raw_public_key) &&
               bind("EVP_PKEY_free", l.EVP_PKEY_free) &&
               bind("BIO_new_mem_buf", l.BIO_new_mem_buf) &&
               bind("BIO_free", l.BIO_free) &&
               bind("PEM_read_bio_X509", l.PEM_read_bio_X509) &&
               bind("X509_STORE_add_cert", l.X509_STORE_add_cert) &&
               bind("X509_free", l.X509_free);
    });
}

} // namespace

bool cryptoLoaded()
{
    std::call_once(s_cryptoOnce, loadCrypto);
    // Read without a lock: call_once makes the write in loadCrypto visible to each caller that
    // returns from it.
    return s_bCryptoLoaded;
}

const CryptoLibrary& crypto()
{
    return s_crypto;
}

X509_STORE* sslContextCertificateStore(SSL_CTX* context)
{
    // Initialised once, even with several threads; a null from a failed lookup is kept too.
    static decltype(&::SSL_CTX_get_cert_store) s_getStore = [] {
        void* handle = openLibrary("libssl.so.3", "secure connections");
        decltype(&::SSL_CTX_get_cert_store) entry = nullptr;
        if (handle != nullptr)
            bindEntry(handle, "SSL_CTX_get_cert_store", entry, "secure connections");
        return entry;
    }();
    // The store still belongs to the context, so the caller must not free it.
    return s_getStore != nullptr && context != nullptr ? s_getStore(context) : nullptr;
}

} // namespace platform
} // namespace fennec
