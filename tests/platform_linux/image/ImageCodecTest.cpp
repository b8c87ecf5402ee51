// The platform codecs: real encoding and decoding of generated fixtures, and damaged input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform_linux/image/ImageCodec.h"
#include "support/ImageFixtures.h"

using namespace fennec::platform_image;
using namespace fennec_test;

namespace {

// Encodes small pictures of four flat colour quadrants in memory, decodes them again and compares
// sampled pixels with the source colours, then feeds the same decoders headers with false sizes,
// cut files and altered bytes. Each decode fills a DecodedImage of four-byte RGBA pixels, whose
// hasAlpha and premultiplied flags tell how the colours are to be read. PNG, JPEG and TIFF go
// through decodeSystemImage, while WebP needs its own decodeWebp call. A failed decode has to
// leave no pixels behind, and the damage tests check that as strictly as the return value.
DecodedImage decodeOrFail(const Bytes& bytes)
{
    DecodedImage image;
    EXPECT_TRUE(decodeSystemImage(bytes.data(), bytes.size(), image));
    return image;
}

// Samples one pixel diagonally in from each corner, in the order top left, top right, bottom left,
// bottom right, which is the order of kFourColours. The image needs at least 4 pixels a side: at
// width 2 the right-hand probe would be x = 0, in the left quadrant. The ASSERT only leaves this
// helper, so the calling test goes on after it.
void expectQuadrants(const DecodedImage& image, int tolerance)
{
    ASSERT_TRUE(image.pixels);
    const uint32_t probes[4][2] = {{1, 1}, {image.width - 2, 1}, {1, image.height - 2},
                                   {image.width - 2, image.height - 2}};
    for (int q = 0; q < 4; ++q) {
        const uint32_t got = rgbaAt(image.pixels.get(), image.width, probes[q][0], probes[q][1]);
        for (int c = 0; c < 4; ++c) {
            // Colours are packed as 0xRRGGBBAA: channel 0 is shifted down by 24 and is red,
            // channel 3 by 0 and is alpha. Alpha is therefore compared for RGB sources too.
            const int expected = (kFourColours[q] >> (24 - 8 * c)) & 0xFF;
            const int actual = (got >> (24 - 8 * c)) & 0xFF;
            EXPECT_NEAR(actual, expected, tolerance) << "quadrant " << q << " channel " << c;
        }
    }
}

}  // namespace

TEST(ImageCodecTest, RgbPngDecodesOpaqueWithoutAlphaTopRowFirst)
{
    const Bytes png = encodePng(quadrantPixels(4, 4, 3, kFourColours), 4, 4, 3);
    DecodedImage image = decodeOrFail(png);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 4u);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_FALSE(image.premultiplied);
    expectQuadrants(image, 0);
}

TEST(ImageCodecTest, RgbaPngDecodesPremultiplied)
{
    // Premultiplying scales each colour by alpha / 255: in 0x8040C080, 0x80 becomes 128 * 128 /
    // 255 = 64 (0x40), 0x40 becomes 0x20 and 0xC0 becomes 0x60. The last colour has alpha 0, so
    // its white must vanish entirely.
    const uint32_t halfRed[4] = {0xFF000080, 0x00FF0080, 0x8040C080, 0xFFFFFF00};
    const Bytes png = encodePng(quadrantPixels(2, 2, 4, halfRed), 2, 2, 4);
    DecodedImage image = decodeOrFail(png);
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_TRUE(image.premultiplied);
    EXPECT_EQ(rgbaAt(image.pixels.get(), 2, 0, 0), 0x80000080u);
    EXPECT_EQ(rgbaAt(image.pixels.get(), 2, 1, 0), 0x00800080u);
    EXPECT_EQ(rgbaAt(image.pixels.get(), 2, 0, 1), 0x40206080u);
    EXPECT_EQ(rgbaAt(image.pixels.get(), 2, 1, 1), 0x00000000u);
}

TEST(ImageCodecTest, JpegDecodesFlatQuadrantsOpaque)
{
    const Bytes jpeg = encodeJpeg(quadrantPixels(16, 16, 3, kFourColours), 16, 16);
    DecodedImage image = decodeOrFail(jpeg);
    EXPECT_EQ(image.width, 16u);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_FALSE(image.premultiplied);
    // JPEG is lossy, so each channel may be off by 8. The 8 x 8 quadrants line up with JPEG's 8 x
    // 8 blocks, and the probes at 1 and 14 stay well away from the colour edges.
    expectQuadrants(image, 8);
}

TEST(ImageCodecTest, TiffDecodesRgbExactlyAndRgbaPremultiplied)
{
    DecodedImage rgb = decodeOrFail(encodeTiff(quadrantPixels(4, 4, 3, kFourColours), 4, 4, 3));
    EXPECT_FALSE(rgb.hasAlpha);
    expectQuadrants(rgb, 0);

    const uint32_t halfAlpha[4] = {0xFF000080, 0xFF000080, 0xFF000080, 0xFF000080};
    DecodedImage rgba = decodeOrFail(encodeTiff(quadrantPixels(2, 2, 4, halfAlpha), 2, 2, 4));
    EXPECT_TRUE(rgba.hasAlpha);
    EXPECT_TRUE(rgba.premultiplied);
    EXPECT_EQ(rgbaAt(rgba.pixels.get(), 2, 0, 0), 0x80000080u);
}

TEST(ImageCodecTest, TiffBuffersLargerThanTheImageAreRefusedBeforeReading)
{
    // 18 bytes of data behind each header: enough for 2 x 3 RGB pixels, which decode.
    DecodedImage small = decodeOrFail(tiffHeaderClaiming(2, 3, 3));
    // Pixel (1, 2) is the last of the six, so the final 3 of the 18 bytes must have been read.
    EXPECT_EQ(rgbaAt(small.pixels.get(), 2, 1, 2), 0x7F7F7FFFu);

    // Headers that would have the reader allocate gigabytes for those bytes.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* failure;
    };
    // The sizes multiply out to 256 * 557 * 18691 = 2,665,187,072 bytes and 65536 * 65536 * 3 =
    // 12,884,901,888 bytes. The second image itself needs only 768 bytes, so a check of width and
    // height alone would let it through.
    const Case cases[] = {
        {"256 x 557 image of 18691 samples per pixel (2.7 GB)", tiffHeaderClaiming(256, 557, 18691),
         "TIFF pixels wider than 16 bytes"},
        {"16 x 16 image in one 65536 x 65536 tile (12 GB)", tiffHeaderClaiming(16, 16, 3, 65536),
         "TIFF strips or tiles larger than the image"},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        EXPECT_FALSE(decodeTiff(c.bytes.data(), c.bytes.size(), image)) << c.name;
        EXPECT_FALSE(image.pixels) << c.name;
        // The reason is compared as well, because a reader that allocated first and then ran out
        // of data would also return false.
        EXPECT_EQ(lastDecodeFailure(), c.failure) << c.name;
    }
}

TEST(ImageCodecTest, WebpDecodesStraightAlphaAndIsNotASystemImage)
{
    const uint32_t colours[4] = {0xFF000080, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    const Bytes webp = encodeWebpLossless(quadrantPixels(4, 4, 4, colours), 4, 4);
    DecodedImage image;
    ASSERT_TRUE(decodeWebp(webp.data(), webp.size(), image));
    EXPECT_TRUE(image.hasAlpha);
    EXPECT_FALSE(image.premultiplied);
    // Red stays 0xFF beside alpha 0x80, where the premultiplied PNG above gives 0x80000080.
    EXPECT_EQ(rgbaAt(image.pixels.get(), 4, 0, 0), 0xFF000080u);
    EXPECT_EQ(rgbaAt(image.pixels.get(), 4, 3, 3), 0xFFFFFFFFu);

    DecodedImage viaSystem;
    EXPECT_FALSE(decodeSystemImage(webp.data(), webp.size(), viaSystem));
}

TEST(ImageCodecTest, DamagedInputFailsAndLeavesTheResultEmpty)
{
    const Bytes rgb = quadrantPixels(32, 32, 3, kFourColours);
    const Bytes png = encodePng(rgb, 32, 32, 3);
    const Bytes jpeg = encodeJpeg(rgb, 32, 32);
    const Bytes tiff = encodeTiff(rgb, 32, 32, 3);
    const Bytes webp = encodeWebpLossless(quadrantPixels(32, 32, 4, kFourColours), 32, 32);
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); };
    // The frame header made to claim 16000 x 16000 over the same few hundred bytes of data:
    // decoding must stop at the data's end instead of padding a gigabyte with grey.
    auto claimingHuge = [](Bytes b) {
        // FF C0 marks a baseline frame header. Two length bytes and one precision byte follow it,
        // then height and width with the high byte first, so 16000 is written as 0x3E, 0x80 at
        // offsets 5 and 7. The loop bound keeps b[i + 8] inside the data.
        for (size_t i = 0; i + 8 < b.size(); ++i) {
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                b[i + 5] = 16000 >> 8;
                b[i + 6] = 16000 & 0xFF;
                b[i + 7] = 16000 >> 8;
                b[i + 8] = 16000 & 0xFF;
                break;
            }
        }
        return b;
    };
    // The copy is altered, not the fixture. PNG's end chunk takes the last 12 bytes and the
    // checksum before it 4 more, so size - 20 falls within the data of the preceding chunk.
    auto flipped = [](Bytes b, size_t at) { b.at(at) ^= 0xFF; return b; };
    Bytes garbage(200);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    }

    struct Case {
        const char* name;
        Bytes bytes;
        // Picks the decoder: decodeSystemImage refuses even intact WebP, so damaged WebP sent
        // there would prove nothing.
        bool webp;
    };
    const Case cases[] = {
        {"empty", Bytes(), false},
        {"garbage", garbage, false},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), false},
        {"truncated png", half(png), false},
        {"png with a damaged data chunk", flipped(png, png.size() - 20), false},
        {"png claiming 70000 x 1", pngHeaderClaiming(70000, 1), false},
        {"png claiming 65535 x 65535", pngHeaderClaiming(65535, 65535), false},
        {"png claiming 0 x 4", pngHeaderClaiming(0, 4), false},
        {"png header without data", pngHeaderClaiming(16, 16), false},
        {"truncated jpeg", half(jpeg), false},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20), false},
        {"jpeg claiming 16000 x 16000", claimingHuge(jpeg), false},
        {"truncated tiff", half(tiff), false},
        {"tiff header only", Bytes(tiff.begin(), tiff.begin() + 8), false},
        {"truncated webp", half(webp), true},
        {"webp header only", Bytes(webp.begin(), webp.begin() + 16), true},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        const bool decoded = c.webp ? decodeWebp(c.bytes.data(), c.bytes.size(), image)
                                    : decodeSystemImage(c.bytes.data(), c.bytes.size(), image);
        EXPECT_FALSE(decoded) << c.name;
        EXPECT_FALSE(image.pixels) << c.name;
        EXPECT_EQ(image.width, 0u) << c.name;
    }
}

TEST(ImageCodecTest, WritingIntoAMissingDirectoryFailsWithoutLeftovers)
{
    TemporaryDirectory directory;
    const Bytes rgb = quadrantPixels(4, 4, 3, kFourColours);
    EXPECT_FALSE(writePngFile(directory.path() + "missing/out.png", rgb.data(), 4, 4, 3));
    EXPECT_FALSE(writeJpegFile(directory.path() + "missing/out.jpg", rgb.data(), 4, 4, 100));
    // The same pixels written to an existing directory must succeed, which shows that the missing
    // directory caused the failures above.
    EXPECT_TRUE(writePngFile(directory.path() + "out.png", rgb.data(), 4, 4, 3));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        EXPECT_EQ(entry.path().filename(), "out.png");
        ++entries;
    }
    // Exactly one entry means that the failed writes left no temporary file and did not create the
    // missing directory.
    EXPECT_EQ(entries, 1u);
}

TEST(ImageCodecTest, EveryDamagedByteAndEveryTruncationIsSurvived)
{
    // Run under the sanitizers, this walks every byte of each small fixture: whatever a damaged
    // file decodes to, it must not read or write out of bounds.
    const Bytes rgba = quadrantPixels(8, 8, 4, kFourColours);
    const Bytes fixtures[] = {
        encodePng(rgba, 8, 8, 4),
        encodeJpeg(quadrantPixels(8, 8, 3, kFourColours), 8, 8),
        encodeTiff(rgba, 8, 8, 4),
        encodeWebpLossless(rgba, 8, 8),
    };
    for (const Bytes& fixture : fixtures) {
        for (size_t at = 0; at < fixture.size(); ++at) {
            Bytes damaged = fixture;
            // XOR with a nonzero value changes the byte whatever it held. The truncated copy keeps
            // the bytes before it, so lengths run from 0 to one short of the whole file.
            damaged[at] ^= 0xA5;
            const Bytes truncated(fixture.begin(), fixture.begin() + at);
            for (const Bytes* bytes : std::initializer_list<const Bytes*>{&damaged, &truncated}) {
                DecodedImage image;
                // Both decoders share one image: decodeWebp runs only after decodeSystemImage has
                // failed, and must not find remains of that attempt reported as its own result.
                const bool decoded = decodeSystemImage(bytes->data(), bytes->size(), image) ||
                                     decodeWebp(bytes->data(), bytes->size(), image);
                // Success is allowed, since a changed byte may only alter a colour, but the result
                // must then have pixels and a size within the accepted limits.
                if (decoded) {
                    EXPECT_TRUE(image.pixels);
                    EXPECT_TRUE(isAcceptableImageSize(image.width, image.height));
                } else {
                    EXPECT_FALSE(image.pixels);
                }
            }
        }
    }
}
