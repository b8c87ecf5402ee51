// Base64 text as tile maps and particle files embed it.
#include "fuzz/FuzzTarget.h"
#include "support/base64.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 1 << 20)) {
        return 0;
    }
    unsigned char* out = nullptr;
    int length = fennec::base64Decode(data, static_cast<unsigned int>(size), &out);
    if (out != nullptr && length > 0) {
        // Touch every byte the reader claims to have written.
        volatile unsigned char sum = 0;
        for (int i = 0; i < length; ++i) {
            sum = sum + out[i];
        }
    }
    delete[] out;
    return 0;
}
