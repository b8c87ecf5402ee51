// Ed25519 signature checks through OpenSSL, for files whose origin must be proven before
// they are used (update packages fetched without TLS).
#ifndef PLATFORM_LINUX_CRYPTO_SIGNATURECHECK_H
#define PLATFORM_LINUX_CRYPTO_SIGNATURECHECK_H

#include <cstddef>

namespace fennec {
namespace platform {

static const size_t kEd25519PublicKeyLength = 32;
static const size_t kEd25519SignatureLength = 64;

// Whether signature is a valid Ed25519 signature of the `size` bytes at data under the raw
// 32-byte public key. A key or signature of the wrong length gives false. The bytes are the
// caller's, read once: a file checked by its name could change between the check and its use.
bool verifyEd25519(const unsigned char* data, size_t size, const unsigned char* publicKey, size_t keyLength,
                   const unsigned char* signature, size_t signatureLength);

} // namespace platform
} // namespace fennec

#endif
