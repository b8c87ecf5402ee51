// The test suite's certificate authority. Only the test binary defines this function (a
// weak reference here, so the player and every shipped build have no such authority and no
// way to add one): when present, the PEM certificates it returns are trusted for TLS in
// addition to the system's store. Verification itself is never switched off.
#ifndef PLATFORM_LINUX_NETWORK_TESTTRUSTHOOK_H
#define PLATFORM_LINUX_NETWORK_TESTTRUSTHOOK_H

extern "C" const char* fennec_test_trusted_ca_pem() __attribute__((weak));

namespace fennec {
namespace platform {

// Adds the test authority, when the test binary supplies one, to an OpenSSL certificate
// store (an X509_STORE*); false when a supplied PEM text could not be read.
bool addTestTrustedAuthorities(void* x509Store);

} // namespace platform
} // namespace fennec

#endif
