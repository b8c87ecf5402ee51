// zlib/gzip inflating and the CCZ container, with the damaged inputs each must survive.
#include "support/zip_support/ZipUtils.h"

#include "platform/FileServiceFixture.h"
#include "support/MisuseCheck.h"
#include "support/NotRegularFiles.h"
#include "support/PipeWatch.h"
#include "support/ZipFixture.h"
#include "support/xxtea.h"

#include <zlib.h>

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

// Checks inflating from memory, from gzip files and from CCZ files, with good input compared byte
// for byte and bad input matched to its log message. Helpers generate repeatable data, pack it,
// and turn each result into a string, with "<null>" standing for failure. The CCZ key is state
// inside ZipUtils that outlives a test: it must be set before enciphering or deciphering, and the
// tests that set it put it back to zeros because the misuse test expects part 0 to be unset.
USING_NS_FN;
using fennec_test::FileServiceFixture;
using fennec_test::deflateBytes;
using ::testing::HasSubstr;
using fennec_test::deflateBytes;

namespace {

// Some compressible but not trivial bytes.
std::string sampleBytes(size_t size)
{
    std::string bytes(size, '\0');
    // The fixed start value makes each call with the same size return the same bytes, so expected
    // data can be generated again.
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The low bits of such a
        // generator repeat after few steps, so the next line drops 16 of them before picking one
        // of the letters a to g.
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>('a' + (state >> 16) % 7);
    }
    return bytes;
}

// Returns the inflated bytes, or "<null>" when the call failed (length 0, NULL result).
std::string inflateWithHint(const std::string& compressed, unsigned int hint)
{
    // Starts as a non-null dummy, so finding null later shows that the failing call cleared it. It
    // must never be read or deleted.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int length = ZipUtils::ccInflateMemoryWithHint(
        reinterpret_cast<unsigned char*>(const_cast<char*>(compressed.data())),
        static_cast<unsigned int>(compressed.size()), &out, hint);
    if (out == nullptr) {
        EXPECT_EQ(0, length);
        return "<null>";
    }
    std::string result(reinterpret_cast<char*>(out), length);
    delete[] out;
    return result;
}

// Writes the lowest width bytes of the value, highest first: 70000 is 0x00011170, so width 4 gives
// 00 01 11 70. The string must already reach at + width, since nothing here makes it longer.
void putBigEndian(std::string& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
    }
}

// Builds the 16-byte header followed by the payload. The fields are the signature at 0,
// compression at 4, version at 6, a reserved word at 8 and the inflated length at 12. The length
// is written as given and not compared with the payload, which lets the failure tests claim a
// wrong one.
std::string cczFile(const char* signature, uint16_t compression, uint16_t version, uint32_t length,
                    const std::string& payload)
{
    std::string bytes(16, '\0');
    memcpy(&bytes[0], signature, 4);
    putBigEndian(bytes, 4, compression, 2);
    putBigEndian(bytes, 6, version, 2);
    putBigEndian(bytes, 8, 0xdeadbeef, 4);  // reserved: anything goes in a plain file
    putBigEndian(bytes, 12, length, 4);
    return bytes + payload;
}

// Enciphers a "CCZp" file with the current key: checksum of the plain words, then the
// same XOR stream that deciphers it.
std::string encipherCCZ(std::string bytes)
{
    // Enciphering starts at byte 12, so the length word is covered along with the payload while
    // the first 12 bytes stay readable. Division drops a tail of 1 to 3 bytes, which stays plain:
    // a 21-byte file has (21 - 12) / 4 = 2 words and 1 byte left over.
    size_t count = (bytes.size() - 12) / 4;
    std::vector<unsigned int> words(count);
    memcpy(words.data(), &bytes[12], count * 4);
    // The checksum goes into the reserved word at 8 and must be taken before the next line changes
    // the words, because it is meant to match them once deciphered.
    putBigEndian(bytes, 8, ZipUtils::ccChecksumPvr(words.data(), static_cast<int>(count)), 4);
    // XOR with the same stream undoes itself, so the deciphering call also enciphers. All four key
    // parts must be set by now.
    ZipUtils::ccDecodeEncodedPvr(words.data(), static_cast<int>(count));
    memcpy(&bytes[12], words.data(), count * 4);
    return bytes;
}

TEST(ZipUtilsTest, InflatesZlibAndGzipGrowingFromTheHint)
{
    const std::string data = sampleBytes(100000);
    // In zlib, 15 asks for a zlib wrapper with the largest window, and adding 16 asks for a gzip
    // wrapper instead.
    for (int windowBits : {15, 31}) {
        SCOPED_TRACE(windowBits);
        const std::string compressed = deflateBytes(data, windowBits);
        // A hint of 16 bytes forces the output buffer to grow many times to reach 100000, while
        // the next hint, 1048576, holds everything from the start.
        EXPECT_EQ(data, inflateWithHint(compressed, 16));
        EXPECT_EQ(data, inflateWithHint(compressed, 1 << 20));
        unsigned char* out = nullptr;
        EXPECT_EQ(100000, ZipUtils::ccInflateMemory(reinterpret_cast<unsigned char*>(const_cast<char*>(compressed.data())),
                                                    static_cast<unsigned int>(compressed.size()), &out));
        delete[] out;
    }
}

TEST(ZipUtilsTest, ALimitRefusesOutputThatDoesNotEndWithinIt)
{
    const std::string data = sampleBytes(300000);
    const std::string compressed = deflateBytes(data, 31);
    // The middle limits lie one byte either side of the 300000 bytes of output, and the outer ones
    // far from it.
    const struct { unsigned int limit; bool inflates; } cases[] = {
        {1u << 20, true}, {300001, true}, {299999, false}, {1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        testing::internal::CaptureStdout();
        const int length = ZipUtils::ccInflateMemoryWithLimit(
            reinterpret_cast<unsigned char*>(const_cast<char*>(compressed.data())),
            static_cast<unsigned int>(compressed.size()), &out, c.limit);
        const std::string log = testing::internal::GetCapturedStdout();
        if (c.inflates) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(data, std::string(reinterpret_cast<char*>(out), length));
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(length, 0);
            EXPECT_THAT(log, HasSubstr("fennec: ZipUtils: inflated data exceeds the limit of"));
        }
        delete[] out;
    }
}

TEST(ZipUtilsTest, BadMemoryInputFailsWithItsMessage)
{
    const std::string compressed = deflateBytes(sampleBytes(50000), 15);
    std::string corrupt = compressed;
    // The low four bits of a zlib stream's first byte name the method, and deflate is 8. Here they
    // are 2, and a gzip stream would start with 0x1f.
    corrupt[0] = 0x12;  // not a zlib or gzip header
    // The halved input runs with a small and a large hint, so it ends once in a buffer that has to
    // grow and once with room to spare. A hint of 0 fails even with good data, and with a message
    // of its own.
    const struct { std::string input; unsigned int hint; const char* message; } cases[] = {
        {corrupt, 1024, "fennec: ZipUtils: Incorrect zlib compressed data!"},
        {compressed.substr(0, compressed.size() / 2), 16, "fennec: ZipUtils: Incorrect zlib compressed data!"},
        {compressed.substr(0, compressed.size() / 2), 1 << 20, "fennec: ZipUtils: Incorrect zlib compressed data!"},
        {compressed, 0, "fennec: ZipUtils: Unknown error while decompressing map data!"},
        {"", 1024, "fennec: ZipUtils: Incorrect zlib compressed data!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testing::internal::CaptureStdout();
        EXPECT_EQ("<null>", inflateWithHint(c.input, c.hint));
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.message));
    }
}

class ZipUtilsFileTest : public FileServiceFixture
{
protected:
    std::string writeGzip(const std::string& name, const std::string& data)
    {
        std::string path = game.path() + name;
        gzFile file = gzopen(path.c_str(), "wb");
        gzwrite(file, data.data(), static_cast<unsigned int>(data.size()));
        // Closing writes out what zlib still holds and the gzip trailer, so the file is complete
        // only after this call.
        gzclose(file);
        return path;
    }

    // The inflated bytes, or "<null>" with -1.
    std::string readGzip(const std::string& path)
    {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        int length = ZipUtils::ccInflateGZipFile(path.c_str(), &out);
        // Failure is a negative length here, unlike the memory calls, which give 0. An empty file
        // is a valid result with length 0, so 0 cannot mean failure.
        if (length < 0) {
            EXPECT_EQ(nullptr, out);
            return "<null>";
        }
        std::string result(reinterpret_cast<char*>(out), length);
        delete[] out;
        return result;
    }

    std::string readCCZ(const std::string& bytes, std::string* log)
    {
        // The same file name serves every call, so each file replaces the one before. The log is
        // replaced as well and holds the output of this read alone.
        std::string path = game.write("texture.ccz", bytes);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        testing::internal::CaptureStdout();
        int length = ZipUtils::ccInflateCCZFile(path.c_str(), &out);
        *log = testing::internal::GetCapturedStdout();
        if (length < 0) {
            EXPECT_EQ(-1, length);
            EXPECT_EQ(nullptr, out);
            return "<null>";
        }
        std::string result(reinterpret_cast<char*>(out), length);
        delete[] out;
        return result;
    }
};

TEST_F(ZipUtilsFileTest, GzipFilesComeBackWhole)
{
    // Covers an empty file, whole multiples of 512 KiB (524288 is one, 1572864 is three) and sizes
    // that fall between such steps.
    for (size_t size : {size_t(0), size_t(1000), size_t(524288), size_t(1572864), size_t(3000000)}) {
        SCOPED_TRACE(size);
        const std::string data = sampleBytes(size);
        EXPECT_EQ(data, readGzip(writeGzip("data.gz", data)));
    }
}

TEST_F(ZipUtilsFileTest, DamagedGzipFilesFail)
{
    const std::string compressed = deflateBytes(sampleBytes(200000), 31);
    std::string corrupt = compressed;
    // XOR with a nonzero value is sure to change a byte, whatever it held, and the file keeps its
    // size.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;

    testing::internal::CaptureStdout();
    EXPECT_EQ("<null>", readGzip(game.write("truncated.gz", compressed.substr(0, compressed.size() / 2))));
    EXPECT_EQ("<null>", readGzip(game.write("corrupt.gz", corrupt)));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("fennec: ZipUtils: error in gzread"));

    testing::internal::CaptureStdout();
    EXPECT_EQ("<null>", readGzip(game.path() + "missing.gz"));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("fennec: ZipUtils: error open gzip file: " + game.path() + "missing.gz"));
}

// A pipe nobody writes to, a link to a device that never ends and a folder are refused
// before zlib reads anything, and without waiting on the pipe.
TEST_F(ZipUtilsFileTest, GzipPathThatIsNotARegularFileFailsAtOnce)
{
    game.makeDirectory("");
    const fennec_test::NotRegularFiles files = fennec_test::makeNotRegularFiles(game.path(), ".gz");
    fennec_test::PipeWatch watch({ files.pipe }, game.path() + "watch");
    for (const std::string& path : files.all()) {
        testing::internal::CaptureStdout();
        const std::string read = readGzip(path);
        const std::string log = testing::internal::GetCapturedStdout();
        watch.step();
        EXPECT_EQ("<null>", read) << path;
        // The whole log is compared, so any further message, such as a read error from zlib, would
        // fail the test.
        EXPECT_EQ("Fennec: fennec: ZipUtils: error open gzip file: " + path + "\n", log);
    }
    EXPECT_FALSE(watch.waited()) << "the gzip reader waited on a pipe";
}

TEST_F(ZipUtilsFileTest, PlainCCZHeaderChecks)
{
    const std::string data = sampleBytes(70000);
    const std::string payload = deflateBytes(data, 15);
    std::string log;

    EXPECT_EQ(data, readCCZ(cczFile("CCZ!", 0, 2, 70000, payload), &log));
    EXPECT_EQ("", log);

    // The rows also fix the order of the checks: with version 3 and compression 1 both wrong, the
    // version is the one reported. The highest version depends on the signature, as "CCZ!" accepts
    // 2 while "CCZp" already refuses 1.
    const struct { std::string file; const char* message; } failures[] = {
        {cczFile("CCZ!", 0, 3, 70000, payload), "fennec: Unsupported CCZ header format"},
        {cczFile("CCZ!", 1, 3, 70000, payload), "fennec: Unsupported CCZ header format"},
        {cczFile("CCZ!", 1, 0, 70000, payload), "fennec: CCZ Unsupported compression method"},
        {cczFile("CCZp", 0, 1, 70000, payload), "fennec: Unsupported CCZ header format"},
        {cczFile("CCZp", 1, 0, 70000, payload), "fennec: CCZ Unsupported compression method"},
        {cczFile("PVR!", 0, 0, 70000, payload), "fennec: Invalid CCZ file"},
        {"", "fennec: Error loading CCZ compressed file"},
        {"CCZ!\0\0", "fennec: CCZ file is shorter than its header"},
        {cczFile("CCZ!", 0, 0, 0xffffffffu, payload), "fennec: CCZ: Failed to uncompress data"},
        {cczFile("CCZ!", 0, 0, 70001, payload), "fennec: CCZ: Failed to uncompress data"},
        {cczFile("CCZ!", 0, 0, 69999, payload), "fennec: CCZ: Failed to uncompress data"},
        {cczFile("CCZ!", 0, 0, 70000, payload.substr(0, payload.size() / 2)), "fennec: CCZ: Failed to uncompress data"},
    };
    // The claimed length must match exactly. For 70000 bytes of data, 70001 fails as well as
    // 69999, and a claim of 0xffffffff has to end in the same ordinary failure.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.message);
        EXPECT_EQ("<null>", readCCZ(f.file, &log));
        EXPECT_THAT(log, HasSubstr(f.message));
    }
}

TEST_F(ZipUtilsFileTest, EncipheredCCZNeedsTheRightKey)
{
    const std::string data = sampleBytes(300000);
    std::string log;

    ZipUtils::ccSetPvrEncryptionKey(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    const std::string enciphered = encipherCCZ(cczFile("CCZp", 0, 0, 300000, deflateBytes(data, 15)));
    EXPECT_EQ(data, readCCZ(enciphered, &log));

    // Replaces part 3 and leaves the other three as they were. The new value differs from the old
    // in its lowest bit, which is enough to give another stream and a checksum that does not
    // match.
    ZipUtils::ccSetPvrEncryptionKeyPart(3, 0x44444445);
    EXPECT_EQ("<null>", readCCZ(enciphered, &log));
    EXPECT_THAT(log, HasSubstr("fennec: Can't decrypt image file. Is the decryption key valid?"));

    // Without a key the file is refused, not a stop of the program.
    ZipUtils::ccSetPvrEncryptionKey(0x11111111, 0, 0x33333333, 0x44444444);
    // A key part of 0 counts as not set, so zero cannot serve as part of a real key.
    EXPECT_EQ("<null>", readCCZ(enciphered, &log));
    EXPECT_THAT(log, HasSubstr("CCZ file is encrypted but key part 1 is not set"));
    ZipUtils::ccSetPvrEncryptionKey(0, 0, 0, 0);
}

TEST(ZipUtilsTest, KeyStreamCoversTheFirst512WordsThenEvery64th)
{
    const unsigned int key[4] = {0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10};
    ZipUtils::ccSetPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    // The expected stream is 1024 zero words enciphered as one block with the same key.
    std::vector<unsigned int> stream(1024, 0);
    fennec::xxteaEncipherWords(stream.data(), 1024, key);

    // XOR with zero words leaves the stream itself in them, so a word still 0 was skipped.
    std::vector<unsigned int> words(40000, 0);
    ZipUtils::ccDecodeEncodedPvr(words.data(), static_cast<int>(words.size()));
    // The bound includes 512, since words 0 to 511 are covered one by one and word 512 is the
    // first of the spaced ones.
    for (int i = 0; i <= 512; ++i) {
        ASSERT_EQ(stream[i], words[i]) << i;
    }
    EXPECT_EQ(0u, words[513]);
    EXPECT_EQ(0u, words[575]);
    // From here word 512 + 64 * k takes stream word 512 + k: 576 takes 513, and 33216 takes 1023,
    // the last. The next, 33280, starts again at stream word 0.
    EXPECT_EQ(stream[513], words[576]);
    EXPECT_EQ(0u, words[577]);
    EXPECT_EQ(stream[1023], words[512 + 511 * 64]);
    EXPECT_EQ(stream[0], words[33280]) << "the stream wraps after its last word";

    // Holds the numbers 1 to 200. All 200 together would give 200, so a result of 128 shows where
    // the checksum stops.
    std::vector<unsigned int> checked(200);
    for (unsigned int i = 0; i < 200; ++i) {
        checked[i] = i + 1;
    }
    // XOR of 1..n is n when n is a multiple of 4, and 1 when n leaves 1.
    EXPECT_EQ(128u, ZipUtils::ccChecksumPvr(checked.data(), 200)) << "first 128 words only";
    EXPECT_EQ(1u, ZipUtils::ccChecksumPvr(checked.data(), 5));
    EXPECT_EQ(0u, ZipUtils::ccChecksumPvr(checked.data(), 0));
    ZipUtils::ccSetPvrEncryptionKey(0, 0, 0, 0);
}

TEST(ZipUtilsTest, KeyMisuseChecks)
{
    EXPECT_MISUSE(ZipUtils::ccSetPvrEncryptionKeyPart(4, 1), "Fennec: key part index cannot be greater than 3");
    EXPECT_MISUSE(ZipUtils::ccSetPvrEncryptionKeyPart(-1, 1), "Fennec: key part index cannot be less than 0");
    unsigned int word = 0;
    // This relies on key part 0 being zero, which is why the tests that set a key clear it at
    // their end.
    EXPECT_MISUSE(ZipUtils::ccDecodeEncodedPvr(&word, 1),
                  "Fennec: CCZ file is encrypted but key part 0 is not set. Did you call ZipUtils::ccSetPvrEncryptionKeyPart(...)?");
}

} // namespace
