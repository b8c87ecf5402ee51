// zlib and gzip streams as downloads and archives deliver them, under the limit used for
// outside data. The first output buffer is small: the engine's usual 256 KB start is, under
// ASan, a fresh mapping and unmapping per run that held the target near 500 runs a second,
// while a small start takes small inputs through the same loop and grows the buffer (the
// part worth fuzzing) far more often.
#include "fuzz/FuzzTarget.h"
#include "support/zip_support/ZipUtils.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    std::vector<unsigned char> in(data, data + size);
    unsigned char* out = nullptr;
    unsigned int length = 0;
    fennec::ZipUtils::ccInflateMemoryWithHint(in.empty() ? nullptr : in.data(), static_cast<unsigned int>(in.size()),
                                              &out, &length, 4096, 16u << 20);
    if (out != nullptr && length > 0) {
        volatile unsigned char last = out[length - 1];
        (void)last;
    }
    delete[] out;
    return 0;
}
