// Pixel conversions for textures made from images. Each loop writes one target pixel per
// source pixel; the source stride is 4 bytes with alpha and 3 without.
#include "textures/CCTexturePixelConversion.h"

#include <cstdint>
#include <cstring>
#include <new>

NS_FN_BEGIN

namespace {

// Luminance with the Rec. 601 weights, rounded, so that grey stays grey and white stays 255.
inline unsigned char luminance(const unsigned char* p)
{
    // The weights add up to 1000 and the 500 rounds to the nearest value, so the result cannot
    // pass 255. Pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76.
    return static_cast<unsigned char>((p[0] * 299u + p[1] * 587u + p[2] * 114u + 500u) / 1000u);
}

// The caller owns the returned array, and null means the allocation failed. The source moves on by
// its stride and the output by one 16-bit value, so the result is tightly packed.
template <typename Pack>
unsigned char* pack16(const unsigned char* pixels, size_t count, size_t stride, Pack pack)
{
    uint16_t* out = new (std::nothrow) uint16_t[count];
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i, pixels += stride) {
        out[i] = pack(pixels);
    }
    return reinterpret_cast<unsigned char*>(out);
}

// Channels must equal the number of bytes that write fills for a pixel, as it sets both the buffer
// size and the output step.
template <int Channels, typename Write>
unsigned char* pack8(const unsigned char* pixels, size_t count, size_t stride, Write write)
{
    unsigned char* out = new (std::nothrow) unsigned char[count * Channels];
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i, pixels += stride) {
        write(pixels, out + i * Channels);
    }
    return out;
}

}  // namespace

// An RGB888 row 100 pixels wide has 300 bytes, which 8 does not divide but 4 does, so the answer
// is 4.
int ccTextureUnpackAlignment(size_t bytesPerRow)
{
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

namespace {

// Null stands both for a failed allocation and for a format with no conversion here, such as the
// PVRTC ones; the caller turns either into false.
unsigned char* convert(const unsigned char* pixels, size_t pixelCount, bool hasAlpha, CCTexture2DPixelFormat format)
{
    const size_t stride = hasAlpha ? 4 : 3;
    // Sources without alpha read as opaque.
    auto alphaOf = [hasAlpha](const unsigned char* p) -> unsigned { return hasAlpha ? p[3] : 255u; };
    switch (format) {
    case kCCTexture2DPixelFormat_RGB565:
        return pack16(pixels, pixelCount, stride, [](const unsigned char* p) {
            // Red takes the top 5 bits, green the middle 6 and blue the low 5: (255, 128, 0)
            // becomes 31, 32 and 0, packed as 0xFC00.
            return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
        });
    case kCCTexture2DPixelFormat_RGBA4444:
        return pack16(pixels, pixelCount, stride, [&](const unsigned char* p) {
            return static_cast<uint16_t>((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | (alphaOf(p) >> 4));
        });
    case kCCTexture2DPixelFormat_RGB5A1:
        return pack16(pixels, pixelCount, stride, [&](const unsigned char* p) {
            // Alpha keeps only its top bit, so 127 becomes transparent and 128 opaque.
            return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | (alphaOf(p) >> 7));
        });
    case kCCTexture2DPixelFormat_A8:
        return pack8<1>(pixels, pixelCount, stride,
                        [&](const unsigned char* p, unsigned char* o) { o[0] = static_cast<unsigned char>(alphaOf(p)); });
    case kCCTexture2DPixelFormat_I8:
        return pack8<1>(pixels, pixelCount, stride, [](const unsigned char* p, unsigned char* o) { o[0] = luminance(p); });
    case kCCTexture2DPixelFormat_AI88:
        return pack8<2>(pixels, pixelCount, stride, [&](const unsigned char* p, unsigned char* o) {
            o[0] = luminance(p);
            o[1] = static_cast<unsigned char>(alphaOf(p));
        });
    case kCCTexture2DPixelFormat_RGB888:
        // Three-byte pixels already are RGB888, and ccConvertImagePixels answers for them before
        // it gets here.
        if (!hasAlpha) {
            return nullptr;
        }
        return pack8<3>(pixels, pixelCount, stride, [](const unsigned char* p, unsigned char* o) { memcpy(o, p, 3); });
    default:
        return nullptr;
    }
}

}  // namespace

// A true result with *converted still null tells the caller to upload its own pixels, so the two
// outputs must be read together.
bool ccConvertImagePixels(const unsigned char* pixels, size_t pixelCount, bool hasAlpha,
                          CCTexture2DPixelFormat format, unsigned char** converted)
{
    *converted = nullptr;
    const bool asIs = format == kCCTexture2DPixelFormat_RGBA8888 ||
                      (format == kCCTexture2DPixelFormat_RGB888 && !hasAlpha);
    if (asIs) {
        return true;
    }
    *converted = convert(pixels, pixelCount, hasAlpha, format);
    return *converted != nullptr;
}

NS_FN_END
