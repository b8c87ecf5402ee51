// zlib and gzip streams as downloads and archives deliver them, under the limit used for
// outside data.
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
    int length = fennec::ZipUtils::ccInflateMemoryWithLimit(in.empty() ? nullptr : in.data(),
                                                            static_cast<unsigned int>(in.size()), &out,
                                                            16u << 20);
    if (out != nullptr && length > 0) {
        volatile unsigned char last = out[length - 1];
        (void)last;
    }
    delete[] out;
    return 0;
}
