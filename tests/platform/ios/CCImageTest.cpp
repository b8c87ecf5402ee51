// CCImage over generated fixtures: decoding flags and pixels per path, raw data, saving.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "platform/ios/CCImage.h"
#include "platform_linux/image/ImageCodec.h"
#include "platform/CCFileUtils.h"
#include "platform/FileServiceFixture.h"
#include "support/FileSizeLimit.h"
#include "support/ImageFixtures.h"

// Feeds generated pictures of known colours into CCImage and checks size, flags and single pixels,
// then saves them and decodes the result again. The saved files are read with the platform decoder
// directly, so a mistake in CCImage's own loading cannot hide one in its saving. Pixel values are
// written as red, green, blue, alpha from the highest byte down. Failure cases also check what the
// image holds afterwards, since a failed load must not change it and a failed save must not change
// the file.
USING_NS_FN;
using namespace fennec_test;

namespace {

// Owns the one reference that new gives and releases it at the end of the scope, also when an
// ASSERT leaves the test early. A copy would release the same reference twice, so holders stay
// plain locals.
struct ImageHolder {
    ImageHolder() : image(new CCImage()) {}
    ~ImageHolder() { image->release(); }
    CCImage* operator->() { return image; }
    CCImage* image;
};

// Taking the bytes by value gives a writable buffer, which the init call needs even when the
// caller's bytes are const.
bool initFrom(CCImage* image, Bytes bytes, CCImage::EImageFormat format)
{
    return image->initWithImageData(bytes.data(), static_cast<int>(bytes.size()), format);
}

fennec::platform_image::DecodedImage decodeFile(const std::string& path)
{
    const Bytes bytes = readFileBytes(path);
    fennec::platform_image::DecodedImage decoded;
    // An ASSERT cannot be used in a function that returns a value, so after a failed decode the
    // caller receives the default result and goes on.
    EXPECT_TRUE(fennec::platform_image::decodeSystemImage(bytes.data(), bytes.size(), decoded)) << path;
    return decoded;
}

}  // namespace

TEST(CCImageTest, NewImageIsEmpty)
{
    ImageHolder image;
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(image->getHeight(), 0);
    EXPECT_EQ(image->getBitsPerComponent(), 0);
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
}

TEST(CCImageTest, DecodingFlagsFollowThePathAndTheSource)
{
    const Bytes rgb = quadrantPixels(4, 4, 3, kFourColours);
    const uint32_t translucent[4] = {0xFF000080, 0xFF000080, 0xFF000080, 0xFF000080};
    // A topLeft of 0 means that the pixel is not compared, as for the JPEG, whose lossy coding may
    // shift colours slightly. The PNG with alpha is premultiplied: red 255 at alpha 128 becomes
    // 128, so 0xFF000080 turns into 0x80000080. The WebP with the same colours keeps them
    // straight.
    struct Case {
        const char* name;
        Bytes bytes;
        CCImage::EImageFormat format;
        bool premultiplied;
        uint32_t topLeft;
    };
    const Case cases[] = {
        // The announced format is ignored by the system decoder.
        {"rgb png announced as jpeg", encodePng(rgb, 4, 4, 3), CCImage::kFmtJpg, false, 0xFF0000FF},
        {"rgba png", encodePng(quadrantPixels(4, 4, 4, translucent), 4, 4, 4), CCImage::kFmtPng, true,
         0x80000080},
        {"jpeg", encodeJpeg(quadrantPixels(16, 16, 3, kFourColours), 16, 16), CCImage::kFmtUnKnown, false, 0},
        {"tiff", encodeTiff(rgb, 4, 4, 3), CCImage::kFmtTiff, false, 0xFF0000FF},
        {"webp with alpha", encodeWebpLossless(quadrantPixels(4, 4, 4, translucent), 4, 4), CCImage::kFmtWebp,
         false, 0xFF000080},
        {"webp without alpha", encodeWebpLossless(quadrantPixels(4, 4, 4, kFourColours), 4, 4),
         CCImage::kFmtWebp, false, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(initFrom(image.image, c.bytes, c.format)) << c.name;
        // The flag is true even for sources without alpha, so it cannot be used to tell whether
        // the source had any.
        EXPECT_TRUE(image->hasAlpha()) << c.name;
        EXPECT_EQ(image->isPremultipliedAlpha(), c.premultiplied) << c.name;
        EXPECT_EQ(image->getBitsPerComponent(), 8) << c.name;
        if (c.topLeft != 0) {
            EXPECT_EQ(rgbaAt(image->getData(), image->getWidth(), 0, 0), c.topLeft) << c.name;
        }
    }
}

TEST(CCImageTest, WebpAnnouncedAsAnythingElseFailsAndLeavesTheImageAsItWas)
{
    const Bytes webp = encodeWebpLossless(quadrantPixels(4, 4, 4, kFourColours), 4, 4);
    ImageHolder image;
    // Unlike the other encodings above, WebP is decoded only when it is announced as such.
    EXPECT_FALSE(initFrom(image.image, webp, CCImage::kFmtPng));
    EXPECT_EQ(image->getData(), nullptr);

    ASSERT_TRUE(initFrom(image.image, encodePng(quadrantPixels(2, 2, 3, kFourColours), 2, 2, 3), CCImage::kFmtPng));
    // Half of the file keeps a valid beginning, so the failure has to come from the missing data.
    const Bytes truncated(webp.begin(), webp.begin() + webp.size() / 2);
    EXPECT_FALSE(initFrom(image.image, truncated, CCImage::kFmtWebp));
    // The 2 x 2 picture loaded before must survive the failed load, down to the white pixel in its
    // last corner.
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(rgbaAt(image->getData(), 2, 1, 1), 0xFFFFFFFFu);
}

TEST(CCImageTest, ASideLimitRefusesLargerImagesOfEveryCodec)
{
    // The pictures are 8 wide and 4 high, so the longer side decides: a limit of 7 refuses them,
    // and 8, which is inclusive, lets them through.
    const Bytes rgb = quadrantPixels(8, 4, 3, kFourColours);
    const Bytes rgba = quadrantPixels(8, 4, 4, kFourColours);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png", encodePng(rgba, 8, 4, 4)},
        {"jpeg", encodeJpeg(rgb, 8, 4)},
        {"tiff", encodeTiff(rgba, 8, 4, 4)},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        ImageHolder wide;
        EXPECT_FALSE(wide->initWithImageDataNoLargerThan(bytes.data(), int(bytes.size()), 7)) << c.name;
        EXPECT_EQ(wide->getData(), nullptr) << c.name;
        ImageHolder fits;
        EXPECT_TRUE(fits->initWithImageDataNoLargerThan(bytes.data(), int(bytes.size()), 8)) << c.name;
        EXPECT_EQ(fits->getWidth(), 8) << c.name;
    }
    // The limit lasts only for that call.
    Bytes png = cases[0].bytes;
    // A plain load of the same 8-wide PNG must work afterwards, which it would not if the last
    // limit applied were kept and were smaller.
    ImageHolder later;
    EXPECT_TRUE(later->initWithImageData(png.data(), int(png.size())));
}

TEST(CCImageTest, RawDataCopiesExactlyWhatItsSizeSays)
{
    // A 2 x 2 picture of four-byte pixels needs 16 bytes; the other 4 are surplus and must be
    // accepted but not used. Values start at 1, so an uncopied zero byte would be noticed.
    unsigned char pixels[20];
    for (int i = 0; i < 20; ++i) {
        pixels[i] = static_cast<unsigned char>(i + 1);
    }
    ImageHolder image;
    ASSERT_TRUE(image->initWithImageData(pixels, 20, CCImage::kFmtRawData, 2, 2, 8));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_FALSE(image->isPremultipliedAlpha());
    // The image holds its own copy, so the caller may change or drop the buffer after the call.
    EXPECT_NE(image->getData(), pixels);
    EXPECT_EQ(memcmp(image->getData(), pixels, 16), 0);
}

TEST(CCImageTest, BadArgumentsFailAndLeaveTheImageEmpty)
{
    unsigned char pixels[16] = {};
    struct Case {
        const char* name;
        void* data;
        int length;
        CCImage::EImageFormat format;
        int width;
        int height;
    };
    // Each row breaks one condition. Four-byte pixels make 2 x 2 need 16 bytes, so 15 is one too
    // few. For 65535 x 65535 the need is 17,179,344,900 bytes, which wraps to -524,284 in 32 bits;
    // a size check done in that width would let the 16 bytes pass.
    const Case cases[] = {
        {"null data", nullptr, 16, CCImage::kFmtRawData, 2, 2},
        {"zero length", pixels, 0, CCImage::kFmtPng, 0, 0},
        {"negative length", pixels, -1, CCImage::kFmtRawData, 2, 2},
        {"zero width", pixels, 16, CCImage::kFmtRawData, 0, 2},
        {"negative height", pixels, 16, CCImage::kFmtRawData, 2, -2},
        {"shorter than stated", pixels, 15, CCImage::kFmtRawData, 2, 2},
        {"stated 65536 wide", pixels, 16, CCImage::kFmtRawData, 65536, 1},
        {"stated 65535 x 65535", pixels, 16, CCImage::kFmtRawData, 65535, 65535},
        {"garbage for the decoder", pixels, 16, CCImage::kFmtUnKnown, 0, 0},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(image->initWithImageData(c.data, c.length, c.format, c.width, c.height, 8)) << c.name;
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        EXPECT_EQ(image->getWidth(), 0) << c.name;
    }
}

TEST(CCImageTest, SaveToFilePicksTheEncodingFromThePath)
{
    TemporaryDirectory directory;
    const uint32_t translucent[4] = {0xFF000080, 0x00FF00FF, 0x0000FFFF, 0xFFFFFF00};
    ImageHolder image;
    ASSERT_TRUE(initFrom(image.image, encodePng(quadrantPixels(16, 16, 4, translucent), 16, 16, 4), CCImage::kFmtPng));
    // The PNG cases below rely on premultiplied pixels in memory, since saving with alpha has to
    // undo that and saving as RGB does not.
    ASSERT_TRUE(image->isPremultipliedAlpha());

    struct Case {
        const char* name;
        bool toRGB;
        fennec::platform_image::ImageEncoding encoding;
        bool alpha;
    };
    // A lower-case .png in the name selects PNG even when another extension follows, so
    // inner.png.jpg is a PNG. upper.PNG does not match and becomes JPEG, like a name without an
    // extension. JPEG stores no alpha, whatever toRGB says.
    const Case cases[] = {
        {"rgba.png", false, fennec::platform_image::ImageEncoding::Png, true},
        {"rgb.png", true, fennec::platform_image::ImageEncoding::Png, false},
        {"upper.PNG", false, fennec::platform_image::ImageEncoding::Jpeg, false},
        {"inner.png.jpg", false, fennec::platform_image::ImageEncoding::Png, true},
        {"photo.jpg", false, fennec::platform_image::ImageEncoding::Jpeg, false},
        {"noextension", true, fennec::platform_image::ImageEncoding::Jpeg, false},
    };
    for (const Case& c : cases) {
        const std::string path = directory.path() + c.name;
        ASSERT_TRUE(image->saveToFile(path.c_str(), c.toRGB)) << c.name;
        const Bytes written = readFileBytes(path);
        // The encoding is read from the written bytes, because the name may say something else.
        EXPECT_EQ(fennec::platform_image::sniffImageEncoding(written.data(), written.size()), c.encoding) << c.name;
        const auto decoded = decodeFile(path);
        EXPECT_EQ(decoded.hasAlpha, c.alpha) << c.name;
    }

    // A PNG with alpha stores straight colours: red at alpha 128 decodes back (premultiplied) the same.
    const auto rgba = decodeFile(directory.path() + "rgba.png");
    // The file holds straight red 255 at alpha 128, and decoding multiplies again to 128. Had the
    // premultiplied 128 been stored, it would come back as about 64.
    EXPECT_EQ(rgbaAt(rgba.pixels.get(), 16, 0, 0), 0x80000080u);
    EXPECT_EQ(rgbaAt(rgba.pixels.get(), 16, 15, 0), 0x00FF00FFu);
    // The RGB copy keeps the premultiplied colour bytes and drops alpha.
    const auto rgb = decodeFile(directory.path() + "rgb.png");
    // Red stays at the premultiplied 128 and is not brought back to 255; the missing alpha reads
    // as 255.
    EXPECT_EQ(rgbaAt(rgb.pixels.get(), 16, 0, 0), 0x800000FFu);
}

// Every save that fails says why in one line, and leaves a file already at the path whole.
TEST(CCImageTest, SaveToFileReportsFailure)
{
    TemporaryDirectory directory;
    ImageHolder empty;
    // Noise, so that its PNG is larger than the limit below and the log line is not.
    std::vector<unsigned char> noise(64 * 64 * 4);
    // The fixed seed makes the same 16,384 bytes on each run. Random bytes hardly compress, so the
    // PNG stays well above the 2,048-byte limit used below.
    std::mt19937 random(7);
    for (unsigned char& byte : noise) {
        byte = static_cast<unsigned char>(random());
    }
    ImageHolder image;
    ASSERT_TRUE(image->initWithImageData(noise.data(), static_cast<int>(noise.size()), CCImage::kFmtRawData, 64, 64, 8));
    const std::string kept = directory.path() + "kept.png";
    ASSERT_TRUE(image->saveToFile(kept.c_str()));
    const Bytes before = readFileBytes(kept);

    // The saves are wrapped in functions so that they run inside the loop, after the capture of
    // standard output has begun. The first and fourth rows fail before a file is opened, the
    // others while it is created or written.
    const struct { const char* name; std::function<bool()> save; std::string line; } cases[] = {
        {"an empty image", [&] { return empty->saveToFile((directory.path() + "empty.png").c_str()); },
         "fennec: cannot save the image " + directory.path() + "empty.png: the image holds no pixels"},
        {"a missing folder, PNG", [&] { return image->saveToFile((directory.path() + "no/dir/out.png").c_str()); },
         "fennec: cannot write " + directory.path() + "no/dir/out.png: No such file or directory"},
        {"a missing folder, JPEG", [&] { return image->saveToFile((directory.path() + "no/dir/out.jpg").c_str()); },
         "fennec: cannot write " + directory.path() + "no/dir/out.jpg: No such file or directory"},
        {"no path", [&] { return image->saveToFile(nullptr); }, "fennec: cannot save the image (no path): no file name"},
        {"a write cut short", [&] {
             // The limit object lives until the lambda returns, so it covers the save and is gone
             // before the files are read again.
             fennec_test::FileSizeLimit limit(2048);
             return image->saveToFile(kept.c_str());
         },
         "fennec: cannot write " + kept + ": File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.save());
        // Comparing the whole output, not a part of it, also proves that only one line was
        // written.
        EXPECT_EQ("Fennec: " + c.line + "\n", testing::internal::GetCapturedStdout());
    }
    // The interrupted save aimed at this very file, so equal bytes show that the old picture was
    // not opened for overwriting.
    EXPECT_EQ(before, readFileBytes(kept));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(directory.path()), std::filesystem::directory_iterator()))
        << "no temporary is left";
}

// A save removes what an earlier save of the same file left when it was killed before its
// rename, and nothing else (a game's own "shot.png.tmp123456" stays); the picture gets the
// permissions of a new file.
TEST(CCImageTest, SaveToFileRemovesTheTemporariesOfAKilledSave)
{
    TemporaryDirectory directory;
    // A leftover is recognised by the full target name, the marker .tmp.fennec- and six
    // characters. The unrelated names each miss one part: the marker, three of the six characters,
    // the target's own name, or the .tmp.fennec part.
    const char* stale[] = { "shot.png.tmp.fennec-A1b2C3", "shot.png.tmp.fennec-zzzzzz" };
    const char* unrelated[] = { "shot.png.tmp123456", "shot.png.tmp.fennec-ABC", "other.png.tmp.fennec-A1b2C3",
                                "shot.png.A1b2C3" };
    for (const char* name : stale) {
        directory.write(name, "half a picture");
    }
    for (const char* name : unrelated) {
        directory.write(name, "keep");
    }
    ImageHolder image;
    ASSERT_TRUE(initFrom(image.image, encodePng(quadrantPixels(4, 4, 3, kFourColours), 4, 4, 3), CCImage::kFmtPng));
    // With this mask a new file asked for with 0666 gets 0640. The odd mask makes the check
    // meaningful, since a temporary created by mkstemp would have 0600.
    const mode_t mask = umask(027);
    testing::internal::CaptureStdout();
    const bool saved = image->saveToFile((directory.path() + "shot.png").c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    // The mask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test.
    umask(mask);
    ASSERT_TRUE(saved);
    for (const char* name : stale) {
        EXPECT_FALSE(std::filesystem::exists(directory.path() + name)) << name;
        // Each removal has to be logged with the full path, so that a vanished file can be
        // explained.
        EXPECT_NE(log.find(directory.path() + name + ", left by an interrupted write"), std::string::npos) << log;
    }
    for (const char* name : unrelated) {
        EXPECT_EQ("keep", TemporaryDirectory::read(directory.path() + name)) << name;
    }
    struct stat info = {};
    ASSERT_EQ(0, stat((directory.path() + "shot.png").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777u);
}

namespace {

// Adds nothing to the shared fixture; the separate name lets these tests have the game folder and
// the file service, which the plain tests above do without.
class CCImageFileTest : public fennec_test::FileServiceFixture
{
};

}  // namespace

TEST_F(CCImageFileTest, FilesAreFoundThroughTheFileServiceAndDecoded)
{
    const Bytes png = encodePng(quadrantPixels(4, 4, 3, kFourColours), 4, 4, 3);
    game.write("images/four.png", std::string(png.begin(), png.end()));
    game.write("images/empty.png", "");
    // With this search path the bare name four.png resolves to images/four.png; without it the
    // first load would find nothing.
    files()->addSearchPath("images");

    ImageHolder image;
    ASSERT_TRUE(image->initWithImageFile("four.png"));
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(rgbaAt(image->getData(), 4, 3, 3), 0xFFFFFFFFu);

    ImageHolder threaded;
    // The thread-safe variant is given the complete path here, while the plain one above goes
    // through the search path.
    EXPECT_TRUE(threaded->initWithImageFileThreadSafe((game.path() + "images/four.png").c_str(), CCImage::kFmtPng));

    // One holder serves all three failures, a missing file, an empty one and a folder, and must
    // still hold no pixels after the last.
    ImageHolder failing;
    EXPECT_FALSE(failing->initWithImageFile("missing.png"));
    EXPECT_FALSE(failing->initWithImageFile("empty.png"));
    EXPECT_FALSE(failing->initWithImageFileThreadSafe((game.path() + "images").c_str()));
    EXPECT_EQ(failing->getData(), nullptr);
}
