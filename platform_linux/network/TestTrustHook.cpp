// Reads the test authority's PEM text into a certificate store.
#include "platform_linux/network/TestTrustHook.h"

#include <cstring>

#include "platform_linux/crypto/CryptoLibrary.h"

namespace fennec {
namespace platform {

bool addTestTrustedAuthorities(void* x509Store)
{
    if (fennec_test_trusted_ca_pem == nullptr)
        return true;
    const char* pem = fennec_test_trusted_ca_pem();
    if (pem == nullptr || pem[0] == '\0')
        return true;
    if (x509Store == nullptr || !cryptoLoaded())
        return false;
    BIO* bio = crypto().BIO_new_mem_buf(pem, static_cast<int>(strlen(pem)));
    if (bio == nullptr)
        return false;
    X509_STORE* store = static_cast<X509_STORE*>(x509Store);
    bool added = false;
    while (X509* certificate = crypto().PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        added = crypto().X509_STORE_add_cert(store, certificate) == 1 || added;
        crypto().X509_free(certificate);
    }
    crypto().BIO_free(bio);
    // Reading stops at the end of the text with an error queued; the TLS library reads
    // that queue later, so it must not find a stale entry there.
    crypto().ERR_clear_error();
    return added;
}

} // namespace platform
} // namespace fennec
