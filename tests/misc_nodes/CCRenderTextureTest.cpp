// Render textures on the headless GL surface: sizes, clearing, framebuffer and viewport
// bookkeeping, automatic drawing, read-back and saving, stencil clipping inside one.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "draw_nodes/DrawTestSupport.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "support/GLFactsOverride.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"

// Draws into render textures and checks the result mostly by reading the texture back, so a
// failure can be told apart from one in showing the sprite on screen. Drawing goes between begin
// and end, or through clear, which needs no pair around it. Both must leave the framebuffer that
// was bound before bound again. Images read back unflipped keep GL's row order, with row 0 at the
// bottom. Several tests change global state such as the configuration, the content scale or the
// writable directory, and put it back before they finish.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};

// The configuration as it is before any GL facts arrive: textures must be powers of two.
class PowerOfTwoOnly
{
public:
    // The shared configuration is purged first so that gathering starts from a fresh object, and
    // the provider must be in place before gatherGPUInfo runs. Returning false means no facts
    // arrive. The capture keeps what gathering prints out of the test's output.
    PowerOfTwoOnly()
    {
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider([](CCGLFacts&) { return false; });
        testing::internal::CaptureStdout();
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        testing::internal::GetCapturedStdout();
    }
    ~PowerOfTwoOnly()
    {
        // Purging again drops the object gathered without facts, so that later users do not
        // inherit its power of two rule.
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider(nullptr);
    }
};

// Pixel (x, y) of a bottom-up RGBA image of the given width, as "r,g,b,a".
std::string texel(CCImage* image, int x, int y)
{
    // Four bytes a pixel, rows packed without gaps: in an image 4 wide, pixel (0, 3) starts at
    // byte (3 * 4 + 0) * 4 = 48. The cast makes the sum run in size_t.
    const unsigned char* p = image->getData() + (size_t(y) * image->getWidth() + x) * 4;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

// Fills rows [y, y + h) of whatever framebuffer is bound.
void fillRows(int y, int h, float r, float g, float b)
{
    // glClear ignores the viewport but obeys the scissor box, which is how the fill stays within
    // its rows; 1024 is wider than the textures filled here. The clear colour ends up as zeros,
    // not as what it was before.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, y, 1024, h);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

std::string readBack(CCRenderTexture* rt, int x, int y)
{
    // The caller owns the new image, so it is released once the texel has been copied into a
    // string. The texture has to be RGBA8888, as other formats are refused.
    CCImage* image = rt->newCCImage(false);
    std::string result = texel(image, x, y);
    image->release();
    return result;
}

class CCRenderTextureTest : public DrawFrameTest
{
};

TEST_F(CCRenderTextureTest, SizesArePixelsAndRoundedToPowersOfTwoWithoutNPOT)
{
    director()->setContentScaleFactor(2);
    GLFactsOverride facts(4096, "");
    CCRenderTexture* rt = CCRenderTexture::create(100, 50);
    ASSERT_NE(nullptr, rt);
    CCTexture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(200, texture->getContentSizeInPixels().width);
    EXPECT_EQ(100, texture->getContentSizeInPixels().height);
    EXPECT_EQ(200u, texture->getPixelsWide());
    {
        PowerOfTwoOnly pot;
        CCRenderTexture* rounded = CCRenderTexture::create(100, 50);
        ASSERT_NE(nullptr, rounded);
        // At scale 2 the request is 200 x 100 pixels, rounded up to 256 x 128; the content size
        // stays 200 wide so that the padding is not shown.
        EXPECT_EQ(256u, rounded->getSprite()->getTexture()->getPixelsWide());
        EXPECT_EQ(128u, rounded->getSprite()->getTexture()->getPixelsHigh());
        EXPECT_EQ(200, rounded->getSprite()->getTexture()->getContentSizeInPixels().width);
    }
    director()->setContentScaleFactor(1);
    // The sprite shows GL's bottom-up rows the right way round.
    EXPECT_EQ(-1, rt->getSprite()->getScaleY());
    EXPECT_EQ(rt, rt->getSprite()->getParent());
}

TEST_F(CCRenderTextureTest, SizesOutsideTheTextureLimitAreRefused)
{
    GLFactsOverride facts(2048, "");
    // Both sides need their own check. The last pair multiplies to a positive 10,000,000,000,
    // which does not fit 32 bits, so a test of the area alone could let it through.
    const int sizes[][2] = {{0, 10}, {10, 0}, {-5, 10}, {2049, 1}, {1, 2049}, {100000, 100000}, {-100000, -100000}};
    for (const auto& size : sizes) {
        EXPECT_EQ(nullptr, CCRenderTexture::create(size[0], size[1])) << size[0] << " x " << size[1];
    }
    EXPECT_NE(nullptr, CCRenderTexture::create(2048, 1));
    EXPECT_NE(nullptr, CCRenderTexture::create(1, 1));
    EXPECT_MISUSE(CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_A8),
                  "only RGB and RGBA formats are valid for a render texture");
}

TEST_F(CCRenderTextureTest, ClearingRestoresClearColourFramebufferAndViewport)
{
    CCRenderTexture* outer = CCRenderTexture::create(16, 16);
    CCRenderTexture* inner = CCRenderTexture::create(8, 8);
    ASSERT_TRUE(outer && inner);

    glClearColor(0.25f, 0.5f, 0.75f, 1);
    inner->beginWithClear(1, 0, 0, 1);
    inner->end();
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_FLOAT_EQ(0.25f, colour[0]);
    EXPECT_FLOAT_EQ(0.75f, colour[2]);
    EXPECT_EQ("255,0,0,255", readBack(inner, 3, 3));
    glClearColor(0, 0, 0, 0);

    GLint windowFramebuffer = 0;
    // The window's framebuffer is read rather than taken to be 0, as a headless surface may use
    // another.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &windowFramebuffer);
    // A clear inside another render texture's begin binds that one's framebuffer again.
    outer->begin();
    GLint outerFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outerFramebuffer);
    EXPECT_NE(windowFramebuffer, outerFramebuffer);
    // Binding the window's framebuffer after this clear would send the rest of outer's drawing to
    // the wrong place.
    inner->clear(0, 0, 0, 0);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(outerFramebuffer, bound);
    outer->end();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(windowFramebuffer, bound);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The unary plus passes a plain value, so EXPECT_EQ does not bind a reference to the constant,
    // which could call for a definition of it.
    EXPECT_EQ(+kPixels, viewport[2]);
    EXPECT_EQ(+kPixels, viewport[3]);
    EXPECT_EQ("0,0,0,0", readBack(inner, 3, 3));
}

TEST_F(CCRenderTextureTest, ImagesComeOutTopRowFirstWhenFlipped)
{
    CCRenderTexture* rt = CCRenderTexture::create(4, 4);
    ASSERT_NE(nullptr, rt);
    rt->begin();
    // Different colours in the bottom and top rows make the row order visible: flipped, the blue
    // row 3 comes out as row 0.
    fillRows(0, 1, 1, 0, 0);
    fillRows(3, 1, 0, 0, 1);
    rt->end();
    CCImage* flipped = rt->newCCImage(true);
    EXPECT_EQ("0,0,255,255", texel(flipped, 0, 0));
    EXPECT_EQ("255,0,0,255", texel(flipped, 0, 3));
    flipped->release();
    EXPECT_EQ("255,0,0,255", readBack(rt, 0, 0));
}

TEST_F(CCRenderTextureTest, SavesIntoTheWritableDirectory)
{
    TemporaryDirectory home;
    platform::setWritableDirectory(home.path() + "Documents");
    CCRenderTexture* rt = CCRenderTexture::create(4, 4);
    ASSERT_NE(nullptr, rt);
    rt->clear(0, 1, 0, 0.5f);

    ASSERT_TRUE(rt->saveToFile("shot.png", kCCImageFormatPNG));
    // The extension wins over the format argument: this file starts with FF D8, the JPEG marker,
    // although PNG was passed.
    ASSERT_TRUE(rt->saveToFile("shot.jpg", kCCImageFormatPNG));
    const Bytes png = readFileBytes(home.path() + "Documents/shot.png");
    const Bytes jpeg = readFileBytes(home.path() + "Documents/shot.jpg");
    // The colour type is byte 25 of a PNG: 8 of signature, 8 of chunk length and name, 8 of width
    // and height, 1 of bit depth. The size check keeps that index in range.
    ASSERT_GT(png.size(), 26u);
    ASSERT_GT(jpeg.size(), 3u);
    EXPECT_EQ(0x89, png[0]);
    EXPECT_EQ(2, png[25]);  // colour type: RGB
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);

    // A full path keeps alpha.
    const std::string full = home.path() + "alpha.png";
    ASSERT_TRUE(rt->saveToFile(full.c_str()));
    const Bytes withAlpha = readFileBytes(full);
    ASSERT_GT(withAlpha.size(), 26u);
    EXPECT_EQ(6, withAlpha[25]);  // colour type: RGBA
    CCImage reloaded;
    ASSERT_TRUE(reloaded.initWithImageFile(full.c_str()));
    EXPECT_TRUE(reloaded.hasAlpha());
    EXPECT_NEAR(128, reloaded.getData()[3], 1);

    // A save that fails says why.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(rt->saveToFile((home.path() + "missing/shot.png").c_str()));
    EXPECT_FALSE(rt->saveToFile("missing/shot.png", kCCImageFormatPNG));
    EXPECT_EQ("Fennec: fennec: cannot write " + home.path() + "missing/shot.png: No such file or directory\n"
              "Fennec: fennec: cannot write " + home.path() + "Documents/missing/shot.png: No such file or directory\n",
              testing::internal::GetCapturedStdout());
    // Names leading out of the writable directory are refused.
    for (const char* name : {"../escape.png", "/tmp/escape.png", "a/../../escape.png", ".."}) {
        EXPECT_FALSE(rt->saveToFile(name, kCCImageFormatPNG)) << name;
    }
    EXPECT_FALSE(std::ifstream(home.path() + "escape.png").good());
    // Two dots at the start of a longer name are part of an ordinary file name, not a step up.
    EXPECT_TRUE(rt->saveToFile("..shot.png", kCCImageFormatPNG));

    // Without its sprite the texture still takes drawing and shows nothing.
    rt->setSprite(nullptr);
    rt->clear(1, 0, 0, 1);
    EXPECT_EQ("255,0,0,255", readBack(rt, 0, 0));
    drawFrame(rt);
    EXPECT_MISUSE(rt->saveToFile("shot.png", tCCImageFormat(2)), "the image can only be saved as JPG or PNG format");
    // The setting is global and the temporary directory ends with this test, so the path must not
    // stay behind.
    platform::setWritableDirectory("");
}

TEST_F(CCRenderTextureTest, RGB565IsDrawnIntoButNotSaved)
{
    CCRenderTexture* rt = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGB565);
    ASSERT_NE(nullptr, rt);
    rt->clear(1, 0, 0, 1);
    // Centred on (8, 8), the 8 x 8 texture covers pixels 4 to 11, so (6, 6) is inside and (12, 12)
    // just outside.
    rt->setPosition(ccp(8, 8));
    const std::vector<uint8_t> pixels = drawFrame(rt);
    EXPECT_EQ("", probe(pixels, 6, 6, kRed));
    EXPECT_EQ("0,0,0,255", pixelAt(pixels, 12, 12));
    EXPECT_MISUSE(rt->newCCImage(true), "only RGBA8888 can be saved as image");
}

TEST_F(CCRenderTextureTest, AutoDrawClearsThenDrawsTheChildrenEachFrame)
{
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    ASSERT_NE(nullptr, rt);
    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(ccc4f(0, 1, 0, 1));
    FillNode* square = FillNode::create(CCSizeMake(4, 4), kRed);
    rt->addChild(square);
    rt->setPosition(ccp(8, 8));

    drawFrame(rt);
    EXPECT_EQ("255,0,0,255", readBack(rt, 1, 1));
    EXPECT_EQ("0,255,0,255", readBack(rt, 10, 10));
    // Moved, the square leaves no trace where it was: the clear ran first.
    square->setPosition(ccp(10, 10));
    // The sprite is drawn before the texture is refilled, so this screen still holds the first
    // frame's square at (1, 1) while the read-back already has it at (10, 10).
    const std::vector<uint8_t> pixels = drawFrame(rt);
    EXPECT_EQ("0,255,0,255", readBack(rt, 1, 1));
    EXPECT_EQ("255,0,0,255", readBack(rt, 11, 11));
    // The screen shows the texture through the sprite, centred on the node's position, a
    // frame late; the square itself is not drawn to the screen.
    EXPECT_EQ("", probe(pixels, 1, 1, kRed));
    EXPECT_EQ("", probe(pixels, 10, 10, kGreen));
    EXPECT_EQ("0,0,0,255", pixelAt(pixels, 30, 30));
}

TEST_F(CCRenderTextureTest, StencilClippingWorksInsideADepthStencilTexture)
{
    CCRenderTexture* rt = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(nullptr, rt);
    FillNode* stencil = FillNode::create(CCSizeMake(4, 4), kRed);
    CCClippingNode* clipper = CCClippingNode::create(stencil);
    clipper->addChild(FillNode::create(CCSizeMake(16, 16), kRed));
    rt->addChild(clipper);
    rt->setAutoDraw(true);
    // The stencil buffer is cleared along with the colour, so the clipper starts from known
    // stencil values and not from what an earlier frame left.
    rt->setClearFlags(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    drawFrame(rt);
    EXPECT_EQ("255,0,0,255", readBack(rt, 2, 2));
    EXPECT_EQ("0,0,0,0", readBack(rt, 8, 8));
}

TEST_F(CCRenderTextureTest, ScratchAttachmentPathKeepsTheTexture)
{
    // The extension that selects this path stands second in the list, so it has to be found behind
    // another name.
    GLFactsOverride facts(4096, "GL_EXT_foo GL_QCOM_tiled_rendering");
    CCRenderTexture* rt = CCRenderTexture::create(8, 8);
    ASSERT_NE(nullptr, rt);
    rt->clear(1, 0, 0, 1);
    // Each begin clears the scratch attachment, never the texture.
    rt->begin();
    // Rows 4 to 7 turn blue; rows 0 to 3 must still hold the red from the clear before this begin.
    fillRows(4, 4, 0, 0, 1);
    rt->end();
    EXPECT_EQ("255,0,0,255", readBack(rt, 1, 1));
    EXPECT_EQ("0,0,255,255", readBack(rt, 1, 6));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace
} // namespace fennec_test
