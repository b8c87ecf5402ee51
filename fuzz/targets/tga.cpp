// TGA files: raw true-colour, greyscale and run-length encoded.
#include "fuzz/FuzzTarget.h"
#include "support/image_support/TGAlib.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 1 << 20)) {
        return 0;
    }
    fennec::sImageTGA* image = fennec::tgaLoadFromBuffer(data, size);
    if (image->status == fennec::TGA_OK && image->imageData != nullptr) {
        fennec::tgaFlipImage(image);
    }
    fennec::tgaDestroy(image);
    return 0;
}
