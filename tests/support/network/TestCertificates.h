// Certificates for the test servers, made at run time with OpenSSL: one certificate
// authority for the test process (trusted by the engine's transfers through the test-only
// trust hook), private authorities that only the environment can make trusted, and server
// identities signed by one of them or by nobody.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_TESTCERTIFICATES_H
#define FENNEC_TESTS_SUPPORT_NETWORK_TESTCERTIFICATES_H

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace fennec_test {

// A certificate with its private key, for a TLS server.
class TlsIdentity
{
public:
    TlsIdentity(X509* certificate, EVP_PKEY* key);
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    X509* certificate() const { return m_certificate; }
    EVP_PKEY* key() const { return m_key; }
    std::string certificatePem() const;

private:
    X509* m_certificate;
    EVP_PKEY* m_key;
};

class TestCertificateAuthority
{
public:
    // The test process's authority, made on first use.
    static const TestCertificateAuthority& shared();
    // A private authority: the engine trusts it only when the environment names it.
    explicit TestCertificateAuthority(const std::string& commonName);

    const TlsIdentity& identity() const { return *m_identity; }
    const std::string& certificatePem() const { return m_pem; }

    // A server certificate for 127.0.0.1 and localhost signed by this authority.
    std::unique_ptr<TlsIdentity> issueForLocalHost() const;
    // Signed by this authority, but for another host name only.
    std::unique_ptr<TlsIdentity> issueForHost(const std::string& dnsName) const;
    // Signed by this authority for the names of a subjectAltName value ("IP:10.1.2.3",
    // "IP:127.0.0.1,DNS:localhost"), valid from `notBefore` to `notAfter` seconds from now.
    std::unique_ptr<TlsIdentity> issue(const std::string& subjectAltName, long notBefore = -3600,
                                       long notAfter = 24 * 3600) const;

    // Writes the certificate as a PEM file, for SSL_CERT_FILE or CURL_CA_BUNDLE.
    void writePemFile(const std::string& path) const;
    // Writes it into the folder under the hashed name the TLS library looks it up by, for
    // SSL_CERT_DIR.
    void writeIntoHashedFolder(const std::string& folder) const;

private:

    std::unique_ptr<TlsIdentity> m_identity;
    std::string m_pem;
};

// A certificate for 127.0.0.1 that signs itself: no authority vouches for it.
std::unique_ptr<TlsIdentity> makeSelfSignedLocalHostIdentity();

} // namespace fennec_test

#endif
