// Images made from text: flags and sizes of the result, fonts the game ships, refusals that
// keep the image as it was.
#include "platform/ios/CCImage.h"

#include "platform/FileServiceFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace fennec;

namespace {

// Renders short strings and compares raw pixels, so a wrong font or colour shows without reference
// pictures. Each test takes its images from image(), fills them through an init call and only then
// reads them with pixelsOf(), which counts four bytes a pixel. What it returns is a copy, so it
// still holds the old picture after a later init on the same image.
class CCImageTextTest : public fennec_test::FileServiceFixture
{
protected:
    CCImage* image()
    {
        CCImage* img = new CCImage();
        img->autorelease();
        return img;
    }

    static std::vector<unsigned char> pixelsOf(CCImage* img)
    {
        return std::vector<unsigned char>(img->getData(), img->getData() + size_t(img->getWidth()) * img->getHeight() * 4);
    }
};

} // namespace

TEST_F(CCImageTextTest, TextBecomesAPremultipliedRGBABitmap)
{
    CCImage* img = image();
    ASSERT_TRUE(img->initWithStringShadowStroke("Hello", 100, 50, CCImage::kAlignCenter, "Helvetica", 20, 1, 0, 0));
    // Two pixels more than asked for on each axis: 100 + 2 by 50 + 2.
    EXPECT_EQ(img->getWidth(), 102);
    EXPECT_EQ(img->getHeight(), 52);
    EXPECT_EQ(img->getBitsPerComponent(), 8);
    EXPECT_TRUE(img->hasAlpha());
    EXPECT_TRUE(img->isPremultipliedAlpha());
    size_t red = 0;
    const std::vector<unsigned char> px = pixelsOf(img);
    for (size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i + 1], 0);
        // Premultiplied red cannot exceed alpha: a pixel with alpha 128 holds at most 128.
        EXPECT_LE(px[i], px[i + 3]);
        red += px[i] > 200;
    }
    EXPECT_GT(red, 20u);
}

TEST_F(CCImageTextTest, FontShippedWithTheGameIsUsed)
{
    // The game ships a serif face under a name no installed family has.
    const std::string serif = fennec_test::TemporaryDirectory::read("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_FALSE(serif.empty());
    game.write("fonts/Storybook.ttf", serif);

    CCImage* shipped = image();
    ASSERT_TRUE(shipped->initWithString("Serif", 0, 0, CCImage::kAlignCenter, "fonts/Storybook.ttf", 24));
    CCImage* missing = image();
    ASSERT_TRUE(missing->initWithString("Serif", 0, 0, CCImage::kAlignCenter, "fonts/NotShipped.ttf", 24));
    CCImage* system = image();
    ASSERT_TRUE(system->initWithString("Serif", 0, 0, CCImage::kAlignCenter, "Helvetica", 24));

    // Text, alignment and size are the same in all three, so only the font can differ. A font file
    // that is not there still renders, with Helvetica's pixels.
    EXPECT_EQ(pixelsOf(missing), pixelsOf(system));
    EXPECT_NE(pixelsOf(shipped), pixelsOf(system));
}

TEST_F(CCImageTextTest, RefusalsKeepThePreviousContent)
{
    CCImage* img = image();
    ASSERT_TRUE(img->initWithString("keep", 0, 0, CCImage::kAlignCenter, "Helvetica", 16));
    const std::vector<unsigned char> before = pixelsOf(img);
    const unsigned short w = img->getWidth();

    EXPECT_FALSE(img->initWithString(nullptr, 0, 0, CCImage::kAlignCenter, "Helvetica", 16));
    EXPECT_FALSE(img->initWithString("huge", 100000, 100000, CCImage::kAlignCenter, "Helvetica", 16));
    // Equal bytes alone would let a 4 x 8 image pass for 8 x 4.
    EXPECT_EQ(img->getWidth(), w);
    EXPECT_EQ(pixelsOf(img), before);

    // Invalid UTF-8 is no text at all: a clear 2 x 2 bitmap.
    ASSERT_TRUE(img->initWithString("\xc3\x28", 0, 0, CCImage::kAlignCenter, "Helvetica", 16));
    EXPECT_EQ(img->getWidth(), 2);
    EXPECT_EQ(img->getHeight(), 2);
    // 2 x 2 pixels at 4 bytes each; nothing of "keep" is left.
    EXPECT_EQ(pixelsOf(img), std::vector<unsigned char>(16, 0));
}
