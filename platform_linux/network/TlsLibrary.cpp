/*
 * Fills one static table of libcrypto and libssl entry points at run time, through which callers
 * reach OpenSSL. tlsLibraryLoaded() runs loadTls() once behind a once_flag and reports the stored
 * outcome; tlsLibrary() just hands out the table, so it must be called after a true result. A
 * failed load is remembered and not tried again in this process.
 */
#include "platform_linux/network/TlsLibrary.h"

#include <mutex>

#include "platform_linux/native/LoadedLibrary.h"

namespace fennec {
namespace platform {

namespace {

TlsLibrary s_tls;
bool s_bTlsLoaded = false;
std::once_flag s_tlsOnce;

void loadTls()
{
    TlsLibrary& l = s_tls;
    // libcrypto is bound first, and libssl, which depends on it, is tried only when that worked.
    // In both lists && stops at the first name that fails to bind, leaving the later pointers
    // null.
    const bool crypto = openAndBind("libcrypto.so.3", "WebSocket connections", [&l](auto bind) {
        return bind("X509_VERIFY_PARAM_set1_ip_asc", l.X509_VERIFY_PARAM_set1_ip_asc) &&
               bind("X509_verify_cert_error_string", l.X509_verify_cert_error_string) &&
               bind("ERR_get_error", l.ERR_get_error) && bind("ERR_error_string_n", l.ERR_error_string_n) &&
               bind("ERR_clear_error", l.ERR_clear_error) && bind("EVP_Digest", l.EVP_Digest) &&
               bind("EVP_sha1", l.EVP_sha1) && bind("EVP_EncodeBlock", l.EVP_EncodeBlock);
    });
    const bool ssl = crypto && openAndBind("libssl.so.3", "WebSocket connections", [&l](auto bind) {
        return bind("TLS_client_method", l.TLS_client_method) && bind("SSL_CTX_new", l.SSL_CTX_new) &&
               bind("SSL_CTX_free", l.SSL_CTX_free) && bind("SSL_CTX_set_verify", l.SSL_CTX_set_verify) &&
               bind("SSL_CTX_set_default_verify_paths", l.SSL_CTX_set_default_verify_paths) &&
               bind("SSL_CTX_get_cert_store", l.SSL_CTX_get_cert_store) &&
               bind("SSL_CTX_set_options", l.SSL_CTX_set_options) && bind("SSL_CTX_ctrl", l.SSL_CTX_ctrl) &&
               bind("SSL_new", l.SSL_new) && bind("SSL_free", l.SSL_free) && bind("SSL_set_fd", l.SSL_set_fd) &&
               bind("SSL_ctrl", l.SSL_ctrl) && bind("SSL_set1_host", l.SSL_set1_host) &&
               bind("SSL_get0_param", l.SSL_get0_param) && bind("SSL_connect", l.SSL_connect) &&
               bind("SSL_read", l.SSL_read) && bind("SSL_write", l.SSL_write) &&
               bind("SSL_pending", l.SSL_pending) && bind("SSL_get_error", l.SSL_get_error) &&
               bind("SSL_get_verify_result", l.SSL_get_verify_result) &&
               bind("OPENSSL_init_ssl", l.OPENSSL_init_ssl);
    });
    // OPENSSL_init_ssl returns 1 on success; crypto and ssl are tested first because its pointer
    // may be null otherwise.
    s_bTlsLoaded = crypto && ssl && l.OPENSSL_init_ssl(0, nullptr) == 1;
}

} // namespace

bool tlsLibraryLoaded()
{
    std::call_once(s_tlsOnce, loadTls);
    return s_bTlsLoaded;
}

const TlsLibrary& tlsLibrary()
{
    return s_tls;
}

} // namespace platform
} // namespace fennec
