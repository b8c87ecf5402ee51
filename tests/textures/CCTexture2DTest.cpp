// CCTexture2D on the headless GL context: uploads read back, alignment, formats, sizes, and
// text rendered into new storage or into the storage a texture has.
#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "ccFontDefinition.h"
#include "platform/ios/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"
#include "textures/TextureTestSupport.h"

// Builds textures from raw pixels, decoded images and text, then checks what the texture object
// reports and, where the content matters, the texels read back from GL. Images pass through a PNG
// or raw CCImage before they reach the texture, while text is compared with a second texture made
// freshly from the same string. The default alpha format, the content scale and the GL
// configuration are shared by the whole process, so a test that changes one has to put it back for
// those that follow.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCTexture2DTest : public GLTextureTest
{
protected:
    // The default alpha format is static and outlives the textures, so it is reset here even when
    // a test stops early at a failed assertion.
    void TearDown() override
    {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_Default);
        GLTextureTest::TearDown();
    }
};

// The caller owns the returned image and must release it. A failed decode is recorded as a test
// failure, but the image is returned all the same, because a fatal assertion cannot be used in a
// function that returns a value.
CCImage* imageFromPng(const Bytes& png)
{
    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithImageData(const_cast<unsigned char*>(png.data()), int(png.size()), CCImage::kFmtPng));
    return image;
}

// Owns one reference and gives it back at the end of the scope, also when a failed ASSERT returns
// early from the test. It must not be copied: both copies would release the same texture.
struct TextureHolder {
    TextureHolder() : texture(new CCTexture2D()) {}
    ~TextureHolder() { texture->release(); }
    CCTexture2D* operator->() { return texture; }
    CCTexture2D* texture;
};

}  // namespace

TEST_F(CCTexture2DTest, InitWithDataRecordsSizesAndTheDefaultProgram)
{
    std::vector<unsigned char> pixels(128 * 64 * 4, 0x80);
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 128, 64, CCSizeMake(100, 50)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    // The content covers 100 of 128 texels across and 50 of 64 down, and both ratios are 0.78125.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 0.78125f);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    ASSERT_NE(texture->getShaderProgram(), nullptr);
    EXPECT_STREQ(texture->stringForFormat(), "RGBA8888");
    // The reported size for RGB888 is 32 bits, although its rows are uploaded with 24 bits per
    // pixel, so this value cannot be used to work out the upload's row size.
    EXPECT_EQ(texture->bitsPerPixelForFormat(kCCTexture2DPixelFormat_RGB888), 32u);
}

TEST_F(CCTexture2DTest, UnpackAlignmentFollowsTheRowSize)
{
    const unsigned char pixels[64] = {};
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the row's byte count.
    // For example, 3 RGB565 pixels take 6 bytes, which 4 does not divide, so the result is 2. Too
    // large an alignment would make GL expect padding between rows that the data lacks.
    const struct {
        CCTexture2DPixelFormat format;
        unsigned int width;
        GLint alignment;
    } cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, 3, 4},  // 12 bytes per row
        {kCCTexture2DPixelFormat_RGB888, 1, 1},    // 3 bytes per row: RGB888 uploads 24 bits
        {kCCTexture2DPixelFormat_RGBA8888, 2, 8},
        {kCCTexture2DPixelFormat_RGB565, 3, 2},
    };
    for (const auto& c : cases) {
        TextureHolder texture;
        ASSERT_TRUE(texture->initWithData(pixels, c.format, c.width, 1, CCSizeMake(float(c.width), 1)));
        GLint alignment = 0;
        // Unpack alignment is state of the GL context rather than of the texture, so the value set
        // for the upload can still be read afterwards.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "format " << c.format << " width " << c.width;
    }
}

TEST_F(CCTexture2DTest, ImagePixelsReachTheTextureInTheDefaultAlphaFormat)
{
    // Three channels give an image without alpha, and it is still stored in the default alpha
    // format, as the format check in the loop shows.
    CCImage* image = imageFromPng(encodePng(quadrantPixels(4, 4, 3, kFourColours), 4, 4, 3));
    const struct {
        CCTexture2DPixelFormat format;
        int tolerance;
    } cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, 0},
        {kCCTexture2DPixelFormat_RGBA4444, 0},  // the four colours survive 4 bits exactly
        {kCCTexture2DPixelFormat_RGB5A1, 0},
        {kCCTexture2DPixelFormat_RGB888, 0},
    };
    for (const auto& c : cases) {
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        TextureHolder texture;
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_FALSE(texture->hasPremultipliedAlpha());
        const std::vector<uint8_t> pixels = readTexture(texture->getName(), 4, 4);
        // 4 x 4 texels at four bytes each. This is fatal because the lookups below index into the
        // vector.
        ASSERT_EQ(pixels.size(), 64u) << c.format;
        // Row 0 of the read-back is the image's top row (uploads start with the first row).
        EXPECT_EQ(rgbaAtRow(pixels, 4, 0, 0), kFourColours[0]) << c.format;
        // One corner is read from each quadrant, in the order top right, bottom left and bottom
        // right after the top left.
        EXPECT_EQ(rgbaAtRow(pixels, 4, 3, 0), kFourColours[1]) << c.format;
        EXPECT_EQ(rgbaAtRow(pixels, 4, 0, 3), kFourColours[2]) << c.format;
        EXPECT_EQ(rgbaAtRow(pixels, 4, 3, 3), kFourColours[3]) << c.format;
    }
    image->release();
}

TEST_F(CCTexture2DTest, LuminanceDefaultFormatsConvertTheImage)
{
    CCImage* image = imageFromPng(encodePng(quadrantPixels(2, 2, 3, kFourColours), 2, 2, 3));
    // These formats are checked for the chosen format and for an upload without a GL error; the
    // converted values themselves are not compared.
    for (CCTexture2DPixelFormat format : {kCCTexture2DPixelFormat_I8, kCCTexture2DPixelFormat_AI88,
                                          kCCTexture2DPixelFormat_A8}) {
        CCTexture2D::setDefaultAlphaPixelFormat(format);
        TextureHolder texture;
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->getPixelFormat(), format);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << format;
    }
    image->release();
}

TEST_F(CCTexture2DTest, PremultipliedFlagComesFromTheImage)
{
    // The values read as red, green, blue, alpha from the high byte down: full red at alpha 128.
    // Premultiplied, red becomes 255 * 128 / 255 = 128, so 0xFF000080 turns into 0x80000080.
    const uint32_t translucent[4] = {0xFF000080, 0xFF000080, 0xFF000080, 0xFF000080};
    CCImage* image = imageFromPng(encodePng(quadrantPixels(2, 2, 4, translucent), 2, 2, 4));
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(rgbaAtRow(readTexture(texture->getName(), 2, 2), 2, 0, 0), 0x80000080u);
    image->release();
}

TEST_F(CCTexture2DTest, MissingOrOversizedImagesAreRefusedWithTheirLogLines)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One texel past the limit in width and a single row in height, so the width alone causes the
    // refusal and the buffer stays small.
    const int width = maxSize + 1;
    std::vector<unsigned char> row(size_t(width) * 4, 0xFF);
    CCImage* wide = new CCImage();
    ASSERT_TRUE(wide->initWithImageData(row.data(), int(row.size()), CCImage::kFmtRawData, width, 1, 8));

    TextureHolder texture;
    CapturedLog log;
    EXPECT_FALSE(texture->initWithImage(nullptr));
    EXPECT_FALSE(texture->initWithImage(wide));
    const std::string text = log.text();
    EXPECT_NE(text.find("fennec: CCTexture2D. Can't create Texture. UIImage is nil"), std::string::npos) << text;
    char expected[128];
    snprintf(expected, sizeof(expected), "fennec: WARNING: Image (%d x 1) is bigger than the supported %d x %d", width,
             maxSize, maxSize);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Neither refusal creates a GL texture, so the name is still 0.
    EXPECT_EQ(texture->getName(), 0u);
    wide->release();
}

TEST_F(CCTexture2DTest, ContentSizeIsInPointsUnderTheContentScale)
{
    std::vector<unsigned char> pixels(64 * 32 * 4, 0);
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 32, CCSizeMake(64, 32)));
    CCDirector* director = CCDirector::sharedDirector();
    const float previous = director->getContentScaleFactor();
    director->setContentScaleFactor(2.0f);
    // The size has to be read while the scale of 2 is in force: 64 x 32 pixels become 32 x 16
    // points. The previous scale is put back before the checks.
    const CCSize points = texture->getContentSize();
    director->setContentScaleFactor(previous);
    EXPECT_FLOAT_EQ(points.width, 32.0f);
    EXPECT_FLOAT_EQ(points.height, 16.0f);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 64.0f);
}

TEST_F(CCTexture2DTest, MipmapsAndFilterParameters)
{
    std::vector<unsigned char> pixels(8 * 8 * 4, 0x40);
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSizeMake(8, 8)));
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    // Once mipmaps exist, the filter setters have to choose the minifying filters that use them:
    // GL_NEAREST_MIPMAP_NEAREST here and GL_LINEAR_MIPMAP_NEAREST for the antialiased case.
    texture->setAliasTexParameters();
    GLint minFilter = 0;
    // This queries whichever texture is bound, so it relies on the setter leaving its texture
    // bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    texture->setAntiAliasTexParameters();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(CCTexture2DTest, MisusesStopWithTheirMessages)
{
    // The width of 6 is not a power of two while the height of 4 is; one such side is enough to
    // rule out mipmaps and repeating.
    std::vector<unsigned char> pixels(6 * 4 * 4, 0);
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 6, 4, CCSizeMake(6, 4)));
    // Only the horizontal wrap repeats; the vertical one is already clamped, so a single wrong
    // direction must be caught.
    ccTexParams repeat = {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE};
    EXPECT_MISUSE(texture->generateMipmap(), "Mipmap texture only works in POT textures");
    EXPECT_MISUSE(texture->setTexParameters(&repeat), "GL_CLAMP_TO_EDGE should be used in NPOT dimensions");
    EXPECT_MISUSE(texture->bitsPerPixelForFormat(CCTexture2DPixelFormat(42)), "unrecognized pixel format");
    TextureHolder other;
    // A compressed format is not accepted by initWithData, even with power-of-two sizes.
    EXPECT_MISUSE(other->initWithData(pixels.data(), kCCTexture2DPixelFormat_PVRTC4, 4, 4, CCSizeMake(4, 4)),
                  "NSInternalInconsistencyException");
}

TEST_F(CCTexture2DTest, TheConfiguredMaximumSizeHolds)
{
    // The existing configuration is dropped first, so the shared one is built anew and gathers its
    // facts from the provider set below.
    CCConfiguration::purgeConfiguration();
    CCConfiguration::setGLFactsProvider([](CCGLFacts& facts) {
        facts.maxTextureSize = 8;
        return true;
    });
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    std::vector<unsigned char> row(16 * 4, 0xFF);
    // 16 x 1 pixels are twice the configured width of 8, so the refusal follows the configured
    // limit and not the one GL reports.
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(row.data(), int(row.size()), CCImage::kFmtRawData, 16, 1, 8));
    TextureHolder texture;
    CapturedLog log;
    EXPECT_FALSE(texture->initWithImage(image));
    const std::string text = log.text();
    // The configuration is purged and the provider removed before the checks, so the limit of 8
    // does not reach later tests.
    CCConfiguration::purgeConfiguration();
    CCConfiguration::setGLFactsProvider(nullptr);
    EXPECT_NE(text.find("fennec: WARNING: Image (16 x 1) is bigger than the supported 8 x 8"), std::string::npos)
        << text;
    image->release();
}

namespace {

// Fields not set here keep the values that the constructor of ccFontDefinition gives them.
ccFontDefinition textAt(int size)
{
    ccFontDefinition def;
    def.m_fontName = "Helvetica";
    def.m_fontSize = size;
    def.m_alignment = kCCTextAlignmentLeft;
    return def;
}

// Texels of `texture` that differ from those `expected` (a texture of its own text) has in its
// content, or are not clear outside that content.
int texelsAmiss(CCTexture2D* texture, CCTexture2D* expected)
{
    const int wide = int(texture->getPixelsWide());
    const int high = int(texture->getPixelsHigh());
    const int expectedWide = int(expected->getPixelsWide());
    // The two textures may have storage of different widths, so each read-back is indexed with its
    // own row length; using one for both would compare unrelated texels.
    const std::vector<uint8_t> got = readTexture(texture->getName(), wide, high);
    const std::vector<uint8_t> want = readTexture(expected->getName(), expectedWide, int(expected->getPixelsHigh()));
    const CCSize content = expected->getContentSizeInPixels();
    int amiss = 0;
    for (int y = 0; y < high; ++y) {
        for (int x = 0; x < wide; ++x) {
            const bool inContent = x < int(content.width) && y < int(content.height);
            const uint32_t texel = rgbaAtRow(got, wide, x, y);
            // The comparison adds 1 for a mismatch and 0 for a match. Outside the expected content
            // the texel must be 0, so remains of an earlier, larger text are counted as well.
            amiss += texel != (inContent ? rgbaAtRow(want, expectedWide, x, y) : 0u);
        }
    }
    return amiss;
}

}  // namespace

// Opaque textures are drawn without blending where the quads are opaque white: whether every
// texel has full alpha is known from the pixels given, and never guessed.
TEST_F(CCTexture2DTest, OpacityIsKnownFromThePixelsGiven)
{
    // 300 texels: one transparent texel past the first block of 256 must still be found.
    const unsigned wide = 20, high = 15;
    // 1200 bytes are enough for every format in the table, because none needs more than the four
    // bytes per texel of RGBA8888.
    std::vector<unsigned char> opaque(wide * high * 4, 0xFF);
    std::vector<unsigned char> lastTexel = opaque;
    // The last byte is the alpha of the last texel. 254 is the smallest step away from opaque, so
    // a check that stops early or rounds would miss it.
    lastTexel.back() = 0xFE;
    std::vector<unsigned char> firstTexel = opaque;
    // Byte 3 is the alpha of the first texel.
    firstTexel[3] = 0;
    // False stands both for pixels known to be transparent and for pixels that are not examined.
    // Formats without an alpha channel are opaque whatever the data, even when there is none.
    const struct {
        const char* what;
        const void* data;
        CCTexture2DPixelFormat format;
        bool opaque;
    } cases[] = {
        {"RGBA8888, every alpha 255", opaque.data(), kCCTexture2DPixelFormat_RGBA8888, true},
        {"RGBA8888, the last texel 254", lastTexel.data(), kCCTexture2DPixelFormat_RGBA8888, false},
        {"RGBA8888, the first texel 0", firstTexel.data(), kCCTexture2DPixelFormat_RGBA8888, false},
        {"RGBA8888 without pixels", nullptr, kCCTexture2DPixelFormat_RGBA8888, false},
        {"RGB888", opaque.data(), kCCTexture2DPixelFormat_RGB888, true},
        {"RGB565 without pixels (alpha is always 1)", nullptr, kCCTexture2DPixelFormat_RGB565, true},
        {"A8, every alpha 255 (not looked at)", opaque.data(), kCCTexture2DPixelFormat_A8, false},
        {"RGBA4444 (not looked at)", opaque.data(), kCCTexture2DPixelFormat_RGBA4444, false},
    };
    for (const auto& c : cases) {
        TextureHolder texture;
        ASSERT_TRUE(texture->initWithData(c.data, c.format, wide, high, CCSizeMake(wide, high))) << c.what;
        EXPECT_EQ(texture->isOpaque(), c.opaque) << c.what;
    }

    // Initialised again with other pixels, and given text in place: known again, or not opaque.
    TextureHolder texture;
    ASSERT_TRUE(texture->initWithData(opaque.data(), kCCTexture2DPixelFormat_RGBA8888, wide, high,
                                      CCSizeMake(wide, high)));
    // The first call left the texture opaque, so a flag that is not worked out anew would wrongly
    // stay true here.
    ASSERT_TRUE(texture->initWithData(lastTexel.data(), kCCTexture2DPixelFormat_RGBA8888, wide, high,
                                      CCSizeMake(wide, high)));
    EXPECT_FALSE(texture->isOpaque());
    ccFontDefinition def = textAt(20);
    TextureHolder text;
    ASSERT_TRUE(text->initWithString("Wide old text", &def));
    EXPECT_FALSE(text->isOpaque());
    // Updating in place takes a different path from initialising, so the flag is checked again
    // after it.
    ASSERT_TRUE(text->updateWithString("ok", &def));
    EXPECT_FALSE(text->isOpaque());
}

TEST_F(CCTexture2DTest, StringTexturesTakeNewTextInPlaceAndClearWhatTheOldLeft)
{
    ccFontDefinition def = textAt(20);
    TextureHolder texture;
    // Two lines, the first much wider than the next text, leave old texels both to the right of
    // and below "ok" for the update to clear.
    ASSERT_TRUE(texture->initWithString("Wide old text\nin two lines", &def));
    EXPECT_TRUE(texture->isStringTexture());
    const GLuint name = texture->getName();
    const unsigned wide = texture->getPixelsWide();
    const unsigned high = texture->getPixelsHigh();

    // Smaller: the same storage, the old text cleared around the new.
    ASSERT_TRUE(texture->updateWithString("ok", &def));
    // The reference for the new text, drawn into storage of its own.
    TextureHolder ok;
    ASSERT_TRUE(ok->initWithString("ok", &def));
    EXPECT_EQ(texture->getName(), name);
    EXPECT_EQ(texture->getPixelsWide(), wide);
    EXPECT_EQ(texture->getPixelsHigh(), high);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(ok->getContentSizeInPixels()));
    // The storage keeps its size while the content shrinks, so the texture coordinates must shrink
    // with it; otherwise a quad would show the cleared area too.
    EXPECT_FLOAT_EQ(texture->getMaxS(), ok->getContentSizeInPixels().width / float(wide));
    EXPECT_FLOAT_EQ(texture->getMaxT(), ok->getContentSizeInPixels().height / float(high));
    EXPECT_EQ(texelsAmiss(texture.texture, ok.texture), 0);

    // Larger than the storage: new storage of its size.
    const char* longer = "A text much longer than the first one was";
    ASSERT_TRUE(texture->updateWithString(longer, &def));
    TextureHolder fresh;
    ASSERT_TRUE(fresh->initWithString(longer, &def));
    // Just the width is compared with the old storage: the new text is one long line, so its
    // height need not exceed that of the two lines before.
    EXPECT_GT(texture->getPixelsWide(), wide);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(fresh->getContentSizeInPixels()));
    EXPECT_EQ(texelsAmiss(texture.texture, fresh.texture), 0);

    // Text that cannot be drawn leaves the texture empty, and the next text is drawn again.
    def.m_fontSize = 100000;
    CapturedLog log;
    EXPECT_FALSE(texture->updateWithString("Hi", &def));
    // A failed update also gives up the storage it had, so the old text cannot be mistaken for the
    // new.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(CCSizeZero));
    EXPECT_NE(log.text().find("CCTexture2D: text of 2 bytes at font size 100000 is beyond"), std::string::npos);
    def.m_fontSize = 20;
    // There is no storage left to reuse, so this update has to create it again, and the result
    // must still match the reference made earlier.
    ASSERT_TRUE(texture->updateWithString("ok", &def));
    EXPECT_EQ(texelsAmiss(texture.texture, ok.texture), 0);
}
