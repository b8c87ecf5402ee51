// Enciphered script and resource bytes under a test key: the length word and block framing.
#include "fuzz/FuzzTarget.h"
#include "support/xxtea.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 1 << 20)) {
        return 0;
    }
    static const unsigned char key[] = "fuzz-test-key";
    xxtea_long length = 0;
    unsigned char* plain = xxtea_decrypt(data, static_cast<xxtea_long>(size), key, sizeof key - 1, &length);
    if (plain != nullptr) {
        volatile unsigned char last = plain[length];  // the terminator the reader promises
        (void)last;
        std::free(plain);
    }
    return 0;
}
