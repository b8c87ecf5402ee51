// PNG through libpng's simplified API, which reports errors in the image record instead of
// jumping out of the caller.
#include "platform_linux/image/ImageCodec.h"

#include <new>
#include <string>
#include <png.h>

namespace fennec {
namespace platform_image {

namespace {

// Premultiplies in place with rounding, as the system bitmap contexts store pixels with alpha.
void premultiply(unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        unsigned alpha = pixels[3];
        for (int c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest: colour 100 at alpha 127 gives 12827 / 255 = 50, where
            // plain division would give 49. Alpha 255 leaves the colour unchanged and alpha 0
            // makes it 0.
            pixels[c] = static_cast<unsigned char>((pixels[c] * alpha + 127) / 255);
        }
    }
}

}  // namespace

// Works in two stages: the header is read and its size checked, then the pixels are decoded into a
// buffer owned here. `out` is written only after everything succeeded, so a failure leaves the
// caller's image as it was.
bool decodePng(const unsigned char* data, size_t size, DecodedImage& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        setDecodeFailure(image.message);
        return false;
    }
    if (!isAcceptableImageSize(image.width, image.height)) {
        setDecodeFailure("image size out of range");
        // After a successful begin the record owns libpng's read state, so each early return from
        // here on has to free it.
        png_image_free(&image);
        return false;
    }
    // Palette transparency counts as alpha, like an alpha channel.
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks libpng to convert whatever the source holds to 8-bit RGBA, with alpha 255 where it has
    // none. This overwrites the source's format flags, so hasAlpha must be taken before it.
    image.format = PNG_FORMAT_RGBA;
    // Widened before multiplying; the size check caps this at 2^28 pixels, so the buffer is at
    // most 1 GiB.
    const size_t pixelCount = size_t(image.width) * image.height;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[pixelCount * 4]);
    // No reason is recorded here, so after decodeSystemImage the failure text is empty when memory
    // ran out.
    if (!pixels) {
        png_image_free(&image);
        return false;
    }
    // A row stride of 0 means tightly packed rows, top row first, which is the layout premultiply
    // walks.
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
        setDecodeFailure(image.message);
        png_image_free(&image);
        return false;
    }
    if (hasAlpha) {
        premultiply(pixels.get(), pixelCount);
    }
    out.width = image.width;
    out.height = image.height;
    out.hasAlpha = hasAlpha;
    out.premultiplied = hasAlpha;
    out.pixels = std::move(pixels);
    return true;
}

bool writePngFile(const std::string& path, const unsigned char* pixels, uint32_t width, uint32_t height,
                  int channels)
{
    if (pixels == nullptr || (channels != 3 && channels != 4)) {
        return imageNotSaved(path, "there are no pixels to save");
    }
    if (!isAcceptableImageSize(width, height)) {
        return imageNotSaved(path, "a PNG of " + std::to_string(width) + " x " + std::to_string(height) +
                                       " pixels is past the image size bounds");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Positive, so the first row in memory is the top one. At most 65535 x 4 = 262140, well within
    // the type.
    const png_int_32 stride = static_cast<png_int_32>(width) * channels;

    png_alloc_size_t encodedSize = 0;
    // With no buffer given, this call only measures: it puts the size of the encoded PNG in
    // encodedSize.
    if (!png_image_write_to_memory(&image, nullptr, &encodedSize, 0, pixels, stride, nullptr)) {
        const std::string why = std::string("the PNG encoder failed: ") + image.message;
        png_image_free(&image);
        return imageNotSaved(path, why);
    }
    std::unique_ptr<unsigned char[]> encoded(new (std::nothrow) unsigned char[encodedSize]);
    if (!encoded) {
        return imageNotSaved(path, "not enough memory for the encoded PNG");
    }
    // encodedSize goes in as the buffer's capacity and comes back as the bytes written, which is
    // the length saved below. Pixels, stride and format must match the measuring call, or the
    // buffer may not fit.
    if (!png_image_write_to_memory(&image, encoded.get(), &encodedSize, 0, pixels, stride, nullptr)) {
        const std::string why = std::string("the PNG encoder failed: ") + image.message;
        png_image_free(&image);
        return imageNotSaved(path, why);
    }
    return saveEncodedImage(path, encoded.get(), encodedSize);
}

}  // namespace platform_image
}  // namespace fennec
