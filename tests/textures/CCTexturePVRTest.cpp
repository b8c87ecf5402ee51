// PVR containers read from real files into real GL textures: every uncompressed format of both
// versions, the level table, the gzip and CCZ wrappers, damaged files, and the ETC refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "platform/FileServiceFixture.h"
#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"
#include "support/PVRFixture.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"
#include "textures/TextureTestSupport.h"

// Builds PVR containers in memory, then loads them through a file or hands them straight to the
// unpacker. Most cases go through load(), which writes the bytes, loads them into a TextureHolder
// and returns the log, so that a refusal can be compared word for word. What the loader accepts
// depends on the GL facts, which useDevice replaces with a chosen extension list. Those facts and
// the premultiplied setting belong to the whole process, so TearDown puts them back. The last test
// leaves the fixture and runs a Lua script in the player, then checks the pixels of its
// screenshot.
USING_NS_FN;
using namespace fennec_test;

namespace {

// Owns one reference, so the texture is released even when a failed ASSERT returns early from a
// test. Pass it by reference: a copy would release the same texture a second time.
struct TextureHolder {
    TextureHolder() : texture(new CCTexture2D()) {}
    ~TextureHolder() { texture->release(); }
    CCTexture2D* operator->() { return texture; }
    CCTexture2D* texture;
};

// What CCLog prints for these lines (each given with its line break).
std::string logged(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // Empty entries are skipped, so a case without a message, or one that loads and has no
        // refusal, can pass an empty string here.
        if (!line.empty()) {
            text += "Fennec: " + line;
        }
    }
    return text;
}

// The parameter query answers for the bound texture, so the name is bound first and stays bound
// afterwards.
GLint minFilterOf(GLuint name)
{
    ccGLBindTexture2D(name);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

class CCTexturePVRTest : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        // Each call returns and clears one recorded error, hence the loop. An error left from
        // earlier would otherwise fail the check in TearDown of a test that did not cause it.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Starts with a device that lists no extensions, so BGRA and PVRTC are refused unless a
        // test asks for them.
        useDevice("");
    }

    void TearDown() override
    {
        // Checked before anything is torn down: no test may leave a GL error behind, not even one
        // whose upload fails, so the loader has to fetch that error itself.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        CCTextureCache::purgeSharedTextureCache();
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        // The configuration holds the facts gathered under the test's device and the provider
        // would supply them again, so both have to go.
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider(nullptr);
        FileServiceFixture::TearDown();
    }

    // A device whose GL lists these extensions (besides drawing textures of any size).
    static void useDevice(const std::string& extensions)
    {
        // Starts from a new configuration, so that the facts gathered below come from this
        // provider alone.
        CCConfiguration::purgeConfiguration();
        // The extension list is captured by value because the provider stays installed after this
        // function has returned.
        CCConfiguration::setGLFactsProvider([extensions](CCGLFacts& facts) {
            facts.extensions = extensions;
            facts.maxTextureSize = 4096;
            return true;
        });
        // Gathers the facts at once; the npot case further down depends on a configuration where
        // this step was left out.
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    // Returns the full path, which is also the form in which the expected log lines name the file.
    std::string write(const std::string& name, const std::string& bytes)
    {
        game.write(name, bytes);
        return game.path() + name;
    }

    // Loads the file into `texture`; the log lines it wrote go to `log`.
    bool load(TextureHolder& texture, const std::string& name, const std::string& bytes, std::string* log)
    {
        // Written before the capture starts, so the log holds only what the load itself says.
        const std::string path = write(name, bytes);
        CapturedLog captured;
        const bool loaded = texture->initWithPVRFile(path.c_str());
        *log = captured.text();
        return loaded;
    }
};

}  // namespace

// Each format is loaded four times: as version 2 and 3, with one level and with three.
TEST_F(CCTexturePVRTest, EveryUncompressedFormatLoadsFromBothVersions)
{
    for (const PVRFormat& format : pvrUncompressedFormats()) {
        for (int version : {2, 3}) {
            for (unsigned int levels : {1u, 3u}) {
                SCOPED_TRACE(std::string(format.name) + " v" + std::to_string(version) + " levels " +
                             std::to_string(levels));
                // The setting in force at load time decides, whatever the format.
                const bool premultiplied = levels == 3;
                // Set before the load, and tied to the level count so that both settings occur for
                // every format and version without a further loop.
                CCTexture2D::PVRImagesHavePremultipliedAlpha(premultiplied);
                // Three levels from 4x4 are 4x4, 2x2 and 1x1, a complete chain. At 4 bytes a pixel
                // that is 64 + 16 + 4 = 84 bytes.
                const std::string data = pvrLevels(format.bytesPerPixel, 4, 4, levels);
                // The version 2 helper takes no level count: the loader finds the levels by using
                // up the data. Version 3 states the count, and gets four bytes of metadata that
                // the loader has to step over.
                const std::string bytes = version == 2 ? pvrV2(format.v2Type, 4, 4, data)
                                                       : pvrV3(format.v3PixelFormat, 4, 4, levels, data, "meta");
                TextureHolder texture;
                std::string log;
                ASSERT_TRUE(load(texture, "image.pvr", bytes, &log)) << log;
                EXPECT_EQ(log, "");
                EXPECT_EQ(texture->getPixelFormat(), format.expected);
                EXPECT_EQ(texture->getPixelsWide(), 4u);
                EXPECT_EQ(texture->getPixelsHigh(), 4u);
                EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 4.0f);
                EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
                EXPECT_FLOAT_EQ(texture->getMaxT(), 1.0f);
                EXPECT_EQ(texture->hasMipmaps(), levels > 1);
                EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
                EXPECT_NE(texture->getName(), 0u);
                // A filter that uses mipmaps is right only with more than one level; a
                // single-level texture gets the plain linear one.
                EXPECT_EQ(minFilterOf(texture->getName()), levels > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
            }
        }
    }
}

TEST_F(CCTexturePVRTest, PixelsReachTheTextureInTheirOwnFormat)
{
    // 2x2, bottom row first in the file as in GL: red, green / blue, white.
    const std::string rgba("\xFF\x00\x00\xFF" "\x00\xFF\x00\xFF" "\x00\x00\xFF\xFF" "\xFF\xFF\xFF\xFF", 16);
    // The same four pixels with red and blue exchanged. The explicit length is needed because the
    // literals contain zero bytes, at which a C string would end.
    const std::string bgra("\x00\x00\xFF\xFF" "\x00\xFF\x00\xFF" "\xFF\x00\x00\xFF" "\xFF\xFF\xFF\xFF", 16);
    // Two bytes a pixel, low byte first: red is 0xF800 and so stored as 00 F8, green 0x07E0 as E0
    // 07, blue 0x001F as 1F 00.
    const std::string rgb565("\x00\xF8" "\xE0\x07" "\x1F\x00" "\xFF\xFF", 8);
    // The extension list is part of the case: the two BGRA rows need theirs, the others must load
    // without any.
    const struct {
        const char* name;
        std::string bytes;
        const char* extensions;
    } cases[] = {
        {"RGBA8888 v2", pvrV2(0x12, 2, 2, rgba), ""},
        {"RGBA8888 v3", pvrV3(pvrUncompressedFormats()[0].v3PixelFormat, 2, 2, 1, rgba), ""},
        {"RGB565 v2", pvrV2(0x13, 2, 2, rgb565, 16), ""},
        {"RGB565 v3", pvrV3(pvrUncompressedFormats()[3].v3PixelFormat, 2, 2, 1, rgb565), ""},
        {"BGRA8888 v2", pvrV2(pvrBGRA8888().v2Type, 2, 2, bgra), "GL_IMG_texture_format_BGRA8888"},
        {"BGRA8888 v3", pvrV3(pvrBGRA8888().v3PixelFormat, 2, 2, 1, bgra), "GL_IMG_texture_format_BGRA8888"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(c.extensions);
        TextureHolder texture;
        std::string log;
        ASSERT_TRUE(load(texture, "colours.pvr", c.bytes, &log)) << log;
        const std::vector<uint8_t> pixels = readTexture(texture->getName(), 2, 2);
        ASSERT_EQ(pixels.size(), 16u);
        // Row 0 is the first row of the file. All six cases expect the same four colours, so a
        // swapped channel or row shows up whatever the format.
        EXPECT_EQ(rgbaAtRow(pixels, 2, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(rgbaAtRow(pixels, 2, 1, 0), 0x00FF00FFu);
        EXPECT_EQ(rgbaAtRow(pixels, 2, 0, 1), 0x0000FFFFu);
        EXPECT_EQ(rgbaAtRow(pixels, 2, 1, 1), 0xFFFFFFFFu);
    }
}

// Works on the unpacker alone, without a GL texture, to see where each level's address points.
TEST_F(CCTexturePVRTest, LevelsAreCutWhereTheFileKeepsThem)
{
    const PVRFormat& rgba = pvrUncompressedFormats()[0];
    for (unsigned int metadata : {0u, 100u}) {
        SCOPED_TRACE(metadata);
        std::string bytes = pvrV3(rgba.v3PixelFormat, 4, 4, 3, pvrLevels(4, 4, 4, 3), std::string(metadata, 'm'));
        CCTexturePVR* pvr = new CCTexturePVR();
        // The level addresses point into this buffer, which is why subtracting data gives file
        // offsets and why bytes has to live as long as the addresses are used.
        unsigned char* data = reinterpret_cast<unsigned char*>(&bytes[0]);
        ASSERT_TRUE(pvr->unpackPVRv3Data(data, static_cast<unsigned int>(bytes.size())));
        ASSERT_EQ(pvr->getNumberOfMipmaps(), 3u);
        // The header takes 52 bytes and the metadata follows it. Level 0 fills 4 x 4 x 4 = 64
        // bytes and level 1 another 16, which puts level 2 at 80.
        EXPECT_EQ(pvr->getMipmap(0).address - data, 52 + metadata);
        EXPECT_EQ(pvr->getMipmap(1).address - data, 52 + metadata + 64);
        EXPECT_EQ(pvr->getMipmap(2).address - data, 52 + metadata + 80);
        EXPECT_EQ(pvr->getMipmap(2).len, 4u) << "a 1x1 level is its one pixel";
        // The entry after the last level holds no address.
        EXPECT_EQ(pvr->getMipmap(3).address, nullptr);
        pvr->release();
    }
}

TEST_F(CCTexturePVRTest, PVRTCLevelsCountWholeBlocks)
{
    // Without this extension both containers would be refused for their format before any level
    // was cut.
    useDevice("GL_IMG_texture_compression_pvrtc");
    // Four bits a pixel give 256 x 256 / 2 = 32768 bytes, and each level a quarter of the one
    // before. From 8x8 on the size stays at 32, as a level has at least 2 x 2 blocks of 8 bytes:
    // the 4x4, 2x2 and 1x1 levels each take 32 too.
    const unsigned int expected[] = {32768, 8192, 2048, 512, 128, 32, 32, 32, 32};
    std::string levels;
    for (unsigned int length : expected) {
        levels += std::string(length, '\x55');
    }
    const struct {
        const char* name;
        std::string bytes;
        bool v2;
    } cases[] = {
        {"v2", pvrV2(kPVRv2PVRTC4, 256, 256, levels, 4), true},
        {"v3", pvrV3(kPVRv3PVRTC4RGBA, 256, 256, 9, levels), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the table is const and the unpackers take a pointer to writable bytes.
        std::string bytes = c.bytes;
        unsigned char* data = reinterpret_cast<unsigned char*>(&bytes[0]);
        CCTexturePVR* pvr = new CCTexturePVR();
        const unsigned int length = static_cast<unsigned int>(bytes.size());
        ASSERT_TRUE(c.v2 ? pvr->unpackPVRv2Data(data, length) : pvr->unpackPVRv3Data(data, length));
        ASSERT_EQ(pvr->getNumberOfMipmaps(), 9u);
        EXPECT_EQ(pvr->getFormat(), kCCTexture2DPixelFormat_PVRTC4);
        // Starts behind the 52 byte header and grows by each level's length, so level 1 is
        // expected at 52 + 32768 = 32820. One wrong length would shift every level after it.
        unsigned int offset = 52;
        for (unsigned int level = 0; level < 9; ++level) {
            EXPECT_EQ(pvr->getMipmap(level).len, expected[level]) << "level " << level;
            EXPECT_EQ(pvr->getMipmap(level).address - data, offset) << "level " << level;
            offset += expected[level];
        }
        pvr->release();
    }

    // The driver has no PVRTC, whatever the device claims: the upload fails and says so.
    TextureHolder texture;
    std::string log;
    // The container is the one just unpacked without trouble, so only the upload can be what
    // fails.
    EXPECT_FALSE(load(texture, "claimed.pvr", cases[1].bytes, &log));
    EXPECT_NE(log.find("fennec: TexturePVR: Error uploading compressed texture level: 0 . glError: 0x0500"),
              std::string::npos)
        << log;
    // After a failed upload no half-made texture may remain.
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(CCTexturePVRTest, RefusalsAndWarningsSayWhy)
{
    const PVRFormat& rgba = pvrUncompressedFormats()[0];
    const std::string one = pvrLevels(4, 4, 4, 1);
    std::string badVersion = pvrV3(rgba.v3PixelFormat, 4, 4, 1, one);
    // Overwrites the version word at the start and nothing else, so the mismatch is the only
    // reason to refuse the file.
    putLittleEndian32(badVersion, 0, 0x04525650);
    // 32 bytes is the right size for 8x8 at four bits, so the refusal comes from the missing
    // extension and not from the length.
    const std::string pvrtcV2 = pvrV2(kPVRv2PVRTC4, 8, 8, std::string(32, '\0'), 4);
    const std::string pvrtcV3 = pvrV3(kPVRv3PVRTC4RGBA, 8, 8, 1, std::string(32, '\0'));
    // Three rows need some arithmetic. The levels rows hold 16 levels of 1x1, 4 bytes each, more
    // than the level table has room for. In the v3 format row the characters x, y, z, w are the
    // bytes 78 79 7a 77, which read low byte first print as 777a7978. The metadata row announces 8
    // bytes after the 52 of the header but is cut at 56, so only 4 of them are there.
    const struct {
        const char* name;
        std::string bytes;
        bool gathered;  // false: the GL facts were never gathered (no NPOT support known)
        // The flipped image only earns a warning and still loads; every other row is refused.
        bool loads;
        const char* message;
    } cases[] = {
        {"flipped", pvrV2(rgba.v2Type | kPVRv2Flipped, 4, 4, one), true, true,
         "fennec: WARNING: Image is flipped. Regenerate it using PVRTexTool\n"},
        {"npot", pvrV2(rgba.v2Type, 3, 4, pvrLevels(4, 3, 4, 1)), false, false,
         "fennec: ERROR: Loading an NPOT texture (3x4) but is not supported on this device\n"},
        {"v2 format", pvrV2(0x20, 4, 4, one), true, false,
         "fennec: WARNING: Unsupported PVR Pixel Format: 0x20. Re-encode it with a OpenGL pixel format variant\n"},
        {"v2 pvrtc", pvrtcV2, true, false,
         "fennec: WARNING: Unsupported PVR Pixel Format: 0x19. Re-encode it with a OpenGL pixel format variant\n"},
        {"v3 format", pvrV3(pvrV3Channels("xyzw", {8, 8, 8, 8}), 4, 4, 1, one), true, false,
         "fennec: WARNING: unsupported pvr pixelformat: 777a7978\n"},
        {"v3 pvrtc", pvrtcV3, true, false, "fennec: WARNING: unsupported pvr pixelformat: 3\n"},
        {"v3 version", badVersion, true, false, "fennec: WARNING: pvr file version mismatch\n"},
        {"v2 levels", pvrV2(rgba.v2Type, 1, 1, std::string(16 * 4, '\x7F')), true, false,
         "TexturePVR: Maximum number of mipmaps reached. Increase the CC_PVRMIPMAP_MAX value\n"},
        {"v3 levels", pvrV3(rgba.v3PixelFormat, 1, 1, 16, std::string(16 * 4, '\x7F')), true, false,
         "TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value\n"},
        {"v3 metadata", pvrV3(rgba.v3PixelFormat, 4, 4, 1, "", std::string(8, 'm')).substr(0, 56), true, false,
         "CCTexurePVR: Invalid lenght\n"},
        {"v2 bgra", pvrV2(pvrBGRA8888().v2Type, 4, 4, one), true, false,
         "fennec: TexturePVR. BGRA8888 not supported on this device\n"},
        {"v3 bgra", pvrV3(pvrBGRA8888().v3PixelFormat, 4, 4, 1, one), true, false,
         "fennec: TexturePVR. BGRA8888 not supported on this device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.gathered) {
            useDevice("");
        } else {
            // Drops the facts without gathering new ones, so support for other than power-of-two
            // sizes is not known and the 3x4 image is refused.
            CCConfiguration::purgeConfiguration();
        }
        TextureHolder texture;
        std::string log;
        EXPECT_EQ(load(texture, "case.pvr", c.bytes, &log), c.loads) << log;
        // A refused file logs its reason and then this line; one that loads logs the warning
        // alone.
        const std::string refusal = c.loads ? "" : "fennec: Couldn't load PVR image " + game.path() + "case.pvr\n";
        // Compares the whole log, so an additional line fails the case as well.
        EXPECT_EQ(log, logged({c.message, refusal}));
        EXPECT_EQ(texture->getName() != 0, c.loads);
    }
}

TEST_F(CCTexturePVRTest, AMipmapLevelThatIsNotSquareWarnsAndLoads)
{
    // 8x4, 4x2, 2x1, 1x1: the 2x1 level is two pixels, so the 1x1 level after it is found.
    const PVRFormat& rgba = pvrUncompressedFormats()[0];
    TextureHolder texture;
    std::string log;
    // The four levels take 128, 32, 8 and 4 bytes, 172 together. This version stores no count the
    // test could set, so the loader must arrive at four by the lengths.
    ASSERT_TRUE(load(texture, "wide.pvr", pvrV2(rgba.v2Type, 8, 4, pvrLevels(4, 8, 4, 4)), &log)) << log;
    // Levels 1 and 2 are reported. Level 0 is not, although 8 differs from 4, and level 3 is a
    // square again.
    EXPECT_EQ(log, logged({"fennec: TexturePVR. WARNING. Mipmap level 1 is not squared. Texture won't render "
                           "correctly. width=4 != height=2\n",
                           "fennec: TexturePVR. WARNING. Mipmap level 2 is not squared. Texture won't render "
                           "correctly. width=2 != height=1\n"}));
    EXPECT_TRUE(texture->hasMipmaps());
    // A complete chain of levels: the smallest level is what a 1x1 draw samples.
    const std::vector<uint8_t> pixels = readTexture(texture->getName(), 8, 4);
    EXPECT_EQ(pixels.size(), 8u * 4 * 4);
}

TEST_F(CCTexturePVRTest, WrappedFilesAreInflatedFirstWhateverTheCase)
{
    const PVRFormat& rgb565 = pvrUncompressedFormats()[3];
    // Two bytes a pixel: 32 + 8 + 2 = 42 bytes of levels. All wrapped cases carry this one
    // container, so they must all give the same format and mipmaps.
    const std::string container = pvrV3(rgb565.v3PixelFormat, 4, 4, 3, pvrLevels(2, 4, 4, 3));
    // Set before the loads, because the encrypted e.pvr.ccz can be unwrapped only with the
    // matching key.
    ZipUtils::ccSetPvrEncryptionKey(0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321);
    // The names matter as much as the bytes: the wrapper is told by the file's ending, in capitals
    // as well as in small letters.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a.pvr.gz", gzipWrapped(container)},
        {"b.PVR.GZ", gzipWrapped(container)},
        {"c.pvr.ccz", cczWrapped(container)},
        {"d.PVR.CCZ", cczWrapped(container)},
        {"e.pvr.ccz", cczWrapped(container, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureHolder texture;
        std::string log;
        ASSERT_TRUE(load(texture, c.name, c.bytes, &log)) << log;
        EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGB565);
        EXPECT_TRUE(texture->hasMipmaps());
    }

    // Wrappers that do not inflate are refused before any parsing.
    const std::string gz = gzipWrapped(container);
    std::string cczBadKey = cczWrapped(container, true);
    // The key stays the same; it is the file that changes. Exclusive-or with a non-zero value
    // alters the byte whatever it was, and offset 20 lies behind the 16 byte CCZ header, in the
    // data.
    cczBadKey[20] ^= 0x5A;
    // One way of failing per row: a gzip stream cut in half, a bare container under a CCZ name,
    // altered encrypted data, and a file that is not there.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } broken[] = {
        {"cut.pvr.gz", gz.substr(0, gz.size() / 2), "fennec: ZipUtils: error in gzread"},
        {"plain.pvr.ccz", container, "fennec: Invalid CCZ file"},
        {"tampered.pvr.ccz", cczBadKey, "fennec: Can't decrypt image file. Is the decryption key valid?"},
        {"missing.pvr.gz", "", "fennec: ZipUtils: error open gzip file"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        TextureHolder texture;
        std::string log;
        const std::string path = game.path() + c.name;
        // Empty bytes mean that the file is not written at all, so that opening it fails.
        if (!c.bytes.empty()) {
            write(c.name, c.bytes);
        }
        CapturedLog captured;
        EXPECT_FALSE(texture->initWithPVRFile(path.c_str()));
        log = captured.text();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The path is matched as part of the log because the wrapper's own message comes in the
        // same text.
        EXPECT_NE(log.find("fennec: Couldn't load PVR image " + path), std::string::npos) << log;
    }
}

TEST_F(CCTexturePVRTest, DamagedFilesAreRefusedWithoutReadingPastThem)
{
    const PVRFormat& rgba = pvrUncompressedFormats()[0];
    const std::string three = pvrLevels(4, 4, 4, 3);
    // 70 bytes hold level 0 with its 64 and leave 6 for level 1, which needs 2 x 2 x 4 = 16. The
    // expected messages state these numbers.
    std::string gigabytes = pvrV2(rgba.v2Type, 4, 4, three.substr(0, 70));
    // Offset 20 is the data length in a version 2 header. It now claims almost 4 GB, and the
    // answer must still be reckoned from the bytes really present.
    putLittleEndian32(gigabytes, 20, 0xFFFFFF00u);
    std::string hugeMetadata = pvrV3(rgba.v3PixelFormat, 4, 4, 1, three);
    // Offset 48 is the metadata length in a version 3 header. Adding the 52 header bytes to
    // 0xFFFFFFF0 in 32 bits would wrap round to 36, which looks like a position inside the file.
    putLittleEndian32(hugeMetadata, 48, 0xFFFFFFF0u);
    // The huge rows test the size arithmetic. 0x10000 x 0x10000 x 4 is 17179869184, which would be
    // 0 in 32 bits. 0xFFFFFFFF squared times 4 does not fit in 64 bits either, so the message
    // gives the largest 64-bit value and not a wrapped, smaller one. Both are set against the 84
    // bytes of the three levels. Rows with an empty message expect the closing refusal line and
    // nothing before it.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"v2 truncated", pvrV2(rgba.v2Type, 4, 4, three).substr(0, 52 + 70),
         "fennec: TexturePVR: Mipmap level 1 needs 16 bytes but the file holds 6. The file is damaged\n"},
        {"v3 truncated", pvrV3(rgba.v3PixelFormat, 4, 4, 3, three.substr(0, 70)),
         "fennec: TexturePVR: Mipmap level 1 needs 16 bytes but the file holds 6. The file is damaged\n"},
        {"v3 header alone", pvrV3(rgba.v3PixelFormat, 4, 4, 1, ""),
         "fennec: TexturePVR: Mipmap level 0 needs 64 bytes but the file holds 0. The file is damaged\n"},
        {"v2 header alone", pvrV2(rgba.v2Type, 4, 4, "").substr(0, 52), "fennec: TexturePVR: The file holds no mipmap level\n"},
        {"v3 no levels", pvrV3(rgba.v3PixelFormat, 4, 4, 0, three), "fennec: TexturePVR: The file holds no mipmap level\n"},
        {"v2 gigabytes claimed", gigabytes,
         "fennec: TexturePVR: Mipmap level 1 needs 16 bytes but the file holds 6. The file is damaged\n"},
        {"v3 huge size", pvrV3(rgba.v3PixelFormat, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, three),
         "fennec: TexturePVR: Mipmap level 0 needs 18446744073709551615 bytes but the file holds 84. The file is "
         "damaged\n"},
        {"v2 huge size", pvrV2(rgba.v2Type, 0x10000, 0x10000, three),
         "fennec: TexturePVR: Mipmap level 0 needs 17179869184 bytes but the file holds 84. The file is damaged\n"},
        {"v3 metadata past the end", hugeMetadata, "CCTexurePVR: Invalid lenght\n"},
        {"v3 shorter than its header", pvrV3(rgba.v3PixelFormat, 4, 4, 1, "").substr(0, 51), ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureHolder texture;
        std::string log;
        EXPECT_FALSE(load(texture, "damaged.pvr", c.bytes, &log));
        // The exact log also shows that parsing stopped at the first fault, since no second
        // message follows.
        EXPECT_EQ(log, logged({c.message, "fennec: Couldn't load PVR image " + game.path() + "damaged.pvr\n"}));
        EXPECT_EQ(texture->getName(), 0u);
    }

    // A file that does not exist: no data, no header, the file service's own line.
    TextureHolder texture;
    CapturedLog captured;
    EXPECT_FALSE(texture->initWithPVRFile((game.path() + "nowhere.pvr").c_str()));
    EXPECT_NE(captured.text().find("fennec: Couldn't load PVR image " + game.path() + "nowhere.pvr"),
              std::string::npos);
}

TEST_F(CCTexturePVRTest, TheCacheKeepsPVRTexturesAndRefusesETC)
{
    const PVRFormat& rgba = pvrUncompressedFormats()[0];
    // The plain file is version 3 and the wrapped one version 2, so the cache meets both.
    write("sheet.pvr", pvrV3(rgba.v3PixelFormat, 4, 4, 1, pvrLevels(4, 4, 4, 1)));
    write("sheet.pvr.gz", gzipWrapped(pvrV2(rgba.v2Type, 4, 4, pvrLevels(4, 4, 4, 1))));
    // A sound header that states zero levels, which is refused for having nothing to show.
    write("broken.pvr", pvrV3(rgba.v3PixelFormat, 4, 4, 0, ""));
    write("picture.pkm", std::string("PKM 10") + std::string(26, '\0'));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();

    CCTexture2D* texture = cache->addImage("sheet.pvr");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImage("sheet.pvr"), texture);
    // The short name and the full path have to find the same entry.
    EXPECT_EQ(cache->addImage((game.path() + "sheet.pvr").c_str()), texture);
    EXPECT_EQ(cache->textureForKey("sheet.pvr"), texture) << "keyed by the full path addImage passed on";
    EXPECT_NE(cache->addImage("sheet.pvr.gz"), nullptr);

    // Directly added: keyed by the path exactly as passed.
    CCTexture2D* direct = cache->addPVRImage("sheet.pvr");
    ASSERT_NE(direct, nullptr);
    // addImage filed its texture under the full path, addPVRImage files under the short name. The
    // keys differ, so the same file is loaded a second time as a texture of its own.
    EXPECT_NE(direct, texture);
    EXPECT_EQ(cache->addPVRImage("sheet.pvr"), direct);

    CapturedLog log;
    EXPECT_EQ(cache->addImage("broken.pvr"), nullptr);
    EXPECT_EQ(cache->textureForKey("broken.pvr"), nullptr) << "a file without levels is not cached";
    // Asked for twice on purpose: addImage passes on the full path while addETCImage takes the
    // name as given, and the two log checks below expect one form each.
    EXPECT_EQ(cache->addImage("picture.pkm"), nullptr);
    EXPECT_EQ(cache->addETCImage("picture.pkm"), nullptr);
    const std::string text = log.text();
    const std::string pkm = game.path() + "picture.pkm";
    EXPECT_NE(text.find("fennec: Couldn't add PVRImage:" + game.path() + "broken.pvr in CCTextureCache"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(logged({"fennec: Couldn't load ETC image " + pkm + "\n",
                                "fennec: Couldn't add ETCImage:" + pkm + " in CCTextureCache\n"})),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("fennec: Couldn't add ETCImage:picture.pkm in CCTextureCache"), std::string::npos) << text;
}

// Through the player, on the machine's own GL: Mesa offers BGRA uploads only under the EXT
// extension name.
TEST(CCTexturePVRScriptTest, SpritesFromPVRFilesShowTheirPicture)
{
    // 4x4 quadrants: red, green (the file's first rows, the sprite's top) / blue, white, drawn
    // 40 times larger in the middle.
    const auto quadrants = [](const std::string& red, const std::string& green, const std::string& blue,
                              const std::string& white) {
        // Repeats each colour for two columns, and the return value repeats each row twice, which
        // makes 4 x 4 pixels whatever the size of a pixel.
        const std::string top = red + red + green + green, bottom = blue + blue + white + white;
        return top + top + bottom + bottom;
    };
    // The expected text is the line the script prints itself. The same picture is stored once as
    // wrapped RGB565 and once as plain BGRA, and both must give the same screenshot.
    const struct {
        const char* name;
        std::string bytes;
        const char* loaded;
        const char* loadedStraight;  // with --pvr-alpha straight; NULL: not tried
    } files[] = {
        {"bg.pvr.gz",
         gzipWrapped(pvrV2(0x13, 4, 4,
                           quadrants(std::string("\x00\xF8", 2), std::string("\xE0\x07", 2),
                                     std::string("\x1F\x00", 2), std::string("\xFF\xFF", 2)),
                           16)),
         "bg: 4x4 format 2 premultiplied true\n", "bg: 4x4 format 2 premultiplied false\n"},
        {"bg.pvr",
         pvrV2(pvrBGRA8888().v2Type, 4, 4,
               quadrants(std::string("\x00\x00\xFF\xFF", 4), std::string("\x00\xFF\x00\xFF", 4),
                         std::string("\xFF\x00\x00\xFF", 4), std::string("\xFF\xFF\xFF\xFF", 4))),
         "bg: 4x4 format 0 premultiplied true\n", NULL},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // A new game folder for each file, so the script can find no other picture than the one
        // under test.
        GameFolder game;
        game.write(std::string("res/") + file.name, file.bytes);
        // The file name is put in front of the raw string as a Lua variable, so the rest of the
        // script is the same for both files.
        game.write("scripts/main.lua", std::string("local name = '") + file.name + "'\n" + R"(
local scene = CCScene:create()
local sprite = CCSprite:create(name)
local texture = sprite:getTexture()
print(string.format("bg: %dx%d format %d premultiplied %s", texture:getPixelsWide(), texture:getPixelsHigh(),
                    texture:getPixelFormat(), tostring(texture:hasPremultipliedAlpha())))
sprite:setScale(40)
sprite:setPosition(ccp(100, 100))
scene:addChild(sprite)
CCDirector:sharedDirector():runWithScene(scene)
)");
        const std::string shot = game.scratch() + "shot.png";
        const PlayerRun run = runGame(game, 2, {"--size", "200x200", "--screenshot", shot});
        // Stops here if the player failed, since there might be no screenshot to decode; its
        // output is added to the message.
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
        EXPECT_TRUE(run.has(file.loaded)) << run.output;
        fennec::platform_image::DecodedImage image;
        const std::string png = game.read("shot.png");
        ASSERT_TRUE(
            fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image));
        // The probes below compute their offsets with this width.
        ASSERT_EQ(image.width, 200u);
        // Four pixels scaled by 40 are 160, centred on 100, so the sprite covers 20 to 180 both
        // ways and its quadrants meet at 100. 60 and 140 are the middles of the quadrants; column
        // 10 is outside the sprite and shows the black background.
        const struct {
            int x;
            int yFromTop;
            uint32_t rgb;
        } probes[] = {
            {60, 60, 0xFF0000}, {140, 60, 0x00FF00}, {60, 140, 0x0000FF}, {140, 140, 0xFFFFFF}, {10, 100, 0x000000},
        };
        for (const auto& probe : probes) {
            // Four bytes a pixel, rows counted from the top: the probe at 140, 60 reads from (60 *
            // 200 + 140) * 4 = 48560.
            const unsigned char* p = image.pixels.get() + (size_t(probe.yFromTop) * image.width + probe.x) * 4;
            // Packs red, green and blue into one number and leaves the alpha byte out of the
            // comparison.
            EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], probe.rgb)
                << "at " << probe.x << "," << probe.yFromTop;
        }
        // Runs the same game again with the option set. Only the printed line is compared this
        // time: the flag has to change from true to false while size and format stay.
        if (file.loadedStraight != NULL) {
            const PlayerRun straight = runGame(game, 1, {"--pvr-alpha", "straight"});
            EXPECT_TRUE(straight.has(file.loadedStraight)) << straight.output;
        }
    }
}
