// Encoding recognition, size limits and the saving of encoded images shared by the codecs.
#include "platform_linux/image/ImageCodec.h"

#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"

#include <cstdio>
#include <cstring>

namespace fennec {
namespace platform_image {

namespace {

// Shared groundwork for the codecs: it bounds image sizes, recognises encodings and hands finished
// bytes to the atomic file writer. decodeSystemImage picks a decoder from the signature, and the
// decoders call back here to check the claimed size and to record why they failed. The side limit
// and the failure text are both thread-local, so a decode on one thread neither sees nor disturbs
// those of another.
thread_local uint32_t t_maxSide = kMaxImageSide;

}  // namespace

ScopedImageSideLimit::ScopedImageSideLimit(uint32_t maxSide) : m_previous(t_maxSide)
{
    // Limits only tighten when nested: 4096 asked for inside a scope of 2048 stays 2048.
    t_maxSide = maxSide < t_maxSide ? maxSide : t_maxSide;
}

ScopedImageSideLimit::~ScopedImageSideLimit()
{
    // Restoring the saved value is right only when scopes end in reverse order, on the thread that
    // made them.
    t_maxSide = m_previous;
}

bool isAcceptableImageSize(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0) {
        return false;
    }
    if (width > t_maxSide || height > t_maxSide) {
        return false;
    }
    // Both sides are at most 65535 here, so the product cannot overflow. 65535 x 4096 passes,
    // 65535 x 4097 is refused though each side is allowed.
    return width * height <= kMaxImagePixels;
}

uint64_t maxAcceptableImagePixels()
{
    const uint64_t square = uint64_t(t_maxSide) * t_maxSide;
    // A side limit of 4096 gives 16777216 pixels; without a scope the pixel cap is the smaller.
    return square < kMaxImagePixels ? square : kMaxImagePixels;
}

ImageEncoding sniffImageEncoding(const unsigned char* data, size_t size)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr) {
        return ImageEncoding::Unknown;
    }
    if (size >= sizeof(png) && memcmp(data, png, sizeof(png)) == 0) {
        return ImageEncoding::Png;
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return ImageEncoding::Jpeg;
    }
    if (size >= 4 && (memcmp(data, "II*\0", 4) == 0 || memcmp(data, "MM\0*", 4) == 0)) {
        return ImageEncoding::Tiff;
    }
    // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are not compared.
    if (size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0) {
        return ImageEncoding::Webp;
    }
    return ImageEncoding::Unknown;
}

namespace {

thread_local std::string t_decodeFailure;

}  // namespace

const std::string& lastDecodeFailure()
{
    return t_decodeFailure;
}

void setDecodeFailure(const std::string& reason)
{
    t_decodeFailure = reason;
}

bool decodeSystemImage(const unsigned char* data, size_t size, DecodedImage& out)
{
    // Cleared first, so a success, or a failure that records nothing, does not show an earlier
    // image's reason.
    setDecodeFailure("");
    switch (sniffImageEncoding(data, size)) {
    case ImageEncoding::Png:
        return decodePng(data, size, out);
    case ImageEncoding::Jpeg:
        return decodeJpeg(data, size, out);
    case ImageEncoding::Tiff:
        return decodeTiff(data, size, out);
    default:
        // The system decoder does not read WebP: that goes through decodeWebp only.
        setDecodeFailure("not a PNG, JPEG or TIFF image");
        return false;
    }
}

bool imageNotSaved(const std::string& path, const std::string& why)
{
    CCLog("fennec: cannot save the image %s: %s", path.c_str(), why.c_str());
    return false;
}

bool saveEncodedImage(const std::string& path, const void* bytes, size_t size)
{
    if (path.empty()) {
        return imageNotSaved(path, "no file name");
    }
    platform::removeStaleTemporaryFiles(path);
    return platform::writeFileAtomically(path, bytes, size, platform::modeUnderUmask(0666));
}

}  // namespace platform_image
}  // namespace fennec
