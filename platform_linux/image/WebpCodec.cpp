// WebP through libwebp, decoded straight into the caller's RGBA buffer (straight alpha).
#include "platform_linux/image/ImageCodec.h"

#include <new>

#include <webp/decode.h>

namespace fennec {
namespace platform_image {

// Checks the header before taking any memory: the features give the size, the size is held to the
// shared limit, and only then is the picture decoded in one go into a packed RGBA buffer. The
// result is written once everything has succeeded, so a failed call leaves the caller's image as
// it was.
bool decodeWebp(const unsigned char* data, size_t size, DecodedImage& out)
{
    if (data == nullptr || size == 0) {
        return false;
    }
    setDecodeFailure("");
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) {
        setDecodeFailure(status == VP8_STATUS_NOT_ENOUGH_DATA ? "truncated WebP data" : "not a valid WebP image");
        return false;
    }
    if (features.width <= 0 || features.height <= 0 ||
        !isAcceptableImageSize(uint64_t(features.width), uint64_t(features.height))) {
        setDecodeFailure("image size out of range");
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(features.width);
    const uint32_t height = static_cast<uint32_t>(features.height);
    // Widened to size_t before multiplying, so the product is not computed in 32 bits. A 100 x 50
    // picture has a stride of 400 and takes 20000 bytes.
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * height;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (!pixels) {
        return false;
    }
    if (WebPDecodeRGBAInto(data, size, pixels.get(), bytes, static_cast<int>(stride)) == nullptr) {
        setDecodeFailure("damaged WebP data");
        return false;
    }
    out.width = width;
    out.height = height;
    out.hasAlpha = features.has_alpha != 0;
    // libwebp's RGBA output keeps colour unmultiplied, whatever the alpha.
    out.premultiplied = false;
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace platform_image
}  // namespace fennec
