// Ed25519 signature checks through OpenSSL, for files whose origin must be proven before
// they are used (update packages fetched without TLS).
#ifndef PLATFORM_LINUX_CRYPTO_SIGNATURECHECK_H
#define PLATFORM_LINUX_CRYPTO_SIGNATURECHECK_H

#include <cstddef>
#include <string>

namespace fennec {
namespace platform {

static const size_t kEd25519PublicKeyLength = 32;
static const size_t kEd25519SignatureLength = 64;

// Whether signature is a valid Ed25519 signature of the whole file at path under the raw
// 32-byte public key. A file that cannot be read, a key or signature of the wrong length
// all give false.
bool verifyEd25519File(const std::string& path, const unsigned char* publicKey, size_t keyLength,
                       const unsigned char* signature, size_t signatureLength);

} // namespace platform
} // namespace fennec

#endif
