// Encoded images (PNG, JPEG, TIFF, WebP, recognised from the bytes) decoded into a CCImage,
// the step before any GL upload, with the side limit the engine applies to outside input.
#include "fuzz/FuzzTarget.h"
#include "platform/ios/CCImage.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 512 * 1024)) {
        return 0;
    }
    std::vector<unsigned char> bytes(data, data + size);
    fennec::CCImage* image = new fennec::CCImage();
    if (image->initWithImageDataNoLargerThan(bytes.empty() ? nullptr : bytes.data(),
                                             static_cast<int>(bytes.size()), 2048)) {
        const unsigned char* pixels = image->getData();
        if (pixels != nullptr && image->getWidth() > 0 && image->getHeight() > 0) {
            volatile unsigned char first = pixels[0];
            (void)first;
        }
    }
    image->release();
    fennec::fuzz::endRun();
    return 0;
}
