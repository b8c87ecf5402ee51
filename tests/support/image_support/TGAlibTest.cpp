// TGA reading from generated files: raw, greyscale and run-length data, row order, and the
// status of short, malformed and hostile files.
#include <gtest/gtest.h>

#include <vector>

#include "platform/FileServiceFixture.h"
#include "support/image_support/TGAlib.h"

USING_NS_FN;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the 18-byte TGA header: image type at byte 2, width and height as little-endian 16-bit
// values from byte 12, then depth and descriptor. All other bytes stay zero, so there is no image
// ID or colour map before the pixels.
Bytes header(unsigned char type, int width, int height, unsigned char depth, unsigned char descriptor = 0)
{
    Bytes bytes(18, 0);
    bytes[2] = type;
    bytes[12] = static_cast<unsigned char>(width & 0xFF);
    bytes[13] = static_cast<unsigned char>((width >> 8) & 0xFF);
    // Only the low 16 bits are kept, so a height of -2 is stored as FE FF. That is how the
    // malformed cases below produce a negative size.
    bytes[14] = static_cast<unsigned char>(height & 0xFF);
    bytes[15] = static_cast<unsigned char>((height >> 8) & 0xFF);
    bytes[16] = depth;
    bytes[17] = descriptor;
    return bytes;
}

// Takes the left side by value, so a shared constant such as kTwoByTwoBgr can be joined to a
// header without being changed.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Owns the load result and destroys it at the end of the scope, whatever its status, so a failed
// ASSERT leaks nothing.
struct Loaded {
    explicit Loaded(const Bytes& bytes) : info(tgaLoadFromBuffer(bytes.data(), bytes.size())) {}
    ~Loaded() { tgaDestroy(info); }
    // Valid only after the status was found to be TGA_OK, since it reads imageData without a
    // check. A 2 by 2 image of 24 bits gives 2 * 2 * 3 = 12 bytes.
    Bytes pixels() const
    {
        size_t n = size_t(info->width) * info->height * (info->pixelDepth / 8);
        return Bytes(info->imageData, info->imageData + n);
    }
    sImageTGA* info;
};

// Two rows of two BGR pixels, bottom row first as stored: (1,2,3) (4,5,6) / (7,8,9) (10,11,12).
const Bytes kTwoByTwoBgr = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};

}  // namespace

TEST(TGAlibTest, TrueColourComesBackAsRgbInStoredRowOrder)
{
    Loaded tga(header(2, 2, 2, 24) + kTwoByTwoBgr);
    ASSERT_EQ(tga.info->status, TGA_OK);
    EXPECT_EQ(tga.info->width, 2);
    EXPECT_EQ(tga.info->height, 2);
    EXPECT_EQ(tga.info->flipped, 0);
    EXPECT_EQ(tga.pixels(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(TGAlibTest, TopDownFilesAreFlippedToBottomRowFirst)
{
    // Descriptor bit 0x20 marks rows stored from the top. The loader swaps the rows itself and
    // clears flipped, so callers need not turn the image again.
    Loaded tga(header(2, 2, 2, 24, 0x20) + kTwoByTwoBgr);
    ASSERT_EQ(tga.info->status, TGA_OK);
    EXPECT_EQ(tga.info->flipped, 0);
    EXPECT_EQ(tga.pixels(), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

    // An odd height keeps its middle row.
    Loaded odd(header(3, 1, 3, 8, 0x20) + Bytes{10, 20, 30});
    ASSERT_EQ(odd.info->status, TGA_OK);
    EXPECT_EQ(odd.pixels(), (Bytes{30, 20, 10}));
}

TEST(TGAlibTest, GreyscaleAndThirtyTwoBitPixels)
{
    Loaded grey(header(3, 2, 1, 8) + Bytes{0x11, 0x22});
    ASSERT_EQ(grey.info->status, TGA_OK);
    EXPECT_EQ(grey.pixels(), (Bytes{0x11, 0x22}));

    // Only the first and third bytes change places; the fourth stays where it is.
    Loaded bgra(header(2, 1, 1, 32) + Bytes{1, 2, 3, 4});
    ASSERT_EQ(bgra.info->status, TGA_OK);
    EXPECT_EQ(bgra.pixels(), (Bytes{3, 2, 1, 4}));
}

TEST(TGAlibTest, RunLengthPacketsRepeatAndCopyPixels)
{
    // 0x83: one pixel repeated 4 times; 0x02: three raw pixels.
    const Bytes data = {0x83, 3, 2, 1, 0x02, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    // In a packet byte the top bit selects repeat and the low seven bits hold the count less one.
    // The packets give 4 + 3 pixels, exactly the width of 7.
    Loaded tga(header(10, 7, 1, 24) + data);
    ASSERT_EQ(tga.info->status, TGA_OK);
    EXPECT_EQ(tga.pixels(),
              (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(TGAlibTest, RunLengthDataEndingEarlyLoadsWithZeroPixelsAfterIt)
{
    // Raw packet announcing 4 pixels, one and a half given; a repeat packet that claims more
    // pixels than the image has stops at the image's end.
    Loaded shortRaw(header(10, 4, 1, 24) + Bytes{0x03, 3, 2, 1, 6, 5});
    ASSERT_EQ(shortRaw.info->status, TGA_OK);
    // The whole first pixel is kept. The half pixel 6, 5 is dropped rather than written in part,
    // and the other three pixels stay zero.
    EXPECT_EQ(shortRaw.pixels(), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // 0xFF announces 127 + 1 = 128 repeats, but the image has room for two.
    Loaded longRun(header(10, 2, 1, 32) + Bytes{0xFF, 1, 2, 3, 4});
    ASSERT_EQ(longRun.info->status, TGA_OK);
    EXPECT_EQ(longRun.pixels(), (Bytes{3, 2, 1, 4, 3, 2, 1, 4}));
}

TEST(TGAlibTest, MalformedFilesGetTheirStatus)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    };
    // Raw data that is one byte short is an error, unlike the short run-length data above. The
    // 17-byte case is one less than a header. The 8192 by 8192 raw image gets as far as reading
    // its data, while a run-length image one row taller is refused with the memory status.
    const Case cases[] = {
        {"17 bytes", Bytes(17, 0), TGA_ERROR_MEMORY},
        {"empty", Bytes(), TGA_ERROR_MEMORY},
        {"colour-mapped", header(1, 2, 2, 8) + Bytes(4, 0), TGA_ERROR_INDEXED_COLOR},
        {"run-length colour-mapped", header(9, 2, 2, 8) + Bytes(4, 0), TGA_ERROR_COMPRESSED_FILE},
        {"run-length greyscale", header(11, 2, 2, 8) + Bytes(4, 0), TGA_ERROR_COMPRESSED_FILE},
        {"one byte short", header(2, 2, 2, 24) + Bytes(kTwoByTwoBgr.begin(), kTwoByTwoBgr.end() - 1),
         TGA_ERROR_READING_FILE},
        {"header only", header(2, 2, 2, 24), TGA_ERROR_READING_FILE},
        {"zero width", header(2, 0, 2, 24) + kTwoByTwoBgr, TGA_ERROR_MEMORY},
        {"negative height", header(2, 2, -2, 24) + kTwoByTwoBgr, TGA_ERROR_MEMORY},
        {"depth 40", header(10, 2, 2, 40) + Bytes(60, 0x81), TGA_ERROR_COMPRESSED_FILE},
        {"depth 255", header(2, 1, 1, 255) + Bytes(40, 0), TGA_ERROR_COMPRESSED_FILE},
        {"depth 4", header(2, 2, 2, 4) + Bytes(4, 0), TGA_ERROR_COMPRESSED_FILE},
        {"huge run-length image", header(10, 32767, 32767, 32), TGA_ERROR_MEMORY},
        {"huge raw image, no data", header(2, 8192, 8192, 32), TGA_ERROR_READING_FILE},
        {"run-length image past the texture limit", header(10, 8192, 8193, 32), TGA_ERROR_MEMORY},
    };
    for (const Case& c : cases) {
        // Bad input still yields an object that carries the status, even for an empty buffer, so
        // info can be read here without a null check.
        Loaded tga(c.bytes);
        EXPECT_EQ(tga.info->status, c.status) << c.name;
    }
}

TEST(TGAlibTest, DestroyAcceptsNull)
{
    tgaDestroy(nullptr);
    // Value-initialised, so the sizes are zero and imageData is null; flipping must cope with that
    // and allocate nothing.
    sImageTGA empty{};
    tgaFlipImage(&empty);
    EXPECT_EQ(empty.imageData, nullptr);
}

namespace {

class TGAlibFileTest : public fennec_test::FileServiceFixture
{
};

}  // namespace

TEST_F(TGAlibFileTest, LoadsThroughTheFileServiceAndMissingFilesGiveNull)
{
    const Bytes file = header(2, 2, 2, 24) + kTwoByTwoBgr;
    game.write("map.tga", std::string(file.begin(), file.end()));
    sImageTGA* tga = tgaLoad("map.tga");
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->status, TGA_OK);
    // The first stored pixel is 3, 2, 1, so a leading 1 shows that the colour swap also happens on
    // this path.
    EXPECT_EQ(tga->imageData[0], 1);
    tgaDestroy(tga);

    // A missing file gives a null pointer, not an object with an error status, so callers of
    // tgaLoad have to test for null before reading the status.
    EXPECT_EQ(tgaLoad("missing.tga"), nullptr);
}

TEST(TGAlibTest, EveryDamagedHeaderOrRunByteIsSurvived)
{
    // Damaged run-length and raw files of every kind: any status, but no access outside the
    // buffers (checked by the sanitizers) and pixels only when the status says loaded.
    const Bytes files[] = {
        header(10, 7, 1, 24) + Bytes{0x83, 3, 2, 1, 0x02, 6, 5, 4, 9, 8, 7, 12, 11, 10},
        header(2, 2, 2, 24, 0x20) + kTwoByTwoBgr,
        header(3, 3, 1, 8) + Bytes{1, 2, 3},
    };
    for (const Bytes& file : files) {
        for (size_t at = 0; at < file.size(); ++at) {
            // The values sit at the edges of a packet byte: 0x00 is one raw pixel, 0x7F 128 raw
            // ones, 0x80 one repeat and 0xFF 128 repeats. In the high byte of a size, 0x7F makes
            // it huge and 0x80 or 0xFF negative.
            for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
                // Starts from the intact file each time, so exactly one position is overwritten
                // per load.
                Bytes damaged = file;
                damaged[at] = value;
                Loaded tga(damaged);
                // Some changes hit bytes that do not matter or leave a smaller valid image, so
                // success is allowed, but then the pixels and both sizes must be usable.
                if (tga.info->status == TGA_OK) {
                    ASSERT_NE(tga.info->imageData, nullptr);
                    EXPECT_GT(tga.info->width, 0);
                    EXPECT_GT(tga.info->height, 0);
                }
            }
        }
    }
}
