// TGA files: raw true-colour, greyscale and run-length encoded.
#include "fuzz/FuzzTarget.h"
#include "support/image_support/TGAlib.h"

namespace {

// A run-length file of a few bytes may claim the largest image the reader takes (8192 x 8192), and the
// reader rightly allocates, zero-fills and flips all of it: some 256 MB per run, which left the
// target at a few dozen runs a second. Claims above this many pixels are skipped here; the
// reader runs the same loops on them, only longer. Claims beyond the reader's cap still run:
// refusing them is quick and is the check that matters.
const unsigned long kLargestFuzzedPixels = 128 * 128;
const unsigned long kLargestReadPixels = 8192UL * 8192UL;

bool claimsLargeImage(const uint8_t* data, size_t size)
{
    if (size < 16) {
        return false;
    }
    const unsigned long width = data[12] | static_cast<unsigned long>(data[13]) << 8;
    const unsigned long height = data[14] | static_cast<unsigned long>(data[15]) << 8;
    const unsigned long pixels = width * height;
    return pixels > kLargestFuzzedPixels && pixels <= kLargestReadPixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 1 << 20) || claimsLargeImage(data, size)) {
        return 0;
    }
    fennec::sImageTGA* image = fennec::tgaLoadFromBuffer(data, size);
    if (image->status == fennec::TGA_OK && image->imageData != nullptr) {
        fennec::tgaFlipImage(image);
    }
    fennec::tgaDestroy(image);
    return 0;
}
