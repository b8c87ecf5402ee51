// Conversions of image pixels into texture formats, on known bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "textures/CCTexturePixelConversion.h"

// Feeds literal pixels to the conversion functions and compares the resulting bytes, with no GL
// context involved. A conversion returns success separately from its buffer: a null buffer on
// success means the source bytes already fit the format, otherwise the caller frees the array with
// delete[].
USING_NS_FN;

TEST(CCTexturePixelConversionTest, UnpackAlignmentIsTheLargestDividingPowerOfTwo)
{
    // The result is capped at 8, the largest unpack alignment GL accepts, so 16 gives 8, and so
    // does an empty row.
    const struct {
        size_t bytesPerRow;
        int alignment;
    } cases[] = {{12, 4}, {3, 1}, {8, 8}, {6, 2}, {16, 8}, {0, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(ccTextureUnpackAlignment(c.bytesPerRow), c.alignment) << c.bytesPerRow;
    }
}

TEST(CCTexturePixelConversionTest, KnownPixelConvertsIntoEveryFormat)
{
    // Alpha 0x7F has its top bit clear, so RGB5A1 stores 0: 31, 16, 2, 0 pack to 0xFC04. I8
    // expects weighted luminance, 153, where a plain average would give 133.
    const unsigned char rgba[8] = {0xFF, 0x80, 0x10, 0x7F, 0x00, 0x00, 0x00, 0xFF};
    const struct {
        CCTexture2DPixelFormat format;
        std::vector<unsigned char> expected;  // both pixels, in memory order (little-endian 16-bit)
    } cases[] = {
        {kCCTexture2DPixelFormat_RGBA4444, {0x17, 0xF8, 0x0F, 0x00}},
        {kCCTexture2DPixelFormat_RGB5A1, {0x04, 0xFC, 0x01, 0x00}},
        {kCCTexture2DPixelFormat_RGB565, {0x02, 0xFC, 0x00, 0x00}},
        {kCCTexture2DPixelFormat_A8, {0x7F, 0xFF}},
        {kCCTexture2DPixelFormat_RGB888, {0xFF, 0x80, 0x10, 0x00, 0x00, 0x00}},
        {kCCTexture2DPixelFormat_I8, {153, 0}},
        {kCCTexture2DPixelFormat_AI88, {153, 0x7F, 0, 0xFF}},
    };
    for (const auto& c : cases) {
        unsigned char* converted = nullptr;
        ASSERT_TRUE(ccConvertImagePixels(rgba, 2, true, c.format, &converted)) << c.format;
        ASSERT_NE(converted, nullptr) << c.format;
        // The call reports no length, so the expected size decides how many bytes are read.
        EXPECT_EQ(std::vector<unsigned char>(converted, converted + c.expected.size()), c.expected) << c.format;
        delete[] converted;
    }
}

TEST(CCTexturePixelConversionTest, SourcesWithoutAlphaAreOpaqueAndUsableAsIs)
{
    const unsigned char rgb[3] = {0xFF, 0x80, 0x10};
    // Starts non-null so that the null check proves the call wrote the pointer.
    unsigned char* converted = reinterpret_cast<unsigned char*>(1);
    ASSERT_TRUE(ccConvertImagePixels(rgb, 1, false, kCCTexture2DPixelFormat_RGB888, &converted));
    EXPECT_EQ(converted, nullptr);

    ASSERT_TRUE(ccConvertImagePixels(rgb, 1, false, kCCTexture2DPixelFormat_RGB565, &converted));
    uint16_t packed = 0;
    // Comparing a whole 16-bit value keeps this check independent of byte order.
    memcpy(&packed, converted, 2);
    EXPECT_EQ(packed, 0xFC02);
    delete[] converted;

    const unsigned char rgba[4] = {1, 2, 3, 4};
    ASSERT_TRUE(ccConvertImagePixels(rgba, 1, true, kCCTexture2DPixelFormat_RGBA8888, &converted));
    EXPECT_EQ(converted, nullptr);
}
