// The Linux stand-in for the system image decoder and encoder: PNG, JPEG and TIFF through
// libpng, libjpeg-turbo and libtiff, WebP through libwebp, all into 8-bit RGBA, top row first.
#ifndef PLATFORM_LINUX_IMAGE_IMAGECODEC_H
#define PLATFORM_LINUX_IMAGE_IMAGECODEC_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fennec {
namespace platform_image {

// Images carry 16-bit sides; larger claims are refused before anything is allocated.
constexpr uint32_t kMaxImageSide = 65535;
// A header may claim 65535 x 65535 (16 GiB of RGBA); refuse anything beyond 2^28 pixels
// (a 16384 x 16384 texture, 1 GiB) so that a lying header cannot exhaust memory.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;

// True when a width x height RGBA image may be allocated.
bool isAcceptableImageSize(uint64_t width, uint64_t height);

// The most pixels an image may have on this thread, under the side limit below.
uint64_t maxAcceptableImagePixels();

// While an instance lives, decoders on this thread also refuse images wider or higher than
// maxSide, before allocating any pixels (images from outside input that must fit a texture).
class ScopedImageSideLimit
{
public:
    explicit ScopedImageSideLimit(uint32_t maxSide);
    ~ScopedImageSideLimit();
    ScopedImageSideLimit(const ScopedImageSideLimit&) = delete;
    ScopedImageSideLimit& operator=(const ScopedImageSideLimit&) = delete;

private:
    uint32_t m_previous;
};

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;       // the source carries an alpha channel
    bool premultiplied = false;  // colour bytes already multiplied by alpha
    std::unique_ptr<unsigned char[]> pixels;  // width x height x 4 bytes R, G, B, A
};

enum class ImageEncoding { Unknown, Png, Jpeg, Tiff, Webp };

// Recognises the encoding from the first bytes (signature), whatever the file is called.
ImageEncoding sniffImageEncoding(const unsigned char* data, size_t size);

// The system decoder: PNG, JPEG or TIFF recognised from the bytes. Sources with alpha come
// back premultiplied, the others with alpha 255 and premultiplied false. Damaged, truncated or
// oversized input gives false and leaves `out` untouched.
bool decodeSystemImage(const unsigned char* data, size_t size, DecodedImage& out);

// Why the last decode on this thread failed, in the decoder's words ("" after a success or
// before any failure). The decoders record it; readers of files log it with the file name.
const std::string& lastDecodeFailure();
void setDecodeFailure(const std::string& reason);

// WebP with straight (not premultiplied) alpha; alpha 255 where the bitstream has none.
bool decodeWebp(const unsigned char* data, size_t size, DecodedImage& out);

// Codec entry points behind decodeSystemImage, one per library.
bool decodePng(const unsigned char* data, size_t size, DecodedImage& out);
bool decodeJpeg(const unsigned char* data, size_t size, DecodedImage& out);
bool decodeTiff(const unsigned char* data, size_t size, DecodedImage& out);

// Encoders: `pixels` holds width x height pixels of `channels` bytes (3 = RGB, 4 = RGBA, straight
// alpha), top row first. The file is replaced atomically; false, with the reason logged, when
// anything failed.
bool writePngFile(const std::string& path, const unsigned char* pixels, uint32_t width, uint32_t height,
                  int channels);
bool writeJpegFile(const std::string& path, const unsigned char* rgb, uint32_t width, uint32_t height,
                   int quality);

// Writes an encoded image to path as every save is written: the temporaries an earlier save of
// path left when it was killed are removed, then the bytes go to a temporary file flushed to disk
// and renamed over path, with the permissions a new file gets. False, with the reason logged,
// when the file was not written; an existing file then stays whole.
bool saveEncodedImage(const std::string& path, const void* bytes, size_t size);
// Logs the one line of a save that failed before anything was written, and returns false.
bool imageNotSaved(const std::string& path, const std::string& why);

}  // namespace platform_image
}  // namespace fennec

#endif
