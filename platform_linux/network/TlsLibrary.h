// The parts of libssl and libcrypto a WebSocket connection uses: TLS for "wss://" and the
// SHA-1 and Base64 of the opening handshake. Loaded with the first connection, so a game
// that opens none never maps them.
#ifndef PLATFORM_LINUX_NETWORK_TLSLIBRARY_H
#define PLATFORM_LINUX_NETWORK_TLSLIBRARY_H

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace fennec {
namespace platform {

struct TlsLibrary {
    // libssl
    decltype(&::TLS_client_method) TLS_client_method;
    decltype(&::SSL_CTX_new) SSL_CTX_new;
    decltype(&::SSL_CTX_free) SSL_CTX_free;
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify;
    decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths;
    decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store;
    decltype(&::SSL_CTX_set_options) SSL_CTX_set_options;
    decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl;
    decltype(&::SSL_new) SSL_new;
    decltype(&::SSL_free) SSL_free;
    decltype(&::SSL_set_fd) SSL_set_fd;
    decltype(&::SSL_ctrl) SSL_ctrl;
    decltype(&::SSL_set1_host) SSL_set1_host;
    decltype(&::SSL_get0_param) SSL_get0_param;
    decltype(&::SSL_connect) SSL_connect;
    decltype(&::SSL_read) SSL_read;
    decltype(&::SSL_write) SSL_write;
    decltype(&::SSL_pending) SSL_pending;
    decltype(&::SSL_get_error) SSL_get_error;
    decltype(&::SSL_get_verify_result) SSL_get_verify_result;
    decltype(&::OPENSSL_init_ssl) OPENSSL_init_ssl;
    // libcrypto
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc;
    decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string;
    decltype(&::ERR_get_error) ERR_get_error;
    decltype(&::ERR_error_string_n) ERR_error_string_n;
    decltype(&::ERR_clear_error) ERR_clear_error;
    decltype(&::EVP_Digest) EVP_Digest;
    decltype(&::EVP_sha1) EVP_sha1;
    decltype(&::EVP_EncodeBlock) EVP_EncodeBlock;
};

// Loads both libraries on the first call and initialises them, which is when they register
// their own clean-up at the process's exit; false (logged) when either cannot be loaded.
bool tlsLibraryLoaded();
// The entry points; only valid once tlsLibraryLoaded() returned true.
const TlsLibrary& tlsLibrary();

} // namespace platform
} // namespace fennec

#endif
