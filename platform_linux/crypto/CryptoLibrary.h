// libcrypto and libssl, loaded when first needed rather than at every start: a game that
// never deciphers, checks a signature or opens a secure connection never maps them.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace fennec {
namespace platform {

struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
    decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
    decltype(&::EVP_aes_256_ecb) EVP_aes_256_ecb;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
    decltype(&::EVP_md5) EVP_md5;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify;
    decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free;
    decltype(&::BIO_new_mem_buf) BIO_new_mem_buf;
    decltype(&::BIO_free) BIO_free;
    decltype(&::PEM_read_bio_X509) PEM_read_bio_X509;
    decltype(&::X509_STORE_add_cert) X509_STORE_add_cert;
    decltype(&::X509_free) X509_free;
};

// Loads libcrypto on the first call; false (logged) when it cannot be loaded.
bool cryptoLoaded();
// The entry points; only valid once cryptoLoaded() returned true.
const CryptoLibrary& crypto();

// The TLS library's certificate store of a context, for the test authority: only asked from
// a TLS library's own callback, so the library is in the process already. Null without it.
X509_STORE* sslContextCertificateStore(SSL_CTX* context);

} // namespace platform
} // namespace fennec
