// Image fixtures made by the tests themselves: flat colours written through the codecs into a
// private temporary directory, plus helpers to read them back and to damage them.
#ifndef TESTS_SUPPORT_IMAGEFIXTURES_H
#define TESTS_SUPPORT_IMAGEFIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/TemporaryDirectory.h"

namespace fennec_test {

using Bytes = std::vector<unsigned char>;

Bytes readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const Bytes& bytes);

// width x height pixels of `channels` bytes, each quadrant (top-left, top-right, bottom-left,
// bottom-right) one of the four colours, given as RGBA.
Bytes quadrantPixels(uint32_t width, uint32_t height, int channels, const uint32_t colours[4]);

// The four colours of the standard fixture: red, green, blue, white, all opaque.
extern const uint32_t kFourColours[4];

// Encoded fixtures (the whole file's bytes).
Bytes encodePng(const Bytes& pixels, uint32_t width, uint32_t height, int channels);
Bytes encodeJpeg(const Bytes& rgb, uint32_t width, uint32_t height);
Bytes encodeTiff(const Bytes& pixels, uint32_t width, uint32_t height, int channels);
Bytes encodeWebpLossless(const Bytes& rgba, uint32_t width, uint32_t height);

// A PNG signature plus an IHDR chunk (correct CRC) claiming the given size, then nothing.
Bytes pngHeaderClaiming(uint32_t width, uint32_t height);
// An uncompressed little-endian RGB TIFF whose one strip (or, with tileSide, one tile) of
// 18 bytes claims samplesPerPixel 8-bit samples for every pixel.
Bytes tiffHeaderClaiming(uint32_t width, uint32_t height, uint16_t samplesPerPixel, uint32_t tileSide = 0);

// The pixel at (x, y) of an RGBA buffer, as 0xRRGGBBAA.
uint32_t rgbaAt(const unsigned char* pixels, uint32_t width, uint32_t x, uint32_t y);

}  // namespace fennec_test

#endif
