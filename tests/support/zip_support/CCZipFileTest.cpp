// Zip archives read from memory: the entry walk, entry reads, the memory stream's bounds
// and damaged or hostile archives.
#include "support/zip_support/CCZipFile.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "platform/TypeInfo.h"
#include "support/TemporaryDirectory.h"
#include "support/ZipFixture.h"
#include "support/zip_support/ZipEntryReader.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>

// Builds small zip archives, reads them back through CCZipFile, the memory stream functions and
// CCFileUtils, and checks the bytes as well as the refusals. Damaged inputs are made by editing
// the archive's bytes before it is opened. The fixture wraps each of its tests in an autorelease
// pool, so no test releases a CCZipFile by hand, whereas entry buffers belong to the caller and go
// back with delete[]. The descriptor test compares counts taken before and after a read, and the
// last test checks entry names without any archive.
USING_NS_FN;

namespace {

class CCZipFileTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    std::string archive(const std::vector<fennec_test::ZipEntry>& entries)
    {
        return fennec_test::writeZipArchive(folder.path() + "a.zip", entries);
    }

    // Copies an entry into a string and frees the buffer. The found flag is needed because an
    // empty string comes back both for an empty entry and for a failed read. The size starts at 99
    // so that the check shows a failed read sets it to 0.
    static std::string entry(CCZipFile* zip, const char* name, bool* found)
    {
        unsigned long size = 99;
        unsigned char* data = zip->getFileData(name, &size);
        *found = data != nullptr;
        std::string bytes = data != nullptr ? std::string(reinterpret_cast<char*>(data), size) : "";
        if (data == nullptr) {
            EXPECT_EQ(0u, size);
        }
        delete[] data;
        return bytes;
    }

    fennec_test::TemporaryDirectory folder;
};

TEST_F(CCZipFileTest, WalksAndReadsEntries)
{
    // The third field set to true stores an entry uncompressed, so the walk covers both deflated
    // and stored data.
    const std::string bytes = archive({{"main.lua", "return 1"}, {"lib/Util.lua", std::string(5000, 'u')},
                                       {"empty.lua", ""}, {"raw.bin", "stored", true}});
    CCZipFile* zip = CCZipFile::createWithBuffer(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, zip);

    // Reading each entry by the name just returned keeps the walk going from that entry.
    std::vector<std::string> names;
    bool found = false;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        names.push_back(name);
        entry(zip, name.c_str(), &found);
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ((std::vector<std::string>{"main.lua", "lib/Util.lua", "empty.lua", "raw.bin"}), names);
    // Once the walk has ended, asking again keeps giving the empty name instead of starting over.
    EXPECT_EQ("", zip->getNextFilename());
    EXPECT_EQ("", zip->getNextFilename());

    // Lookups by name still work after the walk has run off the end, and in another order than the
    // archive's.
    EXPECT_EQ(std::string(5000, 'u'), entry(zip, "lib/Util.lua", &found));
    EXPECT_EQ("stored", entry(zip, "raw.bin", &found));
    EXPECT_EQ(static_cast<int>(getHashCodeByString("N6fennec9CCZipFileE")), zip->getClassTypeInfo());
    EXPECT_EQ("", entry(zip, "empty.lua", &found));
    EXPECT_TRUE(found) << "an empty entry is a buffer of size 0";
    entry(zip, "lib/util.lua", &found);
    EXPECT_FALSE(found) << "names are case-sensitive";
    entry(zip, "missing", &found);
    EXPECT_FALSE(found);
}

TEST_F(CCZipFileTest, RefusesWhatIsNotAnArchive)
{
    const std::string garbage(1000, 'g');
    EXPECT_EQ(nullptr, CCZipFile::createWithBuffer(nullptr, 100));
    EXPECT_EQ(nullptr, CCZipFile::createWithBuffer(garbage.data(), 0));
    EXPECT_EQ(nullptr, CCZipFile::createWithBuffer(garbage.data(), garbage.size()));

    const std::string bytes = archive({{"a", std::string(3000, 'a')}});
    // The end record takes the last 22 bytes of an archive without a comment, so cutting 30
    // removes it and 8 bytes of the directory before it.
    EXPECT_EQ(nullptr, CCZipFile::createWithBuffer(bytes.data(), bytes.size() - 30)) << "cut directory";

    // minizip refuses an archive without entries; either way no entry can be walked.
    const std::string empty = archive({});
    // With no entries the archive is just the 22-byte end record.
    ASSERT_EQ(22u, empty.size());
    CCZipFile* zip = CCZipFile::createWithBuffer(empty.data(), empty.size());
    EXPECT_TRUE(zip == nullptr || zip->getFirstFilename().empty());
}

TEST_F(CCZipFileTest, DamagedEntryGivesNull)
{
    const std::string content(2000, 's');
    std::string bytes = archive({{"stored", content, true}, {"deflated", std::string(20000, 'd')}});
    // The entry is stored uncompressed, so its content can be found as it is in the archive.
    // Changing one byte keeps every size and offset valid.
    bytes[bytes.find(content) + 10] = 'X';  // breaks the stored entry's CRC
    CCZipFile* zip = CCZipFile::createWithBuffer(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, zip);
    bool found = true;
    testing::internal::CaptureStdout();
    entry(zip, "stored", &found);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("the file size is wrong"));
    EXPECT_FALSE(found);
    EXPECT_EQ(std::string(20000, 'd'), entry(zip, "deflated", &found)) << "other entries still read";

    // A forged local size: the header claims far more than its compressed bytes can give.
    std::string forged = archive({{"big", std::string(100, 'b')}});
    // This signature opens a central directory header. The local header before it ends in other
    // bytes, so the search passes over it.
    size_t central = forged.find("PK\x01\x02");
    ASSERT_NE(std::string::npos, central);
    // Bytes 24 to 27 of that header hold the uncompressed size, lowest byte first. Together the
    // two statements write 0x7fffffff, or 2147483647, for an entry of 100 bytes.
    forged[central + 24] = forged[central + 25] = forged[central + 26] = '\xff';
    forged[central + 27] = '\x7f';
    zip = CCZipFile::createWithBuffer(forged.data(), forged.size());
    // The archive still opens, since the forged size matters only when the entry is read.
    ASSERT_NE(nullptr, zip);
    testing::internal::CaptureStdout();
    entry(zip, "big", &found);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(found);
}

TEST_F(CCZipFileTest, LongNamesAreCutAt1024Bytes)
{
    const std::string longName(1500, 'n');
    const std::string bytes = archive({{longName, "x"}});
    CCZipFile* zip = CCZipFile::createWithBuffer(bytes.data(), bytes.size());
    ASSERT_NE(nullptr, zip);
    // The long name does not stop the archive from opening. Of its 1500 bytes the first 1024 come
    // back and the other 476 are dropped.
    EXPECT_EQ(longName.substr(0, 1024), zip->getFirstFilename());
}

TEST_F(CCZipFileTest, MemoryStreamStaysInsideItsBuffer)
{
    zlib_filefunc64_def functions;
    fill_memory_filefunc64(&functions);
    static unsigned char buffer[4096];
    char text[48];
    // The stream takes its buffer through the file name: the address and the size, both in
    // hexadecimal with a space between. A size of 4096 is written as 1000.
    snprintf(text, sizeof(text), "%" PRIxPTR " %x", reinterpret_cast<uintptr_t>(buffer), 4096u);

    voidpf stream = functions.zopen64_file(nullptr, text, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    ASSERT_NE(nullptr, stream);
    // Position 4096 is just past the last byte and is a valid place to stand, where a read gives 0
    // bytes. Position 4097 is refused.
    EXPECT_EQ(0, functions.zseek64_file(nullptr, stream, 4096, ZLIB_FILEFUNC_SEEK_SET));
    unsigned char byte;
    EXPECT_EQ(0u, functions.zread_file(nullptr, stream, &byte, 1));
    EXPECT_EQ(1, functions.zseek64_file(nullptr, stream, 4097, ZLIB_FILEFUNC_SEEK_SET));
    EXPECT_EQ(1, functions.zseek64_file(nullptr, stream, 1, ZLIB_FILEFUNC_SEEK_END));
    // The offset is unsigned, so -5 arrives as 18446744073709551611. It must be refused as too
    // large and not wrap round to an address before the buffer.
    EXPECT_EQ(1, functions.zseek64_file(nullptr, stream, static_cast<ZPOS64_T>(-5), ZLIB_FILEFUNC_SEEK_SET));
    // The three refused seeks left the position where the last good one put it.
    EXPECT_EQ(4096u, functions.ztell64_file(nullptr, stream));
    EXPECT_EQ(0, functions.zseek64_file(nullptr, stream, 4090, ZLIB_FILEFUNC_SEEK_SET));
    unsigned char tail[100];
    // From 4090 there are 4096 - 4090 = 6 bytes left, so a request for 100 is cut to 6.
    EXPECT_EQ(6u, functions.zread_file(nullptr, stream, tail, sizeof(tail)));
    EXPECT_EQ(0u, functions.zwrite_file(nullptr, stream, tail, 1)) << "the caller's buffer is never written";
    functions.zclose_file(nullptr, stream);

    // A zero address and, below, a zero size are each refused at opening, before a stream exists.
    EXPECT_EQ(nullptr, functions.zopen64_file(nullptr, "0 1000", ZLIB_FILEFUNC_MODE_READ));
    snprintf(text, sizeof(text), "%" PRIxPTR " 0", reinterpret_cast<uintptr_t>(buffer));
    EXPECT_EQ(nullptr, functions.zopen64_file(nullptr, text, ZLIB_FILEFUNC_MODE_READ));
}

// The descriptors open in the process now.
size_t openDescriptors()
{
    // The directory iteration holds a descriptor of its own, which may be counted too. It adds the
    // same to each call, so compare two results and do not read one as an exact number.
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// An archive on disk is read through one descriptor, which its close gives back whether the
// archive read, its entry was missing or damaged, or it was no archive at all; a script archive
// read whole and walked in memory holds none once it is gone.
TEST_F(CCZipFileTest, ArchiveReadsGiveTheirDescriptorBack)
{
    fennec_test::TemporaryDirectory game;
    const std::string good = game.path() + "scripts.zip";
    const std::string bytes =
        fennec_test::writeZipArchive(good, {{"main.lua", "return 1", true}, {"lib.lua", "return 2"}});
    // A byte of the stored entry changed: its CRC no longer matches.
    std::string damagedBytes = bytes;
    // The entry is stored uncompressed, so its text can be found in the archive's bytes and
    // changed without moving anything else.
    const size_t stored = damagedBytes.find("return 1");
    ASSERT_NE(stored, std::string::npos);
    damagedBytes[stored] = 'R';
    const std::string damaged = game.write("damaged.zip", damagedBytes);
    const std::string notAnArchive = game.write("notes.zip", "PK but no archive");
    const struct
    {
        std::string path;
        const char* entry;
        bool reads;
    } rows[] = {
        {good, "main.lua", true},
        {good, "missing.lua", false},
        {damaged, "main.lua", false},
        {notAnArchive, "main.lua", false},
    };
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path + " " + row.entry);
        // Counted afresh for each row, so a descriptor lost in one row does not fail the rows
        // after it.
        const size_t before = openDescriptors();
        unsigned long size = 0;
        testing::internal::CaptureStdout();
        unsigned char* data = files->getFileDataFromZip(row.path.c_str(), row.entry, &size);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(data != nullptr, row.reads);
        // The data is null in the rows that fail, and delete[] does nothing with null.
        delete[] data;
        EXPECT_EQ(openDescriptors(), before);
    }

    const size_t before = openDescriptors();
    unsigned long size = 0;
    unsigned char* archiveBytes = files->getFileData(good.c_str(), "rb", &size);
    ASSERT_NE(archiveBytes, nullptr);
    {
        // A pool of its own ends the zip object's life at the pop below, before the buffer is
        // deleted and the descriptors are counted. The fixture's pool would keep the object until
        // TearDown.
        CCPoolManager::sharedPoolManager()->push();
        CCZipFile* zip = CCZipFile::createWithBuffer(archiveBytes, size);
        ASSERT_NE(zip, nullptr);
        for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
            unsigned long entrySize = 0;
            // Reads the entry the walk now stands on, without a lookup by name. The caller owns
            // the result, so it is deleted at once.
            delete[] zip->getCurrentFileData(&entrySize);
        }
        CCPoolManager::sharedPoolManager()->pop();
    }
    delete[] archiveBytes;
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ZipEntryReaderTest, EntryNamesThatEscapeTheirFolderAreUnsafe)
{
    // Two dots count only as a whole path component, so "..data" and "a/..b/c" pass. A component
    // of two dots is refused even where the path would stay inside, as in "a/..". A leading slash,
    // the backslash form and the empty name are refused as well.
    const struct { const char* name; bool safe; } cases[] = {
        {"scripts/main.lua", true}, {"a/b/c", true}, {"dir/", true}, {"..data", true}, {"a/..b/c", true},
        {"../evil", false}, {"a/../../evil", false}, {"a/..", false}, {"..", false}, {"/etc/passwd", false},
        {"a\\..\\b", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.safe, isSafeZipEntryName(c.name)) << c.name;
    }
}

} // namespace
