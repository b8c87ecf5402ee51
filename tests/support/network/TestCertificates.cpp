// X.509 certificates on P-256 keys, valid from an hour ago for a day unless asked otherwise.
#include "support/network/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>

// The engine's transfers trust this authority in the test binary only (see TestTrustHook.h).
extern "C" const char* fennec_test_trusted_ca_pem()
{
    // The authority is created on the first call and stays the same for the whole process, so
    // certificates issued by shared() are the ones trusted here.
    return fennec_test::TestCertificateAuthority::shared().certificatePem().c_str();
}

namespace fennec_test {

namespace {

// Atomic, so certificates made on different threads still get different serial numbers, which must
// be unique for each issuer.
std::atomic<long> s_serial{ 1 };

// The caller owns the key; here each one passes to a TlsIdentity, which frees it.
EVP_PKEY* makeKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr)
        throw std::runtime_error("test certificates: no EC key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context tells the extension code whose keys to use: "hash" is computed from the
    // subject's key, and "keyid" is taken from the issuer's certificate.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        throw std::runtime_error("test certificates: bad extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext() stored a copy, so this one is freed here.
    X509_EXTENSION_free(extension);
}

// A certificate for the subject's key; issuer NULL makes it sign itself.
X509* makeCertificate(const char* commonName, EVP_PKEY* key, const TlsIdentity* issuer, bool authority,
                      const char* subjectAltName, long notBefore = -3600, long notAfter = 24 * 3600)
{
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, the first with extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), s_serial++);
    // Both limits are offsets in seconds from now; a negative notAfter therefore makes a
    // certificate that has already expired.
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, key);
    // Points into the certificate, so the entries added below change its subject directly and the
    // name must not be freed.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Fennec tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    X509* issuerCertificate = issuer ? issuer->certificate() : certificate;
    // Comes after the subject's entries: a self-signed certificate copies its own subject here,
    // which would otherwise still be empty.
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    if (authority) {
        addExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, issuerCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate, issuerCertificate, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        // Read only for certificates that are no authority, so an authority may pass null for the
        // names.
        addExtension(certificate, issuerCertificate, NID_subject_alt_name, subjectAltName);
    }
    // Needs the public key set above. Every certificate made here gets this identifier, so an
    // issuer has one for "keyid:always" to copy, which fails without it.
    addExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer != nullptr)
        addExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    // Signed last, because the signature covers all the fields and extensions set before. Without
    // an issuer the certificate's own key signs.
    if (X509_sign(certificate, issuer ? issuer->key() : key, EVP_sha256()) == 0)
        throw std::runtime_error("test certificates: signing failed");
    return certificate;
}

} // namespace

// Takes ownership of both pointers; the destructor frees them.
TlsIdentity::TlsIdentity(X509* certificate, EVP_PKEY* key)
    : m_certificate(certificate)
    , m_key(key)
{
}

TlsIdentity::~TlsIdentity()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::string TlsIdentity::certificatePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied out before BIO_free().
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

const TestCertificateAuthority& TestCertificateAuthority::shared()
{
    // Never deleted, so the reference stays valid even while other static objects are destroyed at
    // exit. The static's initialisation runs once, even with several threads calling.
    static const TestCertificateAuthority* authority = new TestCertificateAuthority("Fennec Test CA");
    return *authority;
}

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
{
    EVP_PKEY* key = makeKey();
    m_identity.reset(new TlsIdentity(makeCertificate(commonName.c_str(), key, nullptr, true, nullptr), key));
    // Encoded once and kept, so writePemFile() writes the same text each time.
    m_pem = m_identity->certificatePem();
}

void TestCertificateAuthority::writePemFile(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << m_pem;
    if (!file)
        throw std::runtime_error("test certificates: cannot write " + path);
}

void TestCertificateAuthority::writeIntoHashedFolder(const std::string& folder) const
{
    char name[32];
    // OpenSSL looks up an authority in a folder by its subject's hash, as eight hex digits and a
    // counter: a hash of 0x1a2b3c gives "/001a2b3c.0". The folder must exist already, as opening
    // the file doesn't create it.
    snprintf(name, sizeof(name), "/%08lx.0", X509_subject_name_hash(m_identity->certificate()));
    writePemFile(folder + name);
}

std::unique_ptr<TlsIdentity> TestCertificateAuthority::issueForLocalHost() const
{
    return issue("IP:127.0.0.1,DNS:localhost");
}

std::unique_ptr<TlsIdentity> TestCertificateAuthority::issueForHost(const std::string& dnsName) const
{
    return issue("DNS:" + dnsName);
}

std::unique_ptr<TlsIdentity> TestCertificateAuthority::issue(const std::string& subjectAltName, long notBefore,
                                                             long notAfter) const
{
    // The common name is the first name listed, without its kind.
    const std::string first = subjectAltName.substr(0, subjectAltName.find(','));
    const std::string commonName = first.substr(first.find(':') + 1);
    EVP_PKEY* key = makeKey();
    // The authority's identity lends its name and key for signing; the new identity owns only its
    // own certificate and key.
    X509* certificate = makeCertificate(commonName.c_str(), key, m_identity.get(), false, subjectAltName.c_str(),
                                        notBefore, notAfter);
    return std::unique_ptr<TlsIdentity>(new TlsIdentity(certificate, key));
}

std::unique_ptr<TlsIdentity> makeSelfSignedLocalHostIdentity()
{
    EVP_PKEY* key = makeKey();
    // Carries the same names as issueForLocalHost() but has no issuer, so a client that trusts
    // only the shared authority refuses it for its signer and not for its host name.
    X509* certificate = makeCertificate("127.0.0.1", key, nullptr, false, "IP:127.0.0.1,DNS:localhost");
    return std::unique_ptr<TlsIdentity>(new TlsIdentity(certificate, key));
}

} // namespace fennec_test
