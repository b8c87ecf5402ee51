// Every reader of a whole file holds it to a bound checked on the descriptor before a byte is
// read or allocated: getFileData and zip entries 256 MiB, a texture file six bytes a pixel of the
// largest texture the GL takes. Inflating .gz and .ccz files stops at the same bound. A file past
// its bound is refused with one line that names it and the bound; a file of exactly the bound is
// read.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "platform/CCFileUtils.h"
#include "platform/FileServiceFixture.h"
#include "platform/ios/CCImage.h"
#include "support/ImageFixtures.h"
#include "support/PVRFixture.h"
#include "support/UpdatePackageFixture.h"
#include "support/WorkCost.h"
#include "support/zip_support/CCZipFile.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"

USING_NS_FN;
using namespace fennec_test;

namespace {

const unsigned long kFileDataBound = 256ul * 1024 * 1024;
// Six bytes a pixel of a 64 x 64 texture, the smallest GL_MAX_TEXTURE_SIZE OpenGL ES 2.0 allows.
const int kSmallSide = 64;
const unsigned long kSmallTextureBound = 6ul * 64 * 64;

class WholeFileBoundsTest : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        CCTextureCache::purgeSharedTextureCache();
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider(nullptr);
        FileServiceFixture::TearDown();
    }

    static void useMaxTextureSize(int side)
    {
        CCConfiguration::purgeConfiguration();
        CCConfiguration::setGLFactsProvider([side](CCGLFacts& facts) {
            facts.maxTextureSize = side;
            return true;
        });
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }

    // A file of `size` bytes that takes no room on the disk.
    std::string sparse(const std::string& name, unsigned long long size)
    {
        const std::string path = game.path() + name;
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << path;
        close(fd);
        return path;
    }

    std::string write(const std::string& name, const std::string& bytes) { return game.write(name, bytes); }

    static bool texture(const std::string& path)
    {
        return CCTextureCache::sharedTextureCache()->addImage(path.c_str()) != nullptr;
    }
};

// A 64 x 64 RGBA8888 PVR of one level, its metadata making the file `size` bytes long.
std::string pvrOfSize(unsigned long size)
{
    const std::string level = pvrLevels(4, kSmallSide, kSmallSide, 1);
    const unsigned long fixed = 52 + level.size();
    return pvrV3(pvrUncompressedFormats()[0].v3PixelFormat, kSmallSide, kSmallSide, 1, level,
                 std::string(size - fixed, 'm'));
}

// A 64 x 64 PNG made `size` bytes long by a private chunk that decoders pass over.
std::string pngOfSize(unsigned long size)
{
    const Bytes pixels = quadrantPixels(kSmallSide, kSmallSide, 4, kFourColours);
    const Bytes encoded = encodePng(pixels, kSmallSide, kSmallSide, 4);
    std::string png(encoded.begin(), encoded.end());
    const size_t iend = png.size() - 12;
    const std::string data(size - png.size() - 12, 'p');
    std::string chunk(4, '\0');
    putBigEndian(chunk, 0, static_cast<uint32_t>(data.size()), 4);
    const std::string typed = "fnPd" + data;
    std::string crc(4, '\0');
    putBigEndian(crc, 0, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                         static_cast<uInt>(typed.size()))),
                 4);
    png.insert(iend, chunk + typed + crc);
    return png;
}

TEST_F(WholeFileBoundsTest, ATextureFileOfExactlyItsBoundLoadsAndOneByteMoreIsRefusedWithALine)
{
    useMaxTextureSize(kSmallSide);
    ASSERT_EQ(CCImage::maxTextureFileSize(), kSmallTextureBound);
    const std::string limit = std::to_string(kSmallTextureBound);
    const std::string past = std::to_string(kSmallTextureBound + 1);
    const struct
    {
        const char* name;
        std::function<std::string(unsigned long)> bytes;
        std::string refusal;  // the line, after the file's path
    } rows[] = {
        {"image.png", pngOfSize, ") failed! (larger than " + limit + " bytes)"},
        {"image.pvr", pvrOfSize, ") failed! (larger than " + limit + " bytes)"},
        {"image.pvr.gz", [](unsigned long size) { return gzipWrapped(pvrOfSize(size)); },
         " says it inflates to " + past + " bytes, larger than " + limit + " bytes; not read"},
        {"image.pvr.ccz", [](unsigned long size) { return cczWrapped(pvrOfSize(size)); },
         " inflates to " + past + " bytes, larger than " + limit + " bytes; not read"},
    };
    for (const auto& row : rows) {
        for (const bool pastTheBound : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (pastTheBound ? " past the bound" : " at the bound"));
            const std::string path =
                write(std::string(pastTheBound ? "past-" : "at-") + row.name,
                      row.bytes(kSmallTextureBound + (pastTheBound ? 1 : 0)));
            CapturedLog captured;
            const bool loaded = texture(path);
            const std::string log = captured.text();
            EXPECT_EQ(loaded, !pastTheBound) << log;
            if (pastTheBound) {
                EXPECT_NE(log.find(path + row.refusal), std::string::npos) << log;
            } else {
                EXPECT_EQ(log.find("larger than"), std::string::npos) << log;
            }
        }
    }
}

// The loader thread reads with the bound the main thread took when it queued the file.
TEST_F(WholeFileBoundsTest, TheTextureLoaderThreadHoldsTextureFilesToTheSameBound)
{
    useMaxTextureSize(kSmallSide);
    const std::string at = write("at.png", pngOfSize(kSmallTextureBound));
    const std::string past = write("past.png", pngOfSize(kSmallTextureBound + 1));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CapturedLog captured;
    cache->addImageAsync(at.c_str(), 0);
    cache->addImageAsync(past.c_str(), 0);
    for (int i = 0; i < 12000 && cache->pendingAsyncRequests() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    }
    const std::string log = captured.text();
    ASSERT_EQ(cache->pendingAsyncRequests(), 0) << "the loader never finished";
    EXPECT_NE(cache->textureForKey(at.c_str()), nullptr) << log;
    EXPECT_EQ(cache->textureForKey(past.c_str()), nullptr);
    EXPECT_NE(log.find(past + ") failed! (larger than " + std::to_string(kSmallTextureBound) + " bytes)"),
              std::string::npos)
        << log;
}

// Past a large bound: refused before a byte of it is read or its size allocated.
TEST_F(WholeFileBoundsTest, AFilePastItsBoundIsRefusedUnreadWithALine)
{
    ASSERT_GE(processBytesRead(), 0) << "the process's reads are not counted here";
    const unsigned long largest = 6ul * 16384 * 16384;
    const std::string largestText = std::to_string(largest);
    const std::string fileDataText = std::to_string(kFileDataBound);
    const std::string smallText = std::to_string(kSmallTextureBound);
    const std::string bomb = writeZipBomb(game.path() + "bomb.zip", "level.bin", 257);
    // A gzip file whose trailer says 16 bytes and that inflates to 10 MiB: only inflating finds
    // out, and it stops at the bound.
    std::string lying = deflateBytes(std::string(10 << 20, 'z'), 31);
    lying.replace(lying.size() - 4, 4, std::string("\x10\0\0\0", 4));
    struct Row
    {
        const char* name;
        int side;  // the GL's largest texture
        std::function<std::string()> file;
        std::function<bool(const std::string& path)> read;
        std::string line;  // after the file's path
    };
    const auto fileData = [this](const std::string& path) {
        unsigned long size = 0;
        unsigned char* bytes = files()->getFileData(path.c_str(), "rb", &size);
        delete[] bytes;
        return bytes != nullptr;
    };
    const Row rows[] = {
        {"getFileData", kSmallSide, [&] { return sparse("level.bin", kFileDataBound + 1); }, fileData,
         ") failed! (larger than " + fileDataText + " bytes)"},
        {"getFileDataFromZip", kSmallSide, [&] { return game.path() + "bomb.zip"; },
         [this](const std::string& path) {
             unsigned long size = 0;
             unsigned char* bytes = files()->getFileDataFromZip(path.c_str(), "level.bin", &size);
             delete[] bytes;
             return bytes != nullptr;
         },
         ": larger than " + fileDataText + " bytes; not read"},
        {"a texture at the largest GL size", 16384, [&] { return sparse("huge.png", largest + 1); }, texture,
         ") failed! (larger than " + largestText + " bytes)"},
        {"a gzip texture", kSmallSide, [&] { return sparse("huge.pvr.gz", 1ull << 31); }, texture,
         " is larger than " + smallText + " bytes; not read"},
        {"a CCZ texture", kSmallSide, [&] { return sparse("huge.pvr.ccz", 1ull << 31); }, texture,
         ") failed! (larger than " + smallText + " bytes)"},
        {"a gzip texture whose trailer lies", kSmallSide, [&] { return write("lying.pvr.gz", lying); }, texture,
         " inflates to more than " + smallText + " bytes; not read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        useMaxTextureSize(row.side);
        const std::string path = row.file();
        CapturedLog captured;
        const WorkCost cost;
        EXPECT_FALSE(row.read(path));
        const long long bytesRead = cost.bytesRead();
        const long peak = cost.peakKilobytes();
        const std::string log = captured.text();
        EXPECT_NE(log.find(path + row.line), std::string::npos) << log;
        EXPECT_LT(bytesRead, 1 << 20);
        EXPECT_LT(peak, 8 * 1024) << "kB more at the peak";
    }

    // The same bound holds for an archive read in memory.
    CapturedLog captured;
    CCZipFile* zip = CCZipFile::createWithBuffer(bomb.data(), bomb.size());
    ASSERT_NE(zip, nullptr);
    unsigned long size = 99;
    EXPECT_EQ(zip->getFileData("level.bin", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(captured.text().find("of an archive in memory: larger than " + fileDataText + " bytes; not read"),
              std::string::npos);
}

TEST_F(WholeFileBoundsTest, GetFileDataReadsAFileOfExactly256MiB)
{
    const std::string path = sparse("level.bin", kFileDataBound);
    unsigned long size = 0;
    unsigned char* bytes = files()->getFileData(path.c_str(), "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, kFileDataBound);
    EXPECT_EQ(bytes[kFileDataBound - 1], 0);
    delete[] bytes;
}

} // namespace
