// Fixture images written with the engine's own encoders (PNG, JPEG) and with libtiff and
// libwebp directly, so that every decoding test starts from bytes it made itself.
#include "support/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include "platform_linux/image/ImageCodec.h"

namespace fennec_test {

// Makes the image bytes that decoding tests start from. quadrantPixels paints four colours into
// raw pixels, the encode functions turn such pixels into PNG, JPEG, TIFF or WebP bytes, and rgbaAt
// packs a decoded pixel the way these colours are packed, so the two compare directly. Encoders
// that write files go through throughFile and a temporary directory. The two header functions
// build bytes by hand, so that an image can claim a size without having the pixels for it. A
// failed encode throws.
const uint32_t kFourColours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};

Bytes readFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty result, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes quadrantPixels(uint32_t width, uint32_t height, int channels, const uint32_t colours[4])
{
    Bytes pixels(size_t(width) * height * channels);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Bit 1 is the lower half and bit 0 the right half, so colours run top left, top
            // right, bottom left, bottom right. Odd sizes give the extra column or row to the
            // right or bottom: width 5 splits into 2 and 3.
            const int quadrant = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            const uint32_t colour = colours[quadrant];
            unsigned char* pixel = &pixels[(size_t(y) * width + x) * channels];
            for (int c = 0; c < channels; ++c) {
                // Takes red from the top byte first: 0x00FF00FF gives 0, 255, 0, 255. Three
                // channels drop the alpha; more than four would make the shift negative.
                pixel[c] = static_cast<unsigned char>(colour >> (24 - 8 * c));
            }
        }
    }
    return pixels;
}

namespace {

// Writes through an encoder that only knows files, then reads the file back.
template <typename Encode>
Bytes throughFile(const char* name, Encode encode)
{
    TemporaryDirectory directory;
    const std::string path = directory.path() + name;
    if (!encode(path)) {
        throw std::runtime_error(std::string("cannot encode fixture ") + name);
    }
    // The bytes are read while the directory object is still alive.
    return readFileBytes(path);
}

void appendBigEndian(Bytes& bytes, uint32_t value)
{
    // Highest byte first, as PNG wants it: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

}  // namespace

Bytes encodePng(const Bytes& pixels, uint32_t width, uint32_t height, int channels)
{
    return throughFile("fixture.png", [&](const std::string& path) {
        return fennec::platform_image::writePngFile(path, pixels.data(), width, height, channels);
    });
}

Bytes encodeJpeg(const Bytes& rgb, uint32_t width, uint32_t height)
{
    return throughFile("fixture.jpg", [&](const std::string& path) {
        // JPEG is lossy, so tests should compare the decoded pixels with some tolerance.
        return fennec::platform_image::writeJpegFile(path, rgb.data(), width, height, 100);
    });
}

Bytes encodeTiff(const Bytes& pixels, uint32_t width, uint32_t height, int channels)
{
    return throughFile("fixture.tiff", [&](const std::string& path) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        if (tiff == nullptr) {
            return false;
        }
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // As many rows per strip as the image has puts the whole image into one strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        // RGB accounts for three samples, so the fourth has to be declared, here as alpha not
        // multiplied into the colours.
        if (channels == 4) {
            uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        bool ok = true;
        for (uint32_t y = 0; y < height && ok; ++y) {
            // libtiff takes a non-const buffer, hence the cast. Any result but 1 ends the loop,
            // and the file is still closed before the failure is returned.
            ok = TIFFWriteScanline(tiff, const_cast<unsigned char*>(&pixels[size_t(y) * width * channels]), y,
                                   0) == 1;
        }
        TIFFClose(tiff);
        return ok;
    });
}

Bytes encodeWebpLossless(const Bytes& rgba, uint32_t width, uint32_t height)
{
    uint8_t* output = nullptr;
    // The library allocates the output, so it is copied and then released with WebPFree. With
    // these default settings the colour under fully transparent pixels may change, even though the
    // format is lossless.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(width * 4), &output);
    if (size == 0) {
        throw std::runtime_error("cannot encode WebP fixture");
    }
    Bytes bytes(output, output + size);
    WebPFree(output);
    return bytes;
}

Bytes pngHeaderClaiming(uint32_t width, uint32_t height)
{
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length counts only the chunk's data: 4 + 4 + 5 bytes, without the type or the checksum.
    appendBigEndian(bytes, 13);
    Bytes chunk = {'I', 'H', 'D', 'R'};
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // The checksum covers type and data but not the length, which is why the chunk is built apart.
    // It is correct, so a decoder gets as far as the claimed size; the result ends here, after 33
    // bytes.
    appendBigEndian(bytes, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return bytes;
}

Bytes tiffHeaderClaiming(uint32_t width, uint32_t height, uint16_t samplesPerPixel, uint32_t tileSide)
{
    auto append = [](Bytes& bytes, uint32_t value, int count) {
        // Lowest byte first, matching the II byte order mark: 26 in four bytes is 1A 00 00 00.
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
    };
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    constexpr uint32_t kDataOffset = 8;
    constexpr uint32_t kDataSize = 18;
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t value;
    };
    // TIFF wants the entries in ascending tag order, which both branches below keep; a new entry
    // has to go in at its place.
    std::vector<Entry> entries = {
        {256, kLong, width}, {257, kLong, height}, {258, kShort, 8}, {259, kShort, 1}, {262, kShort, 2}};
    if (tileSide == 0) {
        entries.insert(entries.end(), {{273, kLong, kDataOffset}, {277, kShort, samplesPerPixel},
                                       {278, kLong, height}, {279, kLong, kDataSize}});
    } else {
        entries.insert(entries.end(), {{277, kShort, samplesPerPixel}, {322, kLong, tileSide},
                                       {323, kLong, tileSide}, {324, kLong, kDataOffset}, {325, kLong, kDataSize}});
    }
    Bytes bytes = {'I', 'I', 42, 0};
    // The directory follows the data, at 8 + 18 = 26. The resize then fills bytes 8 to 25, the
    // same 18 bytes however large the claimed image is.
    append(bytes, kDataOffset + kDataSize, 4);
    bytes.resize(kDataOffset + kDataSize, 0x7F);
    append(bytes, static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& entry : entries) {
        append(bytes, entry.tag, 2);
        append(bytes, entry.type, 2);
        append(bytes, 1, 4);
        // A short value also fills four bytes; in this byte order its two bytes come first, where
        // a reader looks for them.
        append(bytes, entry.value, 4);
    }
    // A next directory offset of 0 ends the chain. With tileSide 0 there are 9 entries of 12
    // bytes, so the result is 26 + 2 + 108 + 4 = 140 bytes.
    append(bytes, 0, 4);
    return bytes;
}

uint32_t rgbaAt(const unsigned char* pixels, uint32_t width, uint32_t x, uint32_t y)
{
    // Expects four bytes per pixel and checks no bounds, so x and y must lie inside the image.
    const unsigned char* p = pixels + (size_t(y) * width + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace fennec_test
