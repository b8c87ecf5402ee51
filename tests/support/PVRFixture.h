// PVR containers written by the tests: versions 2 and 3 for every uncompressed format, with
// mipmap levels and metadata, and the gzip and CCZ (plain or enciphered) wrappers around them.
#ifndef FENNEC_TESTS_SUPPORT_PVRFIXTURE_H
#define FENNEC_TESTS_SUPPORT_PVRFIXTURE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/ZipFixture.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexturePixelConversion.h"

namespace fennec_test {

struct PVRFormat {
    const char* name;
    uint32_t v2Type;         // low byte of the version 2 flags
    uint64_t v3PixelFormat;  // the version 3 64-bit pixel format
    unsigned int bytesPerPixel;
    fennec::CCTexture2DPixelFormat expected;
};

// Channel letters in the low word, bits per channel in the high word.
constexpr uint64_t pvrV3Channels(const char* letters, const uint8_t (&bits)[4])
{
    uint64_t format = 0;
    for (int i = 0; i < 4 && letters[i] != '\0'; ++i) {
        format |= uint64_t(uint8_t(letters[i])) << (8 * i);
        format |= uint64_t(bits[i]) << (32 + 8 * i);
    }
    return format;
}

inline const std::vector<PVRFormat>& pvrUncompressedFormats()
{
    static const std::vector<PVRFormat> formats = {
        {"RGBA8888", 0x12, pvrV3Channels("rgba", {8, 8, 8, 8}), 4, fennec::kCCTexture2DPixelFormat_RGBA8888},
        {"RGBA4444", 0x10, pvrV3Channels("rgba", {4, 4, 4, 4}), 2, fennec::kCCTexture2DPixelFormat_RGBA4444},
        {"RGBA5551", 0x11, pvrV3Channels("rgba", {5, 5, 5, 1}), 2, fennec::kCCTexture2DPixelFormat_RGB5A1},
        {"RGB565", 0x13, pvrV3Channels("rgb", {5, 6, 5, 0}), 2, fennec::kCCTexture2DPixelFormat_RGB565},
        {"RGB888", 0x15, pvrV3Channels("rgb", {8, 8, 8, 0}), 3, fennec::kCCTexture2DPixelFormat_RGB888},
        {"A8", 0x1B, pvrV3Channels("a", {8, 0, 0, 0}), 1, fennec::kCCTexture2DPixelFormat_A8},
        {"I8", 0x16, pvrV3Channels("l", {8, 0, 0, 0}), 1, fennec::kCCTexture2DPixelFormat_I8},
        {"AI88", 0x17, pvrV3Channels("la", {8, 8, 0, 0}), 2, fennec::kCCTexture2DPixelFormat_AI88},
    };
    return formats;
}

inline const PVRFormat& pvrBGRA8888()
{
    static const PVRFormat format = {"BGRA8888", 0x1A, pvrV3Channels("bgra", {8, 8, 8, 8}), 4,
                                     fennec::kCCTexture2DPixelFormat_RGBA8888};
    return format;
}

const uint32_t kPVRv2Flipped = 0x10000;
const uint32_t kPVRv2PVRTC4 = 0x19;
const uint64_t kPVRv3PVRTC4RGBA = 3;

inline void putLittleEndian32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

inline void putBigEndian(std::string& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    }
}

// Level data for `count` levels of a w x h image, each level halved (not below 1) and filled
// with its level number plus a running byte, so that levels and offsets can be told apart.
inline std::string pvrLevels(unsigned int bytesPerPixel, unsigned int w, unsigned int h, unsigned int count)
{
    std::string data;
    for (unsigned int level = 0; level < count; ++level) {
        const size_t size = size_t(w) * h * bytesPerPixel;
        for (size_t i = 0; i < size; ++i) {
            data.push_back(static_cast<char>(level * 16 + i));
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return data;
}

// A version 2 container: the 52-byte header, then the level data.
inline std::string pvrV2(uint32_t flags, unsigned int w, unsigned int h, const std::string& levels,
                         unsigned int bitsPerPixel = 32)
{
    std::string bytes(52, '\0');
    putLittleEndian32(bytes, 0, 52);
    putLittleEndian32(bytes, 4, h);
    putLittleEndian32(bytes, 8, w);
    putLittleEndian32(bytes, 16, flags);
    putLittleEndian32(bytes, 20, static_cast<uint32_t>(levels.size()));
    putLittleEndian32(bytes, 24, bitsPerPixel);
    memcpy(&bytes[44], "PVR!", 4);
    putLittleEndian32(bytes, 48, 1);
    return bytes + levels;
}

// A version 3 container: the 52-byte header, the metadata, then the level data.
inline std::string pvrV3(uint64_t pixelFormat, unsigned int w, unsigned int h, uint32_t mipmapCount,
                         const std::string& levels, const std::string& metadata = std::string())
{
    std::string bytes(52, '\0');
    putLittleEndian32(bytes, 0, 0x03525650);
    putLittleEndian32(bytes, 8, static_cast<uint32_t>(pixelFormat));
    putLittleEndian32(bytes, 12, static_cast<uint32_t>(pixelFormat >> 32));
    putLittleEndian32(bytes, 24, h);
    putLittleEndian32(bytes, 28, w);
    putLittleEndian32(bytes, 32, 1);
    putLittleEndian32(bytes, 36, 1);
    putLittleEndian32(bytes, 40, 1);
    putLittleEndian32(bytes, 44, mipmapCount);
    putLittleEndian32(bytes, 48, static_cast<uint32_t>(metadata.size()));
    return bytes + metadata + levels;
}

// A gzip file's bytes.
inline std::string gzipWrapped(const std::string& data)
{
    return deflateBytes(data, 31);
}

// A plain CCZ file ("CCZ!", zlib, version 2) or, with `enciphered`, a "CCZp" file enciphered
// with the key ZipUtils holds now.
inline std::string cczWrapped(const std::string& data, bool enciphered = false)
{
    const std::string compressed = deflateBytes(data, 15);
    std::string bytes(16, '\0');
    memcpy(&bytes[0], enciphered ? "CCZp" : "CCZ!", 4);
    putBigEndian(bytes, 4, 0, 2);
    putBigEndian(bytes, 6, enciphered ? 0 : 2, 2);
    putBigEndian(bytes, 12, static_cast<uint32_t>(data.size()), 4);
    bytes += compressed;
    if (enciphered) {
        // Checksum of the plain words, then the key stream that deciphers them as well.
        const size_t count = (bytes.size() - 12) / 4;
        std::vector<unsigned int> words(count);
        memcpy(words.data(), &bytes[12], count * 4);
        putBigEndian(bytes, 8, fennec::ZipUtils::ccChecksumPvr(words.data(), static_cast<int>(count)), 4);
        fennec::ZipUtils::ccDecodeEncodedPvr(words.data(), static_cast<int>(count));
        memcpy(&bytes[12], words.data(), count * 4);
    }
    return bytes;
}

} // namespace fennec_test

#endif
